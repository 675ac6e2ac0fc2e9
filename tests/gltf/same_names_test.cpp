// Every command reads a file the same one way: info, check, convert and view
// give the same mesh names (whole, however long the file stores them), the
// same vertex and triangle counts and the same bone names for QEV files
// (long names, a cut file) and for glTF files (glb and .gltf, told by content).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gltf_test_support.h"
#include "program_run.h"
#include "qev_file_bytes.h"
#include "test_files.h"

namespace {

using nlohmann::json;

// What a command says of a file: "name: V vertices, T triangles" per mesh, then the bone names.
struct Seen {
    // Rows are kept in the order the command lists them, so a comparison fails on reordered meshes
    // or bones as well as on a changed name or count.
    std::vector<std::string> meshes;
    std::vector<std::string> bones;
};

// There is no singular form: one triangle reads "1 triangles", and the expected rows in the test
// are spelled the same way.
std::string MeshRow(const std::string& name, size_t vertices, size_t triangles) {
    return name + ": " + std::to_string(vertices) + " vertices, " + std::to_string(triangles) + " triangles";
}

// The digits at the end make a name cut short anywhere in its last ten bytes compare unequal to
// this one.
const std::string kLongMeshName = std::string(190, 'm') + "0123456789";  // 200 bytes
const std::string kLongBoneName = std::string(89, 'b') + "0123456789";   // 99 bytes, the most a bone keeps

// A version-4 file of one mesh block of three vertices bound to bone 0 and
// one triangle, then the bones.
QevFileBytes OneBlock(const std::string& meshName) {
    QevFileBytes file;
    // Version 4, one block, three vertices, in the order the file stores them.
    file.I32(4).I32(1).I32(3);
    // Each vertex references bone 0 only, with its other three reference slots -1.
    for (int v = 0; v < 3; ++v) file.Vertex({0, -1, -1, -1}, {1, 0, 0, 0});
    // One triangle over vertices 0, 1 and 2, then a zero field and the mesh name. The bone count
    // and bones are left for the caller to append.
    file.I32(1).Triangle(0, 1, 2).I32(0).Name(meshName);
    return file;
}

testsupport::Bytes LongMeshNameFile() {
    QevFileBytes file = OneBlock(kLongMeshName);
    // One bone, "root", so every command is expected to list exactly that bone.
    file.I32(1).Bone("root");
    return file.bytes();
}

testsupport::Bytes LongBoneNameFile() {
    QevFileBytes file = OneBlock("body");
    file.I32(1).Bone(kLongBoneName);
    return file.bytes();
}

// Two bones announced; the file ends inside the second one's name.
testsupport::Bytes CutFile() {
    QevFileBytes file = OneBlock("body");
    // U8(10) announces a ten-byte name, but only two bytes follow. The expected result is the mesh
    // and the first bone only, so every command must keep what was read before the cut.
    file.I32(2).Bone("root").U8(10).Raw("ti");
    return file.bytes();
}

// Two meshes, "hull" (3 vertices, 1 triangle) and "fin" (4 vertices, 2 triangles).
gltftest::HandGltf TwoMeshes() {
    gltftest::HandGltf gltf;
    // Three VEC3 positions; the indices use component type 5123, glTF's UNSIGNED_SHORT.
    const int hull = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    const int hullIndices = gltf.Unsigned({0, 1, 2}, "SCALAR", 5123);
    gltf.MeshNode("hull", {{"attributes", {{"POSITION", hull}}}, {"indices", hullIndices}});
    // Four corners of a square; indices 0,1,2 and 0,2,3 give its two triangles.
    const int fin = gltf.Floats({0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1}, "VEC3");
    const int finIndices = gltf.Unsigned({0, 1, 2, 0, 2, 3}, "SCALAR", 5123);
    gltf.MeshNode("fin", {{"attributes", {{"POSITION", fin}}}, {"indices", finIndices}});
    return gltf;
}

std::string ReadText(const std::string& path) {
    const testsupport::Bytes bytes = testsupport::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// info --json and check --json print the same document.
Seen FromFileReport(const std::string& command, const std::string& path) {
    // Both commands are run with --json so that the report can be parsed rather than matched as
    // text.
    const testsupport::ProgramRun run = testsupport::RunBuiltProgram("qev", {command, "--json", path});
    Seen seen;
    // Parsing with exceptions off gives a discarded value on bad output instead of throwing. The
    // failure is recorded, and the empty Seen also fails the caller's comparisons.
    const json report = json::parse(run.out, nullptr, false);
    if (report.is_discarded()) {
        ADD_FAILURE() << command << " " << path << ": " << run.out << run.err;
        return seen;
    }
    // Only the first entry of "files" is read, because one path is passed.
    const json& file = report["files"][0];
    for (const json& mesh : file["meshes"])
        seen.meshes.push_back(MeshRow(mesh["name"], mesh["vertices"], mesh["triangles"]));
    for (const json& bone : file["bones"]) seen.bones.push_back(bone["name"]);
    return seen;
}

Seen FromConvert(const std::string& path, const std::string& folder) {
    // Every call writes to the same name in the shared folder, so each conversion overwrites the
    // one before.
    const std::string out = folder + "/converted.json";
    const testsupport::ProgramRun run = testsupport::RunBuiltProgram("qev", {"convert", path, out});
    EXPECT_EQ(run.exitStatus, 0) << path << ": " << run.err;
    Seen seen;
    // Counts come from the lengths of the model's vertex and triangle arrays, not from count
    // fields. This checks what convert actually wrote out.
    const json model = json::parse(ReadText(out), nullptr, false);
    // On a failed conversion the empty Seen makes the comparison fail; the exit status was already
    // checked above.
    if (model.is_discarded()) return seen;
    for (const json& mesh : model["meshes"])
        seen.meshes.push_back(MeshRow(mesh["name"], mesh["vertices"].size(), mesh["triangles"].size()));
    for (const json& bone : model["bones"]) seen.bones.push_back(bone["name"]);
    return seen;
}

Seen FromView(const std::string& path, const std::string& folder) {
    const std::string page = folder + "/page.html";
    const testsupport::ProgramRun run = testsupport::RunBuiltProgram("qev", {"view", "-o", page, path});
    EXPECT_EQ(run.exitStatus, 0) << path << ": " << run.err;
    Seen seen;
    const std::string text = ReadText(page);
    // The page carries its header as JSON inside this script element. The text between the opening
    // tag and the next "</script>" is parsed.
    const std::string open = "<script type=\"application/json\" id=\"qev-header\">";
    const size_t start = text.find(open);
    if (start == std::string::npos) return seen;
    const size_t from = start + open.size();
    // If no closing tag follows, find returns npos and substr takes the rest of the page, which
    // then fails to parse.
    const json header = json::parse(text.substr(from, text.find("</script>", from) - from), nullptr, false);
    if (header.is_discarded()) return seen;
    for (const json& mesh : header["meshes"])
        seen.meshes.push_back(MeshRow(mesh["name"], mesh["vertices"], mesh["triangles"]));
    for (const json& bone : header["bones"]) seen.bones.push_back(bone["name"]);
    return seen;
}

// The expected mesh rows and bone names of one file, shared by all four commands.
struct FileCase {
    const char* name;
    testsupport::Bytes bytes;
    std::vector<std::string> meshes;
    std::vector<std::string> bones;
};

TEST(SameNames, EveryCommandGivesTheSameNamesAndCounts) {
    // The same two meshes, once as a .glb and once as .gltf text.
    const std::vector<unsigned char> glb = TwoMeshes().Glb();
    const std::vector<unsigned char> gltf = TwoMeshes().Text();
    const std::vector<std::string> twoMeshes = {"hull: 3 vertices, 1 triangles", "fin: 4 vertices, 2 triangles"};
    const FileCase cases[] = {
        {"long-mesh-name.qev", LongMeshNameFile(), {kLongMeshName + ": 3 vertices, 1 triangles"}, {"root"}},
        {"long-bone-name.qev", LongBoneNameFile(), {"body: 3 vertices, 1 triangles"}, {kLongBoneName}},
        {"cut.qev", CutFile(), {"body: 3 vertices, 1 triangles"}, {"root"}},
        {"model.glb", testsupport::Bytes(glb.begin(), glb.end()), twoMeshes, {}},
        // A .gltf whose name does not say so: its content does.
        {"model-gltf.qev", testsupport::Bytes(gltf.begin(), gltf.end()), twoMeshes, {}},
    };
    // One scratch folder serves every case; the files that convert and view write in it are
    // replaced for each case.
    testsupport::ScratchFolder folder;
    for (const FileCase& c : cases) {
        const std::string path = folder.File(c.name);
        ASSERT_TRUE(testsupport::WriteFile(path, c.bytes));
        // All four commands read the same path. Each result is checked against the case's
        // expectations rather than against the others, so a fault shared by every command still
        // fails.
        const struct {
            const char* command;
            Seen seen;
        } seen[] = {
            {"info", FromFileReport("info", path)},
            {"check", FromFileReport("check", path)},
            {"convert", FromConvert(path, folder.path())},
            {"view", FromView(path, folder.path())},
        };
        for (const auto& by : seen) {
            EXPECT_EQ(by.seen.meshes, c.meshes) << c.name << ", " << by.command;
            EXPECT_EQ(by.seen.bones, c.bones) << c.name << ", " << by.command;
        }
    }
}

// info and check of a glTF file describe what convert would make of it, and
// check fails (status 1) on what would stop the conversion.
TEST(GltfByContent, InfoAndCheckSayWhatConvertWouldMake) {
    // A material on mesh 0 gives the file something QEV has no place for, which yields the single
    // warning expected below.
    gltftest::HandGltf painted = TwoMeshes();
    painted.json["materials"] = {{{"name", "paint"}}};
    painted.json["meshes"][0]["primitives"][0]["material"] = 0;
    const std::vector<unsigned char> glb = painted.Glb();
    // POSITION names accessor 5, but the document has no accessors. The leading spaces and the
    // .qev name leave the content alone to mark it as glTF.
    const std::string broken =
        R"(  {"asset": {"version": "2.0"}, "meshes": [{"primitives": [{"attributes": {"POSITION": 5}}]}],)"
        R"( "nodes": [{"mesh": 0}], "scenes": [{"nodes": [0]}]})";
    testsupport::ScratchFolder folder;
    const std::string glbPath = folder.File("painted.glb");
    const std::string brokenPath = folder.File("broken.qev");  // glTF, whatever its name says
    ASSERT_TRUE(testsupport::WriteFile(glbPath, testsupport::Bytes(glb.begin(), glb.end())));
    ASSERT_TRUE(testsupport::WriteFile(brokenPath, testsupport::Bytes(broken.begin(), broken.end())));
    // The size of the .glb appears in info's first line.
    const std::string glbSize = std::to_string(glb.size()) + " bytes";
    // A warning alone leaves check at status 0; with --strict it gives status 1. info exits 0 even
    // for a file convert cannot read.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"info", glbPath}, 0,
         glbPath + ": " + glbSize + ", glTF binary (.glb), qev convert makes of it:\n"
                   "  mesh 0 \"hull\": 3 vertices, 1 triangle\n"
                   "  mesh 1 \"fin\": 4 vertices, 2 triangles\n"
                   "  bones: 0 bones\n"
                   "  total: 2 meshes, 7 vertices, 3 triangles, 0 bones\n"
                   "  warning: left out, QEV has no place for them: 1 material\n"
                   "  check: 0 errors, 1 warning\n"},
        {{"check", glbPath}, 0,
         glbPath + ": glTF binary (.glb): 0 errors, 1 warning\n"
                   "  warning: left out, QEV has no place for them: 1 material\n"},
        {{"check", "--strict", glbPath}, 1,
         glbPath + ": glTF binary (.glb): 0 errors, 1 warning\n"
                   "  warning: left out, QEV has no place for them: 1 material\n"},
        {{"check", brokenPath}, 1,
         brokenPath + ": glTF (.gltf): 1 error, 0 warnings\n"
                      "  error: /meshes/0/primitives/0/attributes/POSITION: accessor 5 does not exist\n"},
        {{"info", brokenPath}, 0,
         brokenPath + ": 146 bytes, glTF (.gltf), qev convert cannot read it\n"
                      "  check: 1 error, 0 warnings (first: /meshes/0/primitives/0/attributes/POSITION: accessor 5 "
                      "does not exist)\n"},
    };
    // Output is compared whole, and every run must leave standard error empty.
    for (const auto& c : cases) {
        const testsupport::ProgramRun run = testsupport::RunBuiltProgram("qev", c.args);
        EXPECT_EQ(run.exitStatus, c.status) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
}

}  // namespace
