#include "gltf_layout.h"

#include <algorithm>
#include <cassert>

#include "little_endian.h"

namespace qevgltf {
namespace {

// Decides, one glTF mesh after another, what each carries: finds the mesh's
// distinct corners (kept in its plan for the bytes), and from them and the
// vertices which attributes it needs and the position bounds.
class MeshLayout {
public:
    MeshLayout(int32_t boneCount, std::deque<std::vector<JointWeights>>& influences)
        : boneCount_(boneCount), influences_(influences) {}

    // A block first makes the influence table its geostates use too.
    void LayOut(MeshPlan& plan) {
        collector_.Collect(*plan.mesh, *plan.vertices, plan.carryVertices, plan.corners);
        MeshCorners& corners = plan.corners;
        // glTF has no empty primitive: one point stands for an empty mesh,
        // and the mesh's extras say that it holds nothing.
        if (corners.size() == 0) corners.push_back(kNoCornerVertex, {{0, 0, 0}, {0, 0}});
        plan.points = plan.mesh->triangles.empty();
        if (plan.carryVertices && boneCount_ > 0) {
            influences_.emplace_back();
            blockInfluences_ = &influences_.back();
        }
        plan.influences = blockInfluences_;
        FindBounds(plan);
        FindInexactValues(plan);
        if (plan.carryVertices) FindVertexFields(plan);
    }

private:
    // The bounds and whether any shown position is not its exact value, over
    // the QEV vertices the glTF vertices stand on, each once.
    void FindBounds(MeshPlan& plan) {
        const auto& vertices = plan.vertices->vertices;
        bool inexact = false;
        double minimum[3] = {INFINITY, INFINITY, INFINITY}, maximum[3] = {-INFINITY, -INFINITY, -INFINITY};
        auto include = [&](const msVertex& vertex) {
            float shown[3];
            inexact |= !ShownPosition(vertex, shown);
            for (int k = 0; k < 3; ++k) {
                minimum[k] = std::min(minimum[k], (double)shown[k]);
                maximum[k] = std::max(maximum[k], (double)shown[k]);
            }
        };
        size_t v = 0;
        for (const msVertex& vertex : vertices) {
            if (plan.carryVertices || (v < 65536 && collector_.Named((uint32_t)v))) include(vertex);
            ++v;
        }
        // A corner naming no vertex, or the point of an empty mesh, stands at the origin.
        if (plan.corners.vertices[0] == kNoCornerVertex || collector_.NamedFrom(vertices.size())) include(msVertex());
        plan.exactPosition = inexact;
        for (int k = 0; k < 3; ++k) plan.minimum[k] = (float)minimum[k], plan.maximum[k] = (float)maximum[k];
    }

    // Whether any normal is not its unit vector, any coordinate not finite.
    void FindInexactValues(MeshPlan& plan) const {
        bool normal = false, texCoord = false;
        for (const CornerValues& value : plan.corners.values) {
            if (normal && texCoord) break;
            if (!normal) {
                float n[3], unit[3];
                memcpy(n, value.normal, sizeof(n));
                UnitNormal(n, unit);
                normal = FloatBits(unit[0]) != value.normal[0] || FloatBits(unit[1]) != value.normal[1] ||
                         FloatBits(unit[2]) != value.normal[2];
            }
            if (!texCoord) {
                float uv[2];
                TexCoordOf(value.uv, uv);
                texCoord = !(std::isfinite(uv[0]) && std::isfinite(uv[1]));
            }
        }
        plan.exactNormal = normal, plan.exactTexCoord = texCoord;
    }

    // A block's influences per QEV vertex, worked out once for it and its
    // geostates; whether they give the bone fields back, and whether any
    // extra value is not 0 (what a vertex read without them holds).
    void FindVertexFields(MeshPlan& plan) {
        const auto& vertices = plan.vertices->vertices;
        bool influencesExact = boneCount_ > 0;
        if (boneCount_ > 0) {
            std::vector<JointWeights>& influences = *blockInfluences_;
            influences.reserve(vertices.size() + 1);
            for (const msVertex& vertex : vertices) {
                influences.push_back(GltfInfluences(vertex, boneCount_));
                if (influencesExact) influencesExact = GltfInfluencesGiveBack(influences.back(), vertex);
            }
            influences.push_back(GltfInfluences(msVertex(), boneCount_));
        }
        bool anyExtra = false;
        for (const msVertex& vertex : vertices) anyExtra = anyExtra || vertex.ex.extra[0] || vertex.ex.extra[1];
        plan.boneFields = !influencesExact;
        plan.extra = anyExtra;
    }

    int32_t boneCount_;
    std::deque<std::vector<JointWeights>>& influences_;
    CornerCollector collector_;
    std::vector<JointWeights>* blockInfluences_ = nullptr;
};

// Adds views to a list, each with its accessors.
class ViewList {
public:
    ViewList(ViewPlan* views, size_t count) : views_(views), count_(count) {}
    int Size() const { return size_; }

    void Add(BinColumn column, size_t size, const char* attribute, uint16_t componentType, uint8_t components,
             uint16_t target = kArrayBuffer, bool bounds = false) {
        ViewPlan& view = Next(column, count_ * size, 0, target);
        view.accessors[0] = {attribute, -1, 0, componentType, components, bounds};
        view.accessorCount = 1;
    }

