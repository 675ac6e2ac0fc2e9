// qev convert as a user runs it: exit status, one line per problem, and no
// file written (nor an existing one touched) when a conversion fails.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "gltf_test_support.h"
#include "model_to_gltf.h"
#include "test_files.h"

using gltftest::Bytes;
using gltftest::RunQev;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

namespace {

// Three bytes that open a JSON object and break off; the refusal expected for them below names
// byte 2.
const Bytes kNotGltf = {'{', 'n', 'o'};

// The first count floats of bytes; none (failing the test) where it holds fewer.
std::vector<float> FloatsOf(const Bytes& bytes, size_t count) {
    // Fewer bytes than count floats need: the test is failed here rather than reading past the
    // end.
    if (bytes.size() < count * sizeof(float)) {
        ADD_FAILURE() << "an accessor of " << bytes.size() << " bytes where " << count << " floats were expected";
        // NaN compares unequal to everything, so each later EXPECT_EQ on these values fails too
        // instead of passing by chance.
        return std::vector<float>(count, std::nanf(""));
    }
    std::vector<float> values(count);
    // Copies the accessor's raw bytes into floats in host byte order.
    memcpy(values.data(), bytes.data(), count * sizeof(float));
    return values;
}

// --scale and --flip-v as a user gives them: the positions, the bone's
// position and the v coordinates in the written file are the literal values
// below, and the same options undone on the way back give the input again.
// Every value here is exact in binary, so the comparisons are exact.
TEST(ConvertCommand, ScaleAndFlipChangeWhatIsWrittenAndUndoOnTheWayBack) {
    ScratchFolder folder;
    // A model JSON with one triangle and one bone; every coordinate is a sum of powers of two, so
    // scaling by 2 or by 0.5 is exact.
    const std::string input = R"({"meshes": [{"name": "m",
        "vertices": [{"position": [1, -2, 0.25]}, {"position": [0.5, 3, -4]}, {"position": [0, 0, 1.5]}],
        "triangles": [{"vertices": [0, 1, 2], "normals": [[0, 0, 1], [0, 0, 1], [0, 0, 1]],
                       "uvs": [[0, 0.25], [1, 0.75], [0.5, 1]]}]}],
      "bones": [{"name": "b", "position": [1, 2, -3], "rotation": [0, 0, 0]}]})";
    ASSERT_TRUE(WriteFile(folder.File("in.json"), Bytes(input.begin(), input.end())));
    std::string errors;
    // --scale 2 doubles the positions and the bone's position, and --flip-v turns each v into 1 −
    // v, as the expected values below show.
    ASSERT_EQ(RunQev({"convert", folder.File("in.json"), folder.File("out.glb"), "--scale", "2", "--flip-v"}, &errors), 0)
        << errors;

    const Bytes bytes = ReadFile(folder.File("out.glb"));
    const std::vector<unsigned char> glb(bytes.begin(), bytes.end());
    gltftest::KeepForValidator("scaled_flipped.glb", glb);
    const nlohmann::json json = gltftest::GlbJson(glb);
    const nlohmann::json& primitive = json["meshes"][0]["primitives"][0];
    const int indexAccessor = primitive["indices"];
    // Indices must be UNSIGNED_SHORT, since the loop reads each one as two little-endian bytes.
    ASSERT_EQ(json["accessors"][indexAccessor]["componentType"], 5123);  // UNSIGNED_SHORT
    const Bytes indexBytes = gltftest::GlbAccessorBytes(glb, indexAccessor);
    const std::vector<float> positions = FloatsOf(gltftest::GlbAccessorBytes(glb, primitive["attributes"]["POSITION"]), 9);
    const std::vector<float> uvs = FloatsOf(gltftest::GlbAccessorBytes(glb, primitive["attributes"]["TEXCOORD_0"]), 6);
    // Each input position times 2: (1, −2, 0.25) becomes (2, −4, 0.5).
    const float kPositions[3][3] = {{2, -4, 0.5}, {1, 6, -8}, {0, 0, 3}};
    // Each v becomes 1 − v: 0.25 → 0.75, 0.75 → 0.25, 1 → 0; u is unchanged.
    const float kUvs[3][2] = {{0, 0.75}, {1, 0.25}, {0.5, 0}};
    // The writer may order vertices its own way, so each corner's vertex is found through the
    // index buffer rather than by its place in the accessor.
    for (int corner = 0; corner < 3; ++corner) {
        SCOPED_TRACE(corner);
        // Low byte first, as glTF stores numbers little-endian; bytes 2, 0 give vertex 2.
        const int g = indexBytes[2 * corner] | (indexBytes[2 * corner + 1] << 8);
        // The accessors hold three vertices, so a larger index would read past the nine positions.
        ASSERT_LT(g, 3);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(positions[3 * g + k], kPositions[corner][k]);
        for (int k = 0; k < 2; ++k) EXPECT_EQ(uvs[2 * g + k], kUvs[corner][k]);
    }
    int boneNodes = 0;
    for (const nlohmann::json& node : json["nodes"]) {
        if (node.value("name", "") != "b") continue;
        ++boneNodes;
        // The bone's position (1, 2, −3) doubled, written as the node's translation.
        EXPECT_EQ(node["translation"], nlohmann::json::parse("[2.0, 4.0, -6.0]"));
    }
    // Exactly one node is named b, so the bone is written once.
    EXPECT_EQ(boneNodes, 1);

    // --scale 0.5 undoes the doubling and a second flip restores v, since 1 − (1 − v) = v; the
    // JSON must then hold the input's numbers exactly.
    ASSERT_EQ(RunQev({"convert", folder.File("out.glb"), folder.File("back.json"), "--scale", "0.5", "--flip-v"}, &errors),
              0)
        << errors;
    const Bytes backBytes = ReadFile(folder.File("back.json"));
    const nlohmann::json back = nlohmann::json::parse(backBytes.begin(), backBytes.end());
    const nlohmann::json& mesh = back["meshes"][0];
    EXPECT_EQ(mesh["vertices"][0]["position"], nlohmann::json::parse("[1.0, -2.0, 0.25]"));
    EXPECT_EQ(mesh["vertices"][1]["position"], nlohmann::json::parse("[0.5, 3.0, -4.0]"));
    EXPECT_EQ(mesh["vertices"][2]["position"], nlohmann::json::parse("[0.0, 0.0, 1.5]"));
    EXPECT_EQ(mesh["triangles"][0]["uvs"], nlohmann::json::parse("[[0.0, 0.25], [1.0, 0.75], [0.5, 1.0]]"));
    EXPECT_EQ(back["bones"][0]["position"], nlohmann::json::parse("[1.0, 2.0, -3.0]"));
}

