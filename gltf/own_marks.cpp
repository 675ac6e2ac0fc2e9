/*
 * Decides whether a glTF document still has exactly the shape qev writes, so that qev's own marks
 * and custom attributes can be trusted when it is read back. MarksCheck first looks for any mesh
 * or node extras that carry a mark kind; with none, OwnMarksHold answers false without checking
 * anything. Otherwise Check verifies the skin and then each read node that holds a mesh, in node
 * order. Any departure throws a Mismatch naming a JSON pointer, which OwnMarksHold turns into
 * false and a reason. The position bits of each block are kept in blocks_ while it is checked, so
 * a geostate mesh must come after the block it belongs to.
 */
#include "own_marks.h"

#include <cmath>
#include <cstring>

namespace qevgltf {
namespace {

// Thrown for any departure; why holds the reason followed by " at " and the pointer.
struct Mismatch {
    std::string why;
};

[[noreturn]] void Mismatched(const std::string& pointer, const std::string& what) { throw Mismatch{what + " at " + pointer}; }

// The custom attributes qev writes: 32-bit words as pairs of unsigned shorts.
struct WordAttribute {
    const char* name;
    int type;
};
// Each VEC2 of unsigned shorts holds one 32-bit word and each VEC4 holds two; the names ending in
// _0 and _1 carry values too wide for one attribute, in two halves.
const WordAttribute kWordAttributes[] = {
    {"_QEV_VERTEX", TINYGLTF_TYPE_VEC2},    {"_QEV_EXTRA", TINYGLTF_TYPE_VEC4},
    {"_QEV_TEXCOORD", TINYGLTF_TYPE_VEC4},  {"_QEV_POSITION_0", TINYGLTF_TYPE_VEC4},
    {"_QEV_POSITION_1", TINYGLTF_TYPE_VEC2}, {"_QEV_NORMAL_0", TINYGLTF_TYPE_VEC4},
    {"_QEV_NORMAL_1", TINYGLTF_TYPE_VEC2},  {"_QEV_BONES_0", TINYGLTF_TYPE_VEC4},
    {"_QEV_BONES_1", TINYGLTF_TYPE_VEC4},   {"_QEV_WEIGHTS_0", TINYGLTF_TYPE_VEC4},
    {"_QEV_WEIGHTS_1", TINYGLTF_TYPE_VEC2},
};

// An exact comparison, with no tolerance, unlike the NearlySame test used for the bind poses.
bool Unchanged(const Matrix& m) {
    const Matrix identity = Identity();
    for (int k = 0; k < 16; ++k)
        if (m[k] != identity[k]) return false;
    return true;
}

class MarksCheck {
public:
    MarksCheck(const ReadContext& context, const std::vector<char>& read)
        : context_(context), document_(context.document), read_(read) {}

    // Only mesh and node extras are searched; a skin's marks alone do not count.
    bool AnyMarks() const {
        for (const tinygltf::Mesh& mesh : document_.meshes)
            if (!MarkKind(mesh.extras).empty()) return true;
        for (const tinygltf::Node& node : document_.nodes)
            if (!MarkKind(node.extras).empty()) return true;
        return false;
    }

