#include "mesh_corners.h"

namespace gltfqev {
namespace {

uint32_t Bits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

size_t HashKey(const CornerKey& k) {
    uint64_t h = 1469598103934665603ull;
    const uint32_t* words = &k.vertex;
    for (int n = 0; n < 6; ++n) h = (h ^ words[n]) * 1099511628211ull;
    return (size_t)(h ^ (h >> 29));
}

}  // namespace

// A vertex's corners are found through a short chain per QEV vertex: a
// mesh's triangles mostly use nearby vertices, so the chain's keys were made
// recently and are still in cache, where a table over the whole mesh would
// miss it on nearly every corner. A vertex with more than kChainLength
// distinct corners keeps the rest in such a table, so no mesh (a fan of
// thousands of corners around one vertex) makes the search slow.
void CornerCollector::Collect(const msMesh& triangles, const msMesh& vertices, bool carryVertices,
                              MeshCorners& out) {
    std::vector<CornerKey>& keys = out.keys;
    std::vector<uint32_t>& indices = out.indices;
    keys.clear();
    indices.clear();
    chainNext_.clear();
    const size_t corners = triangles.triangles.size() * 3;
    indices.reserve(corners);
    // Room for the most the mesh can have (and the point of an empty mesh);
    // pages never written are never touched, so this costs no memory.
    keys.reserve(corners + (carryVertices ? vertices.vertices.size() : 0) + 1);
    chainNext_.reserve(corners);
    chainHead_.assign(65536, kNoKey);
    chainLength_.assign(65536, 0);
    overflowSlots_ = 0;
    for (const msTriangle& triangle : triangles.triangles) {
        for (int c = 0; c < 3; ++c) {
            CornerKey key;
            key.vertex = triangle.vertexIndices[c];
            for (int k = 0; k < 3; ++k) key.normal[k] = Bits(triangle.ex.normals[c][k]);
            for (int k = 0; k < 2; ++k) key.uv[k] = Bits(triangle.ex.texCoords[c][k]);
            indices.push_back(FindOrAdd(key, corners, keys));
        }
    }
    if (!carryVertices) return;
    // Vertices no corner uses still belong to the block.
    const size_t vertexCount = vertices.vertices.size();
    for (size_t v = 0; v < vertexCount; ++v)
        if (v >= chainHead_.size() || chainHead_[v] == kNoKey)
            keys.push_back({(uint32_t)v, {Bits(0.f), Bits(0.f), Bits(1.f)}, {0, 0}});
}

uint32_t CornerCollector::FindOrAdd(const CornerKey& key, size_t corners, std::vector<CornerKey>& keys) {
    const uint32_t vertex = key.vertex;  // a triangle's 16-bit index: every vertex has a chain
    for (uint32_t at = chainHead_[vertex]; at != kNoKey; at = chainNext_[at])
        if (keys[at] == key) return at;
    const uint32_t index = (uint32_t)keys.size();
    if (chainLength_[vertex] < kChainLength) {
        ++chainLength_[vertex];
        chainNext_.push_back(chainHead_[vertex]);
        chainHead_[vertex] = index;
        keys.push_back(key);
        return index;
    }
    // A crowded vertex: its further corners go to the table.
    if (overflowSlots_ == 0) {
        overflowSlots_ = 16;
        while (overflowSlots_ < corners * 2) overflowSlots_ *= 2;
        table_.assign(overflowSlots_, kNoKey);
    }
    size_t slot = HashKey(key) & (overflowSlots_ - 1);
    while (table_[slot] != kNoKey && !(keys[table_[slot]] == key)) slot = (slot + 1) & (overflowSlots_ - 1);
    if (table_[slot] != kNoKey) return table_[slot];
    table_[slot] = index;
    chainNext_.push_back(kNoKey);  // keeps chainNext_ beside keys
    keys.push_back(key);
    return index;
}

}  // namespace gltfqev
