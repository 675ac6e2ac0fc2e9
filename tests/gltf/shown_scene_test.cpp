// glTF files as other tools make them, each read by qev and compared with what
// a viewer shows of it, worked out in the test on its own (shown_geometry):
// every triangle corner in its place, its front kept, each vertex's bones and
// percentages, the bones where their joints stand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "gltf_test_support.h"
#include "gltf_to_model.h"
#include "model_json.h"
#include "shown_geometry.h"

using gltftest::HandGltf;
using nlohmann::json;

namespace {

const double kHalf = std::sqrt(0.5);

std::string Latin1Name(const std::string& bytes) { return qevmodel::Latin1ToUtf8(bytes); }

// Four vertices, two triangles, in a 1 x 2 upright quad.
const std::vector<float> kQuad = {0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 2, 0};
const std::vector<uint32_t> kQuadIndices = {0, 1, 2, 2, 1, 3};

// A skin of two joints, hip and spine above it, held by a node `holder`:
// hip at (0, 1, 0) in the holder, spine 1 above hip. The quad's bottom follows
// hip, its top spine, the middle both. Returns the mesh node.
int AddRig(HandGltf& gltf, const json& holder, bool inverseBinds = true) {
    const int positions = gltf.Floats(kQuad, "VEC3");
    const int indices = gltf.Unsigned(kQuadIndices, "SCALAR", 5123);
    const int joints = gltf.Unsigned({0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4", 5121);
    const int weights = gltf.Floats({1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 0.75f, 0.25f, 0, 0}, "VEC4");
    const int body = gltf.MeshNode("body", {{"attributes", {{"POSITION", positions}, {"JOINTS_0", joints},
                                                            {"WEIGHTS_0", weights}}},
                                            {"indices", indices}});
    json& nodes = gltf.json["nodes"];
    const int hip = (int)nodes.size(), spine = hip + 1, top = hip + 2;
    nodes.push_back({{"name", "hip"}, {"translation", {0, 1, 0}}, {"children", {spine}}});
    nodes.push_back({{"name", "spine"}, {"translation", {0, 1, 0}}});
    json root = holder;
    root["children"] = {hip, body};
    nodes.push_back(root);
    // glTF ignores a skinned mesh node's own transform.
    nodes[body]["translation"] = {5, 0, 0};
    nodes[body]["skin"] = 0;
    json skin = {{"joints", {hip, spine}}};
    if (inverseBinds)
        skin["inverseBindMatrices"] = gltf.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1,
                                                   1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -2, 0, 1}, "MAT4");
    gltf.json["skins"].push_back(skin);
    gltf.json["scenes"] = {{{"nodes", {top}}}};
    return body;
}

int Named(const HandGltf& gltf, const std::string& name) {
    for (size_t n = 0; n < gltf.json["nodes"].size(); ++n)
        if (gltf.json["nodes"][n].value("name", "") == name) return (int)n;
    return -1;
}

const json kTurnedRoot = {{"name", "z_up_fix"}, {"rotation", {-kHalf, 0, 0, kHalf}}, {"scale", {2, 2, 2}},
                          {"translation", {1, 2, 3}}};

struct Case {
    const char* name;
    std::function<HandGltf()> make;
    bool bindPose;
    std::vector<const char*> warnings;  // each warning given, in part
};

const Case kCases[] = {
    {"skinned mesh under a rotated and scaled root node",
     [] {
         HandGltf gltf;
         AddRig(gltf, kTurnedRoot);
         return gltf;
     },
     false, {"stand where their joint's transform scales"}},
    {"mirrored node",
     [] {
         HandGltf gltf;
         const int node = gltf.MeshNode("mirror", {{"attributes", {{"POSITION", gltf.Floats(kQuad, "VEC3")}}},
                                                   {"indices", gltf.Unsigned(kQuadIndices, "SCALAR", 5125)}});
         gltf.json["nodes"][node]["scale"] = {-1, 1, 1};
         gltf.json["nodes"].push_back({{"name", "turned"}, {"rotation", {0, kHalf, 0, kHalf}}, {"children", {node}}});
         gltf.json["scenes"] = {{{"nodes", {node + 1}}}};
         return gltf;
     },
     false, {}},
    {"skin without inverse bind matrices",
     [] {
         HandGltf gltf;
         AddRig(gltf, kTurnedRoot, false);
         return gltf;
     },
     false, {"posed away from its bind pose; the pose shown is kept", "stand where their joint's transform scales"}},
    {"posed skeleton, the pose shown",
     [] {
         HandGltf gltf;
         AddRig(gltf, kTurnedRoot);
         gltf.json["nodes"][Named(gltf, "spine")]["rotation"] = {0, 0, 0.3826834, 0.9238795};
         return gltf;
     },
     false, {"posed away from its bind pose; the pose shown is kept", "stand where their joint's transform scales"}},
    {"posed skeleton, the bind pose",
     [] {
         HandGltf gltf;
         AddRig(gltf, kTurnedRoot);
         gltf.json["nodes"][Named(gltf, "spine")]["rotation"] = {0, 0, 0.3826834, 0.9238795};
         return gltf;
     },
     true, {"posed away from its bind pose; the bind pose is kept", "stand where their joint's transform scales"}},
    {"prop under a bone",
     [] {
         HandGltf gltf;
         AddRig(gltf, kTurnedRoot);
         const int sword = gltf.MeshNode("sword", {{"attributes", {{"POSITION", gltf.Floats(kQuad, "VEC3")}}}});
         gltf.json["nodes"][sword]["translation"] = {0.5, 0, 0};
         gltf.json["nodes"][Named(gltf, "spine")]["children"] = {sword};
         return gltf;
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
         gltf.json["scene"] = 1;
         return gltf;
     },
     false, {"only the scene shown, 1 'second', is read; left out: scene 0 'first'"}},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ShownScene : public testing::TestWithParam<Case> {};

TEST_P(ShownScene, QevHoldsWhatTheFileShows) {
    const Case& c = GetParam();
    const std::vector<unsigned char> glb = c.make().Glb();
    GltfOptions options;
    options.bindPose = c.bindPose;
    msModel model;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(GltfToModel(glb, "", options, model, warnings, error)) << error;

    gltftest::ShownOptions shownOptions;
    shownOptions.bindPose = c.bindPose;
    EXPECT_EQ(gltftest::CompareWithShown(model, gltftest::ShownMeshes(glb, shownOptions), Latin1Name), "");

    // Bones stand where their joints are shown.
    if (!c.bindPose) {
        const auto places = gltftest::ShownJointPlaces(glb);
        for (const msBone& bone : model.bones) {
            ASSERT_TRUE(places.count(Latin1Name(bone.name))) << bone.name;
            const gltftest::Point& place = places.at(Latin1Name(bone.name));
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(bone.position[k], place[k], 1e-5) << bone.name;
        }
    }
    ASSERT_EQ(warnings.size(), c.warnings.size()) << (warnings.empty() ? "" : warnings[0]);
    for (size_t w = 0; w < warnings.size(); ++w)
        EXPECT_NE(warnings[w].find(c.warnings[w]), std::string::npos) << warnings[w];
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum((unsigned char)*p) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, ShownScene, testing::ValuesIn(kCases), CaseName);

}  // namespace
