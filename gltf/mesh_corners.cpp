#include "mesh_corners.h"

#include <algorithm>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>  // advice on memory use, where the system takes it
#endif

namespace qevgltf {
namespace {

uint64_t HashCorner(uint32_t vertex, const CornerValues& value) {
    uint64_t h = (1469598103934665603ull ^ vertex) * 1099511628211ull;
    const uint32_t* words = value.normal;
    for (int n = 0; n < 5; ++n) h = (h ^ words[n]) * 1099511628211ull;
    return h ^ (h >> 29);
}

// The arrays of a large mesh are filled at once, and a first touch of each
// 4 KiB page costs a fault: on systems that give huge pages on request, the
// reserved room asks for them (whole 2 MiB pages inside it only).
template <typename T>
void AdviseHugePages(const std::vector<T>& array) {
#ifdef MADV_HUGEPAGE
    const uintptr_t kHuge = 2u << 20;
    const uintptr_t begin = ((uintptr_t)array.data() + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = ((uintptr_t)(array.data() + array.capacity())) & ~(kHuge - 1);
    if (end > begin) madvise((void*)begin, end - begin, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
#else
    (void)array;
#endif
}

// The room reserved beyond what the mesh used: its whole pages are handed
// back, so a huge page only partly filled holds no more than it must.
template <typename T>
void ReleaseUnusedRoom(const std::vector<T>& array) {
#ifdef MADV_DONTNEED
    const uintptr_t kPage = 4096;
    const uintptr_t begin = ((uintptr_t)(array.data() + array.size()) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = ((uintptr_t)(array.data() + array.capacity())) & ~(kPage - 1);
    if (end > begin) madvise((void*)begin, end - begin, MADV_DONTNEED);
#else
    (void)array;
#endif
}

}  // namespace

// Every glTF vertex on a QEV vertex's chain has that QEV vertex, so only the
// values are compared there. Small enough to be inlined into Collect; the
// crowded vertex's table is out of line.
inline uint32_t CornerCollector::FindOrAdd(uint32_t vertex, const CornerValues& value, size_t corners,
                                           MeshCorners& out) {
    // vertex is a triangle's 16-bit index: every vertex has a chain
    if (chainLength_[vertex] > kChainLength) return FindOrAddCrowded(vertex, value, corners, out);
    for (uint32_t at = chainHead_[vertex]; at != kNoKey; at = chainNext_[at])
        if (out.values[at] == value) return at;
    if (chainLength_[vertex] == kChainLength) return FindOrAddCrowded(vertex, value, corners, out);
    const uint32_t index = (uint32_t)out.size();
    if (chainLength_[vertex]++ == 0) {
        named_.push_back((uint16_t)vertex);
        largestNamed_ = std::max(largestNamed_, vertex);
    }
    chainNext_.push_back(chainHead_[vertex]);
    chainHead_[vertex] = index;
    out.push_back(vertex, value);
    return index;
}

// A crowded vertex: all its corners are in the table, those of its chain
// moved there when it became crowded, so a look-up is one probe sequence
// rather than a walk over corners that may lie far apart in the mesh.
uint32_t CornerCollector::FindOrAddCrowded(uint32_t vertex, const CornerValues& value, size_t corners,
                                           MeshCorners& out) {
    if (overflowSlots_ == 0) {
        overflowSlots_ = 16;
        while (overflowSlots_ < corners * 2) overflowSlots_ *= 2;
        table_.assign(overflowSlots_, kNoKey);
    }
    if (chainLength_[vertex] == kChainLength) {
        for (uint32_t at = chainHead_[vertex]; at != kNoKey; at = chainNext_[at])
            *TableSlot(vertex, out.values[at], out) = at;
        chainLength_[vertex] = kChainLength + 1;
    }
    uint32_t* slot = TableSlot(vertex, value, out);
    if (*slot != kNoKey) return *slot;
    const uint32_t index = (uint32_t)out.size();
    *slot = index;
    chainNext_.push_back(kNoKey);  // keeps chainNext_ beside the glTF vertices
    out.push_back(vertex, value);
    return index;
}

// The table's slot that holds this corner, or the empty one where it goes.
uint32_t* CornerCollector::TableSlot(uint32_t vertex, const CornerValues& value, const MeshCorners& out) {
    size_t slot = (size_t)HashCorner(vertex, value) & (overflowSlots_ - 1);
    while (table_[slot] != kNoKey && !(out.vertices[table_[slot]] == vertex && out.values[table_[slot]] == value))
        slot = (slot + 1) & (overflowSlots_ - 1);
    return &table_[slot];
}

// A vertex's corners are found through a short chain per QEV vertex: a
// mesh's triangles mostly use nearby vertices, so the chain's keys were made
// recently and are still in cache, where a table over the whole mesh would
// miss it on nearly every corner. A vertex with more than kChainLength
// distinct corners goes to such a table, so no mesh (a fan of thousands of
// corners around one vertex, a vertex shared by corners all over the mesh)
// makes the search slow.
void CornerCollector::Collect(const msMesh& triangles, const msMesh& vertices, bool carryVertices,
                              MeshCorners& out) {
    out.vertices.clear();
    out.values.clear();
    out.indices.clear();
    chainNext_.clear();
    const size_t corners = triangles.triangles.size() * 3;
    out.indices.reserve(corners);
    // Room for the most the mesh can have (and the point of an empty mesh);
    // pages never written are never touched, so this costs no memory.
    const size_t most = corners + (carryVertices ? vertices.vertices.size() : 0) + 1;
    out.vertices.reserve(most);
    out.values.reserve(most);
    AdviseHugePages(out.indices);
    AdviseHugePages(out.vertices);
    AdviseHugePages(out.values);
    chainNext_.reserve(corners);
    // The tables are made once and afterwards only the previous mesh's
    // entries are cleared, so a model of many small meshes costs no
    // 65,536-entry pass per mesh.
    if (chainHead_.empty()) {
        chainHead_.assign(65536, kNoKey);
        chainLength_.assign(65536, 0);
    }
    for (uint16_t v : named_) chainHead_[v] = kNoKey, chainLength_[v] = 0;
    named_.clear();
    largestNamed_ = 0;
    overflowSlots_ = 0;
    for (const msTriangle& triangle : triangles.triangles) {
        for (int c = 0; c < 3; ++c) {
            CornerValues value;
            for (int k = 0; k < 3; ++k) value.normal[k] = FloatBits(triangle.ex.normals[c][k]);
            for (int k = 0; k < 2; ++k) value.uv[k] = FloatBits(triangle.ex.texCoords[c][k]);
            out.indices.push_back(FindOrAdd(triangle.vertexIndices[c], value, corners, out));
        }
    }
    if (carryVertices) {
        // Vertices no corner uses still belong to the block.
        const CornerValues unused = {{FloatBits(0.f), FloatBits(0.f), FloatBits(1.f)}, {0, 0}};
        const size_t vertexCount = vertices.vertices.size();
        for (size_t v = 0; v < vertexCount; ++v)
            if (v >= chainHead_.size() || chainHead_[v] == kNoKey) out.push_back((uint32_t)v, unused);
    }
    // Handed-back pages read as zeros if written again (the point of an
    // empty mesh is added later), so this is safe at any time.
    ReleaseUnusedRoom(out.vertices);
    ReleaseUnusedRoom(out.values);
}

}  // namespace qevgltf
