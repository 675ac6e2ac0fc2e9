// Broken glTF: each input gives one line naming the problem and where it is,
// no model, and never a crash or a hang (the sanitizer build runs these too).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <map>

#include "gltf_files.h"
#include "gltf_test_support.h"
#include "gltf_to_model.h"
#include "model_to_gltf.h"
#include "test_files.h"

using gltftest::HandGltf;
using nlohmann::json;

namespace {

// One indexed, skinned triangle: accessor 0 positions, 1 indices, 2 joints,
// 3 weights, 4 inverse bind matrices; node 0 the mesh, node 1 the joint.
HandGltf ValidFile(const std::vector<uint32_t>& indexValues = {0, 1, 2},
                   const std::vector<uint32_t>& jointValues = std::vector<uint32_t>(12, 0)) {
    // Each helper below returns the new accessor's index; they are called in the order ValidFile's
    // comment numbers them, 0 to 4, and the broken cases rely on those numbers.
    HandGltf gltf;
    // Three vertices of three floats each: 9 × 4 = 36 bytes, the 36-byte bufferViews/0 that the
    // out-of-view case names.
    const int positions = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    // Component type 5123 is glTF's UNSIGNED_SHORT, so three indices take 3 × 2 = 6 bytes, the
    // 6-byte bufferViews/1 of the offset case; the values come from the caller so that a case can
    // name a vertex that does not exist.
    const int indices = gltf.Unsigned(indexValues, "SCALAR", 5123);
    // Component type 5121 is UNSIGNED_BYTE: twelve values make one VEC4 of joints for each of the
    // three vertices, and by default every one names joint 0, the skin's only joint.
    const int joints = gltf.Unsigned(jointValues, "VEC4", 5121);
    // Each vertex puts its whole weight on its first joint slot.
    const int weights = gltf.Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
    // One identity matrix for the skin's one joint; the case that gives the skin two joints finds
    // only this one.
    const int matrices = gltf.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "MAT4");
    gltf.MeshNode("tri", {{"attributes", {{"POSITION", positions}, {"JOINTS_0", joints}, {"WEIGHTS_0", weights}}},
                          {"indices", indices}});
    // Node 0, the mesh's node, uses skin 0; the skin cases below edit skins[0].
    gltf.json["nodes"][0]["skin"] = 0;
    // The joint node, index 1, with no mesh; the skin's joint list names it.
    gltf.json["nodes"].push_back({{"name", "bone"}});
    gltf.json["skins"] = {{{"joints", {1}}, {"inverseBindMatrices", matrices}}};
    return gltf;
}

// One refusal the reader must give: name labels the trace, bytes builds the input afresh at each
// call, and message is compared with the reader's error.
struct BrokenCase {
    const char* name;
    std::function<std::vector<unsigned char>()> bytes;
    const char* message;  // the whole line, or its start when it ends in "..."
};

// Starts from a fresh ValidFile each time, so an edit made for one case never carries into
// another; binary picks the .glb form over .gltf text, and the camera case shows that a refusal's
// wording can name which form was read.
std::vector<unsigned char> Edited(const std::function<void(json&)>& edit, bool binary = false) {
    HandGltf gltf = ValidFile();
    edit(gltf.json);
    return binary ? gltf.Glb() : gltf.Text();
}

// Raw text as bytes, for inputs that no HandGltf could produce.
std::vector<unsigned char> Text(const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); }

