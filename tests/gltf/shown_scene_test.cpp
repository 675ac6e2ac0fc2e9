// glTF files as other tools make them, each read by qev and compared with what
// a viewer shows of it, worked out in the test on its own (shown_geometry):
// every triangle corner in its place, its front kept, each vertex's bones and
// percentages, the bones where their joints stand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include "gltf_test_support.h"
#include "gltf_to_model.h"
#include "model_json.h"
#include "model_to_gltf.h"
#include "shown_geometry.h"

using gltftest::HandGltf;
using nlohmann::json;

namespace {

// The sine and cosine of 45 degrees, so a glTF quaternion (x, y, z, w) with kHalf on one axis and
// w = kHalf turns 90 degrees about that axis.
const double kHalf = std::sqrt(0.5);

// QEV bone names (bytes) that stand for other glTF names in the case at hand.
std::map<std::string, std::string> gRenamedBones;

// CompareWithShown takes a plain function pointer, which can hold no capture, so each case's
// renames reach this function through the global gRenamedBones. A name found in that table wins;
// any other QEV byte string is read as Latin-1 and turned into UTF-8 to match the glTF node name.
std::string Latin1Name(const std::string& bytes) {
    auto renamed = gRenamedBones.find(bytes);
    return renamed != gRenamedBones.end() ? renamed->second : qevmodel::Latin1ToUtf8(bytes);
}

// Four vertices, two triangles, in a 1 x 2 upright quad.
const std::vector<float> kQuad = {0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 2, 0};
// Both triangles, (0,1,2) and (2,1,3), turn counter-clockwise seen from +z.
const std::vector<uint32_t> kQuadIndices = {0, 1, 2, 2, 1, 3};

// A skin of two joints, hip and spine above it, held by a node `holder`:
// hip at (0, 1, 0) in the holder, spine 1 above hip. The quad's bottom follows
// hip, its top spine, the middle both. Returns the mesh node.
int AddRig(HandGltf& gltf, const json& holder, bool inverseBinds = true) {
    // Each accessor helper returns the new accessor's index, which the primitive and the skin
    // below refer to.
    const int positions = gltf.Floats(kQuad, "VEC3");
    const int indices = gltf.Unsigned(kQuadIndices, "SCALAR", 5123);
    // Four joint indices per vertex, paired with the weights on the next line: vertex 0 is all
    // joint 0 (hip), vertex 1 half hip and half spine, vertex 2 all spine, vertex 3 three quarters
    // hip and a quarter spine.
    const int joints = gltf.Unsigned({0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4", 5121);
    const int weights = gltf.Floats({1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 0.75f, 0.25f, 0, 0}, "VEC4");
    const int body = gltf.MeshNode("body", {{"attributes", {{"POSITION", positions}, {"JOINTS_0", joints},
                                                            {"WEIGHTS_0", weights}}},
                                            {"indices", indices}});
    json& nodes = gltf.json["nodes"];
    // The three nodes are appended after those already made, the mesh node among them, so hip,
    // spine and the holder take the next three indices in that order.
    const int hip = (int)nodes.size(), spine = hip + 1, top = hip + 2;
    nodes.push_back({{"name", "hip"}, {"translation", {0, 1, 0}}, {"children", {spine}}});
    nodes.push_back({{"name", "spine"}, {"translation", {0, 1, 0}}});
    // The holder is copied, so kTurnedRoot and the caller's json stay as given; only the copy gets
    // the hip and the mesh node as children.
    json root = holder;
    root["children"] = {hip, body};
    nodes.push_back(root);
    // glTF ignores a skinned mesh node's own transform.
    nodes[body]["translation"] = {5, 0, 0};
    nodes[body]["skin"] = 0;
    // The matrices below are column-major, their last column a translation: (0,-1,0) for hip and
    // (0,-2,0) for spine. These are the inverses of where the joints stand in the holder, hip at y
    // = 1 and spine at 1 + 1 = 2, so the skin is bound in the pose it is shown in.
    json skin = {{"joints", {hip, spine}}};
    if (inverseBinds)
        skin["inverseBindMatrices"] = gltf.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1,
                                                   1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -2, 0, 1}, "MAT4");
    // The skin is appended after any skins already present, yet the mesh node names skin 0, so the
    // rig must be the file's first skin.
    gltf.json["skins"].push_back(skin);
    // Replaces every scene with one whose only root is the holder, so a node made before AddRig
    // and not placed under the holder is outside the scene.
    gltf.json["scenes"] = {{{"nodes", {top}}}};
    return body;
}

// Index of the first node carrying that name, or -1 when none does.
int Named(const HandGltf& gltf, const std::string& name) {
    for (size_t n = 0; n < gltf.json["nodes"].size(); ++n)
        if (gltf.json["nodes"][n].value("name", "") == name) return (int)n;
    return -1;
}

// A root that doubles sizes, turns -90 degrees about x and then moves by (1,2,3). Hip at (0,1,0)
// in it stands at 2 x (0,0,-1) + (1,2,3) = (1,2,1) in the world, and spine at (0,2,0) in it stands
// at (1,2,-1).
const json kTurnedRoot = {{"name", "z_up_fix"}, {"rotation", {-kHalf, 0, 0, kHalf}}, {"scale", {2, 2, 2}},
                          {"translation", {1, 2, 3}}};

using Glb = std::vector<unsigned char>;

// A small model as qev writes it: two bones, a quad whose corners are bound
// to one, both, the other, and no bone.
Glb QevGlb(const std::string& firstBone = "hip", const std::string& secondBone = "spine", float x = 0) {
    // Built in memory and written by ModelToGlb, so the file is as qev writes it; later cases edit
    // its JSON.
    msModel model;
    msBone& hip = qevmodel::AddBone(model, firstBone);
    hip.position[1] = 1;
    msBone& spine = qevmodel::AddBone(model, secondBone);
    spine.position[1] = 2, spine.rotation[2] = 0.25f;
    msMesh& mesh = qevmodel::AddMesh(model, "body");
    // Per vertex, a main bone index and a second one, with -1 for none. The weights on the next
    // line are percentages, so vertex 1 is 60 % the first bone and 40 % the second, and vertex 3
    // follows no bone.
    const int32_t bones[4][2] = {{0, -1}, {0, 1}, {1, -1}, {-1, -1}};
    const int32_t weights[4][2] = {{100, 0}, {60, 40}, {100, 0}, {0, 0}};
    for (int v = 0; v < 4; ++v) {
        msVertex& vertex = mesh.vertices.emplace_back();
        // x moves every corner along x, so two models from QevGlb calls with different x do not
        // overlap once merged.
        for (int k = 0; k < 3; ++k) vertex.position[k] = kQuad[3 * v + k] + (k == 0 ? x : 0);
        vertex.boneIndex = bones[v][0];
        vertex.ex.boneIndices[0] = bones[v][1];
        vertex.ex.boneWeights[0] = weights[v][0];
        vertex.ex.boneWeights[1] = weights[v][1];
    }
    for (int t = 0; t < 2; ++t) {
        msTriangle& triangle = mesh.triangles.emplace_back();
        for (int c = 0; c < 3; ++c) {
            triangle.vertexIndices[c] = (uint16_t)kQuadIndices[3 * t + c];
            // Each corner gets the normal +z and u = 0, 0.5 or 1 by its place in the triangle, so
            // vertex 2, third in one triangle and first in the other, carries u = 1 in one and u =
            // 0 in the other.
            triangle.ex.normals[c][2] = 1;
            triangle.ex.texCoords[c][0] = 0.5f * c;
        }
    }
    Glb glb;
    std::string error;
    // A failed write is recorded as a test failure but does not stop the case; the buffer returned
    // is then whatever ModelToGlb left in it.
    EXPECT_TRUE(ModelToGlb(model, glb, error)) << error;
    return glb;
}

// Only the JSON chunk is rewritten, and the binary data stays byte for byte, so an edit can only
// point at accessors and views the buffer already holds.
Glb EditedJson(const Glb& glb, const std::function<void(json&)>& edit) {
    json j = gltftest::GlbJson(glb);
    edit(j);
    return gltftest::GlbWithJson(glb, j);
}

// Removes the "extras" key of each object, then descends into every remaining member or element,
// so extras nested at any depth are removed as well.
void DropExtras(json& value) {
    if (value.is_object()) value.erase("extras");
    if (value.is_object() || value.is_array())
        for (json& item : value) DropExtras(item);
}

// Two .glb files as one, as gltf-transform merge makes them, both models in
// one scene: every index of the second moved past the first's items.
Glb Merged(const Glb& a, const Glb& b) {
    // Both inputs must be GLB files with a JSON chunk followed by a binary chunk. Each skin of the
    // second file must name skeleton and inverseBindMatrices, since both are read as numbers
    // below.
    json first = gltftest::GlbJson(a), second = gltftest::GlbJson(b);
    // The JSON chunk's length sits at byte 12, right after the 12-byte header, so its data ends at
    // 20 + length; the binary chunk's own 8-byte length-and-type header is skipped too.
    auto binOf = [](const Glb& glb) {
        uint32_t length;
        memcpy(&length, glb.data() + 12, 4);
        return Glb(glb.begin() + 20 + length + 8, glb.end());
    };
    Glb bin = binOf(a);
    // The second file's data is appended after the first's, so every byteOffset of its buffer
    // views grows by the size of the first file's data.
    const size_t offset = bin.size();
    const Glb more = binOf(b);
    bin.insert(bin.end(), more.begin(), more.end());
    const size_t nodes = first["nodes"].size(), meshes = first["meshes"].size(),
                 accessors = first["accessors"].size(), views = first["bufferViews"].size(),
                 skins = first.value("skins", json::array()).size();
    for (json& view : second["bufferViews"]) view["byteOffset"] = view.value("byteOffset", 0) + offset;
    // Each index into an array of the second file is moved past the first file's count for that
    // array. For example, with 5 nodes in the first file, the second file's node 0 becomes node 5.
    for (json& accessor : second["accessors"]) accessor["bufferView"] = accessor["bufferView"].get<size_t>() + views;
    for (json& node : second["nodes"]) {
        if (node.contains("mesh")) node["mesh"] = node["mesh"].get<size_t>() + meshes;
        if (node.contains("skin")) node["skin"] = node["skin"].get<size_t>() + skins;
        for (json& child : node.value("children", json::array())) child = child.get<size_t>() + nodes;
        if (node.contains("children")) {
            json children = json::array();
            for (const json& child : node["children"]) children.push_back(child.get<size_t>() + nodes);
            node["children"] = children;
        }
    }
    for (json& mesh : second["meshes"])
        for (json& primitive : mesh["primitives"]) {
            for (auto& attribute : primitive["attributes"].items()) attribute.value() = attribute.value().get<size_t>() + accessors;
            if (primitive.contains("indices")) primitive["indices"] = primitive["indices"].get<size_t>() + accessors;
        }
    for (json& skin : second["skins"]) {
        for (json& joint : skin["joints"]) joint = joint.get<size_t>() + nodes;
        skin["skeleton"] = skin["skeleton"].get<size_t>() + nodes;
        skin["inverseBindMatrices"] = skin["inverseBindMatrices"].get<size_t>() + accessors;
    }
    // The second file's items go after the first's, in their own order, which is what the shifted
    // indices above rely on.
    for (const char* items : {"nodes", "meshes", "accessors", "bufferViews", "skins"})
        for (const json& item : second[items]) first[items].push_back(item);
    // Only scene 0 of each file is merged: the second file's roots become further roots of the
    // first file's scene 0.
    for (const json& root : second["scenes"][0]["nodes"]) first["scenes"][0]["nodes"].push_back(root.get<size_t>() + nodes);
    // Both files' accessors now read from the first file's buffer 0, which holds both sets of
    // data.
    first["buffers"][0]["byteLength"] = bin.size();
    // The first file's BIN chunk replaced by both.
    Glb glb = gltftest::GlbWithJson(a, first);
    uint32_t jsonLength;
    memcpy(&jsonLength, glb.data() + 12, 4);
    // GlbWithJson keeps the first file's binary chunk after the new JSON, so everything after the
    // JSON chunk (20 + its length) is cut and a new chunk is built from the joined data.
    glb.resize(20 + jsonLength);
    // A chunk header is the data length, then the type, four bytes each in the machine's byte
    // order, the same order in which the lengths are read with memcpy above.
    const uint32_t binLength = (uint32_t)bin.size(), binType = 0x004E4942;
    glb.insert(glb.end(), (const unsigned char*)&binLength, (const unsigned char*)&binLength + 4);
    glb.insert(glb.end(), (const unsigned char*)&binType, (const unsigned char*)&binType + 4);
    glb.insert(glb.end(), bin.begin(), bin.end());
    const uint32_t total = (uint32_t)glb.size();
    // The total length in the GLB header, at byte 8, is rewritten for the new size.
    memcpy(glb.data() + 8, &total, 4);
    return glb;
}

// The accessor of a mesh's custom attribute.
int AttributeAccessor(const json& j, const char* name) { return j["meshes"][0]["primitives"][0]["attributes"][name]; }

// Like every expected warning, this text is matched as a substring of what the reader says.
const char kMarksMismatch[] = "qev's marks in this file no longer match it";

// One file to read and what should come of it. bindPose goes both to the reader and to the shown
// geometry, so both keep the same pose.
struct Case {
    const char* name;
    std::function<Glb()> make;
    bool bindPose;
    std::vector<const char*> warnings;  // each warning given, in part
    const char* helperRoot = "qev_root";
    int vertices = -1;  // QEV vertices of the whole model, where it matters
    std::map<std::string, std::string> renamedBones = {};  // QEV bytes -> the glTF name they stand for
};

// Each entry becomes one parameterized test, named after its name by CaseName.
const Case kCases[] = {
    {"skinned mesh under a rotated and scaled root node",
     [] {
         HandGltf gltf;
         AddRig(gltf, kTurnedRoot);
         return gltf.Glb();
     },
     false, {"stand where their joint's transform scales"}},
    {"mirrored node",
     [] {
         HandGltf gltf;
         const int node = gltf.MeshNode("mirror", {{"attributes", {{"POSITION", gltf.Floats(kQuad, "VEC3")}}},
                                                   {"indices", gltf.Unsigned(kQuadIndices, "SCALAR", 5125)}});
         // Mirroring x flips the triangles' turn, so corners kept in the file's order would face
         // backwards; the parent then turns the mirrored quad 90 degrees about y.
         gltf.json["nodes"][node]["scale"] = {-1, 1, 1};
         gltf.json["nodes"].push_back({{"name", "turned"}, {"rotation", {0, kHalf, 0, kHalf}}, {"children", {node}}});
         gltf.json["scenes"] = {{{"nodes", {node + 1}}}};
         return gltf.Glb();
     },
     false, {}},
    {"skin without inverse bind matrices",
     [] {
         HandGltf gltf;
         AddRig(gltf, kTurnedRoot, false);
         return gltf.Glb();
     },
     false, {"posed away from its bind pose; the pose shown is kept", "stand where their joint's transform scales"}},
    {"posed skeleton, the pose shown",
     [] {
         HandGltf gltf;
         AddRig(gltf, kTurnedRoot);
         // (0, 0, sin 22.5°, cos 22.5°) turns spine 45 degrees about z, away from the pose the
         // inverse bind matrices were made for.
         gltf.json["nodes"][Named(gltf, "spine")]["rotation"] = {0, 0, 0.3826834, 0.9238795};
         return gltf.Glb();
     },
     false, {"posed away from its bind pose; the pose shown is kept", "stand where their joint's transform scales"}},
    {"posed skeleton, the bind pose",
     [] {
         HandGltf gltf;
         AddRig(gltf, kTurnedRoot);
         gltf.json["nodes"][Named(gltf, "spine")]["rotation"] = {0, 0, 0.3826834, 0.9238795};
         return gltf.Glb();
     },
     true, {"posed away from its bind pose; the bind pose is kept", "stand where their joint's transform scales"}},
    {"prop under a bone",
     [] {
         HandGltf gltf;
         AddRig(gltf, kTurnedRoot);
         // With no indices, the positions are read in order as a triangle list.
         const int sword = gltf.MeshNode("sword", {{"attributes", {{"POSITION", gltf.Floats(kQuad, "VEC3")}}}});
         gltf.json["nodes"][sword]["translation"] = {0.5, 0, 0};
         // Replaces spine's children with the sword, so its offset (0.5, 0, 0) is taken in spine's
         // frame.
         gltf.json["nodes"][Named(gltf, "spine")]["children"] = {sword};
         return gltf.Glb();
     },
     false, {"stand where their joint's transform scales"}},
    {"two scenes",
     [] {
         HandGltf gltf;
         const int positions = gltf.Floats(kQuad, "VEC3");
         const int indices = gltf.Unsigned(kQuadIndices, "SCALAR", 5123);
         const int a = gltf.MeshNode("a", {{"attributes", {{"POSITION", positions}}}, {"indices", indices}});
         const int b = gltf.MeshNode("b", {{"attributes", {{"POSITION", positions}}}, {"indices", indices}});
         gltf.json["nodes"][b]["translation"] = {0, 0, 7};
         gltf.json["scenes"] = {{{"name", "first"}, {"nodes", {a}}}, {{"name", "second"}, {"nodes", {b}}}};
         // The default scene is the second one, so only b, 7 units along z, is shown and read.
         gltf.json["scene"] = 1;
         return gltf.Glb();
     },
     false, {"only the scene shown, 1 'second', is read; left out: scene 0 'first'"}},
    {"instancing",
     [] {
         HandGltf gltf;
         const int node = gltf.MeshNode("tree", {{"attributes", {{"POSITION", gltf.Floats(kQuad, "VEC3")}}},
                                                 {"indices", gltf.Unsigned(kQuadIndices, "SCALAR", 5123)}});
         // Three instances: one at the origin unchanged, one at (3,0,0) scaled by 2, and one at
         // (0,0,4) turned 90 degrees about z and mirrored in x, which flips that copy's turn. All
         // three then move 10 along x with the forest parent.
         const int translation = gltf.Floats({0, 0, 0, 3, 0, 0, 0, 0, 4}, "VEC3");
         const int rotation = gltf.Floats({0, 0, 0, 1, 0, 0, (float)kHalf, (float)kHalf, 1, 0, 0, 0}, "VEC4");
         const int scale = gltf.Floats({1, 1, 1, 2, 2, 2, -1, 1, 1}, "VEC3");
         gltf.json["nodes"][node]["extensions"]["EXT_mesh_gpu_instancing"]["attributes"] = {
             {"TRANSLATION", translation}, {"ROTATION", rotation}, {"SCALE", scale}};
         gltf.json["nodes"].push_back({{"name", "forest"}, {"translation", {10, 0, 0}}, {"children", {node}}});
         gltf.json["scenes"] = {{{"nodes", {node + 1}}}};
         gltf.json["extensionsUsed"] = {"EXT_mesh_gpu_instancing"};
         gltf.json["extensionsRequired"] = {"EXT_mesh_gpu_instancing"};
         return gltf.Glb();
     },
     false, {}},
    {"a mesh split at seams welded back",
     [] {
         // A quad whose two triangles meet at a seam: the shared corners split
         // into two glTF vertices each, with other normals and coordinates.
         HandGltf gltf;
         // Positions 1 and 4 are both (1,0,0), and 2 and 3 are both (0,2,0), told apart only by
         // normal and coordinates; the case expects 4 QEV vertices.
         const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 2, 0, 1, 0, 0, 1, 2, 0};
         const std::vector<float> normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0};
         const std::vector<float> uvs = {0, 0, 1, 0, 0, 1, 0.5f, 1, 1, 0.5f, 1, 1};
         gltf.MeshNode("seam", {{"attributes", {{"POSITION", gltf.Floats(positions, "VEC3")},
                                                {"NORMAL", gltf.Floats(normals, "VEC3")},
                                                {"TEXCOORD_0", gltf.Floats(uvs, "VEC2")}}},
                                {"indices", gltf.Unsigned({0, 1, 2, 3, 4, 5}, "SCALAR", 5123)}});
         return gltf.Glb();
     },
     false, {}, "qev_root", 4},
    {"bone names outside Latin-1 that would be the same bytes",
     [] {
         HandGltf gltf;
         AddRig(gltf, kTurnedRoot);
         gltf.json["nodes"][Named(gltf, "hip")]["name"] = "\u810a\u690e";    // spine
         gltf.json["nodes"][Named(gltf, "spine")]["name"] = "\u982d\u90e8";  // head
         return gltf.Glb();
     },
     false,
     {"has characters outside Latin-1", "has characters outside Latin-1",
      "would both be '?""?' in QEV; the second is '?""?.1'", "stand where their joint's transform scales"},
     "qev_root", -1, {{"?" "?", "\u810a\u690e"}, {"?" "?.1", "\u982d\u90e8"}}},
    {"qev's own glb", [] { return QevGlb(); }, false, {}, "qev_root", 4},
    {"qev's own glb with the root renamed",
     [] { return EditedJson(QevGlb(), [](json& j) { j["nodes"][0]["name"] = "Armature"; }); },
     false, {kMarksMismatch}, "Armature", 4},
    // The marks still hold every value, but the bone is another one now: its
    // vertices follow the new name, with the weights the file shows.
    {"qev's own glb with one bone renamed",
     [] { return EditedJson(QevGlb(), [](json& j) { j["nodes"][2]["name"] = "chest"; }); },
     false, {"(a bone renamed or reordered since qev wrote it at /skins/0/joints/2)"}, "qev_root", 4},
    {"qev's own glb with its two bones' names swapped",
     [] {
         return EditedJson(QevGlb(), [](json& j) {
             j["nodes"][1]["name"] = "spine";
             j["nodes"][2]["name"] = "hip";
         });
     },
     false, {"(a bone renamed or reordered since qev wrote it at /skins/0/joints/1)"}, "qev_root", 4},
    {"qev's own glb with all extras removed", [] { return EditedJson(QevGlb(), DropExtras); }, false, {}, "qev_root", 4},
    {"qev's own glb counting more vertices than it has",
     [] { return EditedJson(QevGlb(), [](json& j) { j["meshes"][0]["extras"]["qev"]["vertices"] = 9; }); },
     false, {kMarksMismatch}, "qev_root", 4},
    {"qev's own glb counting fewer vertices than it has",
     [] { return EditedJson(QevGlb(), [](json& j) { j["meshes"][0]["extras"]["qev"]["vertices"] = 3; }); },
     false, {kMarksMismatch}},
    {"qev's own glb counting fewer triangles than it has",
     [] { return EditedJson(QevGlb(), [](json& j) { j["meshes"][0]["extras"]["qev"]["triangles"] = 1; }); },
     false, {kMarksMismatch}},
    {"qev's own glb with a float _QEV_VERTEX",
     [] {
         return EditedJson(QevGlb(), [](json& j) {
             json& accessor = j["accessors"][AttributeAccessor(j, "_QEV_VERTEX")];
             // Changes the accessor's declared component type and shape while its buffer view
             // keeps the same bytes.
             accessor["componentType"] = 5126;
             accessor["type"] = "SCALAR";
         });
     },
     false, {kMarksMismatch}},
    {"two qev files merged into one",
     [] { return Merged(QevGlb("hip", "spine"), QevGlb("hip", "tail", 3)); }, false, {kMarksMismatch}, "qev_root", 8},
};