TEST(ConvertCommand, ManyFilesAtOnceAndOneFailingStillConvertsTheOthers) {
    ScratchFolder in, out;
    // The reference QEV bytes that the round trips below must reproduce byte for byte.
    const Bytes qev = gltftest::ExportBytes(gltftest::RichModel(2));
    ASSERT_TRUE(WriteFile(in.File("a.qev"), qev));
    ASSERT_TRUE(WriteFile(in.File("b.gltf"), kNotGltf));
    std::string errors;
    // Exit status 1: one input failed, yet the other is still converted.
    EXPECT_EQ(RunQev({"convert", in.File("a.qev"), in.File("b.gltf"), "--to", "glb", "--out-dir", out.path()}, &errors),
              1);
    // The failing input is named, with the reader's one line after it.
    EXPECT_EQ(errors, "qev: " + in.File("b.gltf") + ": not a readable glTF: its JSON is malformed or cut short at byte 2\n");
    // Only a.glb is written; the failed b.gltf leaves no output in the folder.
    EXPECT_EQ(out.Names(), (std::vector<std::string>{"a.glb"}));
    const Bytes glb = ReadFile(out.File("a.glb"));
    gltftest::KeepForValidator("convert_many.glb", std::vector<unsigned char>(glb.begin(), glb.end()));

    // Back to QEV and to model JSON beside their inputs.
    EXPECT_EQ(RunQev({"convert", out.File("a.glb"), "--to", "qev"}, &errors), 0) << errors;
    // QEV to glb and back gives the original bytes.
    EXPECT_EQ(ReadFile(out.File("a.qev")), qev);
    EXPECT_EQ(RunQev({"convert", out.File("a.qev"), "--to", "json"}, &errors), 0) << errors;
    // The model JSON holds the whole model: back from it, the same QEV bytes.
    ASSERT_EQ(std::remove(out.File("a.qev").c_str()), 0);
    EXPECT_EQ(RunQev({"convert", out.File("a.json"), "--to", "qev"}, &errors), 0) << errors;
    EXPECT_EQ(ReadFile(out.File("a.qev")), qev);
}