// Byte positions in the messages count from 0: the first input is 41 characters long, so byte 41
// lies just past its end, while in the third input the stray '}' sits at byte 41, where a value
// was due.
const std::vector<BrokenCase> kCases = {
    {"broken JSON", [] { return Text("{\"asset\": {\"version\": \"2.0\"}, \"meshes\": ["); },
     "not a readable glTF: its JSON is malformed or cut short at byte 41"},
    {"not JSON at all", [] { return Text("\x01\x02 binary junk"); },
     "not a readable glTF: its JSON is malformed or cut short at byte 0"},
    {"JSON broken in the middle", [] { return Text("{\"asset\": {\"version\": \"2.0\"}, \"meshes\": [}, 1]}"); },
     "not a readable glTF: its JSON is malformed or cut short at byte 41"},
    {"glb with broken JSON",
     [] {
         // A .glb's 12-byte header and the JSON chunk's 8-byte header put that chunk's data at
         // byte 20; overwriting that byte breaks the JSON at its very start.
         std::vector<unsigned char> glb = ValidFile().Glb();
         glb[20] = '[';
         return glb;
     },
     "not a readable .glb: in its JSON chunk, its JSON is malformed or cut short at byte 12"},
    {"no asset", [] { return Edited([](json& j) { j.erase("asset"); }); }, "/asset: missing, or not a JSON object"},
    {"accessor without its count", [] { return Edited([](json& j) { j["accessors"][2].erase("count"); }); },
     "/accessors/2: no count, which glTF requires here"},
    {"buffer view without its buffer", [] { return Edited([](json& j) { j["bufferViews"][1].erase("buffer"); }, true); },
     "/bufferViews/1: no buffer, which glTF requires here"},
    {"primitive without attributes",
     [] { return Edited([](json& j) { j["meshes"][0]["primitives"][0].erase("attributes"); }); },
     "/meshes/0/primitives/0: no attributes, which glTF requires here"},
    {"accessor in buffer view -1", [] { return Edited([](json& j) { j["accessors"][0]["bufferView"] = -1; }); },
     "/accessors/0/bufferView: -1 names no buffer view"},
    {"buffer view in a buffer that does not exist",
     [] { return Edited([](json& j) { j["bufferViews"][0]["buffer"] = 3; }); },
     "/bufferViews/0/buffer: buffer 3 does not exist"},
    {"attribute naming no accessor",
     [] { return Edited([](json& j) { j["meshes"][0]["primitives"][0]["attributes"]["WEIGHTS_0"] = 12; }); },
     "/meshes/0/primitives/0/attributes/WEIGHTS_0: accessor 12 does not exist"},
    {"skin joint past the nodes", [] { return Edited([](json& j) { j["skins"][0]["joints"] = {1, 9}; }, true); },
     "/skins/0/joints/1: node 9 does not exist"},
    {"child that is not an index", [] { return Edited([](json& j) { j["nodes"][0]["children"] = {"one"}; }); },
     "/nodes/0/children/0: not an index"},
    {"byte offset that is a word",
     [] { return Edited([](json& j) { j["bufferViews"][0]["byteOffset"] = "zero"; }, true); },
     "/bufferViews/0/byteOffset: not a whole number"},
    {"byte length that is a fraction", [] { return Edited([](json& j) { j["bufferViews"][1]["byteLength"] = 5.5; }); },
     "/bufferViews/1/byteLength: not a whole number"},
    {"accessor at a negative offset", [] { return Edited([](json& j) { j["accessors"][1]["byteOffset"] = -2; }, true); },
     "/accessors/1/byteOffset: not a whole number"},
    {"count that is a word", [] { return Edited([](json& j) { j["accessors"][2]["count"] = "three"; }); },
     "/accessors/2/count: not a whole number"},
    {"component type that is a list", [] { return Edited([](json& j) { j["accessors"][0]["componentType"] = {5126}; }); },
     "/accessors/0/componentType: not a whole number"},
    {"accessor type that is a number", [] { return Edited([](json& j) { j["accessors"][0]["type"] = 3; }); },
     "/accessors/0/type: not a type name"},
    {"mode that is a word", [] { return Edited([](json& j) { j["meshes"][0]["primitives"][0]["mode"] = "TRIANGLES"; }); },
     "/meshes/0/primitives/0/mode: not a whole number"},
    {"meshes that are not a list", [] { return Edited([](json& j) { j["meshes"] = {{"a", 1}}; }); },
     "/meshes: not a list"},
    {"accessor of a type glTF does not have", [] { return Edited([](json& j) { j["accessors"][2]["type"] = "VEC5"; }); },
     "/: not a glTF 2.0 file qev can read: a property has a value glTF does not allow there"},
    {"camera of a type glTF does not have",
     [] { return Edited([](json& j) { j["cameras"] = {{{"type", "fisheye"}}}; }, true); },
     "/: not a glTF 2.0 binary file qev can read: a property has a value glTF does not allow there"},
    {"truncated glb",
     [] {
         // Dropping the last 40 bytes leaves the file shorter than its header says; the exact
         // wording is not fixed here, so the message ends in "..." and only its start is compared.
         std::vector<unsigned char> glb = ValidFile().Glb();
         glb.resize(glb.size() - 40);
         return glb;
     },
     "not a readable .glb: ..."},
    {"glb header only", [] { return Text("glTF\x02"); }, "not a readable .glb: ..."},
    {"accessor out of its buffer view",
     [] { return Edited([](json& j) { j["accessors"][0]["count"] = 4; }); },
     "/accessors/0: 4 elements of 12 bytes from byte 0 do not fit in the 36-byte bufferViews/0"},
    {"accessor offset past its view",
     [] { return Edited([](json& j) { j["accessors"][1]["byteOffset"] = 4000000000u; }, true); },
     "/accessors/1: 3 elements of 2 bytes from byte 4000000000 do not fit in the 6-byte bufferViews/1"},
    {"buffer view out of its buffer",
     [] { return Edited([](json& j) { j["bufferViews"][0]["byteLength"] = 100000; }, true); },
     "/bufferViews/0: bytes 0 to 100000 lie outside the 168-byte buffer"},
    {"index naming no vertex",
     [] { return ValidFile({0, 1, 7}).Text(); },
     "/accessors/1: index 7 (element 2) names no vertex: POSITION has 3"},
    {"position of the wrong component type",
     [] { return Edited([](json& j) { j["accessors"][0]["componentType"] = 5125; }); },
     "/accessors/0: UNSIGNED_INT where /meshes/0/primitives/0/attributes/POSITION needs FLOAT or BYTE or "
     "UNSIGNED_BYTE or SHORT or UNSIGNED_SHORT"},
    {"indices of the wrong type",
     [] { return Edited([](json& j) { j["accessors"][1]["type"] = "VEC3", j["accessors"][1]["count"] = 1; }); },
     "/accessors/1: VEC3 where /meshes/0/primitives/0/indices needs SCALAR"},
    {"weights of fewer elements than positions",
     [] { return Edited([](json& j) { j["accessors"][3]["count"] = 2; }); },
     "/meshes/0/primitives/0/attributes/WEIGHTS_0: 2 elements where POSITION has 3"},
    {"accessor that does not exist",
     [] { return Edited([](json& j) { j["meshes"][0]["primitives"][0]["indices"] = 9; }); },
     "/meshes/0/primitives/0/indices: accessor 9 does not exist"},
    {"no POSITION",
     [] { return Edited([](json& j) { j["meshes"][0]["primitives"][0]["attributes"].erase("POSITION"); }); },
     "/meshes/0/primitives/0/attributes: no POSITION attribute"},
    {"points only", [] { return Edited([](json& j) { j["meshes"][0]["primitives"][0]["mode"] = 0; }); },
     "/meshes: nothing to convert: the meshes hold only points and lines, and QEV meshes hold triangles"},
    {"lines only", [] { return Edited([](json& j) { j["meshes"][0]["primitives"][0]["mode"] = 1; }); },
     "/meshes: nothing to convert: the meshes hold only points and lines, and QEV meshes hold triangles"},
    {"a mode glTF does not have", [] { return Edited([](json& j) { j["meshes"][0]["primitives"][0]["mode"] = 7; }); },
     "/meshes/0/primitives/0/mode: mode 7 is none of glTF's primitive modes (0 to 6)"},
    {"joint outside the skin",
     [] { return ValidFile({0, 1, 2}, {0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}).Glb(); },
     "/meshes/0/primitives/0/attributes/JOINTS_0: joint 5 (vertex 1) is not in skin 0, which has 1 joints"},
    {"fewer inverse bind matrices than joints",
     [] { return Edited([](json& j) { j["skins"][0]["joints"] = {1, 0}; }); },
     "/skins/0/inverseBindMatrices: 1 matrices for 2 joints"},
    {"node that is its own grandparent",
     [] {
         // ValidFile has nodes 0 and 1, so these become nodes 2 and 3, each the other's child:
         // node 2 is its own grandparent.
         return Edited([](json& j) {
             j["nodes"].push_back({{"children", {3}}});
             j["nodes"].push_back({{"children", {2}}});
         });
     },
     "/nodes/2: its parents form a loop"},
    {"instancing whose attributes are a list",
     [] {
         // Attributes given as an empty list rather than an object must be refused as no
         // attributes at all.
         return Edited([](json& j) {
             j["nodes"][0]["extensions"]["EXT_mesh_gpu_instancing"]["attributes"] = json::array();
         });
     },
     "/nodes/0/extensions/EXT_mesh_gpu_instancing: no attributes"},
    {"required extension qev cannot read",
     [] {
         // Listed in both extensionsUsed and extensionsRequired, so the refusal is for a required
         // extension, pointed at by its place in extensionsRequired.
         return Edited([](json& j) {
             j["extensionsUsed"] = {"EXT_structural_metadata"};
             j["extensionsRequired"] = {"EXT_structural_metadata"};
         });
     },
     "/extensionsRequired/0: EXT_structural_metadata is required, and qev cannot read it"},
};

