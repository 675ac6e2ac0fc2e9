// glTF from other tools, written by hand: transforms baked, strips, more than
// four influences, skins sharing bones, meshes too large for QEV, no normals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gltf_test_support.h"
#include "gltf_to_model.h"

using gltftest::HandGltf;
using nlohmann::json;

namespace {

// Holds one read's model and warnings; Convert keeps the one read from the text form and uses the
// glb read only for comparison.
struct Converted {
    msModel model;
    std::vector<std::string> warnings;
};

// Reads both the .gltf and the .glb form; they must give the same model.
Converted Convert(const HandGltf& gltf) {
    // result comes from the .gltf text and is what the tests see, warnings included; binary only
    // has to match it in content.
    Converted result, binary;
    std::string error;
    // EXPECT rather than ASSERT, so a failed read still lets the comparison and the caller's own
    // checks run and report.
    EXPECT_TRUE(GltfToModel(gltf.Text(), "", GltfReadOptions(), result.model, result.warnings, error)) << error;
    EXPECT_TRUE(GltfToModel(gltf.Glb(), "", GltfReadOptions(), binary.model, binary.warnings, error)) << error;
    EXPECT_TRUE(qevmodel::SameContent(result.model, binary.model));
    return result;
}

// One triangle in the z = 0 plane at (0,0,0), (1,0,0) and (0,1,0), for tests that only need some
// geometry to hang attributes on.
const std::vector<float> kTrianglePositions = {0, 0, 0, 1, 0, 0, 0, 1, 0};

TEST(GltfForeign, NodeTransformsOfTwoLevelsAreBakedIntoPositionsAndNormals) {
    HandGltf gltf;
    const int positions = gltf.Floats(kTrianglePositions, "VEC3");
    // The first two normals point along +Z and the third along +X, so both an unmoved normal and a
    // turned normal can be checked.
    const int normals = gltf.Floats({0, 0, 1, 0, 0, 1, 1, 0, 0}, "VEC3");
    const int child = gltf.MeshNode("child", {{"attributes", {{"POSITION", positions}, {"NORMAL", normals}}}});
    // Child: 90 degrees about Z; parent: scale 2 then move by (10, 0, 0).
    const double half = std::sqrt(0.5);
    // Quaternion in glTF's x, y, z, w order: (0, 0, sin 45°, cos 45°) is a quarter turn about Z.
    gltf.json["nodes"][child]["rotation"] = {0, 0, half, half};
    // The parent names its child by index; the child's rotation applies first, then the parent's
    // scale, then its translation.
    gltf.json["nodes"].push_back({{"name", "parent"}, {"children", {child}}, {"translation", {10, 0, 0}},
                                  {"scale", {2, 2, 2}}});
    const Converted c = Convert(gltf);
    ASSERT_EQ(c.model.meshes.size(), 1u);
    const msMesh& mesh = c.model.meshes[0];
    EXPECT_EQ(mesh.name, "child");
    // Traced: (1,0,0) turns to (0,1,0), doubles to (0,2,0) and moves to (10,2,0); (0,1,0) turns to
    // (-1,0,0), then becomes (-2,0,0) and (8,0,0); the origin lands at (10,0,0).
    const float expected[3][3] = {{10, 0, 0}, {10, 2, 0}, {8, 0, 0}};
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(mesh.vertices[v].position[k], expected[v][k], 1e-5) << v;
    // Normals turn with the node and stay unit length: (1, 0, 0) -> (0, 1, 0).
    EXPECT_NEAR(mesh.triangles[0].ex.normals[2][1], 1.0f, 1e-6);
    // Corner 0's +Z normal is unchanged by a turn about Z, and the scale of 2 must not stretch
    // either normal.
    EXPECT_NEAR(mesh.triangles[0].ex.normals[0][2], 1.0f, 1e-6);
    EXPECT_TRUE(c.warnings.empty());
}

TEST(GltfForeign, TriangleStripsAndFansBecomeTrianglesInGltfWinding) {
    HandGltf gltf;
    // Five positions and no indices, so the primitive's mode alone decides how they form three
    // triangles in each mesh.
    const int positions = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 0, 0}, "VEC3");
    gltf.MeshNode("strip", {{"attributes", {{"POSITION", positions}}}, {"mode", 5}});
    gltf.MeshNode("fan", {{"attributes", {{"POSITION", positions}}}, {"mode", 6}});
    const Converted c = Convert(gltf);
    ASSERT_EQ(c.model.meshes.size(), 2u);
    // Flattens each triangle's vertex indices in order, so winding is compared as well as which
    // vertices are used.
    auto corners = [](const msMesh& mesh) {
        std::vector<int> out;
        for (const msTriangle& t : mesh.triangles)
            for (uint16_t v : t.vertexIndices) out.push_back(v);
        return out;
    };
    // Strip: triangle i takes i, i+1, i+2 with the last two swapped on odd i to keep one facing: 0
    // 1 2, then 1 3 2, then 2 3 4.
    EXPECT_EQ(corners(c.model.meshes[0]), (std::vector<int>{0, 1, 2, 1, 3, 2, 2, 3, 4}));
    // Fan: each triangle ends at vertex 0 and starts from the next consecutive pair: 1 2 0, 2 3 0,
    // 3 4 0.
    EXPECT_EQ(corners(c.model.meshes[1]), (std::vector<int>{1, 2, 0, 2, 3, 0, 3, 4, 0}));
}