// Lets gtest print a case by its name rather than its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ShownScene : public testing::TestWithParam<Case> {};

TEST_P(ShownScene, QevHoldsWhatTheFileShows) {
    const Case& c = GetParam();
    const Glb glb = c.make();
    // Set before any call to Latin1Name, and replaced whole by each case, so one case's renames do
    // not carry into the next.
    gRenamedBones = c.renamedBones;
    GltfReadOptions options;
    options.bindPose = c.bindPose;
    msModel model;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(GltfToModel(glb, "", options, model, warnings, error)) << error;

    gltftest::ShownOptions shownOptions;
    shownOptions.bindPose = c.bindPose;
    shownOptions.helperRoot = c.helperRoot;
    // Both sides are worked out from the same bytes; an empty string means every mesh, corner,
    // turn and bone share agrees.
    EXPECT_EQ(gltftest::CompareWithShown(model, gltftest::ShownMeshes(glb, shownOptions), Latin1Name), "");

    // Bones stand where their joints are shown.
    if (!c.bindPose) {
        const auto places = gltftest::ShownJointPlaces(glb);
        for (const msBone& bone : model.bones) {
            // Each model bone, mapped to its glTF name, must be one of the file's joints.
            ASSERT_TRUE(places.count(Latin1Name(bone.name))) << bone.name;
            const gltftest::Point& place = places.at(Latin1Name(bone.name));
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(bone.position[k], place[k], 1e-5) << bone.name;
        }
    }
    // A negative count leaves the vertex total unchecked.
    if (c.vertices >= 0) {
        size_t vertices = 0;
        for (const msMesh& mesh : model.meshes) vertices += mesh.vertices.size();
        EXPECT_EQ(vertices, (size_t)c.vertices);
    }
    // The counts must match before any text is checked; on a mismatch, the first warning is
    // printed to show what the reader said.
    ASSERT_EQ(warnings.size(), c.warnings.size()) << (warnings.empty() ? "" : warnings[0]);
    // Warnings are matched in order, each one only needing to contain its expected part.
    for (size_t w = 0; w < warnings.size(); ++w)
        EXPECT_NE(warnings[w].find(c.warnings[w]), std::string::npos) << warnings[w];
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
    std::string name;
    // gtest parameter names take only letters, digits and underscores, so every other character
    // becomes '_'; for example, "two scenes" becomes "two_scenes".
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum((unsigned char)*p) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, ShownScene, testing::ValuesIn(kCases), CaseName);