// A save that cannot be made says why, in the system's words, and leaves
// nothing behind.
TEST(ConvertCommand, AnOutputThatCannotBeSavedIsNamedWithTheReason) {
    ScratchFolder folder;
    ASSERT_TRUE(WriteFile(folder.File("in.qev"), gltftest::ExportBytes(gltftest::RichModel(1))));
    // A folder taking the output's name makes the save fail with the system's "Is a directory".
    ASSERT_EQ(mkdir(folder.File("taken.glb").c_str(), 0755), 0);
    // Each output that cannot be saved, with the system's reason the message must end in; the
    // "missing" folder is never made, so every save under it fails.
    const struct {
        std::string output;
        std::string reason;
    } cases[] = {
        {folder.File("taken.glb"), "Is a directory"},
        {folder.File("missing/out.glb"), "No such file or directory"},
        {folder.File("missing/out.json"), "No such file or directory"},
        {folder.File("missing/out.qev"), "No such file or directory"},  // the exporter's writer, the same save
    };
    for (const auto& c : cases) {
        std::string errors;
        // Exit status 1 for a failed save, as for a failed read.
        EXPECT_EQ(RunQev({"convert", folder.File("in.qev"), c.output}, &errors), 1);
        EXPECT_EQ(errors, "qev: " + folder.File("in.qev") + ": cannot create a file beside " + c.output + ": " +
                              c.reason + "\n");
    }
    // After every failure the folder holds only what the test made: no output and no partial file.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.qev", "taken.glb"}));
}

TEST(ConvertCommand, AFailedConversionLeavesAnExistingFileUntouchedAndNothingBeside) {
    ScratchFolder folder;
    // The glb magic and version 2 but nothing after them: a header cut at 8 of its 12 bytes.
    ASSERT_TRUE(WriteFile(folder.File("bad.glb"), {'g', 'l', 'T', 'F', 2, 0, 0, 0}));
    const Bytes old = {1, 2, 3};
    // An existing output whose three bytes must survive the failed conversion.
    ASSERT_TRUE(WriteFile(folder.File("out.qev"), old));
    std::string errors;
    EXPECT_EQ(RunQev({"convert", folder.File("bad.glb"), folder.File("out.qev")}, &errors), 1);
    // rfind from position 0 matches only at the beginning, so this is a prefix test and any reason
    // may follow.
    EXPECT_EQ(errors.rfind("qev: " + folder.File("bad.glb") + ": not a readable .glb: ", 0), 0u) << errors;
    EXPECT_EQ(ReadFile(folder.File("out.qev")), old);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"bad.glb", "out.qev"}));
}

