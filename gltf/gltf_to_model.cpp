#include "gltf_to_model.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "external_buffers.h"
#include "file_paths.h"
#include "glb_container.h"
#include "input_file.h"
#include "mapped_file.h"
#include "model_json.h"
#include "own_marks.h"
#include "read_context.h"
#include "json_structure.h"
#include "tinygltf_set_aside.h"
#include "vertex_influences.h"

namespace qevgltf {
namespace {

// An item's marks as one object: a mesh's (and an older file's node's)
// extras.qev, or a node's flat fields (gltf_conventions.h) gathered into the
// same form, the float bits as numbers.
tinygltf::Value QevExtras(const tinygltf::Value& extras) {
    if (!extras.IsObject()) return tinygltf::Value();
    if (extras.Has(kExtrasKey)) return extras.Get(kExtrasKey);
    if (!extras.Has(kNodeKindKey)) return tinygltf::Value();
    tinygltf::Value::Object marks;
    marks["kind"] = extras.Get(kNodeKindKey);
    const std::pair<const char*, const char*> bitsFields[] = {{"position", kNodePositionKey},
                                                              {"rotation", kNodeRotationKey}};
    for (const auto& field : bitsFields) {
        const tinygltf::Value& text = extras.Get(field.second);
        float values[3];
        if (!text.IsString() || !ParseFloatBitsText(text.Get<std::string>(), values)) continue;
        tinygltf::Value::Array bits;
        for (float value : values) {
            uint32_t word;
            memcpy(&word, &value, sizeof(word));
            bits.emplace_back((double)word);
        }
        marks[field.first] = tinygltf::Value(std::move(bits));
    }
    return tinygltf::Value(std::move(marks));
}

std::string ExtrasKind(const tinygltf::Value& extras) {
    const tinygltf::Value& qev = QevExtras(extras);
    if (!qev.IsObject() || !qev.Has("kind") || !qev.Get("kind").IsString()) return "";
    return qev.Get("kind").Get<std::string>();
}

// A whole number in [0, limit] from the extras, or fails naming where.
size_t ExtrasCount(const tinygltf::Value& qev, const char* key, const std::string& pointer, size_t limit) {
    const tinygltf::Value& value = qev.Get(key);
    const double number = value.IsNumber() ? value.GetNumberAsDouble() : -1;
    if (!(number >= 0) || number != std::floor(number) || number > (double)limit)
        Fail(pointer + "/extras/qev/" + key, "not a count this file can hold (at most " + std::to_string(limit) + ")");
    return (size_t)number;
}

// Floats stored as their bits in an extras array of three numbers; false if not that.
bool ExtrasBits(const tinygltf::Value& qev, const char* key, float out[3]) {
    if (!qev.IsObject() || !qev.Has(key)) return false;
    const tinygltf::Value& array = qev.Get(key);
    if (!array.IsArray() || array.ArrayLen() != 3) return false;
    for (int k = 0; k < 3; ++k) {
        const tinygltf::Value& item = array.Get(k);
        const double number = item.IsNumber() ? item.GetNumberAsDouble() : -1;
        if (!(number >= 0 && number <= 4294967295.0) || number != std::floor(number)) return false;
        const uint32_t bits = (uint32_t)number;
        memcpy(&out[k], &bits, sizeof(bits));
    }
    return true;
}

struct WordColumn {
    bool present = false;
    AccessorValues parts[2];
    uint32_t At(size_t vertex, int word) const { return parts[word / 2].WordOfShorts(vertex, 2 * (word % 2)); }
};

bool IsQevRoot(const tinygltf::Node& node) {
    return node.name == kRootNodeName && ExtrasKind(node.extras) == "root";
}

class Reader {
public:
    explicit Reader(ReadContext& context) : context_(context), document_(context.document) {}

    void Read() {
        CheckRequiredExtensions();
        LinkNodes();
        ChooseShownNodes();
        std::string mismatch;
        own_ = OwnMarksHold(context_, shown_, mismatch);
        if (!mismatch.empty())
            context_.warnings.push_back("qev's marks in this file no longer match it (" + mismatch +
                                        "): read as a file from another tool");
        BoundModelSize(context_, MeshNodesRead());
        ReadSkins();
        for (size_t n = 0; n < document_.nodes.size(); ++n) {
            const tinygltf::Node& node = document_.nodes[n];
            if (node.mesh < 0 || !shown_[n]) continue;
            if ((size_t)node.mesh >= document_.meshes.size())
                Fail("/nodes/" + std::to_string(n) + "/mesh", "mesh " + std::to_string(node.mesh) + " does not exist");
            if (own_ && ReadOwnMesh((int)n)) continue;
            if (shown_[n] == kGeostateScene) {
                ++geostatesLeftOut_;
                continue;
            }
            ReadForeignMeshNode(context_, (int)n);
        }
        if (geostatesLeftOut_ > 0)
            context_.warnings.push_back("scene " + std::to_string(geostateScene_) + " '" +
                                        document_.scenes[geostateScene_].name + "': " +
                                        std::to_string(geostatesLeftOut_) +
                                        " geostate meshes left out, their marks no longer match the file");
        if (!context_.skippedMeshes.empty() && !AnyTriangles())
            Fail("/meshes", "nothing to convert: the meshes hold only points and lines, and QEV meshes hold triangles");
        if (context_.overInfluenced > 0)
            context_.warnings.push_back(std::to_string(context_.overInfluenced) +
                                        " vertices have more than four bone influences; the four largest were kept");
        WarnLeftOut();
    }

private:
    // The nodes whose meshes Read reads (the structure check has made sure
    // each names a mesh of the file).
    std::vector<int> MeshNodesRead() const {
        std::vector<int> nodes;
        for (size_t n = 0; n < document_.nodes.size(); ++n)
            if (document_.nodes[n].mesh >= 0 && shown_[n]) nodes.push_back((int)n);
        return nodes;
    }

    bool AnyTriangles() const {
        for (const msMesh& mesh : context_.model.meshes)
            if (!mesh.triangles.empty()) return true;
        return false;
    }