// A small file must not make a huge model: instancing past 256 times the
// file's size is refused, naming where, unless the user allows it.
TEST(GltfInstancing, PastTheSizeLimitIsRefusedUnlessAllowed) {
    HandGltf gltf;
    std::vector<float> positions;
    // 3000 distinct positions and no indices, so each copy is a list of 1000 triangles.
    for (int v = 0; v < 3000; ++v)
        for (int k = 0; k < 3; ++k) positions.push_back((float)(v * 3 + k));
    const int node = gltf.MeshNode("grass", {{"attributes", {{"POSITION", gltf.Floats(positions, "VEC3")}}}});
    // 1000 instances of that mesh, each given only a translation: 36000 bytes of positions and
    // 12000 of translations stand for 3000 x 1000 = 3,000,000 positions.
    gltf.json["nodes"][node]["extensions"]["EXT_mesh_gpu_instancing"]["attributes"] = {
        {"TRANSLATION", gltf.Floats(std::vector<float>(3 * 1000, 1.0f), "VEC3")}};
    msModel model;
    std::vector<std::string> warnings;
    std::string error;
    EXPECT_FALSE(GltfToModel(gltf.Glb(), "", GltfReadOptions(), model, warnings, error));
    // rfind from position 0 checks that the error starts with the node's JSON path.
    EXPECT_EQ(error.rfind("/nodes/0/extensions/EXT_mesh_gpu_instancing: 1000 instances would make a model of about ", 0), 0u)
        << error;
    EXPECT_NE(error.find("past 256 times the file's size; --allow-large converts it anyway"), std::string::npos);
    // After the refusal, the model holds no mesh.
    EXPECT_TRUE(model.meshes.empty());
}

