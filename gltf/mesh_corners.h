// The glTF vertices of a QEV mesh. QEV corners carry their own normal and
// texture coordinate, so a glTF vertex is one distinct (QEV vertex, normal,
// texture coordinate) of the mesh's corners, keyed on the QEV vertex index and
// the values' bits, never on the position.
#ifndef QEV_GLTF_MESH_CORNERS_H
#define QEV_GLTF_MESH_CORNERS_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "model.h"

namespace qevgltf {

inline uint32_t FloatBits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// What a corner carries beside its QEV vertex, as the values' bits.
struct CornerValues {
    uint32_t normal[3];
    uint32_t uv[2];
    // Two 64-bit words and one 32-bit word compared at once, one branch.
    bool operator==(const CornerValues& o) const {
        uint64_t a[2], b[2];
        memcpy(a, this, sizeof(a));
        memcpy(b, &o, sizeof(b));
        return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (uint64_t)(uv[1] ^ o.uv[1])) == 0;
    }
};

static_assert(sizeof(CornerValues) == 20, "five words, no padding");

// For the point that stands for an empty mesh.
constexpr uint32_t kNoCornerVertex = 0xFFFFFFFFu;

// A mesh's glTF vertices, in the order the corners first name them, and the
// triangles' corners as indices into them. The QEV vertex and the values are
// kept apart: most of the buffer's columns need only one of the two.
struct MeshCorners {
    std::vector<uint32_t> vertices;     // the QEV vertex of each glTF vertex
    std::vector<CornerValues> values;  // its normal and texture coordinate
    std::vector<uint32_t> indices;      // per corner, triangle by triangle
    size_t size() const { return vertices.size(); }
    void push_back(uint32_t vertex, const CornerValues& value) {
        vertices.push_back(vertex);
        values.push_back(value);
    }
};

// Finds the distinct corners of meshes one after another; its look-up tables
// are kept from mesh to mesh.
class CornerCollector {
public:
    // The triangles' distinct corners, in the order they first appear; with
    // carryVertices, then every QEV vertex of `vertices` no corner names (as
    // normal 0 0 1, coordinate 0 0), so the glTF mesh holds the whole block.
    void Collect(const msMesh& triangles, const msMesh& vertices, bool carryVertices, MeshCorners& out);

    // After Collect: whether a corner named QEV vertex v (v < 65536: a
    // triangle's index is 16 bits), and whether any named one of count or
    // more (a vertex the mesh does not have).
    bool Named(uint32_t v) const { return chainHead_[v] != kNoKey; }
    bool NamedFrom(size_t count) const { return !named_.empty() && largestNamed_ >= count; }

private:
    uint32_t FindOrAdd(uint32_t vertex, const CornerValues& value, size_t corners, MeshCorners& out);
    uint32_t FindOrAddCrowded(uint32_t vertex, const CornerValues& value, size_t corners, MeshCorners& out);
    uint32_t* TableSlot(uint32_t vertex, const CornerValues& value, const MeshCorners& out);

    static constexpr uint32_t kNoKey = 0xFFFFFFFFu;  // no glTF vertex has this index: a mesh has fewer corners
    // A chain's longest: beyond it (chainLength_ kChainLength + 1) the
    // vertex's corners are all in the table.
    static constexpr uint8_t kChainLength = 8;
    std::vector<uint32_t> chainHead_;   // per QEV vertex: its latest glTF vertex, kNoKey when none yet
    std::vector<uint8_t> chainLength_;  // per QEV vertex
    std::vector<uint32_t> chainNext_;   // per glTF vertex: its QEV vertex's one made before it
    std::vector<uint32_t> table_;       // glTF vertices of crowded QEV vertices, by open addressing
    std::vector<uint16_t> named_;       // the QEV vertices the last mesh's corners named
    uint32_t largestNamed_ = 0;
    size_t overflowSlots_ = 0;
};

}  // namespace qevgltf

#endif
