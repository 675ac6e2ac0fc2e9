/*
 * Lays out a QEV model as a glTF document whose one buffer is kept only as an ordered list of
 * segments, each naming a column and the plan or literal that fills it, so the bytes can be made
 * later. LayOutDocument drives the work. When there are bones it first adds a root node and a
 * skin. It then walks the model's meshes, taking a mesh with triangles but no vertices after a
 * block as that block's geostate, and hands each one to MeshLayout. MeshLayout records a plan per
 * mesh and asks DocumentBuilder for views and accessors, which advance the length shared in
 * GltfLayoutParts. BuildGltfDocument then has the bytes written through a VectorSink into
 * buffers[0].
 */
#include "gltf_document.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>

#include "gltf_conventions.h"
#include "gltf_layout_parts.h"
#include "model_json.h"

namespace gltfqev {
namespace {

// Appends the raw bytes of value at the end, growing the vector by sizeof(T): Push<float> adds
// four bytes in the machine's byte order.
template <typename T>
void Push(std::vector<unsigned char>& bytes, T value) {
    const size_t at = bytes.size();
    bytes.resize(at + sizeof(T));
    memcpy(bytes.data() + at, &value, sizeof(T));
}

// The document's one buffer, laid out in order: each view records which
// column of which mesh fills it, and the bytes are made later.
class DocumentBuilder {
public:
    // buffers[0] is added at once so that every view can name buffer 0; LayOutDocument removes it
    // again when no byte was laid out.
    explicit DocumentBuilder(GltfLayoutParts& parts) : parts_(parts), document_(parts.document) {
        document_.buffers.emplace_back();
    }

    size_t Length() const { return parts_.length; }

    // Aligns first, so each view starts at a multiple of 4; the offset is the length before the
    // segment is added. For example, a 6-byte view after a length of 10 starts at 12 and leaves
    // the length at 18. Returns the new view's index; a stride of 0 means tightly packed.
    int AddView(BinColumn column, uint32_t source, size_t length, int target, size_t stride = 0) {
        Align();
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = parts_.length;
        view.byteLength = length;
        view.byteStride = stride;
        view.target = target;
        Add(column, source, length);
        document_.bufferViews.push_back(view);
        return (int)document_.bufferViews.size() - 1;
    }

    // Adds an accessor offset bytes into an existing view and returns its index; min and max stay
    // empty unless given, and only POSITION gives them.
    int AddAccessorOn(int view, size_t offset, size_t count, int componentType, int type,
                      std::vector<double> minValues = {}, std::vector<double> maxValues = {}) {
        tinygltf::Accessor accessor;
        accessor.bufferView = view;
        accessor.byteOffset = offset;
        accessor.componentType = componentType;
        accessor.count = count;
        accessor.type = type;
        accessor.minValues = std::move(minValues);
        accessor.maxValues = std::move(maxValues);
        document_.accessors.push_back(accessor);
        return (int)document_.accessors.size() - 1;
    }

    // A view of count values of size bytes each, and its one accessor.
    int AddAccessor(BinColumn column, uint32_t source, size_t count, size_t size, int componentType, int type,
                    int target, std::vector<double> minValues = {}, std::vector<double> maxValues = {}) {
        return AddAccessorOn(AddView(column, source, count * size, target), 0, count, componentType, type,
                             std::move(minValues), std::move(maxValues));
    }

    // Pads the length to the next multiple of 4: at length 13 it adds (4 - 1) % 4 = 3 bytes, and
    // at length 12 it adds (4 - 0) % 4 = 0, which Add drops.
    void Align() { Add(BinColumn::Padding, 0, (4 - parts_.length % 4) % 4); }

private:
    // A zero-length segment is not recorded, so padding that isn't needed leaves no empty entry in
    // the segment list.
    void Add(BinColumn column, uint32_t source, size_t length) {
        if (length == 0) return;
        parts_.segments.push_back({column, source, length});
        parts_.length += length;
    }