    // The skin comes first because CheckInfluences depends on jointCount_, which CheckSkin sets.
    // Only nodes flagged in read_ are checked, and in index order, so each block is recorded
    // before any geostate that refers to it.
    void Check() {
        CheckSkin();
        for (size_t n = 0; n < document_.nodes.size(); ++n)
            if (read_[n] && document_.nodes[n].mesh >= 0) CheckMeshNode((int)n);
    }

private:
    // One skin whose first joint is qev's root, without transform, and the
    // others its children with bone marks, each in its bind pose at the origin.
    void CheckSkin() {
        // Two or more skins are refused. With no skin, jointCount_ stays 0 and mesh nodes must
        // carry no skin and no influences.
        if (document_.skins.size() > 1) Mismatched("/skins", std::to_string(document_.skins.size()) + " skins");
        if (document_.skins.empty()) return;
        const tinygltf::Skin& skin = document_.skins[0];
        const std::string pointer = "/skins/0";
        if (skin.joints.empty()) Mismatched(pointer + "/joints", "no joints");
        jointCount_ = skin.joints.size();
        // A joint naming no node is the foreign reader's to refuse, with its place.
        for (size_t j = 0; j < skin.joints.size(); ++j)
            if (skin.joints[j] < 0 || (size_t)skin.joints[j] >= document_.nodes.size())
                Mismatched(pointer + "/joints/" + std::to_string(j), "no node");
        // The joints were all bounds-checked just above, so indexing nodes with them is in range.
        const int root = skin.joints[0];
        const tinygltf::Node& rootNode = document_.nodes[root];
        // The root needs both qev's root name and a root mark; a node with only one of the two is
        // refused.
        if (rootNode.name != kRootNodeName || MarkKind(rootNode.extras) != "root")
            Mismatched(pointer + "/joints/0", "the first joint is not qev's root");
        // The root must have no parent and a world matrix exactly equal to identity.
        if (context_.parent[root] != -1 || !Unchanged(context_.world[root]))
            Mismatched("/nodes/" + std::to_string(root), "qev's root is moved");
        // seen rejects a bone listed twice: joints [r, 5, 5] fail at joint 2.
        std::vector<char> seen(document_.nodes.size(), 0);
        for (size_t j = 1; j < skin.joints.size(); ++j) {
            const int joint = skin.joints[j];
            if (seen[joint] || joint == root || MarkKind(document_.nodes[joint].extras) != "bone" ||
                context_.parent[joint] != root)
                Mismatched(pointer + "/joints/" + std::to_string(j), "not one of qev's bones");
            seen[joint] = 1;
        }
        CheckBoneNames(skin, pointer);
        // Inverse bind matrices are required, one float MAT4 for each joint, root included.
        if (skin.inverseBindMatrices < 0) Mismatched(pointer, "no inverse bind matrices");
        const AccessorValues matrices = Open(skin.inverseBindMatrices, pointer + "/inverseBindMatrices",
                                             {TINYGLTF_TYPE_MAT4}, {TINYGLTF_COMPONENT_TYPE_FLOAT});
        if (matrices.count != skin.joints.size())
            Mismatched(pointer + "/inverseBindMatrices", std::to_string(matrices.count) + " matrices");
        for (size_t j = 0; j < skin.joints.size(); ++j) {
            Matrix inverseBind;
            for (int k = 0; k < 16; ++k) inverseBind[k] = matrices.Float(j, k);
            // A world matrix times its inverse bind near identity means the joint stands in its
            // bind pose; otherwise the bone has been posed elsewhere.
            if (!NearlySame(Multiply(context_.world[skin.joints[j]], inverseBind), Identity()))
                Mismatched(pointer + "/joints/" + std::to_string(j), "a joint away from its bind pose");
        }
    }

    // The joints still name nodes named as the marks say, in the same order:
    // a bone renamed or moved in the list in another tool is another bone.
    // Files written before the names were marked have none.
    void CheckBoneNames(const tinygltf::Skin& skin, const std::string& pointer) const {
        // With no marks object or no "bones" key the names are not checked.
        const tinygltf::Value marks = QevMarks(skin.extras);
        if (!marks.IsObject() || !marks.Has("bones")) return;
        const tinygltf::Value& names = marks.Get("bones");
        // There is one name per joint after the root; joints is known to be non-empty here, so the
        // subtraction cannot wrap.
        if (!names.IsArray() || names.ArrayLen() != skin.joints.size() - 1)
            Mismatched(pointer + "/extras", "bone names of another count than the joints");
        for (size_t j = 1; j < skin.joints.size(); ++j) {
            // Name j - 1 belongs to joint j, because joint 0 is the root, which has no name entry.
            const tinygltf::Value& name = names.Get((int)j - 1);
            if (!name.IsString() || name.Get<std::string>() != document_.nodes[skin.joints[j]].name)
                Mismatched(pointer + "/joints/" + std::to_string(j), "a bone renamed or reordered since qev wrote it");
        }
    }