    // Why a node is read: in the scene shown, or in qev's own geostate scene.
    static constexpr char kNotShown = 0, kShownScene = 1, kGeostateScene = 2;

    void CheckRequiredExtensions() {
        for (size_t i = 0; i < document_.extensionsRequired.size(); ++i) {
            const std::string& name = document_.extensionsRequired[i];
            // Extensions of materials, textures and lights change nothing qev reads.
            const bool harmless = name.rfind("KHR_materials_", 0) == 0 || name.rfind("KHR_texture_", 0) == 0 ||
                                  name.rfind("EXT_texture_", 0) == 0 || name == "KHR_lights_punctual" ||
                                  name == "EXT_mesh_gpu_instancing";
            // Geometry qev decodes (the compressions only where this build has their decoders).
            const bool decoded = name == "KHR_mesh_quantization" ||
#ifdef QEV_HAVE_MESHOPTIMIZER
                                 name == "EXT_meshopt_compression" ||
#endif
#ifdef QEV_HAVE_DRACO
                                 name == "KHR_draco_mesh_compression" ||
#endif
                                 false;
            if (!harmless && !decoded)
                Fail("/extensionsRequired/" + std::to_string(i), name + " is required, and qev cannot read it");
        }
    }

    static Matrix LocalMatrix(const tinygltf::Node& n) {
        if (n.matrix.size() == 16) {
            Matrix local;
            for (int k = 0; k < 16; ++k) local[k] = n.matrix[k];
            return local;
        }
        const double none[3] = {0, 0, 0}, one[3] = {1, 1, 1}, identity[4] = {0, 0, 0, 1};
        return NodeMatrix(n.translation.size() == 3 ? n.translation.data() : none,
                          n.rotation.size() == 4 ? n.rotation.data() : identity,
                          n.scale.size() == 3 ? n.scale.data() : one);
    }

    // Each node's parent, and its world transform worked out once, from the
    // roots down. A node with two parents, or nodes whose parents form a loop
    // (they reach no root), are refused.
    void LinkNodes() {
        const size_t count = document_.nodes.size();
        context_.parent.assign(count, -1);
        for (size_t n = 0; n < count; ++n) {
            const std::vector<int>& children = document_.nodes[n].children;
            for (size_t c = 0; c < children.size(); ++c) {
                const int child = children[c];
                const std::string pointer = "/nodes/" + std::to_string(n) + "/children/" + std::to_string(c);
                if (child < 0 || (size_t)child >= count)
                    Fail(pointer, "node " + std::to_string(child) + " does not exist");
                if (context_.parent[child] != -1 || child == (int)n)
                    Fail(pointer, "node " + std::to_string(child) + " has more than one parent");
                context_.parent[child] = (int)n;
            }
        }
        context_.world.assign(count, Identity());
        std::vector<char> placed(count, 0);
        std::vector<int> pending;
        for (size_t n = 0; n < count; ++n)
            if (context_.parent[n] == -1) pending.push_back((int)n);
        while (!pending.empty()) {
            const int n = pending.back();
            pending.pop_back();
            placed[n] = 1;
            const Matrix local = LocalMatrix(document_.nodes[n]);
            const int up = context_.parent[n];
            context_.world[n] = up == -1 ? local : Multiply(context_.world[up], local);
            for (int child : document_.nodes[n].children) pending.push_back(child);
        }
        for (size_t n = 0; n < count; ++n)
            if (!placed[n]) Fail("/nodes/" + std::to_string(n), "its parents form a loop");
    }

    // The nodes of the scene a viewer shows: `scene`, else scene 0, else (a
    // file without scenes) every node. Other scenes are left out with a
    // warning, but for the geostate scene qev writes: its meshes are read
    // where their marks still match the file.
    void ChooseShownNodes() {
        const size_t count = document_.nodes.size();
        const int sceneCount = (int)document_.scenes.size();
        if (document_.defaultScene >= sceneCount)
            Fail("/scene", "scene " + std::to_string(document_.defaultScene) + " does not exist");
        const int shownScene = document_.defaultScene >= 0 ? document_.defaultScene : sceneCount > 0 ? 0 : -1;
        shown_.assign(count, shownScene < 0 ? kShownScene : kNotShown);
        if (shownScene < 0) return;
        MarkScene(shownScene, kShownScene);
        std::string leftOut;
        for (int s = 0; s < sceneCount; ++s) {
            if (s == shownScene) continue;
            if (geostateScene_ < 0 && IsQevGeostateScene(s)) {
                geostateScene_ = s;
                MarkScene(s, kGeostateScene);
                continue;
            }
            leftOut += std::string(leftOut.empty() ? "" : ", ") + std::to_string(s);
            if (!document_.scenes[s].name.empty()) leftOut += " '" + document_.scenes[s].name + "'";
        }
        if (!leftOut.empty()) {
            std::string shownName = std::to_string(shownScene);
            if (!document_.scenes[shownScene].name.empty())
                shownName += " '" + document_.scenes[shownScene].name + "'";
            context_.warnings.push_back("only the scene shown, " + shownName + ", is read; left out: scene" +
                                        (leftOut.find(',') == std::string::npos ? " " : "s ") + leftOut);
        }
    }

    // Marks the nodes of scene s and all below them that no scene marked yet.
    void MarkScene(int s, char mark) {
        const std::vector<int>& roots = document_.scenes[s].nodes;
        std::vector<int> pending;
        for (size_t r = 0; r < roots.size(); ++r) {
            if (roots[r] < 0 || (size_t)roots[r] >= document_.nodes.size())
                Fail("/scenes/" + std::to_string(s) + "/nodes/" + std::to_string(r),
                     "node " + std::to_string(roots[r]) + " does not exist");
            pending.push_back(roots[r]);
        }
        while (!pending.empty()) {
            const int n = pending.back();
            pending.pop_back();
            if (shown_[n] != kNotShown) continue;
            shown_[n] = mark;
            for (int child : document_.nodes[n].children) pending.push_back(child);
        }
    }