// A .glb's BIN chunk is read where the file lies: a file cut inside it is
// refused by name, whatever part is missing, and nothing is written.
TEST(ConvertCommand, AGlbCutInsideItsBinChunkIsRefusedNamingIt) {
    ScratchFolder folder;
    std::vector<unsigned char> glb;
    std::string error;
    ASSERT_TRUE(ModelToGlb(gltftest::RichModel(1), glb, error)) << error;
    // Bytes 12 to 15 hold the JSON chunk's length, little-endian; the top byte is cast to uint32_t
    // so the shift by 24 is done unsigned and a top byte of 128 or more cannot land in an int's
    // sign bit.
    const uint32_t jsonLength = glb[12] | (glb[13] << 8) | (glb[14] << 16) | ((uint32_t)glb[15] << 24);
    // The BIN chunk's data starts after the 12-byte header, the JSON chunk's 8-byte header and
    // data, and the BIN chunk's own 8-byte header: with a jsonLength of 100 that is 20 + 100 + 8 =
    // 128.
    const size_t binStart = 20 + jsonLength + 8, binLength = glb.size() - binStart;
    // Cut one byte short, halfway, and after one byte: whatever part is missing, the same refusal
    // must follow.
    for (size_t kept : {binLength - 1, binLength / 2, (size_t)1}) {
        SCOPED_TRACE(kept);
        ASSERT_TRUE(WriteFile(folder.File("cut.glb"), Bytes(glb.begin(), glb.begin() + binStart + kept)));
        std::string errors;
        EXPECT_EQ(RunQev({"convert", folder.File("cut.glb"), folder.File("out.qev")}, &errors), 1);
        // The message names the BIN chunk by its header's offset, 20 + jsonLength, and sets its
        // full length against the bytes kept.
        EXPECT_EQ(errors, "qev: " + folder.File("cut.glb") + ": not a readable .glb: the BIN chunk at byte " +
                              std::to_string(20 + jsonLength) + " is " + std::to_string(binLength) +
                              " bytes long; the file holds " + std::to_string(kept) + " after its header\n");
        // No out.qev is left after a failed conversion.
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"cut.glb"}));
    }
    ASSERT_TRUE(WriteFile(folder.File("whole.glb"), Bytes(glb.begin(), glb.end())));
    // The uncut file converts to the same bytes as exporting the model directly, so each cut was
    // the refusal's only cause.
    EXPECT_EQ(RunQev({"convert", folder.File("whole.glb"), folder.File("out.qev")}), 0);
    EXPECT_EQ(ReadFile(folder.File("out.qev")), gltftest::ExportBytes(gltftest::RichModel(1)));
}

