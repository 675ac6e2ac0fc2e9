// QEV -> glTF -> QEV with qev convert gives back the file byte for byte, for
// every kind of file the exporter writes; a version-3 file with geostates
// comes back as the model the importer makes of it.
#include <gtest/gtest.h>

#include <limits>

#include "gltf_test_support.h"
#include "gltf_to_model.h"
#include "model_json.h"
#include "model_to_gltf.h"
#include "test_files.h"

using gltftest::Bytes;
using testsupport::ToHex;

namespace {

struct RoundTripCase {
    const char* name;
    msModel model;
};

std::vector<RoundTripCase> Cases() {
    msModel example;
    std::string error;
    if (!qevmodel::ReadModelFile(QEV_SOURCE_DIR "/examples/sample_model.json", example, error))
        throw std::runtime_error(error);
    return {{"example", example},
            {"no_bones", gltftest::RichModel(0)},
            {"one_bone", gltftest::RichModel(1)},
            {"many_bones", gltftest::RichModel(5)}};
}

TEST(GltfRoundTrip, QevToGlbAndGltfAndBackGivesTheSameBytes) {
    for (const RoundTripCase& c : Cases()) {
        for (const char* format : {"glb", "gltf"}) {
            SCOPED_TRACE(std::string(c.name) + " via ." + format);
            testsupport::ScratchFolder folder;
            const Bytes original = gltftest::ExportBytes(c.model);
            const std::string qev = folder.File("in.qev"), gltf = folder.File(std::string("mid.") + format),
                              back = folder.File("back.qev");
            ASSERT_TRUE(testsupport::WriteFile(qev, original));
            std::string errors;
            ASSERT_EQ(gltftest::RunQev({"convert", qev, gltf}, &errors), 0) << errors;
            EXPECT_EQ(errors, "");
            ASSERT_EQ(gltftest::RunQev({"convert", gltf, back}, &errors), 0) << errors;
            EXPECT_EQ(errors, "");  // nothing of a file qev wrote is left out
            EXPECT_EQ(ToHex(testsupport::ReadFile(back)), ToHex(original));
            const Bytes written = testsupport::ReadFile(gltf);
            gltftest::KeepForValidator(std::string("round_trip_") + c.name + "." + format,
                                       std::vector<unsigned char>(written.begin(), written.end()));
        }
    }
}

// Version 3, one block of three vertices and one triangle, two geostates of
// one triangle each, no names, one bone: written out from the format's tables.
Bytes GeostateFile() {
    Bytes b;
    auto i32 = [&](int32_t v) { testsupport::AppendI32(b, v); };
    auto f32 = [&](float v) { testsupport::AppendF32(b, v); };
    auto triangle = [&](uint16_t a, uint16_t c, uint16_t d, float nz) {
        for (uint16_t v : {a, c, d}) {
            testsupport::AppendU16(b, v);
            f32(0), f32(0), f32(nz), f32(0.5f), f32(0.25f);
        }
    };
    i32(3), i32(1);  // version, blocks
    i32(3);
    for (int v = 0; v < 3; ++v) {
        f32((float)v), f32(v == 2 ? 1.0f : 0.0f), f32(0);  // position
        i32(v), i32(100 + v);                               // vertexId, tagVal
        i32(0), i32(-1), i32(-1), i32(-1);                  // bone references
        f32(1.0f), f32(0), f32(0), f32(0);                  // weights
    }
    i32(1), triangle(0, 1, 2, 1.0f);
    i32(2);                              // geostates
    i32(1), triangle(2, 1, 0, -1.0f);    // geostate 0
    i32(1), triangle(0, 2, 1, 1.0f);     // geostate 1
    i32(1);                              // bones
    testsupport::AppendU8(b, 4);
    for (char ch : std::string("root")) testsupport::AppendU8(b, (uint8_t)ch);
    for (int k = 0; k < 6; ++k) f32(k == 3 ? 0.5f : 0.0f);
    return b;
}

TEST(GltfRoundTrip, GeostatesComeBackAsTheImporterMakesThem) {
    const msModel imported = gltftest::ImportModel(GeostateFile());
    ASSERT_EQ(imported.meshes.size(), 3u);  // the block, then its geostates
    std::vector<unsigned char> glb;
    std::string error;
    ASSERT_TRUE(ModelToGlb(imported, glb, error)) << error;
    gltftest::KeepForValidator("geostates.glb", glb);

    const nlohmann::json json = gltftest::GlbJson(glb);
    EXPECT_EQ(json["scene"], 0);
    EXPECT_EQ(json["scenes"][0]["name"], "model");
    EXPECT_EQ(json["scenes"][1]["name"], "geostates");
    EXPECT_EQ(json["meshes"][1]["name"], "group_0 geostate 0");
    EXPECT_EQ(json["meshes"][2]["extras"]["qev"],
              nlohmann::json({{"kind", "geostate"}, {"block", 0}, {"geostate", 1}, {"triangles", 1}, {"name", imported.meshes[2].name}}));
    // The geostate nodes are not drawn with the main scene; the skeleton root is in both.
    const int root = json["skins"][0]["skeleton"];
    EXPECT_EQ(json["scenes"][0]["nodes"], nlohmann::json({2, root}));
    EXPECT_EQ(json["scenes"][1]["nodes"], nlohmann::json({3, 4, root}));

    msModel back;
    std::vector<std::string> warnings;
    ASSERT_TRUE(GltfToModel(glb, "", GltfReadOptions(), back, warnings, error)) << error;
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(qevmodel::SameContent(back, imported));
    EXPECT_EQ(ToHex(gltftest::ExportBytes(back)), ToHex(gltftest::ExportBytes(imported)));
}

// One block past what 16-bit indices and one 64 KiB piece of the buffer hold
// (every corner its own glTF vertex: 70,002 of them, over 65,536 vertices),
// vertices whose bone fields JOINTS_0/WEIGHTS_0 give back and vertices whose
// fields they cannot, then a geostate over the block's vertices.
msModel LargeModel() {
    msModel model;
    msMesh& block = qevmodel::AddMesh(model, "large");
    for (int v = 0; v < 65536; ++v) {
        msVertex& vertex = block.vertices.emplace_back();
        vertex.position[0] = 0.001f * (float)(v % 256), vertex.position[1] = 0.001f * (float)(v / 256);
        vertex.position[2] = v % 1000 == 999 ? std::numeric_limits<float>::infinity() : 0.0f;
        vertex.boneIndex = v % 3;
        vertex.ex.boneIndices[0] = (v + 1) % 3;
        vertex.ex.boneIndices[1] = v % 5 == 0 ? vertex.boneIndex : -1;  // repeated: not said by JOINTS_0 alone
        vertex.ex.boneWeights[0] = 10 + v % 40, vertex.ex.boneWeights[1] = 30;
        vertex.ex.extra[0] = (uint32_t)v * 2654435761u;
    }
    for (int t = 0; t < 23334; ++t) {
        msTriangle& triangle = block.triangles.emplace_back();
        for (int c = 0; c < 3; ++c) {
            triangle.vertexIndices[c] = (uint16_t)((3 * t + c) % 65536);
            triangle.ex.normals[c][0] = 0.5f, triangle.ex.normals[c][1] = (float)c, triangle.ex.normals[c][2] = 1.0f;
            triangle.ex.texCoords[c][0] = 1.0f / (float)(t + 1), triangle.ex.texCoords[c][1] = (float)c;
        }
    }
    msMesh& geostate = qevmodel::AddMesh(model, "large geostate");
    for (int t = 0; t < 3000; ++t) {
        msTriangle& triangle = geostate.triangles.emplace_back();
        for (int c = 0; c < 3; ++c) triangle.vertexIndices[c] = (uint16_t)(65535 - 7 * t - c), triangle.ex.normals[c][2] = 1.0f;
    }
    for (int b = 0; b < 3; ++b) qevmodel::AddBone(model, "bone " + std::to_string(b)).position[b] = 1.0f;
    return model;
}

TEST(GltfRoundTrip, ALargeBlockAndItsGeostateComeBackWhole) {
    const msModel model = LargeModel();
    std::vector<unsigned char> glb;
    std::string error;
    ASSERT_TRUE(ModelToGlb(model, glb, error)) << error;
    gltftest::KeepForValidator("large_block.glb", glb);

    const nlohmann::json json = gltftest::GlbJson(glb);
    const nlohmann::json& block = json["meshes"][0]["primitives"][0];
    EXPECT_EQ(json["accessors"][block["indices"].get<int>()]["componentType"], 5125);  // UNSIGNED_INT
    EXPECT_EQ(json["accessors"][block["attributes"]["POSITION"].get<int>()]["count"], 70002);
    EXPECT_TRUE(block["attributes"].contains("_QEV_BONES_0"));
    EXPECT_TRUE(block["attributes"].contains("_QEV_POSITION_0"));

    msModel back;
    std::vector<std::string> warnings;
    ASSERT_TRUE(GltfToModel(glb, "", GltfReadOptions(), back, warnings, error)) << error;
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(qevmodel::SameContent(back, model));
}

// Files qev wrote before its node marks were flat carry them nested,
// {"qev": {"kind", "position", "rotation"}} with the float bits as numbers,
// and their skin no bone names: they still come back exactly.
TEST(GltfRoundTrip, NodeMarksInTheEarlierNestedFormStillComeBackExactly) {
    const msModel model = gltftest::RichModel(3);
    std::vector<unsigned char> glb;
    std::string error;
    ASSERT_TRUE(ModelToGlb(model, glb, error)) << error;
    nlohmann::json json = gltftest::GlbJson(glb);
    int rewritten = 0;
    for (nlohmann::json& node : json["nodes"]) {
        if (!node.contains("extras")) continue;
        const nlohmann::json flat = node["extras"];
        nlohmann::json nested = {{"kind", flat["qev_kind"]}};
        for (const char* field : {"position", "rotation"}) {
            const std::string key = std::string("qev_") + field;
            if (!flat.contains(key)) continue;
            const std::string text = flat[key];
            for (int k = 0; k < 3; ++k) nested[field].push_back((double)std::stoul(text.substr(9 * k, 8), nullptr, 16));  // written as 1065353216.0
        }
        node["extras"] = {{"qev", nested}};
        ++rewritten;
    }
    ASSERT_EQ(rewritten, 4);  // the root and three bones
    ASSERT_TRUE(json["skins"][0].contains("extras"));
    json["skins"][0].erase("extras");
    msModel back;
    std::vector<std::string> warnings;
    ASSERT_TRUE(GltfToModel(gltftest::GlbWithJson(glb, json), "", GltfReadOptions(), back, warnings, error)) << error;
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(ToHex(gltftest::ExportBytes(back)), ToHex(gltftest::ExportBytes(model)));
}

}  // namespace
