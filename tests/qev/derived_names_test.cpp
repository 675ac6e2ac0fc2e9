// The names qev gives what it writes when none is given, through the built
// program: the input's name with the new extension, beside it or in
// --out-dir, by the one path rule (the last dot of the file's own name; a
// dot file or a dotted folder has no extension).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "program_run.h"
#include "test_files.h"

namespace {

TEST(DerivedNames, ConvertAndViewNameTheirResults) {
    testsupport::ScratchFolder folder;
    const std::string model = std::string(QEV_SOURCE_DIR) + "/examples/sample_model.json";
    ASSERT_EQ(mkdir(folder.File("x.y").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(folder.File("out").c_str(), 0700), 0);
    for (const char* name : {"x.y/a.b.qev", "x.y/UP.QEV", "x.y/\xc3\xa9t\xc3\xa9.qev", "x.y/.qev", "x.y/m"}) {
        ASSERT_EQ(testsupport::RunBuiltProgram("qevhost", {"export", model, folder.File(name)}).exitStatus, 0) << name;
    }
    const struct {
        std::vector<std::string> args;
        const char* made;  // in the scratch folder
    } kCases[] = {
        {{"convert", "x.y/a.b.qev", "--to", "glb"}, "x.y/a.b.glb"},
        {{"convert", "x.y/a.b.qev", "--to", "json", "--out-dir", "out"}, "out/a.b.json"},
        {{"convert", "x.y/UP.QEV", "--to", "GLTF", "--out-dir", "out/"}, "out/UP.gltf"},
        {{"convert", "x.y/\xc3\xa9t\xc3\xa9.qev", "--to", "glb"}, "x.y/\xc3\xa9t\xc3\xa9.glb"},
        {{"view", "x.y/a.b.qev"}, "x.y/a.b.html"},
        {{"view", "x.y/UP.QEV"}, "x.y/UP.html"},
    };
    for (const auto& c : kCases) {
        std::vector<std::string> args = c.args;
        for (std::string& arg : args)
            if (arg.rfind("x.y", 0) == 0 || arg.rfind("out", 0) == 0) arg = folder.File(arg);
        const testsupport::ProgramRun run = testsupport::RunBuiltProgram("qev", args);
        EXPECT_EQ(run.exitStatus, 0) << c.made << ": " << run.err;
        EXPECT_TRUE(testsupport::FileExists(folder.File(c.made))) << c.made;
    }
    // A name without an extension names no format: nothing is written.
    for (const char* name : {"x.y/.qev", "x.y/m"}) {
        const testsupport::ProgramRun run =
            testsupport::RunBuiltProgram("qev", {"convert", folder.File(name), "--to", "glb"});
        EXPECT_EQ(run.exitStatus, 1) << name;
        EXPECT_EQ(run.err, "qev: " + folder.File(name) +
                               ": unknown format (the extension must be .qev, .json, .glb or .gltf)\n");
    }
    // Every folder holds the inputs and exactly what the cases made.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"out", "x.y"}));
    EXPECT_EQ(testsupport::NamesIn(folder.File("x.y")),
              (std::vector<std::string>{".qev", "UP.QEV", "UP.html", "a.b.glb", "a.b.html", "a.b.qev", "m",
                                        "\xc3\xa9t\xc3\xa9.glb", "\xc3\xa9t\xc3\xa9.qev"}));
    EXPECT_EQ(testsupport::NamesIn(folder.File("out")), (std::vector<std::string>{"UP.gltf", "a.b.json"}));

    // The page names its file as the path spells it (UTF-8), not read as Latin-1.
    const std::string page = folder.File("out/page.html");
    const std::string input = folder.File("x.y/\xc3\xa9t\xc3\xa9.qev");
    ASSERT_EQ(testsupport::RunBuiltProgram("qev", {"view", input, "-o", page}).exitStatus, 0);
    const testsupport::Bytes bytes = testsupport::ReadFile(page);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("\"file\":\"\xc3\xa9t\xc3\xa9.qev\""), std::string::npos);
}

}  // namespace