// The same bound for a mesh drawn by many plain nodes, counted before any
// mesh is made; the allowed file is read whole.
TEST(GltfInstancing, AMeshOnManyNodesPastTheSizeLimitIsRefusedUnlessAllowed) {
    HandGltf gltf;
    std::vector<float> positions;
    for (int v = 0; v < 3000; ++v)
        for (int k = 0; k < 3; ++k) positions.push_back((float)(v * 3 + k));
    gltf.MeshNode("grass", {{"attributes", {{"POSITION", gltf.Floats(positions, "VEC3")}}}});
    // Node 0, made by MeshNode, plus 99 more nodes drawing mesh 0, so 100 draws of 3000 vertices,
    // placed one unit apart along x.
    for (int n = 1; n < 100; ++n) gltf.json["nodes"].push_back({{"mesh", 0}, {"translation", {n, 0, 0}}});
    msModel model;
    std::vector<std::string> warnings;
    std::string error;
    EXPECT_FALSE(GltfToModel(gltf.Glb(), "", GltfReadOptions(), model, warnings, error));
    EXPECT_EQ(error.rfind("/nodes/", 0), 0u) << error;
    EXPECT_NE(error.find(": mesh 0, drawn again here, would make a model of about "), std::string::npos) << error;
    EXPECT_NE(error.find("past 256 times the file's size; --allow-large converts it anyway"), std::string::npos);
    EXPECT_TRUE(model.meshes.empty());
    // The same file with the limit lifted; model, warnings and error are reused from the refused
    // read, which left no mesh behind.
    GltfReadOptions allowed;
    allowed.allowLarge = true;
    ASSERT_TRUE(GltfToModel(gltf.Glb(), "", allowed, model, warnings, error)) << error;
    // One mesh per node that draws mesh 0.
    EXPECT_EQ(model.meshes.size(), 100u);
}

}  // namespace