    // The scene qev writes for geostates: every mesh node in it a geostate mesh.
    bool IsQevGeostateScene(int s) const {
        bool anyGeostate = false;
        for (int root : document_.scenes[s].nodes) {
            if (root < 0 || (size_t)root >= document_.nodes.size()) return false;
            const tinygltf::Node& node = document_.nodes[root];
            if (node.mesh < 0) continue;
            if ((size_t)node.mesh >= document_.meshes.size() ||
                ExtrasKind(document_.meshes[node.mesh].extras) != "geostate")
                return false;
            anyGeostate = true;
        }
        return anyGeostate;
    }

    // Bones whose joint's transform scales, shears or mirrors: how many, and
    // the first three names for the warning.
    struct ScaledBones {
        size_t count = 0;
        std::string names;
    };

    // What reading the joints of one skin needs to know of it.
    struct SkinJoints {
        size_t skin;
        std::string pointer;
        std::vector<Matrix> inverseBinds;
        bool bindPose;  // the bones stand where the inverse bind matrices put them
        bool own;       // qev's own skin: joint 0 is its root, the others are the model's bones in order
    };

    void ReadSkins() {
        const size_t skinCount = document_.skins.size();
        context_.jointBones.resize(skinCount);
        context_.skinPoses.resize(skinCount);
        context_.nodeBone.assign(document_.nodes.size(), -1);
        ScaledBones scaled;
        for (size_t s = 0; s < skinCount; ++s) ReadSkin(s, scaled);
        if (scaled.count > 0)
            context_.warnings.push_back(std::to_string(scaled.count) + (scaled.count == 1 ? " bone" : " bones") + " (" +
                                        scaled.names + (scaled.count > 3 ? ", ..." : "") +
                                        ") stand where their joint's transform scales, shears or mirrors; QEV bones "
                                        "hold a position and a rotation, the rest was left out");
    }

    // One skin: its joints checked, its pose, and a bone for every joint.
    void ReadSkin(size_t s, ScaledBones& scaled) {
        const tinygltf::Skin& skin = document_.skins[s];
        SkinJoints joints;
        joints.skin = s;
        joints.pointer = "/skins/" + std::to_string(s);
        for (size_t j = 0; j < skin.joints.size(); ++j)
            if (skin.joints[j] < 0 || (size_t)skin.joints[j] >= document_.nodes.size())
                Fail(joints.pointer + "/joints/" + std::to_string(j),
                     "node " + std::to_string(skin.joints[j]) + " does not exist");
        joints.inverseBinds = InverseBindMatrices(skin, joints.pointer);
        joints.bindPose = PoseSkin(s, joints.inverseBinds);
        joints.own = own_ && !skin.joints.empty() && IsQevRoot(document_.nodes[skin.joints[0]]);
        for (size_t j = 0; j < skin.joints.size(); ++j) AddJointBone(joints, j, scaled);
    }

    // The skin's pose: its joints' matrices, whether they are all one, and the
    // placement of what it binds to nothing. Returns whether its bones stand
    // in its bind pose: for a skin posed away from it, as --bind-pose asks.
    bool PoseSkin(size_t s, const std::vector<Matrix>& inverseBinds) {
        const tinygltf::Skin& skin = document_.skins[s];
        SkinPose& pose = context_.skinPoses[s];
        for (size_t j = 0; j < skin.joints.size(); ++j)
            pose.jointMatrices.push_back(Multiply(context_.world[skin.joints[j]], inverseBinds[j]));
        for (size_t j = 1; j < pose.jointMatrices.size() && pose.uniform; ++j)
            pose.uniform = NearlySame(pose.jointMatrices[j], pose.jointMatrices[0]);
        pose.placement = pose.uniform && !skin.joints.empty() ? pose.jointMatrices[0] : PlacementAbove(skin);
        // Where the bones stand: at their joints, as shown; for the bind
        // pose asked for, where the inverse bind matrices put them.
        const bool bindPose = !pose.uniform && context_.options.bindPose;
        if (!pose.uniform) {
            context_.warnings.push_back(
                "skin " + std::to_string(s) + (skin.name.empty() ? "" : " '" + skin.name + "'") +
                ": its joints are posed away from its bind pose; " +
                (bindPose ? "the bind pose is kept, as --bind-pose asks"
                          : "the pose shown is kept (--bind-pose keeps the bind pose)"));
        }
        if (bindPose) {
            pose.jointMatrices.assign(pose.jointMatrices.size(), pose.placement);
            pose.uniform = true;
        }
        return bindPose;
    }

    // The bone joint j stands for: none for qev's root, the bone of an earlier
    // joint of the same glTF name, or a new bone where the joint stands.
    void AddJointBone(const SkinJoints& joints, size_t j, ScaledBones& scaled) {
        std::vector<int32_t>& jointBones = context_.jointBones[joints.skin];
        const int nodeIndex = document_.skins[joints.skin].joints[j];
        const tinygltf::Node& node = document_.nodes[nodeIndex];
        // The helper root qev writes is no bone, whether its marks survived or not.
        if ((joints.own && j == 0) || node.name == kRootNodeName || ExtrasKind(node.extras) == "root") {
            jointBones.push_back(-1);
            return;
        }
        const std::string gltfName = node.name.empty() ? "joint_" + std::to_string(nodeIndex) : node.name;
        std::string name = context_.QevName(gltfName);
        if (!joints.own) {
            // Joints of the same glTF name are one bone; different
            // names that become the same QEV bytes never are.
            auto existing = boneByGltfName_.find(gltfName);
            if (existing != boneByGltfName_.end()) {
                jointBones.push_back(existing->second);
                if (context_.nodeBone[nodeIndex] < 0) context_.nodeBone[nodeIndex] = existing->second;
                return;
            }
            name = UniqueBoneName(name, gltfName);
        }
        msBone& bone = qevmodel::AddBone(context_.model, name);
        if (!joints.own) {
            boneByGltfName_[gltfName] = bone.index;
            if (gltfNameOfBone_.size() <= (size_t)bone.index) gltfNameOfBone_.resize((size_t)bone.index + 1);
            gltfNameOfBone_[bone.index] = gltfName;
        }
        jointBones.push_back(bone.index);
        if (context_.nodeBone[nodeIndex] < 0) context_.nodeBone[nodeIndex] = bone.index;
        if (joints.own && StoredPose(node, bone)) return;
        PlaceBone(joints, j, bone, scaled);
    }