// What no refusal may look like: more than one line, a cause left empty, a
// view that is no index, or a parser's own text.
void ExpectOurWords(const std::string& error) {
    // find_first_of looks for both characters, so a carriage return alone counts as a second line
    // too.
    EXPECT_EQ(error.find_first_of("\r\n"), std::string::npos) << error;
    // The size check keeps compare in range for errors shorter than two characters, such as an
    // empty one.
    EXPECT_FALSE(error.size() >= 2 && error.compare(error.size() - 2, 2, ": ") == 0) << error;
    // Each string is searched for anywhere in the error, so even a fragment of such text fails the
    // case it came from.
    for (const char* foreign : {"view -1", "json.exception", "tinygltf", "File not found", "property is missing"})
        EXPECT_EQ(error.find(foreign), std::string::npos) << error;
}

TEST(GltfBrokenInput, EachGivesOneLineNamingTheProblemAndNoModel) {
    {
        // The unedited file must read, so each refusal below comes from its case's edit alone.
        msModel model;
        std::vector<std::string> warnings;
        std::string error;
        ASSERT_TRUE(GltfToModel(ValidFile().Text(), "", GltfReadOptions(), model, warnings, error)) << error;
    }
    for (const BrokenCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The refusal's text is checked first against the rules every refusal keeps, then against
        // the case's own message.
        const std::string error = gltftest::RefusalOf(c.bytes());
        ExpectOurWords(error);
        const std::string expected = c.message;
        // A message ending in "..." fixes only its start: for "not a readable .glb: ..." the first
        // 21 characters of the error must match and the rest may be anything.
        if (expected.size() >= 3 && expected.compare(expected.size() - 3, 3, "...") == 0)
            EXPECT_EQ(error.substr(0, expected.size() - 3), expected.substr(0, expected.size() - 3));
        else
            EXPECT_EQ(error, expected);
    }
}

