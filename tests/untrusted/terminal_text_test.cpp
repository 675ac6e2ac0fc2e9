// Text from files reaches the terminal without its control characters: paths,
// names and messages, through every command of qev and through qevhost, and a
// bad file in a batch gets its one line while the others are still done.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>

#include "program_run.h"
#include "terminal_text.h"
#include "test_files.h"

using testsupport::Bytes;
using testsupport::ProgramRun;
using testsupport::RunBuiltProgram;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

namespace {

// ESC (a title sequence), BEL, CR and the C1 CSI (U+009B) in one name, and
// the same name as qev must print it.
const std::string kHostile = "a\x1b]0;owned\x07\r\xc2\x9b" "2J";
const std::string kHostileShown = "a\\x1B]0;owned\\x07\\x0D\\x9B2J";

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// No byte below 0x20 but newline and tab, no DEL, no U+0080-U+009F.
::testing::AssertionResult Clean(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = (unsigned char)text[i];
        const bool c1 = c == 0xC2 && i + 1 < text.size() && (unsigned char)text[i + 1] >= 0x80 &&
                        (unsigned char)text[i + 1] <= 0x9F;
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F || c1)
            return ::testing::AssertionFailure() << "control at " << i << " in: " << text;
    }
    return ::testing::AssertionSuccess();
}

TEST(TerminalText, ControlsAreEscapedAndOtherTextKept) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain/path.qev", "plain/path.qev"},
        {"\x1b[31mred", "\\x1B[31mred"},
        {"bell\x07", "bell\\x07"},
        {"line\r\nnext\t", "line\\x0D\\x0Anext\\x09"},
        {"del\x7f", "del\\x7F"},
        {"csi\xc2\x9b", "csi\\x9B"},
        {"nel\xc2\x85", "nel\\x85"},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
        {"raw\x9b byte\xff", "raw\\x9B byte\\xFF"},
        {"cut\xe2\x82", "cut\\xE2\\x82"},
    };
    for (const auto& c : cases) EXPECT_EQ(qevmodel::TerminalText(c.in), c.out) << c.in;
}

TEST(TerminalText, NoCommandPrintsAControlFromAPathANameOrAUri) {
    ScratchFolder root;
    const std::string folder = root.File(kHostile);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string missing = folder + "/" + kHostile + ".qev";
    const std::string cut = folder + "/" + kHostile + "cut.qev";
    ASSERT_TRUE(WriteFile(cut, {4, 0, 0, 0, 1, 0, 0, 0, 3}));
    // A glTF whose mesh name (outside Latin-1, so it is warned about) and
    // buffer URI carry the controls.
    const std::string gltf = folder + "/m.gltf";
    ASSERT_TRUE(WriteFile(gltf, TextBytes(R"({"asset": {"version": "2.0"}, "nodes": [{"mesh": 0}],
        "meshes": [{"name": "\u001b]0;x\u0007\r\u009b\u2126", "primitives": [{"attributes": {"POSITION": 0}}]}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}],
        "bufferViews": [{"buffer": 0, "byteLength": 36}],
        "buffers": [{"uri": "\u001b[2J\u009b.bin", "byteLength": 36}]})")));
    const std::vector<std::pair<std::string, std::vector<std::string>>> calls = {
        {"qev", {"info", missing, cut}},
        {"qev", {"check", cut}},
        {"qev", {"info", "--json", missing, cut}},
        {"qev", {"convert", missing, cut, gltf, "--to", "glb", "--out-dir", root.path()}},
        {"qev", {"view", gltf}},
        {"qev", {"info", gltf, missing}},
        {"qev", {"check", gltf}},
        {"qev", {"view", missing}},
        {"qev", {"convert", gltf, folder + "/" + kHostile + ".glb"}},
        {"qev", {kHostile}},
        {"qevhost", {"import", missing}},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.first + " " + call.second[0]);
        const ProgramRun run = RunBuiltProgram(call.first, call.second);
        EXPECT_GE(run.exitStatus, 0);
        EXPECT_TRUE(Clean(run.out));
        EXPECT_TRUE(Clean(run.err));
        EXPECT_NE(run.out + run.err, "");
    }
    // The name is shown, escaped, not left out: the line still says which file.
    for (const auto& call : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"qev", {"view", missing}}, {"qev", {"check", cut}}, {"qev", {"info", "--json", missing}}}) {
        SCOPED_TRACE(call.first + " " + call.second[0]);
        const ProgramRun run = RunBuiltProgram(call.first, call.second);
        EXPECT_NE((run.out + run.err).find(kHostileShown), std::string::npos) << run.out << run.err;
    }
}