    // The bone's position and rotation from its joint's transform, or in the
    // bind pose from the joint's inverse bind matrix.
    void PlaceBone(const SkinJoints& joints, size_t j, msBone& bone, ScaledBones& scaled) {
        const int nodeIndex = document_.skins[joints.skin].joints[j];
        Matrix place = context_.world[nodeIndex];
        if (joints.bindPose && !Inverse(joints.inverseBinds[j], place))
            Fail(joints.pointer + "/inverseBindMatrices", "matrix " + std::to_string(j) + " cannot be inverted");
        if (joints.bindPose) place = Multiply(context_.skinPoses[joints.skin].placement, place);
        if (HasScaleOrShear(place)) {
            if (scaled.count++ < 3)
                scaled.names += std::string(scaled.names.empty() ? "" : ", ") + "'" + document_.nodes[nodeIndex].name + "'";
        }
        double position[3], angles[3];
        DecomposePose(place, position, angles);
        for (int k = 0; k < 3; ++k) {
            bone.position[k] = ToFloat(position[k]);
            bone.rotation[k] = ToFloat(angles[k]);
        }
    }

    // name, or where a bone of another glTF name already has those bytes,
    // name.1, name.2, ... (the first not taken) with a warning naming both.
    // The search for a name goes on from where the last one for the same
    // bytes ended: a name once taken stays taken, and thousands of joints
    // whose names all become the same bytes cost no more than as many bones.
    std::string UniqueBoneName(const std::string& name, const std::string& gltfName) {
        auto taken = [&](const std::string& bytes) {
            auto found = context_.model.boneIndexByName.find(bytes);
            return found != context_.model.boneIndexByName.end() && !found->second.empty();
        };
        if (!taken(name)) return name;
        size_t& k = nextSuffix_.try_emplace(name, 1).first->second;
        std::string unique;
        for (;; ++k) {
            unique = name + "." + std::to_string(k);
            if (!taken(unique)) break;
        }
        ++k;
        const size_t other = *context_.model.boneIndexByName.at(name).begin();
        const std::string otherName = other < gltfNameOfBone_.size() ? gltfNameOfBone_[other] : "";
        context_.warnings.push_back("bones '" + otherName + "' and '" + gltfName + "' would both be '" +
                                    qevmodel::NameToUtf8(name) + "' in QEV; the second is '" +
                                    qevmodel::NameToUtf8(unique) + "'");
        return unique;
    }

    // The skin's inverse bind matrices, identity matrices where it has none.
    std::vector<Matrix> InverseBindMatrices(const tinygltf::Skin& skin, const std::string& pointer) {
        std::vector<Matrix> result(skin.joints.size(), Identity());
        if (skin.inverseBindMatrices < 0) return result;
        const AccessorValues matrices =
            OpenAccessor(document_, context_.buffers, skin.inverseBindMatrices, pointer + "/inverseBindMatrices",
                         {TINYGLTF_TYPE_MAT4}, {TINYGLTF_COMPONENT_TYPE_FLOAT});
        if (matrices.count < skin.joints.size())
            Fail(pointer + "/inverseBindMatrices",
                 std::to_string(matrices.count) + " matrices for " + std::to_string(skin.joints.size()) + " joints");
        for (size_t j = 0; j < skin.joints.size(); ++j)
            for (int k = 0; k < 16; ++k) result[j][k] = matrices.Float(j, k);
        return result;
    }

    // The world transform of what holds the skeleton: the parent of its first
    // joint that has no other joint of the skin above it.
    Matrix PlacementAbove(const tinygltf::Skin& skin) const {
        std::vector<char> isJoint(document_.nodes.size(), 0);
        for (int joint : skin.joints) isJoint[joint] = 1;
        for (int joint : skin.joints) {
            int up = context_.parent[joint];
            while (up != -1 && !isJoint[up]) up = context_.parent[up];
            if (up != -1) continue;
            const int holder = context_.parent[joint];
            return holder == -1 ? Identity() : context_.world[holder];
        }
        return Identity();
    }

    // A bone node qev wrote carries its exact values; they are used only while
    // the node still shows them (a tool that moved the bone wins).
    static bool StoredPose(const tinygltf::Node& node, msBone& bone) {
        const tinygltf::Value& qev = QevExtras(node.extras);
        float position[3], rotation[3];
        if (!ExtrasBits(qev, "position", position) || !ExtrasBits(qev, "rotation", rotation)) return false;
        double translation[3];
        Quaternion quaternion;
        BoneNodePose(position, rotation, translation, quaternion);
        const std::vector<double> shownTranslation =
            node.translation.size() == 3 ? node.translation : std::vector<double>{0, 0, 0};
        const std::vector<double> shownRotation =
            node.rotation.size() == 4 ? node.rotation : std::vector<double>{0, 0, 0, 1};
        if (!node.matrix.empty() || !node.scale.empty()) return false;
        for (int k = 0; k < 3; ++k)
            if (shownTranslation[k] != translation[k]) return false;
        for (int k = 0; k < 4; ++k)
            if (shownRotation[k] != quaternion[k]) return false;
        memcpy(bone.position, position, sizeof(position));
        memcpy(bone.rotation, rotation, sizeof(rotation));
        return true;
    }