// The fuzzer's seeds and the inputs it once broke qev with: whatever each
// gives, any refusal is one line of ours.
TEST(GltfBrokenInput, FuzzInputsAreRefusedInOurWords) {
    std::vector<std::string> paths = testsupport::StoredInputsIn(std::string(QEV_SOURCE_DIR) + "/tests/fuzz/gltf_seeds");
    const std::vector<std::string> regressions = testsupport::StoredInputsIn(std::string(QEV_SOURCE_DIR) + "/tests/fuzz/gltf_regressions");
    // Both lists must be non-empty, or a wrong path would let the loop pass without checking
    // anything.
    ASSERT_FALSE(paths.empty() || regressions.empty());
    paths.insert(paths.end(), regressions.begin(), regressions.end());
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const testsupport::Bytes bytes = testsupport::ReadFile(path);
        msModel model;
        std::vector<std::string> warnings;
        std::string error;
        // Reading may succeed or fail; only a failure's text is checked, since any model read is
        // allowed here.
        if (!GltfToModel(std::vector<unsigned char>(bytes.begin(), bytes.end()), "", GltfReadOptions(), model,
                         warnings, error))
            ExpectOurWords(error);
    }
}

// The inputs of the fuzzer of a .gltf with files beside it, made as it makes
// them (in a folder whose parent holds a secret): any refusal is one line of
// ours and no model holds the secret's bytes; the seeds hold both kinds.
// Each seed is read or refused as tests/fuzz/pack_gltf_files.py made it to be:
// read, one file, three skinned, a link to a side file, a path that leaves a
// sub-folder and comes back; refused, the secret by "..", by %2e%2e, through
// a link to it or to the parent folder, a FIFO and a file shorter than its
// buffer.
TEST(GltfBrokenInput, FuzzInputsWithSideFilesAreRefusedInOurWords) {
    const std::string seedFolder = std::string(QEV_SOURCE_DIR) + "/tests/fuzz/gltf_files_seeds";
    // The outcome each seed was packed to give, true for read; every file in the seed folder needs
    // an entry, which the count below checks.
    const std::map<std::string, bool> kSeedIsRead = {
        {"one_buffer.files", true},       {"three_files_skinned.files", true}, {"link_to_side_file.files", true},
        {"sub_and_back.files", true},     {"outside_dotdot.files", false},     {"outside_percent.files", false},
        {"link_to_outside.files", false}, {"link_to_parent.files", false},     {"fifo.files", false},
        {"short_file.files", false}};
    // Compares counts only; a seed whose name is missing from the map is caught by the assertion
    // in the loop.
    EXPECT_EQ(testsupport::NamesIn(seedFolder).size(), kSeedIsRead.size()) << "a seed without its outcome here";
    std::vector<std::string> paths = testsupport::StoredInputsIn(seedFolder);
    const std::vector<std::string> regressions =
        testsupport::StoredInputsIn(std::string(QEV_SOURCE_DIR) + "/tests/fuzz/gltf_files_regressions");
    // The seeds must exist, while the regressions folder may be empty.
    ASSERT_FALSE(paths.empty());
    paths.insert(paths.end(), regressions.begin(), regressions.end());
    // The same fill as the fuzzer's kSecretFill.
    const unsigned char fill = 0x5A;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // A fresh parent for each input, holding a fresh secret, so no input sees what an earlier
        // one left.
        testsupport::ScratchFolder parent;
        std::string error;
        ASSERT_TRUE(qevfuzz::WriteSecret(parent.path(), fill, error)) << error;
        // The input's folder sits one level inside the parent, so a ".." out of it lands beside
        // the secret, outside.bin.
        const std::string folder = parent.File("model");
        // MakeGltfFiles needs the folder to exist and be empty.
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        const testsupport::Bytes bytes = testsupport::ReadFile(path);
        std::vector<std::string> made;
        const bool madeFiles =
            qevfuzz::MakeGltfFiles(qevfuzz::SplitGltfFiles(bytes.data(), bytes.size()), folder, made, error);
        EXPECT_TRUE(madeFiles) << error;
        msModel model;
        std::vector<std::string> warnings;
        // Short-circuits when the files could not be made, so error then still holds
        // MakeGltfFiles' reason and the reader is never called.
        const bool read =
            madeFiles && GltfFileToModel(folder + "/" + qevfuzz::kGltfName, GltfReadOptions(), model, warnings, error);
        // A model that was read must not hold eight bytes of the secret in a row; a refusal is
        // checked only for its wording, and only where the files were made, since otherwise the
        // error is not the reader's.
        if (read) EXPECT_FALSE(qevfuzz::HoldsSecret(qevfuzz::ModelBytes(model), fill));
        else if (madeFiles) ExpectOurWords(error);
        // Looks the seed up by its file name, the part after the last '/'.
        const auto seed = kSeedIsRead.find(path.substr(path.rfind('/') + 1));
        // Only inputs from the seed folder have a known outcome; regressions are held to the
        // checks above alone.
        if (path.compare(0, seedFolder.size(), seedFolder) == 0) {
            ASSERT_NE(seed, kSeedIsRead.end()) << "a seed without its outcome here";
            // On a mismatch the trace shows "read" or the reader's refusal.
            EXPECT_EQ(read, seed->second) << (read ? "read" : error);
        }
    }
}

