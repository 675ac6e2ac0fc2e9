// What a laid-out glTF document keeps so that its buffer's bytes can be made
// when they are written: shared by the layout (gltf_document.cpp) and the
// byte maker (gltf_bin.cpp), private to the two.
#ifndef QEV_GLTF_LAYOUT_PARTS_H
#define QEV_GLTF_LAYOUT_PARTS_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include <tiny_gltf.h>

#include "gltf_conventions.h"
#include "gltf_options.h"
#include "mesh_corners.h"
#include "model.h"
#include "vertex_influences.h"

namespace gltfqev {

// What one stretch of the buffer holds. Per glTF vertex unless said.
enum class BinColumn : uint8_t {
    Padding,        // zeros up to the next multiple of 4
    Literal,        // bytes made during the layout (inverse bind matrices)
    Indices16,      // per corner
    Indices32,      // per corner
    Position,       // float x3 as shown: scaled, 0 0 0 where not finite
    Normal,         // float x3 of unit length
    TexCoord,       // float x2, v flipped if asked, 0 0 where not finite
    QevVertex,      // uint32
    ExactPosition,  // float bits x3, scaled
    ExactNormal,    // float bits x3
    ExactTexCoord,  // float bits x2, v flipped if asked
    Joints,         // uint16 x4
    Weights,        // float x4
    Bones,          // int32 x4: own bone index, the three slots
    Percentages,    // int32 x3
    Extra,          // uint32 x2
};

struct BinSegment {
    BinColumn column;
    uint32_t source;  // the mesh plan, or the literal
    size_t length;
};

// A glTF mesh as laid out: where its vertices come from and its distinct
// corners (the triangles are not needed again once these are found).
struct MeshPlan {
    const msMesh* vertices;   // the block whose vertices the triangles use
    bool carryVertices;       // a block: every QEV vertex is carried, used or not
    MeshCorners corners;
    // Its block's influences per QEV vertex, the last for a corner naming no
    // vertex (empty without bones).
    const std::vector<JointWeights>* influences;
};

struct GltfLayoutParts {
    GltfLayoutParts(const msModel& m, const GltfOptions& o) : model(m), options(o) {}
    const msModel& model;
    const GltfOptions options;
    tinygltf::Model document;
    std::vector<MeshPlan> plans;
    std::deque<std::vector<JointWeights>> influences;  // per block; the plans point into it
    std::vector<std::vector<unsigned char>> literals;
    std::vector<BinSegment> segments;  // the buffer, in order
    size_t length = 0;
};

// Shared by the layout (which checks what the attributes can hold) and the
// bytes; inline, as they run for every glTF vertex.
inline float ScaledCoordinate(float value, double scale) { return scale == 1.0 ? value : ToFloat(value * scale); }

// The position POSITION shows (and its bounds are taken over): scaled, or
// the origin where any coordinate is not finite. False in that case, where
// the exact values travel apart.
inline bool ShownPosition(const msVertex& vertex, double scale, float shown[3]) {
    float p[3];
    for (int k = 0; k < 3; ++k) p[k] = ScaledCoordinate(vertex.position[k], scale);
    const bool finite = std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    for (int k = 0; k < 3; ++k) shown[k] = finite ? p[k] : 0.0f;
    return finite;
}

inline void UnitNormal(const float n[3], float unit[3]) {
    const double x = n[0], y = n[1], z = n[2];
    const double length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0) || !std::isfinite(length)) {
        unit[0] = 0, unit[1] = 0, unit[2] = 1;
        return;
    }
    unit[0] = (float)(x / length), unit[1] = (float)(y / length), unit[2] = (float)(z / length);
}

inline void TexCoordAsWritten(const uint32_t bits[2], bool flipV, float uv[2]) {
    memcpy(uv, bits, 2 * sizeof(float));
    if (flipV) uv[1] = (float)(1.0 - (double)uv[1]);
}

}  // namespace gltfqev

#endif