    // A mesh qev wrote: false when it is not one (or no longer one this reader
    // can restore exactly), so that the foreign rules apply.
    bool ReadOwnMesh(int nodeIndex) {
        const tinygltf::Node& node = document_.nodes[nodeIndex];
        const tinygltf::Mesh& mesh = document_.meshes[node.mesh];
        const std::string kind = ExtrasKind(mesh.extras);
        if (kind != "block" && kind != "geostate") return false;
        if (mesh.primitives.size() != 1 || !mesh.primitives[0].attributes.count(kVertexAttribute)) return false;
        const tinygltf::Value& qev = QevExtras(mesh.extras);
        const tinygltf::Primitive& primitive = mesh.primitives[0];
        const std::string meshPointer = "/meshes/" + std::to_string(node.mesh);
        const std::string pointer = meshPointer + "/primitives/0";
        if (!primitive.attributes.count("POSITION")) Fail(pointer + "/attributes", "no POSITION attribute");
        const AccessorValues positions =
            OpenAccessor(document_, context_.buffers, primitive.attributes.at("POSITION"), pointer + "/attributes/POSITION",
                         {TINYGLTF_TYPE_VEC3}, {TINYGLTF_COMPONENT_TYPE_FLOAT});
        const size_t count = positions.count;
        const WordColumn qevVertex = Words(primitive, kVertexAttribute, 1, pointer, count);

        msMesh* target;
        size_t vertexCount = 0;
        if (kind == "block") {
            vertexCount = ExtrasCount(qev, "vertices", meshPointer, count);
            target = &qevmodel::AddMesh(context_.model, context_.QevName(mesh.name));
            ReadOwnVertices(primitive, pointer, positions, qevVertex, vertexCount, *target);
        } else {
            std::string name;
            if (qev.Has("name") && qev.Get("name").IsString()) name = qev.Get("name").Get<std::string>();
            target = &qevmodel::AddMesh(context_.model, context_.QevName(name));
        }
        ReadOwnTriangles(primitive, pointer, meshPointer, qev, count, qevVertex, *target);
        return true;
    }

