// Meshes from other tools: the primitives of a mesh node become one QEV mesh.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "model_json.h"
#include "read_context.h"
#include "vertex_influences.h"

namespace qevgltf {
namespace {

// A QEV mesh indexes its vertices with 16 bits.
const size_t kMaxMeshVertices = 65536;

struct ReadVertex {
    float position[3];
    float normal[3];
    bool hasNormal;
    float uv[2];
    msVertex bones;
    bool mirrored;  // placed by a matrix that turns the front to the back
};

struct JointWeight {
    uint32_t joint;
    double weight;
};

// Corner lists of the primitive's triangles, as glTF orders strips and fans.
void AppendTriangles(int mode, const std::vector<uint32_t>& order, uint32_t base, std::vector<uint32_t>& corners) {
    const size_t n = order.size();
    auto push = [&](size_t a, size_t b, size_t c) {
        corners.push_back(base + order[a]);
        corners.push_back(base + order[b]);
        corners.push_back(base + order[c]);
    };
    if (mode == TINYGLTF_MODE_TRIANGLES) {
        for (size_t i = 0; i + 2 < n; i += 3) push(i, i + 1, i + 2);
    } else if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
        for (size_t i = 0; i + 2 < n; ++i) {
            if (i % 2 == 0) push(i, i + 1, i + 2);
            else push(i, i + 2, i + 1);
        }
    } else {
        for (size_t i = 1; i + 1 < n; ++i) push(i, i + 1, 0);
    }
}

class ForeignMeshReader {
public:
    // instance: the transform of one instance of an instanced node, else null.
    ForeignMeshReader(ReadContext& context, int nodeIndex, const Matrix* instance, const std::string& suffix)
        : context_(context), document_(context.document), node_(document_.nodes[nodeIndex]), nodeIndex_(nodeIndex),
          instance_(instance), suffix_(suffix) {}

    void Read() {
        const tinygltf::Mesh& mesh = document_.meshes[node_.mesh];
        const bool skinned = node_.skin >= 0;
        if (skinned && (size_t)node_.skin >= document_.skins.size())
            Fail(NodePointer() + "/skin", "skin " + std::to_string(node_.skin) + " does not exist");
        // A skinned mesh is placed by its joints alone: glTF ignores its node's
        // transform. A rigid one takes its node's, and follows the joint above it.
        if (skinned) {
            const SkinPose& pose = context_.skinPoses[node_.skin];
            skinPose_ = &pose;
            world_ = pose.uniform && !pose.jointMatrices.empty() ? pose.jointMatrices[0] : pose.placement;
        } else {
            world_ = instance_ ? Multiply(context_.world[nodeIndex_], *instance_) : context_.world[nodeIndex_];
            boneAbove_ = context_.BoneAbove(nodeIndex_);
        }
        normalMatrix_ = NormalMatrix(world_);
        mirrored_ = Determinant3(world_) < 0;
        size_t skipped = 0;
        for (size_t p = 0; p < mesh.primitives.size(); ++p) skipped += ReadPrimitive(mesh.primitives[p], p) ? 0 : 1;
        if (skipped > 0 && context_.skippedMeshes.insert(node_.mesh).second)
            context_.warnings.push_back((mesh.name.empty() ? "" : "mesh '" + mesh.name + "' ") + "/meshes/" +
                                        std::to_string(node_.mesh) + ": " +
                                        std::to_string(skipped) + (skipped == 1 ? " primitive" : " primitives") +
                                        " of points or lines left out, QEV meshes hold triangles only");
        if (skipped == mesh.primitives.size()) return;
        WriteMeshes(context_.QevName(!node_.name.empty() ? node_.name : mesh.name) + suffix_);
    }

private:
    std::string NodePointer() const { return "/nodes/" + std::to_string(nodeIndex_); }