TEST(ConvertCommand, WarningsGoToStandardErrorAndDoNotFail) {
    ScratchFolder folder;
    gltftest::HandGltf gltf;
    const int positions = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    // One primitive with positions only and no indices, whose three vertices make one triangle;
    // material 0 is what the warning below is about.
    gltf.MeshNode("m", {{"attributes", {{"POSITION", positions}}}, {"material", 0}});
    gltf.json["materials"] = {{{"name", "paint"}}};
    const std::vector<unsigned char> text = gltf.Text();
    ASSERT_TRUE(WriteFile(folder.File("in.gltf"), Bytes(text.begin(), text.end())));
    std::string errors;
    // A warning alone leaves exit status 0.
    EXPECT_EQ(RunQev({"convert", folder.File("in.gltf"), folder.File("out.qev")}, &errors), 0);
    // One line on stderr, counting the material left out.
    EXPECT_EQ(errors, "qev: " + folder.File("in.gltf") + ": warning: left out, QEV has no place for them: 1 material\n");
    const msModel model = gltftest::ImportModel(ReadFile(folder.File("out.qev")));
    ASSERT_EQ(model.meshes.size(), 1u);
    ASSERT_EQ(model.meshes[0].vertices.size(), 3u);
    // The vertices keep the input's positions in the input's order.
    const float kPositions[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(model.meshes[0].vertices[v].position[k], kPositions[v][k]) << v;
    EXPECT_EQ(model.meshes[0].triangles.size(), 1u);
}

TEST(ConvertCommand, UsageErrorsExitWith2AndWriteNothing) {
    ScratchFolder folder;
    // Each argument list with the exact text it must put on stderr.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"convert"}, "qev: convert: give IN OUT, or IN... --to FORMAT\n"},
        {{"convert", "a.qev"}, "qev: convert: give IN OUT, or IN... --to FORMAT\n"},
        {{"convert", "a.qev", "b.obj"}, "qev: convert: b.obj: the extension must be .qev, .json, .glb or .gltf\n"},
        // A leading dot starts a name, not an extension; a dot in a folder is the folder's.
        {{"convert", "a.qev", ".glb"}, "qev: convert: .glb: the extension must be .qev, .json, .glb or .gltf\n"},
        {{"convert", "a.qev", "d.glb/b"}, "qev: convert: d.glb/b: the extension must be .qev, .json, .glb or .gltf\n"},
        {{"convert", "a.qev", "--to", "obj"}, "qev: convert: --to obj: not one of glb, gltf, qev, json\n"},
        {{"convert", "a.qev", "b.glb", "--scale", "x"}, "qev: convert: --scale x: not a finite non-zero number\n"},
        {{"convert", "a.qev", "b.glb", "--out-dir", "d"}, "qev: convert: --out-dir goes with --to\n"},
        {{"convert", "a.qev", "--to", "glb", "--out-dir", folder.File("none")},
         "qev: convert: --out-dir " + folder.File("none") + ": not a folder\n"},
        {{"convert", "a.qev", "b.glb", "--fast"}, "qev: convert: unknown option '--fast' (qev help convert)\n"},
        {{"convert", "a.qev", "b.glb", "--codepage", "77777"},
         "qev: convert: --codepage 77777: not a code page this system converts (e.g. 932, 1251, 1252)\n"},
        {{"convert", "a.qev", "b.glb", "--codepage", "sjis"},
         "qev: convert: --codepage sjis: not a code page this system converts (e.g. 932, 1251, 1252)\n"},
    };
    for (const auto& c : cases) {
        std::string errors;
        // Usage errors exit with 2, apart from the 1 of a failed conversion.
        EXPECT_EQ(RunQev(c.first, &errors), 2) << c.second;
        EXPECT_EQ(errors, c.second);
    }
    // The scratch folder is still empty, so the --out-dir case did not make the folder it found
    // missing.
    EXPECT_TRUE(folder.Names().empty());
}

