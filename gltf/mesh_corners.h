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

namespace gltfqev {

struct CornerKey {
    uint32_t vertex;  // kNoCornerVertex for the point that stands for an empty mesh
    uint32_t normal[3];
    uint32_t uv[2];
    // Three 64-bit words compared at once, one branch for the whole key.
    bool operator==(const CornerKey& o) const {
        uint64_t a[3], b[3];
        memcpy(a, this, sizeof(a));
        memcpy(b, &o, sizeof(b));
        return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2])) == 0;
    }
};

static_assert(sizeof(CornerKey) == 24, "a key is six words, no padding");

constexpr uint32_t kNoCornerVertex = 0xFFFFFFFFu;

// A mesh's glTF vertices and the triangles' corners as indices into them.
struct MeshCorners {
    std::vector<CornerKey> keys;    // in the order the corners first name them
    std::vector<uint32_t> indices;  // per corner, triangle by triangle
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
    // triangle's index is 16 bits).
    bool Named(uint32_t v) const { return chainHead_[v] != kNoKey; }

private:
    uint32_t FindOrAdd(const CornerKey& key, size_t corners, std::vector<CornerKey>& keys);

    static constexpr uint32_t kNoKey = 0xFFFFFFFFu;  // no key has this index: a mesh has fewer corners
    static constexpr uint8_t kChainLength = 32;
    std::vector<uint32_t> chainHead_;   // per QEV vertex: its latest key, kNoKey when none yet
    std::vector<uint8_t> chainLength_;  // per QEV vertex
    std::vector<uint32_t> chainNext_;   // per key: the vertex's key made before it
    std::vector<uint32_t> table_;       // keys of crowded vertices, by open addressing
    size_t overflowSlots_ = 0;
};

}  // namespace gltfqev

#endif