// Nesting beyond any model and a byteOffset of the wrong type (which once
// stopped view with an uncaught exception, and which tinygltf would read as
// 0): one line each, and the other files of the same call are still converted.
TEST(BadFiles, EachGivesOneLineAndTheOthersAreStillDone) {
    ScratchFolder folder;
    const std::string triangle =
        R"("accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}],
        "buffers": [{"uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA", "byteLength": 36}],
        "asset": {"version": "2.0"}, "nodes": [{"mesh": 0}])";
    const std::string mesh = R"("meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}])";
    ASSERT_TRUE(WriteFile(folder.File("good.gltf"),
                          TextBytes("{" + triangle + ", " + mesh + R"(, "bufferViews": [{"buffer": 0, "byteLength": 36}]})")));
    ASSERT_TRUE(WriteFile(folder.File("typed.gltf"),
                          TextBytes("{" + triangle + ", " + mesh +
                                    R"(, "bufferViews": [{"buffer": 0, "byteLength": 36, "byteOffset": "zero"}]})")));
    const size_t depth = 20000;
    ASSERT_TRUE(WriteFile(folder.File("deep.gltf"),
                          TextBytes("{" + triangle + ", " + mesh +
                                    R"(, "bufferViews": [{"buffer": 0, "byteLength": 36}], "extras": )" +
                                    std::string(depth, '[') + std::string(depth, ']') + "}")));
    ASSERT_TRUE(WriteFile(folder.File("nested.json"), TextBytes("{\"meshes\": " + std::string(depth, '[') +
                                                              std::string(depth, ']') + "}")));
    const ScratchFolder out;
    const ProgramRun convert =
        RunBuiltProgram("qev", {"convert", folder.File("typed.gltf"), folder.File("deep.gltf"), folder.File("nested.json"),
                                folder.File("good.gltf"), "--to", "glb", "--out-dir", out.path()});
    EXPECT_EQ(convert.exitStatus, 1);
    EXPECT_EQ(std::count(convert.err.begin(), convert.err.end(), '\n'), 3) << convert.err;
    EXPECT_NE(convert.err.find("typed.gltf: /bufferViews/0/byteOffset: not a whole number\n"), std::string::npos)
        << convert.err;
    EXPECT_NE(convert.err.find("deep.gltf: not a readable glTF: its JSON nests arrays and objects more than 64 deep"),
              std::string::npos)
        << convert.err;
    EXPECT_EQ(out.Names(), (std::vector<std::string>{"good.glb"}));
    const ProgramRun typed = RunBuiltProgram("qev", {"view", folder.File("typed.gltf"), "-o", out.File("typed.html")});
    EXPECT_GE(typed.exitStatus, 1);
    EXPECT_EQ(std::count(typed.err.begin(), typed.err.end(), '\n'), 1) << typed.err;
    EXPECT_FALSE(testsupport::FileExists(out.File("typed.html")));
    const ProgramRun deep = RunBuiltProgram("qev", {"view", folder.File("deep.gltf"), "-o", out.File("deep.html")});
    EXPECT_GE(deep.exitStatus, 1);
    EXPECT_EQ(std::count(deep.err.begin(), deep.err.end(), '\n'), 1) << deep.err;
    EXPECT_FALSE(testsupport::FileExists(out.File("deep.html")));
}

}  // namespace