// A glb of one triangle skinned to two joints named as given.
std::vector<unsigned char> TwoJointGlb(const std::string& first, const std::string& second) {
    gltftest::HandGltf gltf;
    const int positions = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    // UNSIGNED_BYTE joints, one VEC4 per vertex: vertex 0 on joint 0, vertices 1 and 2 on joint 1.
    const int joints = gltf.Unsigned({0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4", 5121);
    // Each vertex puts its whole weight on its first joint slot.
    const int weights = gltf.Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
    const int mesh = gltf.MeshNode("body", {{"attributes", {{"POSITION", positions}, {"JOINTS_0", joints}, {"WEIGHTS_0", weights}}}});
    // The node count before the two pushes below, so the joint nodes get indices top and top + 1.
    const int top = static_cast<int>(gltf.json["nodes"].size());
    // The first joint is the parent of the second, which sits one unit up along y.
    gltf.json["nodes"].push_back({{"name", first}, {"children", {top + 1}}});
    gltf.json["nodes"].push_back({{"name", second}, {"translation", {0, 1, 0}}});
    gltf.json["nodes"][mesh]["skin"] = 0;
    gltf.json["skins"] = {{{"joints", {top, top + 1}}}};
    // The scene's roots are the mesh's node and the first joint; the second joint is reached as
    // its child.
    gltf.json["scenes"] = {{{"nodes", {mesh, top}}}};
    return gltf.Glb();
}

// --codepage: glTF's UTF-8 names become the code page's bytes in the QEV file
// (written here from the code pages' tables), and the way back gives the
// UTF-8 names again. Without it, names outside Latin-1 become '?' and are
// kept apart, never merged.
TEST(ConvertCommand, CodePageNamesTheBonesInItsBytesBothWays) {
    const std::string kSpine = "\u810a\u690e", kHead = "\u982d\u90e8";  // Japanese: spine, head
    const std::string kCyrillicHead = "\u0413\u043e\u043b\u043e\u0432\u0430";
    struct Case {
        std::string first, second;
        std::vector<std::string> options;
        std::string firstBytes, secondBytes;  // in the QEV file; a '?' does not come back
    };
    const std::vector<Case> cases = {
        {kSpine, kHead, {"--codepage", "932"}, "\x90\xD2\x92\xC5", "\x93\xAA\x95\x94"},
        {kSpine, kHead, {"--codepage", "CP932"}, "\x90\xD2\x92\xC5", "\x93\xAA\x95\x94"},
        {kSpine, kHead, {}, "??", "??.1"},
        {kCyrillicHead, "neck", {"--codepage", "1251"}, "\xC3\xEE\xEB\xEE\xE2\xE0", "neck"},
        // A character the code page lacks: '?', as for Latin-1.
        {kCyrillicHead, kSpine, {"--codepage", "1251"}, "\xC3\xEE\xEB\xEE\xE2\xE0", "??"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        const std::vector<unsigned char> glb = TwoJointGlb(c.first, c.second);
        ASSERT_TRUE(WriteFile(folder.File("in.glb"), Bytes(glb.begin(), glb.end())));
        // The case's options follow the input and output, and the same options are given again for
        // the way back.
        std::vector<std::string> there = {"convert", folder.File("in.glb"), folder.File("out.qev")};
        there.insert(there.end(), c.options.begin(), c.options.end());
        std::string errors;
        ASSERT_EQ(RunQev(there, &errors), 0) << errors;
        const msModel model = gltftest::ImportModel(ReadFile(folder.File("out.qev")));
        std::vector<std::string> bones;
        for (const msBone& bone : model.bones) bones.push_back(bone.name);
        // Bones are looked up by name, not by place, so the order the reader gives them in does
        // not matter.
        EXPECT_NE(std::find(bones.begin(), bones.end(), c.firstBytes), bones.end()) << c.first;
        EXPECT_NE(std::find(bones.begin(), bones.end(), c.secondBytes), bones.end()) << c.second;

        std::vector<std::string> back = {"convert", folder.File("out.qev"), folder.File("back.glb")};
        back.insert(back.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(RunQev(back, &errors), 0) << errors;
        std::vector<std::string> names;
        const nlohmann::json written = gltftest::GlbJson(ReadFile(folder.File("back.glb")));
        // Every node's name, with "" for a node without one.
        for (const auto& node : written["nodes"]) names.push_back(node.value("name", ""));
        const bool firstBack = std::find(names.begin(), names.end(), c.first) != names.end();
        const bool secondBack = std::find(names.begin(), names.end(), c.second) != names.end();
        std::string seen;
        for (const std::string& n : names) seen += n + "|";
        EXPECT_EQ(firstBack, c.firstBytes.find('?') == std::string::npos) << c.first << " in " << seen;
        EXPECT_EQ(secondBack, c.secondBytes.find('?') == std::string::npos) << c.second;
    }
}

TEST(ConvertCommand, RefusesToWriteOverItsInput) {
    ScratchFolder folder;
    const Bytes qev = gltftest::ExportBytes(gltftest::RichModel(1));
    ASSERT_TRUE(WriteFile(folder.File("m.qev"), qev));
    std::string errors;
    // --to qev beside m.qev would write m.qev itself; this is a usage error, exit 2, reported
    // before anything is written.
    EXPECT_EQ(RunQev({"convert", folder.File("m.qev"), "--to", "qev"}, &errors), 2);
    EXPECT_EQ(errors, "qev: convert: " + folder.File("m.qev") + " is both an input and an output of this call (made from " +
                          folder.File("m.qev") + "); nothing written\n");
    // The input's bytes are unchanged.
    EXPECT_EQ(ReadFile(folder.File("m.qev")), qev);
}

}  // namespace