    // Reads a primitive of triangles; false for one of points or lines, which is left out.
    bool ReadPrimitive(const tinygltf::Primitive& primitive, size_t p) {
        const std::string pointer = "/meshes/" + std::to_string(node_.mesh) + "/primitives/" + std::to_string(p);
        const int mode = primitive.mode < 0 ? TINYGLTF_MODE_TRIANGLES : primitive.mode;
        if (mode == TINYGLTF_MODE_POINTS || mode == TINYGLTF_MODE_LINE || mode == TINYGLTF_MODE_LINE_LOOP ||
            mode == TINYGLTF_MODE_LINE_STRIP)
            return false;
        if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
            mode != TINYGLTF_MODE_TRIANGLE_FAN)
            Fail(pointer + "/mode", "mode " + std::to_string(mode) + " is none of glTF's primitive modes (0 to 6)");
        auto found = primitive.attributes.find("POSITION");
        if (found == primitive.attributes.end()) Fail(pointer + "/attributes", "no POSITION attribute");
        // Integer positions, normals and texture coordinates are KHR_mesh_quantization's:
        // read as glTF means them (normalised or not); the node's transform scales them.
        const AccessorValues positions =
            OpenAccessor(document_, context_.buffers, found->second, pointer + "/attributes/POSITION", {TINYGLTF_TYPE_VEC3},
                         {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE,
                          TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_SHORT,
                          TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
        if (vertices_.size() + positions.count > 0xFFFFFFFFu) Fail(pointer, "too many vertices");
        const uint32_t base = (uint32_t)vertices_.size();
        AppendVertices(primitive, pointer, positions);
        AppendTriangleCorners(mode, CornerOrder(primitive, pointer, positions.count), base);
        return true;
    }

    // Appends the primitive's vertices, placed in the scene, with their
    // normals, texture coordinates and bone influences.
    void AppendVertices(const tinygltf::Primitive& primitive, const std::string& pointer,
                        const AccessorValues& positions) {
        const size_t count = positions.count;
        const bool hasNormals = primitive.attributes.count("NORMAL") != 0;
        const bool hasUvs = primitive.attributes.count("TEXCOORD_0") != 0;
        AccessorValues normals, uvs;
        if (hasNormals)
            normals = OpenAttribute(context_, primitive, "NORMAL", pointer, count, {TINYGLTF_TYPE_VEC3},
                                    {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE,
                                     TINYGLTF_COMPONENT_TYPE_SHORT});
        if (hasUvs)
            uvs = OpenAttribute(context_, primitive, "TEXCOORD_0", pointer, count, {TINYGLTF_TYPE_VEC2},
                                {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE,
                                 TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_SHORT,
                                 TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
        std::vector<std::vector<JointWeight>> influences(count);
        if (node_.skin >= 0) ReadInfluences(primitive, pointer, count, influences);
        const std::vector<int32_t>* bones = node_.skin >= 0 ? &context_.jointBones[node_.skin] : nullptr;

        vertices_.reserve(vertices_.size() + count);
        std::vector<Influence> boneInfluences;
        for (size_t v = 0; v < count; ++v) {
            ReadVertex vertex;
            PlaceVertex(positions, hasNormals ? &normals : nullptr, v, influences[v], vertex);
            vertex.uv[0] = hasUvs ? ToFloat(uvs.Float(v, 0)) : 0.0f;
            vertex.uv[1] = hasUvs ? ToFloat(uvs.Float(v, 1)) : 0.0f;
            SetVertexBones(influences[v], bones, boneInfluences, vertex.bones);
            vertices_.push_back(vertex);
        }
    }

    // The vertex's position and normal (if normals is not null) in the scene,
    // placed by its node's matrix, its skin's one for every joint, or its
    // joints' blended by weight.
    void PlaceVertex(const AccessorValues& positions, const AccessorValues* normals, size_t v,
                     const std::vector<JointWeight>& influences, ReadVertex& vertex) const {
        const Matrix* place = &world_;
        const Matrix* normalPlace = &normalMatrix_;
        vertex.mirrored = mirrored_;
        Matrix blended, blendedNormal;
        if (skinPose_ && !skinPose_->uniform && BlendJoints(influences, blended)) {
            blendedNormal = NormalMatrix(blended);
            place = &blended;
            normalPlace = &blendedNormal;
            vertex.mirrored = Determinant3(blended) < 0;
        }
        double in[3] = {positions.Float(v, 0), positions.Float(v, 1), positions.Float(v, 2)}, out[3];
        TransformPoint(*place, in, out);
        for (int k = 0; k < 3; ++k) vertex.position[k] = ToFloat(out[k]);
        vertex.hasNormal = normals != nullptr;
        if (normals) {
            double n[3] = {normals->Float(v, 0), normals->Float(v, 1), normals->Float(v, 2)}, m[3];
            TransformNormal(*normalPlace, n, m);
            for (int k = 0; k < 3; ++k) vertex.normal[k] = ToFloat(m[k]);
        }
    }

    // The QEV bone fields of a vertex: the bones of its joints (bones: the
    // skin's joint to bone list), or in a rigid mesh the bone above it.
    // scratch: reused from vertex to vertex.
    void SetVertexBones(const std::vector<JointWeight>& influences, const std::vector<int32_t>* bones,
                        std::vector<Influence>& scratch, msVertex& fields) {
        scratch.clear();
        if (bones) {
            // Weight on qev's own root means "bound to no bone".
            for (const JointWeight& influence : influences)
                if ((*bones)[influence.joint] >= 0) scratch.push_back({(*bones)[influence.joint], influence.weight});
        } else if (boneAbove_ >= 0) {
            scratch.push_back({boneAbove_, 1.0});
        }
        if (SetQevInfluences(scratch, fields) > 0) ++context_.overInfluenced;
    }

    // The primitive's vertices in the order its triangles take them: its
    // indices, each checked to name one of the count vertices, or else all of
    // them in turn.
    std::vector<uint32_t> CornerOrder(const tinygltf::Primitive& primitive, const std::string& pointer, size_t count) {
        std::vector<uint32_t> order;
        if (primitive.indices < 0) {
            order.resize(count);
            for (size_t i = 0; i < count; ++i) order[i] = (uint32_t)i;
            return order;
        }
        const AccessorValues indices =
            OpenAccessor(document_, context_.buffers, primitive.indices, pointer + "/indices", {TINYGLTF_TYPE_SCALAR},
                         {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                          TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT});
        order.resize(indices.count);
        for (size_t i = 0; i < indices.count; ++i) {
            order[i] = indices.Unsigned(i, 0);
            if (order[i] >= count)
                Fail("/accessors/" + std::to_string(primitive.indices),
                     "index " + std::to_string(order[i]) + " (element " + std::to_string(i) +
                         ") names no vertex: POSITION has " + std::to_string(count));
        }
        return order;
    }

    // Appends the triangles' corners (vertex numbers from base on).
    void AppendTriangleCorners(int mode, const std::vector<uint32_t>& order, uint32_t base) {
        const size_t firstCorner = corners_.size();
        AppendTriangles(mode, order, base, corners_);
        // Under a mirroring matrix the corners run the other way round, so the front stays the front.
        for (size_t c = firstCorner; c < corners_.size(); c += 3) {
            const int mirroredCorners = vertices_[corners_[c]].mirrored + vertices_[corners_[c + 1]].mirrored +
                                        vertices_[corners_[c + 2]].mirrored;
            if (mirroredCorners >= 2) std::swap(corners_[c + 1], corners_[c + 2]);
        }
    }

    // The joints' matrices blended by the vertex's weights (scaled to sum to
    // 1); false when the vertex has no weight to blend by.
    bool BlendJoints(const std::vector<JointWeight>& influences, Matrix& blended) const {
        double total = 0;
        for (const JointWeight& influence : influences) total += influence.weight;
        if (!(total > 0) || !std::isfinite(total)) return false;
        blended.fill(0);
        for (const JointWeight& influence : influences) {
            const Matrix& joint = skinPose_->jointMatrices[influence.joint];
            const double share = influence.weight / total;
            for (int k = 0; k < 16; ++k) blended[k] += share * joint[k];
        }
        return true;
    }

    void ReadInfluences(const tinygltf::Primitive& primitive, const std::string& pointer, size_t count,
                        std::vector<std::vector<JointWeight>>& influences) {
        const std::vector<int32_t>& bones = context_.jointBones[node_.skin];
        for (int set = 0;; ++set) {
            const std::string jointsName = "JOINTS_" + std::to_string(set);
            const std::string weightsName = "WEIGHTS_" + std::to_string(set);
            if (!primitive.attributes.count(jointsName) || !primitive.attributes.count(weightsName)) break;
            const AccessorValues joints =
                OpenAttribute(context_, primitive, jointsName, pointer, count, {TINYGLTF_TYPE_VEC4},
                              {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
            const AccessorValues weights =
                OpenAttribute(context_, primitive, weightsName, pointer, count, {TINYGLTF_TYPE_VEC4},
                              {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                               TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
            for (size_t v = 0; v < count; ++v) {
                for (int k = 0; k < 4; ++k) {
                    const double weight = weights.Float(v, k);
                    // As the importer does: a weight that is not finite counts as 0.
                    if (!(weight > 0) || !std::isfinite(weight)) continue;
                    const uint32_t joint = joints.Unsigned(v, k);
                    if (joint >= bones.size())
                        Fail(pointer + "/attributes/" + jointsName,
                             "joint " + std::to_string(joint) + " (vertex " + std::to_string(v) + ") is not in skin " +
                                 std::to_string(node_.skin) + ", which has " + std::to_string(bones.size()) +
                                 " joints");
                    influences[v].push_back({joint, weight});
                }
            }
        }
    }

    // The QEV vertex each glTF vertex becomes: with welding, glTF vertices of
    // the same position, bone fields and extra values are one QEV vertex (their
    // corners keep their own normal and texture coordinate); without, one each.
    // Returns the count of QEV vertices; weld[v] is v's, first seen first.
    size_t Weld(std::vector<uint32_t>& weld) const {
        weld.resize(vertices_.size());
        if (!context_.options.weld) {
            for (size_t v = 0; v < vertices_.size(); ++v) weld[v] = (uint32_t)v;
            return vertices_.size();
        }
        struct Key {
            uint32_t words[12];
            bool operator==(const Key& other) const { return memcmp(words, other.words, sizeof(words)) == 0; }
        };
        struct KeyHash {
            size_t operator()(const Key& key) const {
                uint64_t h = 1469598103934665603ull;
                for (uint32_t word : key.words) h = (h ^ word) * 1099511628211ull;
                return (size_t)h;
            }
        };
        std::unordered_map<Key, uint32_t, KeyHash> seen;
        seen.reserve(vertices_.size());
        for (size_t v = 0; v < vertices_.size(); ++v) {
            const msVertex vertex = QevVertex(vertices_[v]);
            Key key;
            memcpy(&key.words[0], vertex.position, 12);
            memcpy(&key.words[3], &vertex.boneIndex, 4);
            memcpy(&key.words[4], vertex.ex.boneIndices, 12);
            memcpy(&key.words[7], vertex.ex.boneWeights, 12);
            memcpy(&key.words[10], vertex.ex.extra, 8);
            weld[v] = seen.emplace(key, (uint32_t)seen.size()).first->second;
        }
        return seen.size();
    }

    void WriteMeshes(const std::string& name) {
        std::vector<uint32_t> weld;
        const size_t welded = Weld(weld);
        // Each QEV vertex from its first glTF vertex.
        std::vector<uint32_t> first(welded, 0xFFFFFFFFu);
        for (size_t v = vertices_.size(); v-- > 0;) first[weld[v]] = (uint32_t)v;
        if (welded <= kMaxMeshVertices) {
            msMesh& mesh = qevmodel::AddMesh(context_.model, name);
            for (uint32_t v : first) mesh.vertices.push_back(QevVertex(vertices_[v]));
            for (size_t c = 0; c < corners_.size(); c += 3) {
                const uint32_t local[3] = {weld[corners_[c]], weld[corners_[c + 1]], weld[corners_[c + 2]]};
                AddTriangle(mesh, local, &corners_[c]);
            }
            return;
        }
        // Split: triangles in order, each part taking vertices as its triangles
        // first use them; vertices no triangle uses go last, where there is room.
        std::vector<msMesh*> parts;
        std::unordered_map<uint32_t, uint16_t> local;
        std::vector<char> placed(welded, 0);
        auto newPart = [&]() {
            parts.push_back(&qevmodel::AddMesh(context_.model,
                                               parts.empty() ? name : name + "." + std::to_string(parts.size())));
            local.clear();
        };
        for (size_t c = 0; c < corners_.size(); c += 3) {
            size_t fresh = 0;
            for (int k = 0; k < 3; ++k) fresh += !parts.empty() && local.count(weld[corners_[c + k]]) ? 0 : 1;
            if (parts.empty() || parts.back()->vertices.size() + fresh > kMaxMeshVertices) newPart();
            msMesh& mesh = *parts.back();
            uint32_t corner[3];
            for (int k = 0; k < 3; ++k) {
                const uint32_t v = weld[corners_[c + k]];
                auto found = local.emplace(v, (uint16_t)mesh.vertices.size());
                if (found.second) mesh.vertices.push_back(QevVertex(vertices_[first[v]]));
                placed[v] = 1;
                corner[k] = found.first->second;
            }
            AddTriangle(mesh, corner, &corners_[c]);
        }
        for (size_t v = 0; v < welded; ++v) {
            if (placed[v]) continue;
            if (parts.empty() || parts.back()->vertices.size() >= kMaxMeshVertices) newPart();
            parts.back()->vertices.push_back(QevVertex(vertices_[first[v]]));
        }
        context_.warnings.push_back("mesh '" + qevmodel::NameToUtf8(name) + "' (node " + std::to_string(nodeIndex_) +
                                    ") has " + std::to_string(welded) + " vertices, more than a QEV mesh can index: " +
                                    "split into " + std::to_string(parts.size()) + " QEV meshes of at most 65,536");
    }

    static msVertex QevVertex(const ReadVertex& v) {
        msVertex vertex = v.bones;
        memcpy(vertex.position, v.position, sizeof(vertex.position));
        return vertex;
    }

    // local: the corners' indices in the QEV mesh; global: the same corners in vertices_.
    void AddTriangle(msMesh& mesh, const uint32_t* local, const uint32_t* global) {
        msTriangle triangle;
        float face[3] = {0, 0, 0};
        bool faceDone = false;
        for (int k = 0; k < 3; ++k) {
            const ReadVertex& v = vertices_[global[k]];
            triangle.vertexIndices[k] = (uint16_t)local[k];
            if (v.hasNormal) {
                memcpy(triangle.ex.normals[k], v.normal, sizeof(v.normal));
            } else {
                // Without normals glTF shades flat: every corner takes the face's normal.
                if (!faceDone) FaceNormal(global, face), faceDone = true;
                memcpy(triangle.ex.normals[k], face, sizeof(face));
            }
            memcpy(triangle.ex.texCoords[k], v.uv, sizeof(v.uv));
        }
        mesh.triangles.push_back(triangle);
    }

    void FaceNormal(const uint32_t* global, float normal[3]) const {
        const float* a = vertices_[global[0]].position;
        const float* b = vertices_[global[1]].position;
        const float* c = vertices_[global[2]].position;
        const double u[3] = {(double)b[0] - a[0], (double)b[1] - a[1], (double)b[2] - a[2]};
        const double w[3] = {(double)c[0] - a[0], (double)c[1] - a[1], (double)c[2] - a[2]};
        double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; ++k) normal[k] = length > 0 && std::isfinite(length) ? ToFloat(n[k] / length) : 0.0f;
    }

    ReadContext& context_;
    const tinygltf::Model& document_;
    const tinygltf::Node& node_;
    int nodeIndex_;
    Matrix world_, normalMatrix_;
    bool mirrored_ = false;
    const SkinPose* skinPose_ = nullptr;  // the node's skin, for a skinned node
    int32_t boneAbove_ = -1;              // the bone a rigid node follows, -1 if none
    const Matrix* instance_;
    std::string suffix_;
    std::vector<ReadVertex> vertices_;
    std::vector<uint32_t> corners_;
};

}  // namespace

namespace {

// The transforms of an EXT_mesh_gpu_instancing node's instances; false when
// the node has none (it is drawn once).
bool InstanceMatrices(const ReadContext& context, int nodeIndex, std::vector<Matrix>& instances) {
    const tinygltf::Node& node = context.document.nodes[nodeIndex];
    auto found = node.extensions.find("EXT_mesh_gpu_instancing");
    if (found == node.extensions.end()) return false;
    const std::string pointer = "/nodes/" + std::to_string(nodeIndex) + "/extensions/EXT_mesh_gpu_instancing";
    const tinygltf::Value& attributes = Member(found->second, "attributes");
    if (!attributes.IsObject()) Fail(pointer, "no attributes");
    const char* names[3] = {"TRANSLATION", "ROTATION", "SCALE"};
    AccessorValues values[3];
    bool present[3] = {false, false, false};
    size_t count = 0;
    bool counted = false;
    for (int a = 0; a < 3; ++a) {
        if (!attributes.Has(names[a])) continue;
        const tinygltf::Value& index = attributes.Get(names[a]);
        const std::string where = pointer + "/attributes/" + names[a];
        if (!index.IsNumber()) Fail(where, "not an accessor index");
        const bool rotation = a == 1;
        values[a] = rotation ? OpenAccessor(context.document, context.buffers, (int)index.GetNumberAsDouble(), where,
                                            {TINYGLTF_TYPE_VEC4},
                                            {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE,
                                             TINYGLTF_COMPONENT_TYPE_SHORT})
                             : OpenAccessor(context.document, context.buffers, (int)index.GetNumberAsDouble(), where,
                                            {TINYGLTF_TYPE_VEC3}, {TINYGLTF_COMPONENT_TYPE_FLOAT});
        if (counted && values[a].count != count)
            Fail(where, std::to_string(values[a].count) + " instances where another attribute has " +
                            std::to_string(count));
        count = values[a].count, counted = present[a] = true;
    }
    instances.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        double translation[3] = {0, 0, 0}, rotation[4] = {0, 0, 0, 1}, scale[3] = {1, 1, 1};
        for (int k = 0; k < 3; ++k) {
            if (present[0]) translation[k] = values[0].Float(i, k);
            if (present[2]) scale[k] = values[2].Float(i, k);
        }
        for (int k = 0; k < 4 && present[1]; ++k) rotation[k] = values[1].Float(i, k);
        instances.push_back(NodeMatrix(translation, rotation, scale));
    }
    return true;
}

// How many times a node draws its mesh: its EXT_mesh_gpu_instancing
// accessors' count, else once. Only the count is looked at; InstanceMatrices
// checks the accessors when the node is read.
uint64_t Instances(const ReadContext& context, int nodeIndex) {
    const tinygltf::Node& node = context.document.nodes[nodeIndex];
    auto found = node.extensions.find("EXT_mesh_gpu_instancing");
    if (found == node.extensions.end()) return 1;
    const tinygltf::Value& attributes = Member(found->second, "attributes");
    for (const char* name : {"TRANSLATION", "ROTATION", "SCALE"}) {
        const tinygltf::Value& index = Member(attributes, name);
        if (!index.IsNumber()) continue;
        const double accessor = index.GetNumberAsDouble();
        if (accessor >= 0 && accessor < (double)context.document.accessors.size())
            return context.document.accessors[(size_t)accessor].count;
    }
    return 1;
}

// About how many bytes of QEV model one drawing of a node's mesh makes.
uint64_t MeshBytes(const ReadContext& context, int nodeIndex) {
    const tinygltf::Node& node = context.document.nodes[nodeIndex];
    const std::vector<tinygltf::Accessor>& accessors = context.document.accessors;
    uint64_t bytes = 0;
    for (const tinygltf::Primitive& primitive : context.document.meshes[node.mesh].primitives) {
        auto position = primitive.attributes.find("POSITION");
        if (position != primitive.attributes.end() && position->second >= 0 &&
            (size_t)position->second < accessors.size())
            bytes += accessors[position->second].count * sizeof(msVertex);
        if (primitive.indices >= 0 && (size_t)primitive.indices < accessors.size())
            bytes += accessors[primitive.indices].count / 3 * sizeof(msTriangle);
    }
    return bytes;
}

}  // namespace

void BoundModelSize(const ReadContext& context, const std::vector<int>& meshNodes) {
    if (context.options.allowLarge) return;
    // A mesh's first drawing is bounded where its accessors are decoded; what
    // is counted here is every drawing after it.
    const double limit = 256.0 * (double)context.InputSize();
    std::vector<bool> drawn(context.document.meshes.size(), false);
    double made = 0;
    for (const int node : meshNodes) {
        const int mesh = context.document.nodes[node].mesh;
        const uint64_t instances = Instances(context, node);
        const uint64_t again = drawn[mesh] ? instances : instances - std::min<uint64_t>(instances, 1);
        drawn[mesh] = true;
        made += (double)MeshBytes(context, node) * (double)again;
        if (made <= limit) continue;
        const std::string size = "a model of about " + std::to_string((uint64_t)(made / 1048576) + 1) +
                                 " MiB, past 256 times the file's size; --allow-large converts it anyway";
        const std::string at = "/nodes/" + std::to_string(node);
        if (context.document.nodes[node].extensions.count("EXT_mesh_gpu_instancing"))
            Fail(at + "/extensions/EXT_mesh_gpu_instancing",
                 std::to_string(instances) + " instances would make " + size);
        Fail(at, "mesh " + std::to_string(mesh) + ", drawn again here, would make " + size);
    }
}

void ReadForeignMeshNode(ReadContext& context, int node) {
    std::vector<Matrix> instances;
    if (!InstanceMatrices(context, node, instances)) {
        ForeignMeshReader(context, node, nullptr, "").Read();
        return;
    }
    // Each instance a mesh of its own: "<name>", "<name>.1", ...
    for (size_t i = 0; i < instances.size(); ++i)
        ForeignMeshReader(context, node, &instances[i], i == 0 ? "" : "." + std::to_string(i)).Read();
}

}  // namespace qevgltf