    GltfLayoutParts& parts_;
    tinygltf::Model& document_;
};

// Nests the fields one level down, so the extras read {kExtrasKey: {fields}}.
tinygltf::Value QevExtras(tinygltf::Value::Object fields) {
    tinygltf::Value::Object outer;
    outer[kExtrasKey] = tinygltf::Value(std::move(fields));
    return tinygltf::Value(std::move(outer));
}

// Lays out one glTF mesh after another: finds each mesh's distinct corners
// (kept in its plan for the bytes) and decides from them and the vertices
// which attributes the mesh needs, their counts and the position bounds.
class MeshLayout {
public:
    // boneCount_ is taken once from the model and decides whether joints, weights and influence
    // tables are laid out at all.
    MeshLayout(GltfLayoutParts& parts, DocumentBuilder& builder)
        : parts_(parts), builder_(builder), options_(parts.options), boneCount_((int32_t)parts.model.bones.size()) {}

    // A block first makes the influence table its geostates use too.
    tinygltf::Primitive LayOut(const msMesh& vertices, const msMesh& triangles, bool block) {
        // The plan's number is its index in parts_.plans, and each of its segments carries that
        // number as its source. LayOutDocument reserves one plan per model mesh and calls LayOut
        // once per mesh, so the plan reference below stays valid.
        const uint32_t planNumber = (uint32_t)parts_.plans.size();
        parts_.plans.push_back({&vertices, block, MeshCorners(), nullptr});
        MeshPlan& plan = parts_.plans.back();
        // For a geostate, vertices is the block's mesh and triangles the geostate's own, so its
        // corners point into the block's vertices.
        collector_.Collect(triangles, vertices, block, plan.corners);
        MeshCorners& corners = plan.corners;
        tinygltf::Primitive primitive;
        if (corners.size() == 0) {
            // glTF has no empty primitive: one point stands for an empty mesh,
            // and the mesh's extras say that it holds nothing.
            corners.push_back(kNoCornerVertex, {{0, 0, 0}, {0, 0}});
            primitive.mode = TINYGLTF_MODE_POINTS;
        } else if (triangles.triangles.empty()) {
            // A mesh with corners but no triangles is written as points and gets no indices
            // accessor.
            primitive.mode = TINYGLTF_MODE_POINTS;
        } else {
            primitive.mode = TINYGLTF_MODE_TRIANGLES;
            const bool wide = corners.size() > 65535;  // 65535 is the primitive restart value
            // Indices stay 16-bit while there are at most 65535 corners, so the largest index is
            // 65534. 65536 corners switch to 32-bit. The accessor's count is the number of index
            // entries, not of corners.
            primitive.indices = builder_.AddAccessor(
                wide ? BinColumn::Indices32 : BinColumn::Indices16, planNumber, plan.corners.indices.size(),
                wide ? 4 : 2, wide ? TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT : TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                TINYGLTF_TYPE_SCALAR, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        }
        // Only a block with bones starts a new influence table. A geostate keeps blockInfluences_
        // from the block before it, so its plan shares that block's table.
        if (block && boneCount_ > 0) {
            parts_.influences.emplace_back();
            blockInfluences_ = &parts_.influences.back();
        }
        plan.influences = blockInfluences_;
        LayOutAttributes(plan, planNumber, primitive);
        return primitive;
    }

private:
    // Decides from the plan which attributes the mesh needs, then adds their views and accessors
    // in a fixed order: POSITION, NORMAL, TEXCOORD_0, the QEV vertex words, the exact-value words
    // that are needed, joints and weights, and last the vertex's own fields.
    void LayOutAttributes(const MeshPlan& plan, uint32_t planNumber, tinygltf::Primitive& primitive) {
        const auto& vertices = plan.vertices->vertices;
        const size_t count = plan.corners.size();

        // The bounds and whether any shown position is not its exact value,
        // over the QEV vertices the glTF vertices stand on, each once.
        bool needPosition = false;
        double minimum[3] = {INFINITY, INFINITY, INFINITY}, maximum[3] = {-INFINITY, -INFINITY, -INFINITY};
        auto include = [&](const msVertex& vertex) {
            float shown[3];
            needPosition |= !ShownPosition(vertex, options_.scale, shown);
            for (int k = 0; k < 3; ++k) {
                minimum[k] = std::min(minimum[k], (double)shown[k]);
                maximum[k] = std::max(maximum[k], (double)shown[k]);
            }
        };
        size_t v = 0;
        for (const msVertex& vertex : vertices) {
            // A block counts every vertex. A geostate counts only the vertices its corners name,
            // and Named is asked only for numbers below 65536.
            if (plan.carryVertices || (v < 65536 && collector_.Named((uint32_t)v))) include(vertex);
            ++v;
        }
        // A corner naming no vertex, or the point of an empty mesh, stands at the origin.
        if (plan.corners.vertices[0] == kNoCornerVertex || collector_.NamedFrom(vertices.size()))
            include(msVertex());

        // Whether any normal is not its unit vector, any coordinate not finite.
        bool needNormal = false, needTexCoord = false;
        // The scan stops as soon as both exact normals and exact texture coordinates are known to
        // be needed.
        for (size_t g = 0; g < count && !(needNormal && needTexCoord); ++g) {
            const CornerValues& value = plan.corners.values[g];
            if (!needNormal) {
                float n[3], unit[3];
                memcpy(n, value.normal, sizeof(n));
                UnitNormal(n, unit);
                // A normal needs its exact words when the bits of UnitNormal's result differ from
                // the stored bits in any component.
                needNormal = FloatBits(unit[0]) != value.normal[0] || FloatBits(unit[1]) != value.normal[1] ||
                             FloatBits(unit[2]) != value.normal[2];
            }
            if (!needTexCoord) {
                float uv[2];
                TexCoordAsWritten(value.uv, options_.flipV, uv);
                // Texture coordinates need exact words only when a value, as written with the
                // flipV option, is infinite or NaN.
                needTexCoord = !(std::isfinite(uv[0]) && std::isfinite(uv[1]));
            }
        }

        auto& attributes = primitive.attributes;
        // POSITION carries the bounds found above over the shown positions; each position takes 12
        // bytes as three floats.
        attributes["POSITION"] = builder_.AddAccessor(
            BinColumn::Position, planNumber, count, 12, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3,
            TINYGLTF_TARGET_ARRAY_BUFFER, {minimum[0], minimum[1], minimum[2]}, {maximum[0], maximum[1], maximum[2]});
        attributes["NORMAL"] = AddFloats(BinColumn::Normal, planNumber, count, TINYGLTF_TYPE_VEC3);
        attributes["TEXCOORD_0"] = AddFloats(BinColumn::TexCoord, planNumber, count, TINYGLTF_TYPE_VEC2);
        // Every mesh gets one word per corner holding its QEV vertex number.
        AddWords(primitive, kVertexAttribute, BinColumn::QevVertex, planNumber, count, 1);
        if (needPosition) AddWords(primitive, kPositionAttribute, BinColumn::ExactPosition, planNumber, count, 3);
        if (needNormal) AddWords(primitive, kNormalAttribute, BinColumn::ExactNormal, planNumber, count, 3);
        if (needTexCoord) AddWords(primitive, kTexCoordAttribute, BinColumn::ExactTexCoord, planNumber, count, 2);

        // Influences per QEV vertex, worked out once for a block and its geostates.
        bool influencesExact = boneCount_ > 0;
        // Only a block fills the table: one entry per QEV vertex, then one for a default vertex,
        // matching the origin that a corner naming no vertex stands for. influencesExact stays
        // true only while every vertex's glTF influences give back its own bone fields.
        if (boneCount_ > 0) {
            if (plan.carryVertices) {
                std::vector<JointWeights>& influences = *blockInfluences_;
                influences.reserve(vertices.size() + 1);
                for (const msVertex& vertex : vertices) {
                    influences.push_back(GltfInfluences(vertex, boneCount_));
                    if (influencesExact) influencesExact = GltfInfluencesGiveBack(influences.back(), vertex);
                }
                influences.push_back(GltfInfluences(msVertex(), boneCount_));
            }
            // Four unsigned-short joint numbers per corner take 8 bytes; the weights follow as
            // four floats.
            attributes["JOINTS_0"] =
                builder_.AddAccessor(BinColumn::Joints, planNumber, count, 8, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                     TINYGLTF_TYPE_VEC4, TINYGLTF_TARGET_ARRAY_BUFFER);
            attributes["WEIGHTS_0"] = AddFloats(BinColumn::Weights, planNumber, count, TINYGLTF_TYPE_VEC4);
        }

        // Geostates stop here: their vertices are the block's, whose own fields are written once
        // with the block.
        if (!plan.carryVertices) return;
        // The vertex's own fields, exactly as the model holds them, where
        // glTF's attributes do not already: the bone fields when JOINTS_0 and
        // WEIGHTS_0 give other values back, the extra values unless all are 0
        // (what a vertex read without them holds).
        bool anyExtra = false;
        for (const msVertex& vertex : vertices) anyExtra = anyExtra || vertex.ex.extra[0] || vertex.ex.extra[1];
        // Four bone words and three weight words are written only when some vertex's bone fields
        // don't come back exactly from JOINTS_0 and WEIGHTS_0.
        if (!influencesExact) {
            AddWords(primitive, kBonesAttribute, BinColumn::Bones, planNumber, count, 4);
            AddWords(primitive, kWeightsAttribute, BinColumn::Percentages, planNumber, count, 3);
        }
        if (anyExtra) AddWords(primitive, kExtraAttribute, BinColumn::Extra, planNumber, count, 2);
    }

    int AddFloats(BinColumn column, uint32_t planNumber, size_t count, int type) {
        // VEC2 takes 8 bytes, VEC3 12, and any other type 16, as for the VEC4 weights.
        const size_t size = type == TINYGLTF_TYPE_VEC2 ? 8 : type == TINYGLTF_TYPE_VEC3 ? 12 : 16;
        return builder_.AddAccessor(column, planNumber, count, size, TINYGLTF_COMPONENT_TYPE_FLOAT, type,
                                    TINYGLTF_TARGET_ARRAY_BUFFER);
    }

    // 32-bit words per vertex as pairs of unsigned shorts (low half first, so
    // the bytes are the words' own): glTF allows no UNSIGNED_INT attribute.
    // Up to two words make one attribute; more are split into name_0, name_1
    // over one interleaved view.
    void AddWords(tinygltf::Primitive& primitive, const char* name, BinColumn column, uint32_t planNumber,
                  size_t count, int words) {
        // With 3 words the view holds count * 12 bytes at stride 12: name_0 is a VEC4 of shorts at
        // offset 0 carrying two words, and name_1 a VEC2 at offset 8 carrying one. With 1 or 2
        // words the stride stays 0 and a single accessor takes the plain name.
        const int view = builder_.AddView(column, planNumber, count * 4 * (size_t)words, TINYGLTF_TARGET_ARRAY_BUFFER,
                                          words > 2 ? 4 * words : 0);
        for (int part = 0; 2 * part < words; ++part) {
            const int partWords = std::min(2, words - 2 * part);
            const std::string partName = words > 2 ? std::string(name) + "_" + std::to_string(part) : name;
            primitive.attributes[partName] = builder_.AddAccessorOn(
                view, 8 * part, count, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                partWords == 2 ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC2);
        }
    }

    GltfLayoutParts& parts_;
    DocumentBuilder& builder_;
    const GltfOptions& options_;
    int32_t boneCount_;
    CornerCollector collector_;
    // The table of the last block laid out with bones, or null before any, in which case a plan
    // holds no table.
    std::vector<JointWeights>* blockInfluences_ = nullptr;
};

// Adds one node per bone as a child of the root, and one skin whose joints are the root followed
// by every bone in model order, so joint b + 1 is bone b. The inverse bind matrices go into a
// literal byte block of (bones + 1) matrices of 64 bytes each.
void LayOutSkin(GltfLayoutParts& parts, DocumentBuilder& builder, int rootNode) {
    const msModel& model = parts.model;
    tinygltf::Model& document = parts.document;
    tinygltf::Skin skin;
    skin.name = "qev_skeleton";
    skin.skeleton = rootNode;
    skin.joints.push_back(rootNode);
    parts.literals.emplace_back();
    std::vector<unsigned char>& matrices = parts.literals.back();
    matrices.reserve((model.bones.size() + 1) * 64);
    // Joint 0, the root, gets the identity as its inverse bind matrix.
    for (double v : Identity()) Push<float>(matrices, (float)v);
    for (const msBone& bone : model.bones) {
        float position[3];
        for (int k = 0; k < 3; ++k) position[k] = ScaledCoordinate(bone.position[k], parts.options.scale);
        double translation[3];
        Quaternion rotation;
        BoneNodePose(position, bone.rotation, translation, rotation);
        tinygltf::Node node;
        node.name = qevmodel::Latin1ToUtf8(bone.name);
        node.translation.assign(translation, translation + 3);
        node.rotation.assign(rotation.begin(), rotation.end());
        // A zero translation and an identity rotation are cleared, so the node leaves them out.
        if (node.translation == std::vector<double>{0, 0, 0}) node.translation.clear();
        if (node.rotation == std::vector<double>{0, 0, 0, 1}) node.rotation.clear();
        tinygltf::Value::Object marks;
        marks[kNodeKindKey] = tinygltf::Value(std::string("bone"));
        // The marks keep the exact float bits of the scaled position and of the bone's own
        // rotation.
        marks[kNodePositionKey] = tinygltf::Value(FloatBitsText(position));
        marks[kNodeRotationKey] = tinygltf::Value(FloatBitsText(bone.rotation));
        node.extras = tinygltf::Value(std::move(marks));
        document.nodes.push_back(node);
        const int index = (int)document.nodes.size() - 1;
        document.nodes[rootNode].children.push_back(index);
        skin.joints.push_back(index);

        const Matrix inverse = InverseRigid(PoseMatrix(translation, rotation));
        // glTF matrices are column-major, so entries 3, 7, 11 and 15 form the bottom row; they are
        // written as exactly 0, 0, 0, 1 rather than taken from the computed inverse.
        for (int k = 0; k < 16; ++k) {
            const bool lastRow = k % 4 == 3;
            Push<float>(matrices, lastRow ? (k == 15 ? 1.0f : 0.0f) : ToFloat(inverse[k]));
        }
    }
    // The literal's number is its index in parts.literals; the count of bones + 1 matches the
    // joints list.
    skin.inverseBindMatrices =
        builder.AddAccessor(BinColumn::Literal, (uint32_t)parts.literals.size() - 1, model.bones.size() + 1, 64,
                            TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4, -1);
    document.skins.push_back(skin);
}

// Nodes come in a fixed order: the root, then the bones, then one node per glTF mesh.
void LayOutDocument(GltfLayoutParts& parts) {
    const msModel& model = parts.model;
    tinygltf::Model& document = parts.document;
    document.asset.version = "2.0";
    document.asset.generator = "qev convert";
    DocumentBuilder builder(parts);

    tinygltf::Scene mainScene, geostateScene;
    mainScene.name = "model";
    geostateScene.name = "geostates";

    const bool skinned = !model.bones.empty();
    int rootNode = -1;
    if (skinned) {
        tinygltf::Node root;
        root.name = kRootNodeName;
        root.extras = tinygltf::Value(tinygltf::Value::Object{{kNodeKindKey, tinygltf::Value(std::string("root"))}});
        document.nodes.push_back(root);
        // The root is the first node pushed, so its index is 0.
        rootNode = 0;
        LayOutSkin(parts, builder, rootNode);
    }

    parts.plans.reserve(model.meshes.size());
    MeshLayout layout(parts, builder);
    const msMesh* block = nullptr;
    int blockNumber = -1, geostateNumber = 0;
    for (const msMesh& mesh : model.meshes) {
        // On import a block's geostates follow it as meshes with triangles but no vertices.
        const bool geostate = block && mesh.vertices.empty() && !mesh.triangles.empty();
        tinygltf::Mesh gltfMesh;
        tinygltf::Value::Object fields;
        if (geostate) {
            gltfMesh.name = qevmodel::Latin1ToUtf8(block->name) + " geostate " + std::to_string(geostateNumber);
            fields["kind"] = tinygltf::Value(std::string("geostate"));
            fields["block"] = tinygltf::Value(blockNumber);
            fields["geostate"] = tinygltf::Value(geostateNumber);
            fields["triangles"] = tinygltf::Value((int)mesh.triangles.size());
            fields["name"] = tinygltf::Value(qevmodel::Latin1ToUtf8(mesh.name));
            // A geostate lays out its own triangles on the block's vertices, and passes false so
            // it starts no influence table and writes no vertex fields.
            gltfMesh.primitives.push_back(layout.LayOut(*block, mesh, false));
            ++geostateNumber;
        } else {
            // A mesh that is not a geostate starts a new block and restarts geostate numbering.
            // For meshes A, g, g, B this gives block 0 with geostates 0 and 1, then block 1.
            block = &mesh;
            ++blockNumber;
            geostateNumber = 0;
            gltfMesh.name = qevmodel::Latin1ToUtf8(mesh.name);
            fields["kind"] = tinygltf::Value(std::string("block"));
            fields["block"] = tinygltf::Value(blockNumber);
            fields["vertices"] = tinygltf::Value((int)mesh.vertices.size());
            fields["triangles"] = tinygltf::Value((int)mesh.triangles.size());
            gltfMesh.primitives.push_back(layout.LayOut(mesh, mesh, true));
        }
        gltfMesh.extras = QevExtras(std::move(fields));
        document.meshes.push_back(std::move(gltfMesh));

        tinygltf::Node node;
        node.name = document.meshes.back().name;
        node.mesh = (int)document.meshes.size() - 1;
        // When there are bones, every mesh node uses skin 0.
        if (skinned) node.skin = 0;
        document.nodes.push_back(node);
        (geostate ? geostateScene : mainScene).nodes.push_back((int)document.nodes.size() - 1);
    }
    // The last Align pads the buffer's end to a multiple of 4.
    builder.Align();

    // The root goes after the mesh nodes, and into the geostate scene too, so the skeleton is
    // present in each scene.
    if (skinned) mainScene.nodes.push_back(rootNode);
    document.scenes.push_back(mainScene);
    if (!geostateScene.nodes.empty()) {
        if (skinned) geostateScene.nodes.push_back(rootNode);
        document.scenes.push_back(geostateScene);
    }
    document.defaultScene = 0;
    // With no bytes at all, the buffer is removed, so the document holds no buffer of length 0.
    if (builder.Length() == 0) document.buffers.clear();
}

// The plain case: the buffer's bytes in the document itself.
class VectorSink : public BinSink {
public:
    explicit VectorSink(std::vector<unsigned char>& data) : data_(data) {}
    // Each call copies the bytes onto the end of the vector.
    void Append(const unsigned char* bytes, size_t size) override { data_.insert(data_.end(), bytes, bytes + size); }

private:
    std::vector<unsigned char>& data_;
};

}  // namespace

GltfLayout::GltfLayout(const msModel& model, const GltfOptions& options)
    : parts_(new GltfLayoutParts(model, options)) {
    // The whole layout is worked out here; WriteBin makes the bytes later from it.
    LayOutDocument(*parts_);
}

GltfLayout::~GltfLayout() = default;

tinygltf::Model& GltfLayout::Document() { return parts_->document; }

size_t GltfLayout::BinLength() const { return parts_->length; }

// data is reserved to BinLength so that appending doesn't reallocate. The document is moved out of
// the layout first, and the bytes are then swapped into buffers[0] only if that buffer remains.
void BuildGltfDocument(const msModel& model, const GltfOptions& options, tinygltf::Model& document) {
    GltfLayout layout(model, options);
    std::vector<unsigned char> data;
    data.reserve(layout.BinLength());
    VectorSink sink(data);
    layout.WriteBin(sink);
    document = std::move(layout.Document());
    if (!document.buffers.empty()) document.buffers[0].data.swap(data);
}

}  // namespace gltfqev
