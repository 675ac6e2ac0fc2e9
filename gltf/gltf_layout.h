// A model laid out as glTF, once: what each glTF mesh holds and which buffer
// views and accessors it needs, in the order they are numbered and stored.
// Its JSON (gltf_json.cpp) and its buffer's bytes (gltf_bin.cpp) are both
// written from this layout, walking it the same way, so nothing of the
// document is built as a tree and the buffer is never held whole.
#ifndef QEV_GLTF_LAYOUT_H
#define QEV_GLTF_LAYOUT_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "gltf_conventions.h"
#include "mesh_corners.h"
#include "model.h"
#include "vertex_influences.h"

namespace qevgltf {

// Where bytes go, in order: a file, memory, or only counted.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Append(const unsigned char* bytes, size_t size) = 0;
};

// What one buffer view holds. Per glTF vertex unless said.
enum class BinColumn : uint8_t {
    kInverseBinds,   // float x16 per joint, made during the layout
    kIndices16,      // per corner
    kIndices32,      // per corner
    kPosition,       // float x3 as shown: 0 0 0 where not finite
    kNormal,         // float x3 of unit length
    kTexCoord,       // float x2, 0 0 where not finite
    kQevVertex,      // uint32
    kExactPosition,  // float bits x3
    kExactNormal,    // float bits x3
    kExactTexCoord,  // float bits x2
    kJoints,         // uint16 x4
    kWeights,        // float x4
    kBones,          // int32 x4: own bone index, the three slots
    kPercentages,    // int32 x3
    kExtra,          // uint32 x2
};

// glTF's numbers for what the writer uses.
enum GltfNumber : uint16_t {
    kUnsignedShort = 5123,
    kUnsignedInt = 5125,
    kFloat = 5126,
    kArrayBuffer = 34962,
    kElementArrayBuffer = 34963,
};

// An accessor on a view: an attribute (or the indices, or the inverse bind
// matrices, when attribute is null), name_<part> when one attribute's words
// are split over two accessors.
struct AccessorPlan {
    const char* attribute;
    int part;  // -1: the name alone
    uint32_t offset;
    uint16_t componentType;
    uint8_t components;  // 1 (SCALAR), 2, 3, 4 (VECn), 16 (MAT4)
    bool bounds;         // POSITION: min and max from the mesh plan
};

// A buffer view and its one or two accessors of `count` elements each. Every
// view starts at a multiple of 4 in the buffer.
struct ViewPlan {
    BinColumn column;
    size_t length;
    uint32_t stride;  // 0: tightly packed
    uint16_t target;  // 0: none
    size_t count;
    int accessorCount;
    AccessorPlan accessors[2];
};

// Indices, four attributes, three exact values, joints and weights, bone
// fields in two views, extra values.
constexpr int kMostMeshViews = 13;

// A glTF mesh: where its vertices come from, its distinct corners (the
// triangles are not needed again once these are found), and what the layout
// decided it carries.
struct MeshPlan {
    const msMesh* mesh;      // the QEV mesh it shows: a block, or one of its geostates
    const msMesh* vertices;  // the block whose vertices the triangles use
    bool carryVertices;      // a block: every QEV vertex is carried, used or not
    uint32_t block;          // the block's number among blocks
    uint32_t geostate;       // a geostate's number within its block
    MeshCorners corners;
    // Its block's influences per QEV vertex, the last for a corner naming no
    // vertex (empty without bones).
    const std::vector<JointWeights>* influences;
    bool points;  // no triangles: one point per glTF vertex (an empty mesh has one at the origin)
    bool exactPosition, exactNormal, exactTexCoord;  // a value glTF's attribute does not hold exactly
    bool boneFields;                                 // a block whose bone fields JOINTS_0/WEIGHTS_0 cannot give back
    bool extra;                                      // a block with an extra value not 0
    float minimum[3], maximum[3];                    // over the positions shown
};

// A bone's node.
struct BonePlan {
    double translation[3];
    Quaternion rotation;
};

class GltfLayout {
public:
    explicit GltfLayout(const msModel& model);
    GltfLayout(const GltfLayout&) = delete;
    GltfLayout& operator=(const GltfLayout&) = delete;

    const msModel& Model() const { return model_; }
    bool Skinned() const { return !bones_.empty(); }
    const std::vector<MeshPlan>& Meshes() const { return plans_; }
    const std::vector<BonePlan>& Bones() const { return bones_; }
    // The skin's inverse bind matrices, the root's first, as stored.
    const std::vector<unsigned char>& InverseBinds() const { return inverseBinds_; }

    // The views of the skin (first) and of each mesh, in buffer order:
    // visit(view, mesh plan), the plan null for the skin's.
    template <typename Visit>
    void ForEachView(Visit visit) const;
    // The views of one mesh; returns how many.
    int MeshViews(const MeshPlan& plan, ViewPlan views[kMostMeshViews]) const;

    // A multiple of 4: the buffer's end is padded. 0: no buffer.
    size_t BinLength() const { return binLength_; }
    void WriteBin(ByteSink& sink) const;

private:
    void LayOutSkin();
    void LayOutMeshes();

    const msModel& model_;
    std::vector<BonePlan> bones_;
    std::vector<unsigned char> inverseBinds_;
    std::vector<MeshPlan> plans_;
    std::deque<std::vector<JointWeights>> influences_;  // per block; the plans point into it
    size_t binLength_ = 0;
};

template <typename Visit>
void GltfLayout::ForEachView(Visit visit) const {
    if (Skinned()) {
        ViewPlan view = {BinColumn::kInverseBinds, inverseBinds_.size(), 0, 0, bones_.size() + 1, 1, {}};
        view.accessors[0] = {nullptr, -1, 0, kFloat, 16, false};
        visit(view, (const MeshPlan*)nullptr);
    }
    ViewPlan views[kMostMeshViews];
    for (const MeshPlan& plan : plans_) {
        const int count = MeshViews(plan, views);
        for (int v = 0; v < count; ++v) visit(views[v], &plan);
    }
}

// Shared by the layout (which checks what the attributes can hold) and the
// bytes; inline, as they run for every glTF vertex.

// The position POSITION shows (and its bounds are taken over): the vertex's,
// or the origin where any coordinate is not finite. False in that case, where
// the exact values travel apart.
inline bool ShownPosition(const msVertex& vertex, float shown[3]) {
    const float* p = vertex.position;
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

inline void TexCoordOf(const uint32_t bits[2], float uv[2]) { memcpy(uv, bits, 2 * sizeof(float)); }

}  // namespace qevgltf

#endif
