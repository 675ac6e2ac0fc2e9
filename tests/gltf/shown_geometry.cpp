/*
 * Works out what a glTF viewer would draw from a .glb, and compares a model with it. Glb reads the
 * JSON chunk and decodes accessor values from the BIN chunk. Viewer builds a parent table and the
 * set of all skin joints once, then places every node of the default scene: world matrices come
 * from the parent chain, skinned vertices are blended from joint matrices, EXT_mesh_gpu_instancing
 * copies are expanded, and the corner order is swapped where the placement mirrors.
 * CompareWithShown matches meshes and triangles by index, corners up to rotation within 1e-5, and
 * bone percentages within one point, returning the first difference or "".
 */
#include "shown_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>

#include "gltf_test_support.h"

namespace gltftest {
namespace {

using nlohmann::json;
using Mat = std::array<double, 16>;  // column-major, as glTF stores matrices

// The identity matrix, used for nodes without a transform and for a missing inverse bind matrix.
Mat Unit() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Element (r, c) is stored at c*4+r; the result is a*b, so b is applied to a point first.
Mat Mul(const Mat& a, const Mat& b) {
    Mat m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) m[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    return m;
}

// T * R * S from a node's translation, rotation quaternion and scale.
Mat Trs(const json& node) {
    // A missing translation, rotation or scale falls back to the identity value for that part.
    const json t = node.value("translation", json{0, 0, 0});
    const json q = node.value("rotation", json{0, 0, 0, 1});
    const json s = node.value("scale", json{1, 1, 1});
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    // The rotation matrix of the quaternion (x, y, z, w), with w last as glTF stores it. The
    // values are used as given.
    const double rot[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                              {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                              {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    Mat m = Unit();
    for (int r = 0; r < 3; ++r) {
        // Column c is scaled by s[c], which gives R*S; the translation goes into the last column
        // (elements 12 to 14).
        for (int c = 0; c < 3; ++c) m[c * 4 + r] = rot[r][c] * s[c].get<double>();
        m[12 + r] = t[r];
    }
    return m;
}

Mat Local(const json& node) {
    // A node's "matrix" is taken as given when present, column-major; otherwise its TRS parts are
    // combined.
    if (!node.contains("matrix")) return Trs(node);
    Mat m;
    for (int k = 0; k < 16; ++k) m[k] = node["matrix"][k];
    return m;
}

// The determinant of the upper 3x3. A negative value means the placement mirrors, which flips the
// corner order seen on screen.
double Det3(const Mat& m) {
    auto a = [&](int r, int c) { return m[c * 4 + r]; };
    return a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) - a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
           a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
}

// p is treated as a point, so the translation column is added.
Point Apply(const Mat& m, const double p[3]) {
    Point out;
    for (int r = 0; r < 3; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    return out;
}

class Glb {
public:
    // A GLB has a 12-byte header, then the JSON chunk's length at offset 12 and its data from
    // offset 20. The BIN data starts after that data and the 8-byte header of the next chunk.
    // bytes_ is a reference, so the vector must outlive this object.
    explicit Glb(const std::vector<unsigned char>& bytes) : bytes_(bytes), json_(GlbJson(bytes)) {
        uint32_t jsonLength;
        memcpy(&jsonLength, bytes.data() + 12, 4);
        bin_ = 20 + jsonLength + 8;
    }
    const json& Json() const { return json_; }

    // An accessor's values as doubles (normalised integers scaled as glTF says).
    std::vector<double> Values(int index) const {
        const json& a = json_["accessors"][index];
        const std::string type = a["type"];
        // Any type other than SCALAR or VEC2 to VEC4 is read as 16 components, the size of a MAT4.
        const int components = type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : type == "VEC4" ? 4 : 16;
        const int componentType = a["componentType"];
        // 5126 (FLOAT) and 5125 (UNSIGNED_INT) are 4 bytes wide, 5123 (UNSIGNED_SHORT) is 2 bytes,
        // and every other type is read as 1 byte.
        const size_t size = componentType == 5126 || componentType == 5125 ? 4 : componentType == 5123 ? 2 : 1;
        const size_t count = a["count"];
        std::vector<double> out(count * components, 0.0);
        // An accessor without a buffer view reads as all zeros.
        if (!a.contains("bufferView")) return out;
        const json& view = json_["bufferViews"][a["bufferView"].get<int>()];
        // Without a byteStride, elements are taken as tightly packed.
        const size_t stride = view.value("byteStride", (size_t)components * size);
        const size_t start = bin_ + view.value("byteOffset", (size_t)0) + a.value("byteOffset", (size_t)0);
        const bool normalized = a.value("normalized", false);
        for (size_t e = 0; e < count; ++e)
            for (int k = 0; k < components; ++k) {
                const unsigned char* p = bytes_.data() + start + e * stride + k * size;
                // The component's bytes fill the low end of a zeroed 32-bit value; on a
                // little-endian host this matches GLB's byte order.
                uint32_t bits = 0;
                memcpy(&bits, p, size);
                double value = bits;
                if (componentType == 5126) {
                    float f;
                    memcpy(&f, &bits, 4);
                    value = f;
                } else if (normalized) {
                    // Normalised bytes are divided by 255 and other normalised integers by 65535;
                    // for example, a byte of 51 reads as 0.2.
                    value = bits / (componentType == 5121 ? 255.0 : 65535.0);
                }
                out[e * components + k] = value;
            }
        return out;
    }

private:
    const std::vector<unsigned char>& bytes_;
    json json_;
    size_t bin_;
};

class Viewer {
public:
    Viewer(const std::vector<unsigned char>& bytes, const ShownOptions& options) : glb_(bytes), options_(options) {
        const json& nodes = glb_.Json()["nodes"];
        // Every node starts as a root (-1) until some node lists it as a child.
        parent_.assign(nodes.size(), -1);
        for (size_t n = 0; n < nodes.size(); ++n)
            for (int child : nodes[n].value("children", std::vector<int>{})) parent_[child] = (int)n;
        // joints_ gathers the joints of every skin, so a rigid mesh can find the joint it hangs
        // under.
        for (const json& skin : glb_.Json().value("skins", json::array()))
            for (int joint : skin["joints"]) joints_.insert(joint);
    }

    std::vector<ShownMesh> Meshes() {
        const json& doc = glb_.Json();
        // A std::set orders the shown nodes by index, so meshes are returned in node-index order,
        // not in scene order.
        std::set<int> shown;
        std::function<void(int)> mark = [&](int n) {
            shown.insert(n);
            for (int child : doc["nodes"][n].value("children", std::vector<int>{})) mark(child);
        };
        if (doc.contains("scenes")) {
            // Only nodes reachable from the default scene are drawn. A node that no scene reaches,
            // such as one only in a second scene, is not shown.
            for (int root : doc["scenes"][doc.value("scene", 0)]["nodes"]) mark(root);
        } else {
            // A document without scenes shows every node.
            for (size_t n = 0; n < parent_.size(); ++n) shown.insert((int)n);
        }
        std::vector<ShownMesh> meshes;
        for (int n : shown) {
            const json& node = doc["nodes"][n];
            if (!node.contains("mesh")) continue;
            // Without instancing, one identity instance; with it, one ShownMesh per instance.
            std::vector<Mat> instances = {Unit()};
            if (node.contains("extensions") && node["extensions"].contains("EXT_mesh_gpu_instancing"))
                instances = Instances(node["extensions"]["EXT_mesh_gpu_instancing"]["attributes"]);
            for (const Mat& instance : instances) meshes.push_back(Mesh(n, instance));
        }
        return meshes;
    }

    // Places are keyed by joint name, so joints that share a name keep only the last one visited.
    std::map<std::string, Point> JointPlaces() const {
        std::map<std::string, Point> places;
        const double origin[3] = {0, 0, 0};
        for (int joint : joints_) places[Name(joint)] = Apply(World(joint), origin);
        return places;
    }

private:
    // Recurses up to the root, so a node's world matrix is its parent's world matrix times its
    // local one.
    Mat World(int n) const {
        const Mat local = Local(glb_.Json()["nodes"][n]);
        return parent_[n] == -1 ? local : Mul(World(parent_[n]), local);
    }

    std::vector<Mat> Instances(const json& attributes) const {
        size_t count = 0;
        std::vector<double> t, r, s;
        // The count comes from the last attribute present; if none is present, the count is 0 and
        // the node shows nothing.
        if (attributes.contains("TRANSLATION")) t = glb_.Values(attributes["TRANSLATION"]), count = t.size() / 3;
        if (attributes.contains("ROTATION")) r = glb_.Values(attributes["ROTATION"]), count = r.size() / 4;
        if (attributes.contains("SCALE")) s = glb_.Values(attributes["SCALE"]), count = s.size() / 3;
        std::vector<Mat> out;
        for (size_t i = 0; i < count; ++i) {
            json node = json::object();
            if (!t.empty()) node["translation"] = {t[3 * i], t[3 * i + 1], t[3 * i + 2]};
            if (!r.empty()) node["rotation"] = {r[4 * i], r[4 * i + 1], r[4 * i + 2], r[4 * i + 3]};
            if (!s.empty()) node["scale"] = {s[3 * i], s[3 * i + 1], s[3 * i + 2]};
            out.push_back(Trs(node));
        }
        return out;
    }

    // A node without a name gives "", so unnamed joints share one key.
    std::string Name(int node) const { return glb_.Json()["nodes"][node].value("name", ""); }

    ShownMesh Mesh(int n, const Mat& instance) const {
        const json& doc = glb_.Json();
        const json& node = doc["nodes"][n];
        const bool skinned = node.contains("skin");
        std::vector<Mat> jointMatrices;
        std::vector<int> joints;
        if (skinned) {
            const json& skin = doc["skins"][node["skin"].get<int>()];
            joints = skin["joints"].get<std::vector<int>>();
            std::vector<double> ibm;
            if (skin.contains("inverseBindMatrices")) ibm = glb_.Values(skin["inverseBindMatrices"]);
            Mat placement = Unit();
            // Finds the first joint with no other joint above it. Its parent's world matrix places
            // the skeleton, and is used as every joint matrix when showing the bind pose.
            for (int joint : joints) {
                int up = parent_[joint];
                while (up != -1 && !std::count(joints.begin(), joints.end(), up)) up = parent_[up];
                if (up == -1) {
                    if (parent_[joint] != -1) placement = World(parent_[joint]);
                    break;
                }
            }
            for (size_t j = 0; j < joints.size(); ++j) {
                Mat inverseBind = Unit();
                if (!ibm.empty()) std::copy(ibm.begin() + 16 * j, ibm.begin() + 16 * j + 16, inverseBind.begin());
                // Outside the bind pose, each joint matrix is the joint's world matrix times its
                // inverse bind matrix, or times the identity if the skin has none.
                jointMatrices.push_back(options_.bindPose ? placement : Mul(World(joints[j]), inverseBind));
            }
        }
        // A rigid mesh under a joint follows the nearest joint above it.
        std::string follows;
        // The walk starts at the mesh node itself, so a mesh on a joint follows that joint.
        for (int at = n; !skinned && at != -1 && follows.empty(); at = parent_[at])
            if (joints_.count(at)) follows = Name(at);
        // The instance transform is applied first, inside the node's own space. Skinned vertices
        // replace this with their blended joint matrices, so the skinned node's own transform has
        // no effect on them.
        const Mat world = Mul(World(n), instance);

        ShownMesh mesh;
        for (const json& primitive : doc["meshes"][node["mesh"].get<int>()]["primitives"]) {
            // Only triangle lists (mode 4, the default) are drawn; other primitive modes are
            // skipped.
            if (primitive.value("mode", 4) != 4) continue;
            const json& attributes = primitive["attributes"];
            const std::vector<double> positions = glb_.Values(attributes["POSITION"]);
            const size_t count = positions.size() / 3;
            std::vector<double> jointValues, weightValues;
            if (skinned) jointValues = glb_.Values(attributes["JOINTS_0"]), weightValues = glb_.Values(attributes["WEIGHTS_0"]);
            std::vector<ShownCorner> vertices(count);
            std::vector<bool> mirrored(count);
            for (size_t v = 0; v < count; ++v) {
                Mat place = world;
                ShownCorner& corner = vertices[v];
                if (skinned) {
                    place.fill(0);
                    double total = 0;
                    // Weights are divided by their sum, so unnormalised weights still blend to a
                    // full placement.
                    for (int k = 0; k < 4; ++k) total += weightValues[4 * v + k];
                    double bound = 0;
                    for (int k = 0; k < 4; ++k) {
                        const double w = weightValues[4 * v + k] / total;
                        const int j = (int)jointValues[4 * v + k];
                        if (w <= 0) continue;
                        for (int e = 0; e < 16; ++e) place[e] += w * jointMatrices[j][e];
                        // A helper-root joint still moves the vertex but gets no share. The other
                        // shares are then rescaled to total 100: for helper 0.5 and bones A and B
                        // at 0.25 each, bound is 0.5 and A and B get 50 each.
                        if (Name(joints[j]) == options_.helperRoot) continue;
                        corner.bones[Name(joints[j])] += w;
                        bound += w;
                    }
                    for (auto& share : corner.bones) share.second *= 100 / bound;
                } else if (!follows.empty()) {
                    corner.bones[follows] = 100;
                }
                corner.position = Apply(place, &positions[3 * v]);
                // Mirroring is judged per vertex from its own placement; each triangle goes by its
                // first corner.
                mirrored[v] = Det3(place) < 0;
            }
            std::vector<size_t> order;
            if (primitive.contains("indices")) {
                // Index values come back as doubles and are cast back; without indices, vertices
                // are taken in order.
                for (double i : glb_.Values(primitive["indices"])) order.push_back((size_t)i);
            } else {
                for (size_t i = 0; i < count; ++i) order.push_back(i);
            }
            // Indices left over past the last full group of three are ignored.
            for (size_t i = 0; i + 2 < order.size(); i += 3) {
                ShownTriangle triangle;
                const bool turned = mirrored[order[i]];
                triangle.corners[0] = vertices[order[i]];
                // Under a mirroring placement the second and third corners swap, keeping the turn
                // as it appears on screen.
                triangle.corners[1] = vertices[order[turned ? i + 2 : i + 1]];
                triangle.corners[2] = vertices[order[turned ? i + 1 : i + 2]];
                mesh.triangles.push_back(triangle);
            }
        }
        return mesh;
    }

    Glb glb_;
    ShownOptions options_;
    std::vector<int> parent_;
    std::set<int> joints_;
};

// Reference k pairs with weight k: boneIndex with boneWeights[0], and so on. The fourth weight is
// whatever is left of 100; for 50, 30 and 0 it is 20. References out of range and non-positive
// shares are skipped, and a bone named twice gets the sum of its shares.
BoneShares ModelShares(const msModel& model, const msVertex& vertex, std::string (*boneName)(const std::string&)) {
    const int32_t references[4] = {vertex.boneIndex, vertex.ex.boneIndices[0], vertex.ex.boneIndices[1],
                                   vertex.ex.boneIndices[2]};
    const int32_t percentages[4] = {vertex.ex.boneWeights[0], vertex.ex.boneWeights[1], vertex.ex.boneWeights[2],
                                    100 - vertex.ex.boneWeights[0] - vertex.ex.boneWeights[1] - vertex.ex.boneWeights[2]};
    BoneShares shares;
    for (int k = 0; k < 4; ++k)
        if (references[k] >= 0 && (size_t)references[k] < model.bones.size() && percentages[k] > 0)
            shares[boneName(model.bones[references[k]].name)] += percentages[k];
    return shares;
}

std::string Describe(const BoneShares& shares) {
    std::ostringstream out;
    // Each share is written as "name:value " with a trailing space, which the message in
    // CompareWithShown relies on.
    for (const auto& share : shares) out << share.first << ":" << share.second << " ";
    return out.str();
}

}  // namespace

std::vector<ShownMesh> ShownMeshes(const std::vector<unsigned char>& glb, const ShownOptions& options) {
    return Viewer(glb, options).Meshes();
}

std::map<std::string, Point> ShownJointPlaces(const std::vector<unsigned char>& glb) {
    return Viewer(glb, ShownOptions()).JointPlaces();
}

std::string CompareWithShown(const msModel& model, const std::vector<ShownMesh>& shown,
                             std::string (*boneName)(const std::string& bytes)) {
    // Model meshes and shown meshes are paired by index, so their counts must agree first.
    if (model.meshes.size() != shown.size())
        return std::to_string(model.meshes.size()) + " meshes where " + std::to_string(shown.size()) + " are shown";
    for (size_t m = 0; m < shown.size(); ++m) {
        const msMesh& mesh = model.meshes[m];
        const std::string where = "mesh " + std::to_string(m);
        if (mesh.triangles.size() != shown[m].triangles.size())
            return where + ": " + std::to_string(mesh.triangles.size()) + " triangles where " +
                   std::to_string(shown[m].triangles.size()) + " are shown";
        for (size_t t = 0; t < mesh.triangles.size(); ++t) {
            const ShownTriangle& expected = shown[m].triangles[t];
            const std::string at = where + " triangle " + std::to_string(t);
            const msVertex* corners[3];
            for (int c = 0; c < 3; ++c) {
                const uint16_t index = mesh.triangles[t].vertexIndices[c];
                // A corner index past the vertex list is reported as a difference rather than
                // read.
                if (index >= mesh.vertices.size()) return at + ": a corner names no vertex";
                corners[c] = &mesh.vertices[index];
            }
            // The same corners in the same turn: any of the three rotations.
            int turn = -1;
            // Tries each rotation r so that model corner (c+r)%3 matches shown corner c. A
            // mirror-image order matches no rotation.
            for (int r = 0; r < 3 && turn < 0; ++r) {
                bool same = true;
                for (int c = 0; c < 3; ++c)
                    for (int k = 0; k < 3; ++k)
                        same = same && std::fabs(corners[(c + r) % 3]->position[k] - expected.corners[c].position[k]) <= 1e-5;
                if (same) turn = r;
            }
            if (turn < 0) {
                std::ostringstream out;
                out << at << ": corners";
                for (int c = 0; c < 3; ++c)
                    out << " (" << corners[c]->position[0] << " " << corners[c]->position[1] << " "
                        << corners[c]->position[2] << ")";
                out << " where shown";
                for (int c = 0; c < 3; ++c)
                    out << " (" << expected.corners[c].position[0] << " " << expected.corners[c].position[1] << " "
                        << expected.corners[c].position[2] << ")";
                return out.str();
            }
            for (int c = 0; c < 3; ++c) {
                const BoneShares got = ModelShares(model, *corners[(c + turn) % 3], boneName);
                const BoneShares& want = expected.corners[c].bones;
                // The model's shares must name exactly the shown bones, each within one percentage
                // point.
                bool same = got.size() == want.size();
                for (const auto& share : want)
                    same = same && got.count(share.first) && std::fabs(got.at(share.first) - share.second) <= 1.0;
                if (!same) return at + " corner " + std::to_string(c) + ": bones " + Describe(got) + "where shown " + Describe(want);
            }
        }
    }
    return "";
}

}  // namespace gltftest