TEST(GltfForeign, SixInfluencesKeepTheFourLargestAsPercentagesSummingTo100) {
    HandGltf gltf;
    const int positions = gltf.Floats(kTrianglePositions, "VEC3");
    // Vertex 0 spreads its weight over six joints, 0 to 3 in the first set and 4 and 5 in the
    // second; vertices 1 and 2 lean wholly on joint 0.
    const int joints0 = gltf.Unsigned({0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}, "VEC4", 5121);
    const int weights0 = gltf.Floats({0.05f, 0.25f, 0.2f, 0.1f, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
    const int joints1 = gltf.Unsigned({4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "VEC4", 5123);
    const int weights1 = gltf.Floats({0.1f, 0.3f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "VEC4");
    const int node = gltf.MeshNode("six", {{"attributes", {{"POSITION", positions}, {"JOINTS_0", joints0},
                                                            {"WEIGHTS_0", weights0}, {"JOINTS_1", joints1},
                                                            {"WEIGHTS_1", weights1}}}});
    // JOINTS values index the skin's joint list, not the nodes, so joint 5 in JOINTS_1 means j5,
    // the sixth joint node.
    gltf.json["nodes"][node]["skin"] = 0;
    json joints = json::array();
    for (int j = 0; j < 6; ++j) {
        gltf.json["nodes"].push_back({{"name", "j" + std::to_string(j)}});
        joints.push_back(node + 1 + j);
    }
    gltf.json["skins"] = {{{"joints", joints}}};
    const Converted c = Convert(gltf);
    ASSERT_EQ(c.model.bones.size(), 6u);
    const msVertex& v = c.model.meshes[0].vertices[0];
    // Kept 0.3 (j5), 0.25 (j1), 0.2 (j2), 0.1 (j3, the first of the two 0.1s); of 0.85:
    // 35.29 29.41 23.53 11.76 -> 35 29 23 11, the two missing points to .76 and .53.
    EXPECT_EQ(v.boneIndex, 5);
    // The largest weight goes to boneIndex and the next three go to the ex arrays in falling
    // order; with the total held at 100, j3's share is 100 - 35 - 29 - 24 = 12.
    EXPECT_EQ(std::vector<int>(v.ex.boneIndices, v.ex.boneIndices + 3), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(std::vector<int>(v.ex.boneWeights, v.ex.boneWeights + 3), (std::vector<int>{35, 29, 24}));
    // Vertex 1 has a single influence, joint 0 at weight 1, so it stays whole as bone 0 at 100.
    const msVertex& single = c.model.meshes[0].vertices[1];
    EXPECT_EQ(single.boneIndex, 0);
    EXPECT_EQ(single.ex.boneWeights[0], 100);
    ASSERT_EQ(c.warnings.size(), 1u);
    // Only vertex 0 has more than four nonzero influences, so the warning counts 1.
    EXPECT_EQ(c.warnings[0], "1 vertices have more than four bone influences; the four largest were kept");
}

TEST(GltfForeign, WeightsThatAreNotFiniteCountAsZero) {
    HandGltf gltf;
    const int positions = gltf.Floats(kTrianglePositions, "VEC3");
    const int joints = gltf.Unsigned({0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}, "VEC4", 5121);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Vertex 0 mixes infinity with 0.5, vertex 1 mixes NaN with 1, and vertex 2 has only
    // infinities; each non-finite weight is dropped before the rest are scaled to 100.
    const int weights = gltf.Floats({inf, 0.5f, 0, 0, nan, 1, 0, 0, inf, inf, 0, 0}, "VEC4");
    const int node = gltf.MeshNode("odd", {{"attributes", {{"POSITION", positions}, {"JOINTS_0", joints},
                                                            {"WEIGHTS_0", weights}}}});
    gltf.json["nodes"][node]["skin"] = 0;
    gltf.json["nodes"].push_back({{"name", "a"}});
    gltf.json["nodes"].push_back({{"name", "b"}});
    gltf.json["skins"] = {{{"joints", {node + 1, node + 2}}}};
    const Converted c = Convert(gltf);
    const auto& vertices = c.model.meshes[0].vertices;
    // Once joint 0's infinity is dropped, joint 1's 0.5 is all that is left, so it becomes 100.
    EXPECT_EQ(vertices[0].boneIndex, 1);
    EXPECT_EQ(vertices[0].ex.boneWeights[0], 100);
    EXPECT_EQ(vertices[1].boneIndex, 1);
    EXPECT_EQ(vertices[2].boneIndex, -1);  // nothing left: bound to no bone
    EXPECT_EQ(vertices[2].ex.boneWeights[0], 0);
}

TEST(GltfForeign, TwoSkinsSharingBoneNamesShareTheBones) {
    HandGltf gltf;
    const int positions = gltf.Floats(kTrianglePositions, "VEC3");
    const int joints = gltf.Unsigned({0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4", 5121);
    const int weights = gltf.Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
    const json attributes = {{"POSITION", positions}, {"JOINTS_0", joints}, {"WEIGHTS_0", weights}};
    const int first = gltf.MeshNode("first", {{"attributes", attributes}});
    const int second = gltf.MeshNode("second", {{"attributes", attributes}});
    gltf.json["nodes"][first]["skin"] = 0;
    gltf.json["nodes"][second]["skin"] = 1;
    // Each skin in its bind pose: joint k at (0, k + 1, 0), as the inverse bind matrices say.
    const std::pair<const char*, double> bindPose[] = {{"hip", 1}, {"spine", 2}, {"spine", 1}, {"head", 2}};
    for (const auto& joint : bindPose)
        gltf.json["nodes"].push_back({{"name", joint.first}, {"translation", {0.0, joint.second, 0.0}}});
    // Two column-major 4x4 matrices that both skins share: matrix k moves by -(k + 1) along y, the
    // inverse of joint k's place.
    const int matrices = gltf.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1,
                                      1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -2, 0, 1}, "MAT4");
    // Nodes 0 and 1 are the two mesh nodes, so the joint nodes start at index 2.
    gltf.json["skins"] = {{{"joints", {2, 3}}, {"inverseBindMatrices", matrices}},
                          {{"joints", {4, 5}}, {"inverseBindMatrices", matrices}}};
    const Converted c = Convert(gltf);
    // Bones are merged by name and ordered by their first appearance across the skins, which gives
    // hip, spine, head.
    ASSERT_EQ(c.model.bones.size(), 3u);
    EXPECT_EQ(c.model.bones[0].name, "hip");
    EXPECT_EQ(c.model.bones[1].name, "spine");
    EXPECT_EQ(c.model.bones[2].name, "head");
    EXPECT_EQ(c.model.bones[1].position[1], 2.0f);  // the first skin's pose stands
    // Joint indices count within each skin, so the second mesh's joint 0 is its own skin's spine,
    // mapped onto the one shared bone.
    EXPECT_EQ(c.model.meshes[1].vertices[0].boneIndex, 1);  // second skin, joint 0: "spine"
    EXPECT_EQ(c.model.meshes[1].vertices[1].boneIndex, 2);  // joint 1: "head"
}

TEST(GltfForeign, AMeshOf70000VerticesIsSplitIntoMeshesOf65536AtMost) {
    HandGltf gltf;
    std::vector<float> positions;
    const int vertexCount = 70002;  // 23,334 triangles, none sharing a vertex
    // Triangle t gets three vertices of its own at x = t: one at y = z = 0, one at y = 1 and one
    // at z = 1, so a vertex's x tells which triangle it came from.
    for (int v = 0; v < vertexCount; ++v) {
        positions.push_back((float)(v / 3));
        positions.push_back((float)(v % 3 == 1));
        positions.push_back((float)(v % 3 == 2));
    }
    // With no indices, every three consecutive vertices form one triangle.
    gltf.MeshNode("big", {{"attributes", {{"POSITION", gltf.Floats(positions, "VEC3")}}}});
    const Converted c = Convert(gltf);
    ASSERT_EQ(c.model.meshes.size(), 2u);
    EXPECT_EQ(c.model.meshes[0].name, "big");
    // The first piece keeps the name unchanged; the later piece gets a counter appended.
    EXPECT_EQ(c.model.meshes[1].name, "big.1");
    // 65,536 is not a multiple of 3, so the first mesh stops at the last whole triangle: 21,845 x
    // 3 = 65,535, which leaves 70,002 - 65,535 = 4,467 vertices (1,489 triangles) for the second.
    EXPECT_EQ(c.model.meshes[0].vertices.size(), 65535u);  // 21,845 whole triangles
    EXPECT_EQ(c.model.meshes[1].vertices.size(), 4467u);
    EXPECT_EQ(c.model.meshes[0].triangles.size() + c.model.meshes[1].triangles.size(), 23334u);
    // The second mesh starts with triangle 21,845, the first one that did not fit.
    EXPECT_EQ(c.model.meshes[1].vertices[0].position[0], 21845.0f);
    ASSERT_EQ(c.warnings.size(), 1u);
    EXPECT_EQ(c.warnings[0], "mesh 'big' (node 0) has 70002 vertices, more than a QEV mesh can index: "
                              "split into 2 QEV meshes of at most 65,536");
}

TEST(GltfForeign, VerticesNoTriangleUsesAreKeptWhenAMeshIsSplit) {
    HandGltf gltf;
    std::vector<float> positions;
    // 66,000 vertices along x, of which the single triangle, given by 32-bit indices, uses only
    // the first three.
    for (int v = 0; v < 66000; ++v) positions.insert(positions.end(), {(float)v, 0, 0});
    gltf.MeshNode("sparse", {{"attributes", {{"POSITION", gltf.Floats(positions, "VEC3")}}},
                             {"indices", gltf.Unsigned({0, 1, 2}, "SCALAR", 5125)}});
    const Converted c = Convert(gltf);
    ASSERT_EQ(c.model.meshes.size(), 2u);
    // With only one triangle, the first mesh fills to the full 65,536; the remaining 464 follow in
    // order up to x = 65,999.
    EXPECT_EQ(c.model.meshes[0].vertices.size(), 65536u);
    EXPECT_EQ(c.model.meshes[1].vertices.size(), 464u);
    EXPECT_EQ(c.model.meshes[1].vertices.back().position[0], 65999.0f);
    EXPECT_EQ(c.model.meshes[0].triangles.size(), 1u);
}

TEST(GltfForeign, WithoutNormalsEveryCornerTakesItsFacesNormal) {
    HandGltf gltf;
    // No index refers to the fourth position.
    const int positions = gltf.Floats({0, 0, 0, 0, 0, -1, 0, 1, 0, 5, 5, 5}, "VEC3");
    // Both triangles use the same corners, the second in reverse order, so their computed normals
    // must point opposite ways.
    const int indices = gltf.Unsigned({0, 1, 2, 0, 2, 1}, "SCALAR", 5123);
    gltf.MeshNode("flat", {{"attributes", {{"POSITION", positions}}}, {"indices", indices}});
    const Converted c = Convert(gltf);
    const msMesh& mesh = c.model.meshes[0];
    ASSERT_EQ(mesh.vertices.size(), 4u);  // the unused vertex stays
    ASSERT_EQ(mesh.triangles.size(), 2u);
    for (int corner = 0; corner < 3; ++corner) {
        // Triangle 0: (v1 - v0) x (v2 - v0) = (0,0,-1) x (0,1,0) = (1,0,0); triangle 1, being
        // reversed, gives (-1,0,0).
        EXPECT_EQ(mesh.triangles[0].ex.normals[corner][0], 1.0f);
        EXPECT_EQ(mesh.triangles[1].ex.normals[corner][0], -1.0f);
        // The file has no texture coordinates, so every corner gets 0.
        EXPECT_EQ(mesh.triangles[0].ex.texCoords[corner][0], 0.0f);
    }
}

TEST(GltfForeign, NamesOutsideLatin1AndWhatQevCannotHoldAreWarnedAbout) {
    HandGltf gltf;
    const int positions = gltf.Floats(kTrianglePositions, "VEC3");
    // The name has one character beyond Latin-1 followed by é; the primitive also names material 0
    // and carries a morph target, so that both get reported.
    gltf.MeshNode("\u0416\u00e9 mesh", {{"attributes", {{"POSITION", positions}}}, {"material", 0},
                                         {"targets", {{{"POSITION", positions}}}}});
    // Two materials although only one is used; the warning counts both.
    gltf.json["materials"] = {{{"name", "skin"}}, {{"name", "eyes"}}};
    gltf.json["animations"] = {{{"channels", json::array()}, {"samplers", json::array()}}};
    gltf.json["cameras"] = {{{"type", "perspective"}, {"perspective", {{"yfov", 1.0}, {"znear", 0.1}}}}};
    const Converted c = Convert(gltf);
    // A character outside Latin-1 becomes '?', while é is kept as its single Latin-1 byte.
    EXPECT_EQ(c.model.meshes[0].name, "?\xE9 mesh");
    // The name warning comes first, then a single summary of everything left out, with a count for
    // each kind.
    EXPECT_EQ(c.warnings, (std::vector<std::string>{
                              "name '\u0416\u00e9 mesh' has characters outside Latin-1, written as '?\u00e9 mesh'",
                              "left out, QEV has no place for them: 2 materials, 1 animation, 1 camera, "
                              "1 primitive's morph targets"}));
}

}  // namespace