    // The 32-bit words of a custom attribute (pairs of unsigned shorts, split
    // into name_0, name_1 beyond two words), read where they lie; not present
    // when the attribute is absent.
    WordColumn Words(const tinygltf::Primitive& primitive, const char* name, int words, const std::string& pointer,
                     size_t count) {
        WordColumn column;
        for (int part = 0; 2 * part < words; ++part) {
            const int partWords = std::min(2, words - 2 * part);
            const std::string partName = words > 2 ? std::string(name) + "_" + std::to_string(part) : name;
            if (!primitive.attributes.count(partName)) {
                if (part == 0) return column;
                Fail(pointer + "/attributes", "no " + partName + " beside " + name + "_0");
            }
            column.parts[part] = OpenAttribute(context_, primitive, partName, pointer, count,
                                               {partWords == 2 ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC2},
                                               {TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
        }
        column.present = true;
        return column;
    }

    static float FromBits(uint32_t bits) {
        float value;
        memcpy(&value, &bits, sizeof(value));
        return value;
    }

    void ReadOwnVertices(const tinygltf::Primitive& primitive, const std::string& pointer,
                         const AccessorValues& positions, const WordColumn& qevVertex, size_t vertexCount,
                         msMesh& mesh) {
        const size_t count = positions.count;
        const WordColumn exact = Words(primitive, kPositionAttribute, 3, pointer, count);
        const WordColumn bones = Words(primitive, kBonesAttribute, 4, pointer, count);
        const WordColumn weights = Words(primitive, kWeightsAttribute, 3, pointer, count);
        const WordColumn extra = Words(primitive, kExtraAttribute, 2, pointer, count);
        // Without their own attributes the bone fields are what JOINTS_0 and
        // WEIGHTS_0 say: qev leaves them out where those give them back exactly.
        const bool fromJoints = (!bones.present || !weights.present) && primitive.attributes.count("JOINTS_0") &&
                                primitive.attributes.count("WEIGHTS_0");
        AccessorValues joints, jointWeights;
        if (fromJoints) {
            joints = OpenAttribute(context_, primitive, "JOINTS_0", pointer, count, {TINYGLTF_TYPE_VEC4},
                                   {TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
            jointWeights = OpenAttribute(context_, primitive, "WEIGHTS_0", pointer, count, {TINYGLTF_TYPE_VEC4},
                                         {TINYGLTF_COMPONENT_TYPE_FLOAT});
        }
        mesh.vertices.resize(vertexCount);
        for (size_t g = 0; g < count; ++g) {
            const uint32_t s = qevVertex.At(g, 0);
            if (s >= vertexCount) continue;
            msVertex& vertex = mesh.vertices[s];
            for (int k = 0; k < 3; ++k)
                vertex.position[k] = !exact.present ? positions.FloatComponent(g, k) : FromBits(exact.At(g, k));
            if (fromJoints) {
                JointWeights influences;
                for (int k = 0; k < 4; ++k) {
                    influences.joints[k] = (uint16_t)joints.Unsigned(g, k);
                    influences.weights[k] = jointWeights.FloatComponent(g, k);
                }
                msVertex derived;
                QevInfluencesFromGltf(influences, derived);
                vertex.boneIndex = derived.boneIndex;
                for (int k = 0; k < 3; ++k) vertex.ex.boneIndices[k] = derived.ex.boneIndices[k];
                for (int k = 0; k < 3; ++k) vertex.ex.boneWeights[k] = derived.ex.boneWeights[k];
            }
            if (bones.present) {
                vertex.boneIndex = (int32_t)bones.At(g, 0);
                for (int k = 0; k < 3; ++k) vertex.ex.boneIndices[k] = (int32_t)bones.At(g, 1 + k);
            }
            if (weights.present)
                for (int k = 0; k < 3; ++k) vertex.ex.boneWeights[k] = (int32_t)weights.At(g, k);
            if (extra.present)
                for (int k = 0; k < 2; ++k) vertex.ex.extra[k] = extra.At(g, k);
        }
    }

    void ReadOwnTriangles(const tinygltf::Primitive& primitive, const std::string& pointer,
                          const std::string& meshPointer, const tinygltf::Value& qev, size_t count,
                          const WordColumn& qevVertex, msMesh& mesh) {
        const int mode = primitive.mode < 0 ? TINYGLTF_MODE_TRIANGLES : primitive.mode;
        size_t indexCount = 0;
        AccessorValues indices;
        if (mode == TINYGLTF_MODE_TRIANGLES) {
            if (primitive.indices < 0) Fail(pointer, "no indices");
            indices = OpenAccessor(document_, context_.buffers, primitive.indices, pointer + "/indices", {TINYGLTF_TYPE_SCALAR},
                                   {TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT});
            indexCount = indices.count;
        } else if (mode != TINYGLTF_MODE_POINTS) {
            Fail(pointer + "/mode", "mode " + std::to_string(mode) + " in a mesh qev wrote");
        }
        const size_t triangles = ExtrasCount(qev, "triangles", meshPointer, indexCount / 3);
        if (triangles * 3 != indexCount)
            Fail(pointer + "/indices", std::to_string(indexCount) + " indices for " + std::to_string(triangles) +
                                           " triangles");
        if (triangles == 0) return;
        const WordColumn exactNormals = Words(primitive, kNormalAttribute, 3, pointer, count);
        const WordColumn exactUvs = Words(primitive, kTexCoordAttribute, 2, pointer, count);
        AccessorValues normals, uvs;
        if (!exactNormals.present)
            normals = OpenAttribute(context_, primitive, "NORMAL", pointer, count, {TINYGLTF_TYPE_VEC3},
                                    {TINYGLTF_COMPONENT_TYPE_FLOAT});
        if (!exactUvs.present)
            uvs = OpenAttribute(context_, primitive, "TEXCOORD_0", pointer, count, {TINYGLTF_TYPE_VEC2},
                                {TINYGLTF_COMPONENT_TYPE_FLOAT});
        for (size_t t = 0; t < triangles; ++t) {
            msTriangle& triangle = mesh.triangles.emplace_back();
            for (int c = 0; c < 3; ++c) {
                const uint32_t g = indices.Unsigned(t * 3 + c, 0);
                if (g >= count)
                    Fail("/accessors/" + std::to_string(primitive.indices),
                         "index " + std::to_string(g) + " (element " + std::to_string(t * 3 + c) +
                             ") names no vertex: POSITION has " + std::to_string(count));
                if (qevVertex.At(g, 0) > 0xFFFF)
                    Fail(pointer + "/attributes/" + kVertexAttribute,
                         "vertex " + std::to_string(g) + " names QEV vertex " + std::to_string(qevVertex.At(g, 0)) +
                             ", beyond what a triangle can index");
                triangle.vertexIndices[c] = (uint16_t)qevVertex.At(g, 0);
                for (int k = 0; k < 3; ++k)
                    triangle.ex.normals[c][k] =
                        !exactNormals.present ? ToFloat(normals.Float(g, k)) : FromBits(exactNormals.At(g, k));
                for (int k = 0; k < 2; ++k)
                    triangle.ex.texCoords[c][k] =
                        !exactUvs.present ? ToFloat(uvs.Float(g, k)) : FromBits(exactUvs.At(g, k));
            }
        }
    }

    void WarnLeftOut() {
        std::vector<std::string> parts;
        auto count = [&](size_t n, const char* one, const char* many) {
            if (n > 0) parts.push_back(std::to_string(n) + " " + (n == 1 ? one : many));
        };
        count(document_.materials.size(), "material", "materials");
        count(document_.textures.size(), "texture", "textures");
        count(document_.images.size(), "image", "images");
        count(document_.animations.size(), "animation", "animations");
        count(document_.cameras.size(), "camera", "cameras");
        count(document_.lights.size(), "light", "lights");
        size_t morphed = 0;
        for (const tinygltf::Mesh& mesh : document_.meshes)
            for (const tinygltf::Primitive& primitive : mesh.primitives) morphed += primitive.targets.empty() ? 0 : 1;
        count(morphed, "primitive's morph targets", "primitives' morph targets");
        if (parts.empty()) return;
        std::string text = "left out, QEV has no place for them:";
        for (size_t i = 0; i < parts.size(); ++i) text += (i ? ", " : " ") + parts[i];
        context_.warnings.push_back(text);
    }

    ReadContext& context_;
    const tinygltf::Model& document_;
    std::vector<char> shown_;  // per node: kNotShown, kShownScene or kGeostateScene
    int geostateScene_ = -1;
    bool own_ = false;  // a file qev wrote whose marks all match it
    std::unordered_map<std::string, int32_t> boneByGltfName_;  // a file from another tool: bone of each joint name
    std::vector<std::string> gltfNameOfBone_;                  // and the other way round
    std::unordered_map<std::string, size_t> nextSuffix_;       // QEV bytes: where the search for name.K goes on
    size_t geostatesLeftOut_ = 0;
};

bool NoImages(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
    return true;  // images are left out; nothing is decoded
}

}  // namespace

tinygltf::Value QevMarks(const tinygltf::Value& extras) { return QevExtras(extras); }
std::string MarkKind(const tinygltf::Value& extras) { return ExtrasKind(extras); }

std::string ReadContext::QevName(const std::string& utf8) {
    std::string bytes;
    if (!qevmodel::NameFromUtf8(utf8, bytes))
        warnings.push_back("name '" + utf8 + "' has characters outside " + qevmodel::NameCodePageTitle() +
                           ", written as '" + qevmodel::NameToUtf8(bytes) + "'");
    return bytes;
}

uint64_t ReadContext::InputSize() const {
    uint64_t size = 0;
    for (const BufferBytes& buffer : buffers) size += buffer.size;
    return std::max<uint64_t>(size, 1);
}

int32_t ReadContext::BoneAbove(int node) const {
    for (int at = node; at != -1; at = parent[at])
        if (nodeBone[at] >= 0) return nodeBone[at];
    return -1;
}

AccessorValues OpenAttribute(const ReadContext& context, const tinygltf::Primitive& primitive, const std::string& name,
                             const std::string& primitivePointer, size_t vertexCount,
                             std::initializer_list<int> types, std::initializer_list<int> componentTypes) {
    const std::string where = primitivePointer + "/attributes/" + name;
    auto found = primitive.attributes.find(name);
    if (found == primitive.attributes.end()) Fail(primitivePointer + "/attributes", "no " + name + " attribute");
    AccessorValues values = OpenAccessor(context.document, context.buffers, found->second, where, types, componentTypes);
    if (values.count != vertexCount)
        Fail(where, std::to_string(values.count) + " elements where POSITION has " + std::to_string(vertexCount));
    return values;
}

}  // namespace qevgltf

namespace {

bool ReadLoadedDocument(const tinygltf::Model& document, const qevgltf::DocumentBuffers& buffers,
                        const GltfReadOptions& options, msModel& model, std::vector<std::string>& warnings,
                        std::string& error) {
    try {
        qevgltf::ReadContext context(document, buffers, options, model, warnings);
        qevgltf::Reader(context).Read();
    } catch (const qevgltf::GltfFault& fault) {
        error = (fault.pointer.empty() ? "/" : fault.pointer) + ": " + fault.message;
        model = msModel();
        return false;
    }
    return true;
}

// tinygltf never opens a file itself: whatever tinygltf would otherwise load
// (a .glb's BIN chunk, a buffer in a file beside a .gltf, every image) is named
// in the JSON by a stand-in before it parses, a data: URI of one byte that it
// decodes itself, and its file callbacks find no file at all. The accessors
// then read a .glb's chunk where the file is mapped (neither copied nor zeroed
// first; pages of the file are shared with the system's cache) and a buffer
// file as ReadExternalBuffer read it, under its rules.
using qevgltf::kStandInUri;

bool NoFileExists(const std::string&, void*) { return false; }

std::string SamePath(const std::string& path, void*) { return path; }

bool ReadNoFile(std::vector<unsigned char>*, std::string* error, const std::string&, void*) {
    if (error) *error += "qev reads no file for this";
    return false;
}

bool WriteNothing(std::string* error, const std::string&, const std::vector<unsigned char>&, void*) {
    if (error) *error += "qev writes no file while reading";
    return false;
}

const tinygltf::FsCallbacks kNoFiles = {&NoFileExists, &SamePath, &ReadNoFile, &WriteNothing, nullptr};

// Every buffer whose uri names a file (not a data: URI) is read here from
// folder and its uri replaced by the stand-in; held keeps the bytes, by
// buffer. Without a folder (a glTF held in memory) such a buffer is refused.
bool SupplyExternalBuffers(nlohmann::json& json, const std::string* folder,
                           std::vector<std::vector<unsigned char>>& held, std::string& error) {
    if (!json.contains("buffers") || !json["buffers"].is_array()) return true;
    nlohmann::json& buffers = json["buffers"];
    held.assign(buffers.size(), {});
    for (size_t i = 0; i < buffers.size(); ++i) {
        nlohmann::json& buffer = buffers[i];
        const std::string pointer = "/buffers/" + std::to_string(i);
        if (!buffer.is_object() || !buffer.contains("uri") || !buffer["uri"].is_string()) continue;
        const std::string uri = buffer["uri"].get<std::string>();
        if (qevgltf::IsDataUri(uri)) continue;
        if (!folder) {
            error = pointer + ": its uri names a file, which is not read for a glTF held in memory";
            return false;
        }
        const nlohmann::json& length = buffer.contains("byteLength") ? buffer["byteLength"] : nlohmann::json();
        if (!length.is_number_unsigned() || length.get<uint64_t>() == 0) {
            error = pointer + "/byteLength: not a byte count of at least 1";
            return false;
        }
        std::string why;
        if (!qevgltf::ReadExternalBuffer(*folder, uri, length.get<uint64_t>(), held[i], why)) {
            error = pointer + ": " + why;
            return false;
        }
        buffer["uri"] = kStandInUri;
        buffer["byteLength"] = 1;
    }
    return true;
}

// Images are never loaded or decoded: every image names the stand-in instead
// of its file, data: URI or buffer view. This is the one place images are kept
// from tinygltf. The file callbacks alone would keep a file from being opened,
// but tinygltf would still decode an image's data: URI, refuse the whole file
// for one that does not decode or for an image without a uri, and take a
// pointer into a buffer (the one-byte stand-in of a .glb's chunk) for an image
// in a buffer view; with the stand-in none of that happens, an image is never
// a reason to refuse a model, and the file's other faults get our messages.
void LeaveImagesUnread(nlohmann::json& json) {
    if (!json.contains("images") || !json["images"].is_array()) return;
    for (nlohmann::json& image : json["images"]) {
        if (!image.is_object()) continue;
        image.erase("bufferView");
        image["uri"] = kStandInUri;
    }
}

// The document from its JSON, every file it names supplied as above; buffers
// then says where each buffer's bytes are.
bool LoadStandInDocument(nlohmann::json& json, const std::string* folder, const qevgltf::BufferBytes& binChunk,
                         const char* kind, tinygltf::Model& document, qevgltf::DocumentBuffers& buffers,
                         std::vector<std::vector<unsigned char>>& held, std::string& error) {
    if (!qevgltf::CheckJsonStructure(json, error) || !SupplyExternalBuffers(json, folder, held, error)) return false;
    LeaveImagesUnread(json);
    const qevgltf::SetAside aside = qevgltf::SetAsideForTinygltf(json);
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(qevgltf::NoImages, nullptr);
    loader.SetFsCallbacks(kNoFiles);
    const std::string text = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    json = nlohmann::json();  // its tree, several times the text, is not held while tinygltf parses its own
    std::string loadError, loadWarning;
    if (!loader.LoadASCIIFromString(&document, &loadError, &loadWarning, text.data(), (unsigned int)text.size(),
                                    folder ? *folder : std::string())) {
        error = std::string("/: not a ") + kind + " qev can read: " + qevgltf::LoaderRefusalCause(loadError);
        return false;
    }
    qevgltf::PutBack(aside, document);
    buffers = qevgltf::BuffersOf(document);
    if (binChunk.data) buffers[0] = binChunk;
    for (size_t i = 0; i < held.size() && i < buffers.size(); ++i)
        if (!held[i].empty()) buffers[i] = {held[i].data(), held[i].size()};
    return true;
}

// The nesting of the JSON text is bounded before any parser walks it: tinygltf
// reads extras by recursion, which a file nested thousands deep would take
// past the end of the stack.
bool NestingFits(const unsigned char* text, size_t size, std::string& error) {
    size_t offset = 0;
    if (qevmodel::JsonNestingWithinLimit(reinterpret_cast<const char*>(text), size, offset)) return true;
    error = "its JSON nests arrays and objects more than " + std::to_string(qevmodel::kMaxJsonNesting) +
            " deep (at byte " + std::to_string(offset) + ")";
    return false;
}

// The JSON text parsed; where it is not JSON, a cause naming the byte (from
// the text's start) where the parser gave up.
bool ParseJson(const unsigned char* text, size_t size, nlohmann::json& json, std::string& error) {
    try {
        json = nlohmann::json::parse(text, text + size);
    } catch (const nlohmann::json::parse_error& e) {
        error = "its JSON is malformed or cut short at byte " + std::to_string(e.byte > 0 ? e.byte - 1 : 0);
        return false;
    }
    return true;
}

}  // namespace

namespace {

// A .glb held whole at bytes (mapped or in memory), its buffers as above.
bool ReadGlbBytes(const unsigned char* bytes, uint64_t size, const std::string* folder, const GltfReadOptions& options,
                  msModel& model, std::vector<std::string>& warnings, std::string& error) {
    qevgltf::GlbChunks chunks;
    if (!qevgltf::SplitGlb(bytes, (size_t)size, chunks, error) || !NestingFits(chunks.json, chunks.jsonLength, error)) {
        error = "not a readable .glb: " + error;
        return false;
    }
    nlohmann::json json;
    if (!ParseJson(chunks.json, chunks.jsonLength, json, error)) {
        error = "not a readable .glb: in its JSON chunk, " + error;
        return false;
    }
    if (!json.is_object()) {
        error = "not a readable .glb: its JSON chunk is not a JSON object";
        return false;
    }
    qevgltf::BufferBytes chunk;
    if (chunks.bin && json.contains("buffers") && json["buffers"].is_array() && !json["buffers"].empty() &&
        json["buffers"][0].is_object() && !json["buffers"][0].contains("uri")) {
        const nlohmann::json& length = json["buffers"][0]["byteLength"];
        const uint64_t declared = length.is_number_unsigned() ? length.get<uint64_t>() : 0;
        if (declared > chunks.binLength) {
            error = "not a readable .glb: the BIN chunk holds " + std::to_string(chunks.binLength) +
                    " bytes where buffers/0 needs " + std::to_string(declared);
            return false;
        }
        json["buffers"][0]["uri"] = kStandInUri;
        // Without a valid byteLength tinygltf refuses the buffer by its own rule.
        if (length.is_number_unsigned()) {
            chunk = {chunks.bin, (size_t)declared};
            json["buffers"][0]["byteLength"] = 1;
        }
    }
    tinygltf::Model document;
    qevgltf::DocumentBuffers buffers;
    std::vector<std::vector<unsigned char>> held;
    if (!LoadStandInDocument(json, folder, chunk, "glTF 2.0 binary file", document, buffers, held, error)) return false;
    return ReadLoadedDocument(document, buffers, options, model, warnings, error);
}

// A .gltf's text, its buffers as above.
bool ReadGltfText(const unsigned char* text, size_t size, const std::string* folder, const GltfReadOptions& options,
                  msModel& model, std::vector<std::string>& warnings, std::string& error) {
    if (!NestingFits(text, size, error)) {
        error = "not a readable glTF: " + error;
        return false;
    }
    nlohmann::json json;
    if (!ParseJson(text, size, json, error)) {
        error = "not a readable glTF: " + error;
        return false;
    }
    if (!json.is_object()) {
        error = "not a readable glTF: the file is not a JSON object";
        return false;
    }
    tinygltf::Model document;
    qevgltf::DocumentBuffers buffers;
    std::vector<std::vector<unsigned char>> held;
    if (!LoadStandInDocument(json, folder, {}, "glTF 2.0 file", document, buffers, held, error)) return false;
    return ReadLoadedDocument(document, buffers, options, model, warnings, error);
}

bool ReadGltfBytes(const unsigned char* bytes, uint64_t size, const std::string* folder, const GltfReadOptions& options,
                   msModel& model, std::vector<std::string>& warnings, std::string& error) {
    if (size > 0xFFFFFFFFu) {
        error = "the file is too large to read";
        return false;
    }
    const bool binary = qevgltf::LooksLikeGlb(bytes, (size_t)size);
    try {
        return binary ? ReadGlbBytes(bytes, size, folder, options, model, warnings, error)
                      : ReadGltfText(bytes, (size_t)size, folder, options, model, warnings, error);
    } catch (const std::bad_alloc&) {
        error = "not enough memory to read it";
    } catch (const std::exception&) {
        error = std::string(binary ? "not a readable .glb" : "not a readable glTF") + ": a value has the wrong type";
    }
    model = msModel();
    return false;
}

}  // namespace

bool GltfToModel(const std::vector<unsigned char>& bytes, const std::string& baseDir, const GltfReadOptions& options,
                 msModel& model, std::vector<std::string>& warnings, std::string& error) {
    return ReadGltfBytes(bytes.data(), bytes.size(), baseDir.empty() ? nullptr : &baseDir, options, model, warnings,
                         error);
}

bool GltfFileToModel(const std::string& path, const GltfReadOptions& options, msModel& model,
                     std::vector<std::string>& warnings, std::string& error) {
    const std::string written = qevmodel::FolderPart(path);
    const std::string folder = written.empty() ? std::string(".") : written;
    qevmodel::InputFile file;
    if (!file.Open(path, error)) {
        error = "cannot open: " + error;
        return false;
    }
    std::vector<unsigned char> head;
    if (!file.ReadAll(head, 4, error)) {
        error = "cannot read: " + error;
        return false;
    }
    // A .gltf, or a .glb too short to hold its chunks' headers, is read whole.
    const bool binary = qevgltf::LooksLikeGlb(head.data(), head.size());
    if (!binary || file.Size() < qevgltf::kGlbHeaderSize + qevgltf::kGlbChunkHeaderSize) {
        std::vector<unsigned char> bytes;
        if (!file.ReadAll(bytes, file.Size(), error)) {
            error = "cannot read: " + error;
            return false;
        }
        return ReadGltfBytes(bytes.data(), bytes.size(), &folder, options, model, warnings, error);
    }
    MappedFile mapped;
    if (!mapped.Map(file.Stream(), (size_t)file.Size())) {
        error = std::string("cannot read: ") + strerror(errno);
        return false;
    }
    return ReadGltfBytes(mapped.Bytes(), file.Size(), &folder, options, model, warnings, error);
}