// Images are never read: a texture's file that would block if opened (a FIFO)
// or that is missing leaves the conversion untouched, without a warning.
TEST(GltfImages, TextureFilesAreNeverOpened) {
    testsupport::ScratchFolder folder;
    // Opening a FIFO for reading blocks until a writer comes, so a conversion that opened this
    // texture would hang the test.
    ASSERT_EQ(mkfifo((folder.path() + "/blocks.png").c_str(), 0600), 0);
    // One texture file that would block and one that does not exist; both must leave the
    // conversion untouched.
    for (const char* uri : {"blocks.png", "missing.png"}) {
        SCOPED_TRACE(uri);
        HandGltf gltf = ValidFile();
        // Image 0 names the uri, texture 0 uses image 0, material 0 uses texture 0 as its base
        // colour, and the triangle's primitive uses material 0, so the texture is reachable from
        // the mesh.
        gltf.json["images"] = {{{"uri", uri}}};
        gltf.json["textures"] = {{{"source", 0}}};
        gltf.json["materials"] = {{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}};
        gltf.json["meshes"][0]["primitives"][0]["material"] = 0;
        const std::vector<unsigned char> text = gltf.Text();
        // The same .gltf path is rewritten for each uri, beside blocks.png.
        const std::string path = folder.path() + "/model.gltf";
        ASSERT_TRUE(testsupport::WriteFile(path, testsupport::Bytes(text.begin(), text.end())));
        msModel model;
        std::vector<std::string> warnings;
        std::string error;
        // The read must succeed and give the one mesh, whichever image file is named.
        EXPECT_TRUE(GltfFileToModel(path, GltfReadOptions(), model, warnings, error)) << error;
        EXPECT_EQ(model.meshes.size(), 1u);
        // No warning may name the image's file, which would show it was looked at.
        for (const std::string& warning : warnings) EXPECT_EQ(warning.find(uri), std::string::npos) << warning;
    }
}

}  // namespace