    // 32-bit words per vertex as pairs of unsigned shorts (low half first, so
    // the bytes are the words' own): glTF allows no UNSIGNED_INT attribute.
    // Up to two words make one attribute; more are split into name_0, name_1
    // over one interleaved view.
    void AddWords(BinColumn column, const char* attribute, int words) {
        ViewPlan& view = Next(column, count_ * 4 * (size_t)words, words > 2 ? 4 * words : 0, kArrayBuffer);
        for (int part = 0; 2 * part < words; ++part) {
            const int partWords = std::min(2, words - 2 * part);
            view.accessors[part] = {attribute, words > 2 ? part : -1, (uint32_t)(8 * part), kUnsignedShort,
                                    (uint8_t)(2 * partWords), false};
            view.accessorCount = part + 1;
        }
    }

    void AddIndices(bool wide, size_t count) {
        ViewPlan& view = Next(wide ? BinColumn::kIndices32 : BinColumn::kIndices16, count * (wide ? 4 : 2), 0,
                              kElementArrayBuffer);
        view.count = count;
        view.accessors[0] = {nullptr, -1, 0, wide ? kUnsignedInt : kUnsignedShort, 1, false};
        view.accessorCount = 1;
    }

private:
    ViewPlan& Next(BinColumn column, size_t length, uint32_t stride, uint16_t target) {
        assert(size_ < kMostMeshViews);
        ViewPlan& view = views_[size_++];
        view = ViewPlan();
        view.column = column, view.length = length, view.stride = stride, view.target = target, view.count = count_;
        return view;
    }

    ViewPlan* views_;
    size_t count_;
    int size_ = 0;
};

size_t Aligned(size_t length) { return (length + 3) & ~(size_t)3; }

}  // namespace

GltfLayout::GltfLayout(const msModel& model) : model_(model) {
    if (!model.bones.empty()) LayOutSkin();
    LayOutMeshes();
    ForEachView([&](const ViewPlan& view, const MeshPlan*) { binLength_ = Aligned(binLength_) + view.length; });
    binLength_ = Aligned(binLength_);
}

// Every bone a joint under the root joint, placed by its node's pose; the
// inverse bind matrices undo those poses (the root's is the identity).
void GltfLayout::LayOutSkin() {
    bones_.reserve(model_.bones.size());
    inverseBinds_.resize((model_.bones.size() + 1) * 64);
    unsigned char* at = inverseBinds_.data();
    for (double v : Identity()) qev::PutF32(at, (float)v), at += 4;
    for (const msBone& bone : model_.bones) {
        BonePlan& plan = bones_.emplace_back();
        BoneNodePose(bone.position, bone.rotation, plan.translation, plan.rotation);
        const Matrix inverse = InverseRigid(PoseMatrix(plan.translation, plan.rotation));
        for (int k = 0; k < 16; ++k) {
            const bool lastRow = k % 4 == 3;
            qev::PutF32(at, lastRow ? (k == 15 ? 1.0f : 0.0f) : ToFloat(inverse[k]));
            at += 4;
        }
    }
}

void GltfLayout::LayOutMeshes() {
    plans_.reserve(model_.meshes.size());
    MeshLayout layout((int32_t)model_.bones.size(), influences_);
    const msMesh* block = nullptr;
    uint32_t blockNumber = 0, geostateNumber = 0;
    for (const msMesh& mesh : model_.meshes) {
        // On import a block's geostates follow it as meshes with triangles but no vertices.
        const bool geostate = block && mesh.vertices.empty() && !mesh.triangles.empty();
        if (!geostate) {
            if (block) ++blockNumber;
            block = &mesh;
            geostateNumber = 0;
        }
        MeshPlan& plan = plans_.emplace_back();
        plan.mesh = &mesh;
        plan.vertices = block;
        plan.carryVertices = !geostate;
        plan.block = blockNumber;
        plan.geostate = geostate ? geostateNumber++ : 0;
        layout.LayOut(plan);
    }
}

int GltfLayout::MeshViews(const MeshPlan& plan, ViewPlan views[kMostMeshViews]) const {
    ViewList list(views, plan.corners.size());
    if (!plan.points) list.AddIndices(plan.corners.size() > 65535, plan.corners.indices.size());  // 65535 is the primitive restart value
    list.Add(BinColumn::kPosition, 12, "POSITION", kFloat, 3, kArrayBuffer, true);
    list.Add(BinColumn::kNormal, 12, "NORMAL", kFloat, 3);
    list.Add(BinColumn::kTexCoord, 8, "TEXCOORD_0", kFloat, 2);
    list.AddWords(BinColumn::kQevVertex, kVertexAttribute, 1);
    if (plan.exactPosition) list.AddWords(BinColumn::kExactPosition, kPositionAttribute, 3);
    if (plan.exactNormal) list.AddWords(BinColumn::kExactNormal, kNormalAttribute, 3);
    if (plan.exactTexCoord) list.AddWords(BinColumn::kExactTexCoord, kTexCoordAttribute, 2);
    if (Skinned()) {
        list.Add(BinColumn::kJoints, 8, "JOINTS_0", kUnsignedShort, 4);
        list.Add(BinColumn::kWeights, 16, "WEIGHTS_0", kFloat, 4);
    }
    if (plan.carryVertices) {
        // The vertex's own fields, exactly as the model holds them, where
        // glTF's attributes do not already.
        if (plan.boneFields) {
            list.AddWords(BinColumn::kBones, kBonesAttribute, 4);
            list.AddWords(BinColumn::kPercentages, kWeightsAttribute, 3);
        }
        if (plan.extra) list.AddWords(BinColumn::kExtra, kExtraAttribute, 2);
    }
    return list.Size();
}

}  // namespace qevgltf