    // A mesh node as qev writes it: one primitive with qev's attributes, a
    // block's or a geostate's over the block before it.
    void CheckMeshNode(int n) {
        const tinygltf::Node& node = document_.nodes[n];
        const std::string nodePointer = "/nodes/" + std::to_string(n);
        // The caller passes only nodes with mesh >= 0, so the cast can only catch indices that are
        // too large.
        if ((size_t)node.mesh >= document_.meshes.size()) Mismatched(nodePointer + "/mesh", "no such mesh");
        const tinygltf::Mesh& mesh = document_.meshes[node.mesh];
        const std::string meshPointer = "/meshes/" + std::to_string(node.mesh);
        const std::string kind = MarkKind(mesh.extras);
        if (kind != "block" && kind != "geostate") Mismatched(meshPointer, "a mesh without qev's marks");
        // Mesh nodes must sit at top level, with an identity world matrix.
        if (context_.parent[n] != -1 || !Unchanged(context_.world[n])) Mismatched(nodePointer, "a mesh node moved");
        // With a skin, every mesh node must use skin 0; without one, none.
        if (node.skin != (document_.skins.empty() ? -1 : 0)) Mismatched(nodePointer, "another skin");
        if (mesh.primitives.size() != 1) Mismatched(meshPointer + "/primitives", "more than one primitive");
        const tinygltf::Value marks = QevMarks(mesh.extras);
        const tinygltf::Primitive& primitive = mesh.primitives[0];
        const std::string pointer = meshPointer + "/primitives/0";

        // POSITION's count is the number of glTF vertices that every other attribute must match.
        auto position = primitive.attributes.find("POSITION");
        if (position == primitive.attributes.end()) Mismatched(pointer, "no POSITION");
        const AccessorValues positions = Open(position->second, pointer + "/attributes/POSITION",
                                              {TINYGLTF_TYPE_VEC3}, {TINYGLTF_COMPONENT_TYPE_FLOAT});
        const size_t count = positions.count;
        // Runs before the _QEV_VERTEX look-up, so a _QEV_VERTEX of the wrong type or count is
        // reported from here.
        CheckWordAttributes(primitive, pointer, count);
        auto vertexWords = primitive.attributes.find("_QEV_VERTEX");
        if (vertexWords == primitive.attributes.end()) Mismatched(pointer + "/attributes", "no _QEV_VERTEX");
        const AccessorValues qevVertex = Open(vertexWords->second, pointer, {TINYGLTF_TYPE_VEC2},
                                              {TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
        // The number of triangles comes from the mesh's marks, not from the accessor.
        CheckTriangles(primitive, pointer, count, Count(marks, "triangles", meshPointer), qevVertex);
        CheckInfluences(primitive, pointer, count);
        if (kind == "block") CheckBlockVertices(marks, meshPointer, pointer, positions, qevVertex);
        else CheckGeostateVertices(marks, meshPointer, pointer, positions, qevVertex);
    }

    // Every attribute qev writes with the type it writes, over every glTF
    // vertex (count of them), and the words split in two attributes whole.
    void CheckWordAttributes(const tinygltf::Primitive& primitive, const std::string& pointer, size_t count) {
        for (const auto& attribute : primitive.attributes) {
            // rfind with position 0 is a prefix test; only attributes whose names begin with _QEV_
            // are checked here.
            if (attribute.first.rfind("_QEV_", 0) != 0) continue;
            int type = -1;
            for (const WordAttribute& known : kWordAttributes)
                if (attribute.first == known.name) type = known.type;
            const std::string where = pointer + "/attributes/" + attribute.first;
            if (type < 0) Mismatched(where, "an attribute qev does not write");
            // A known name must open with its own type and unsigned short components, and have
            // POSITION's count.
            if (Open(attribute.second, where, {type}, {TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT}).count != count)
                Mismatched(where, "a count other than POSITION's");
        }
        // A split value must come whole: _QEV_NORMAL_0 without _QEV_NORMAL_1 is refused, and so is
        // the reverse.
        for (const char* name : {"_QEV_POSITION", "_QEV_NORMAL", "_QEV_BONES", "_QEV_WEIGHTS"})
            if (primitive.attributes.count(std::string(name) + "_0") != primitive.attributes.count(std::string(name) + "_1"))
                Mismatched(pointer + "/attributes", std::string("half of ") + name);
    }

    // The triangles: a list of 3 x triangles indices, each naming one of the
    // count glTF vertices and through it a corner QEV can index, or none at all.
    void CheckTriangles(const tinygltf::Primitive& primitive, const std::string& pointer, size_t count,
                        size_t triangles, const AccessorValues& qevVertex) {
        // A negative mode means absent, which counts as triangles, the glTF default.
        const int mode = primitive.mode < 0 ? TINYGLTF_MODE_TRIANGLES : primitive.mode;
        // Zero marked triangles must be written as points, and no indices are looked at.
        if (triangles == 0) {
            if (mode != TINYGLTF_MODE_POINTS) Mismatched(pointer + "/mode", "triangles where the marks say none");
            return;
        }
        if (mode != TINYGLTF_MODE_TRIANGLES || primitive.indices < 0) Mismatched(pointer, "no indexed triangle list");
        const AccessorValues indices =
            Open(primitive.indices, pointer + "/indices", {TINYGLTF_TYPE_SCALAR},
                 {TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT});
        // Worked example: 4 marked triangles need exactly 12 indices.
        if (indices.count != 3 * triangles)
            Mismatched(pointer + "/indices",
                       std::to_string(indices.count) + " indices for " + std::to_string(triangles) + " triangles");
        for (size_t i = 0; i < indices.count; ++i) {
            const uint32_t g = indices.Unsigned(i, 0);
            if (g >= count) Mismatched(pointer + "/indices", "an index naming no vertex");
            // The corner's QEV vertex word must fit in 16 bits: 65535 passes, 65536 fails.
            if (qevVertex.WordOfShorts(g, 0) > 0xFFFF)
                Mismatched(pointer + "/attributes/_QEV_VERTEX", "a corner beyond what QEV can index");
        }
    }

    // A block's mesh: every QEV vertex stands as a glTF vertex, in one place;
    // glTF vertices beyond stand for corners naming no vertex, at the origin.
    // The places are kept for the geostates that follow.
    void CheckBlockVertices(const tinygltf::Value& marks, const std::string& meshPointer, const std::string& pointer,
                            const AccessorValues& positions, const AccessorValues& qevVertex) {
        // Blocks are numbered in the order they are read: the third block met must carry block
        // mark 2.
        if (Count(marks, "block", meshPointer) != blocks_.size())
            Mismatched(meshPointer + "/extras", "blocks out of order");
        const size_t count = positions.count;
        const size_t vertices = Count(marks, "vertices", meshPointer);
        if (vertices > count) Mismatched(meshPointer + "/extras", "more vertices than the mesh has");
        // Three position bit words for each marked QEV vertex, filled as glTF vertices name them.
        std::vector<uint32_t> place(vertices * 3, 0);
        std::vector<char> covered(vertices, 0);
        for (size_t g = 0; g < count; ++g) {
            const uint32_t s = qevVertex.WordOfShorts(g, 0);
            uint32_t bits[3];
            for (int k = 0; k < 3; ++k) {
                const float value = positions.FloatComponent(g, k);
                memcpy(&bits[k], &value, sizeof(value));
            }
            // A glTF vertex naming a QEV vertex at or beyond the marked count stands for a corner
            // with no vertex, and must lie at the origin bit for bit: -0.0, with its sign bit set,
            // fails.
            if (s >= vertices) {
                if (bits[0] || bits[1] || bits[2])
                    Mismatched(pointer + "/attributes/_QEV_VERTEX", "a vertex beyond the marked count");
                continue;
            }
            // A QEV vertex split over several glTF vertices, by differing normals or coordinates,
            // must have identical position bits in each one.
            if (covered[s] && memcmp(&place[3 * s], bits, sizeof(bits)) != 0)
                Mismatched(pointer + "/attributes/POSITION", "one QEV vertex in two places");
            covered[s] = 1;
            memcpy(&place[3 * s], bits, sizeof(bits));
        }
        // Every QEV vertex below the marked count must appear at least once.
        for (size_t s = 0; s < vertices; ++s)
            if (!covered[s]) Mismatched(pointer + "/attributes/_QEV_VERTEX", "QEV vertices missing");
        blocks_.push_back(std::move(place));
    }

    // A geostate's mesh: over the vertices of the block it follows, where they stand.
    void CheckGeostateVertices(const tinygltf::Value& marks, const std::string& meshPointer,
                               const std::string& pointer, const AccessorValues& positions,
                               const AccessorValues& qevVertex) const {
        // A geostate must carry the number of the latest block: after blocks 0 and 1, it must say
        // 1.
        if (blocks_.empty() || Count(marks, "block", meshPointer) != blocks_.size() - 1)
            Mismatched(meshPointer + "/extras", "a geostate apart from its block");
        const std::vector<uint32_t>& block = blocks_.back();
        for (size_t g = 0; g < positions.count; ++g) {
            const uint32_t s = qevVertex.WordOfShorts(g, 0);
            // Corners beyond the block's vertices are not compared; their origin position was
            // required by the block's check.
            if ((size_t)s >= block.size() / 3) continue;
            for (int k = 0; k < 3; ++k) {
                const float value = positions.FloatComponent(g, k);
                uint32_t bits;
                memcpy(&bits, &value, sizeof(bits));
                // Compared bit for bit against the position the block stored, so even a -0.0
                // against a 0.0 differs.
                if (bits != block[3 * s + k])
                    Mismatched(pointer + "/attributes/POSITION", "a geostate vertex away from its block's");
            }
        }
    }

    // JOINTS_0 and WEIGHTS_0 as qev writes them, naming joints of the skin, and
    // where the own bone fields travel too, only joints those fields name.
    void CheckInfluences(const tinygltf::Primitive& primitive, const std::string& pointer, size_t count) {
        // A primitive must carry JOINTS_0 and WEIGHTS_0 exactly when the document has a skin.
        const bool skinned = !document_.skins.empty();
        const bool joints = primitive.attributes.count("JOINTS_0") != 0;
        if (joints != skinned || (primitive.attributes.count("WEIGHTS_0") != 0) != skinned)
            Mismatched(pointer + "/attributes", skinned ? "no JOINTS_0 and WEIGHTS_0" : "joints without a skin");
        // Any JOINTS_ or WEIGHTS_ attribute whose name ends in something other than '0' is
        // refused.
        for (const auto& attribute : primitive.attributes)
            if ((attribute.first.rfind("JOINTS_", 0) == 0 || attribute.first.rfind("WEIGHTS_", 0) == 0) &&
                attribute.first.back() != '0')
                Mismatched(pointer + "/attributes/" + attribute.first, "more than one set of influences");
        if (!skinned) return;
        const AccessorValues jointValues = Open(primitive.attributes.at("JOINTS_0"), pointer + "/attributes/JOINTS_0",
                                                {TINYGLTF_TYPE_VEC4}, {TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
        const AccessorValues weights = Open(primitive.attributes.at("WEIGHTS_0"), pointer + "/attributes/WEIGHTS_0",
                                            {TINYGLTF_TYPE_VEC4}, {TINYGLTF_COMPONENT_TYPE_FLOAT});
        if (jointValues.count != count || weights.count != count)
            Mismatched(pointer + "/attributes", "influences of another count than POSITION's");
        const bool ownBones = primitive.attributes.count("_QEV_BONES_0") != 0;
        AccessorValues bones[2];
        if (ownBones) {
            bones[0] = Open(primitive.attributes.at("_QEV_BONES_0"), pointer, {TINYGLTF_TYPE_VEC4},
                            {TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
            bones[1] = Open(primitive.attributes.at("_QEV_BONES_1"), pointer, {TINYGLTF_TYPE_VEC4},
                            {TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
        }
        for (size_t g = 0; g < count; ++g)
            for (int k = 0; k < 4; ++k) {
                // Only weights greater than 0 count, so zero, negative and NaN weights are
                // skipped.
                if (!(weights.FloatComponent(g, k) > 0)) continue;
                const uint32_t joint = jointValues.Unsigned(g, k);
                if (joint >= jointCount_) Mismatched(pointer + "/attributes/JOINTS_0", "a joint outside the skin");
                // Joint 0 is the root and is never named in _QEV_BONES; joint j is bone j - 1
                // there.
                if (!ownBones || joint == 0) continue;
                bool named = false;
                for (int r = 0; r < 4 && !named; ++r)
                    named = bones[r / 2].WordOfShorts(g, 2 * (r % 2)) == joint - 1;
                if (!named) Mismatched(pointer + "/attributes/JOINTS_0", "joints other than _QEV_BONES names");
            }
    }

    // The mark must be a whole number from 0 to 4294967295; a missing or non-number mark reads as
    // -1 and fails, as does 2.5.
    static size_t Count(const tinygltf::Value& marks, const char* key, const std::string& pointer) {
        const tinygltf::Value& value = Member(marks, key);
        const double number = value.IsNumber() ? value.GetNumberAsDouble() : -1;
        if (!(number >= 0 && number <= 4294967295.0) || number != std::floor(number))
            Mismatched(pointer + "/extras", std::string("no count of ") + key);
        return (size_t)number;
    }

    // Turns an accessor fault into a Mismatch, so a malformed accessor makes the marks not hold
    // instead of ending the read.
    AccessorValues Open(int index, const std::string& where, std::initializer_list<int> types,
                        std::initializer_list<int> componentTypes) const {
        try {
            return OpenAccessor(document_, context_.buffers, index, where, types, componentTypes);
        } catch (const GltfFault& fault) {
            Mismatched(fault.pointer, fault.message);
        }
    }

    const ReadContext& context_;
    const tinygltf::Model& document_;
    const std::vector<char>& read_;
    size_t jointCount_ = 0;
    std::vector<std::vector<uint32_t>> blocks_;  // per block read: each QEV vertex's position bits
};

}  // namespace

// False with an empty why when nothing carries a mark; false with a reason when a check fails;
// true when every check passes. Exceptions other than Mismatch pass on to the caller.
bool OwnMarksHold(const ReadContext& context, const std::vector<char>& read, std::string& why) {
    why.clear();
    MarksCheck check(context, read);
    if (!check.AnyMarks()) return false;
    try {
        check.Check();
    } catch (const Mismatch& mismatch) {
        why = mismatch.why;
        return false;
    }
    return true;
}

}  // namespace qevgltf
