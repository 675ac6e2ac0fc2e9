// Where qev writes for a file from a stranger: a name qev derives itself is
// never written through a symbolic link planted beside the input, and a call
// whose outputs clash (with an input of the call or with each other) writes
// nothing at all. Run as the built program, as a user would run it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "file_commit.h"
#include "program_run.h"
#include "test_files.h"

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::ProgramRun;
using testsupport::ReadFile;
using testsupport::RunBuiltProgram;
using testsupport::WriteFile;

namespace {

// A folder tree of the test's own: "work" holds the models, "home" the user's
// file a planted link points at. Removed with everything in it.
class Tree {
public:
    Tree() : root_(folder_.path()) {
        fs::create_directories(root_ / "work");
        fs::create_directories(root_ / "home");
    }
    std::string Path(const std::string& relative) const { return (root_ / relative).string(); }

    // Every entry under the root: a link by where it points, a file by its
    // bytes, a folder by its name alone. Links are never followed.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> entries;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_)) {
            const std::string name = fs::relative(entry.path(), root_).string();
            if (entry.is_symlink()) entries[name] = "link to " + fs::read_symlink(entry.path()).string();
            else if (entry.is_directory()) entries[name] = "folder";
            else {
                const Bytes bytes = ReadFile(entry.path().string());
                entries[name] = "file: " + std::string(bytes.begin(), bytes.end());
            }
        }
        return entries;
    }

private:
    testsupport::ScratchFolder folder_;
    fs::path root_;
};

void Link(const std::string& target, const std::string& at) { ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at; }

// A small model in QEV, .glb and .gltf, converted by qev from the example.
struct Models {
    Bytes qev, glb, gltf;
};

const Models& SampleModels() {
    static const Models models = [] {
        Tree tree;
        const std::string json = std::string(QEV_SOURCE_DIR) + "/examples/sample_model.json";
        Models made;
        for (const char* extension : {"qev", "glb", "gltf"}) {
            const std::string out = tree.Path(std::string("work/m.") + extension);
            const ProgramRun run = RunBuiltProgram("qev", {"convert", json, out});
            EXPECT_EQ(run.exitStatus, 0) << run.err;
            (extension[0] == 'q' ? made.qev : extension[1] == 'l' ? made.glb : made.gltf) = ReadFile(out);
        }
        return made;
    }();
    return models;
}

struct Row {
    const char* label;
    // Makes the files of the row inside tree (paths relative to its root).
    void (*prepare)(const Tree& tree);
    std::vector<std::string> args;  // "@x" stands for tree.Path("x")
    int status;
    const char* fragment;  // literal part of the one line on standard error
};

void Write(const Tree& tree, const std::string& relative, const Bytes& bytes) {
    fs::create_directories(fs::path(tree.Path(relative)).parent_path());
    ASSERT_TRUE(WriteFile(tree.Path(relative), bytes));
}

// The user's file an archive's link points at, and the model beside the link.
void PlantedLink(const Tree& tree, const char* linkName) {
    const std::string notes = "my notes, not a model\n";
    Write(tree, "home/notes.txt", Bytes(notes.begin(), notes.end()));
    Write(tree, "work/model.qev", SampleModels().qev);
    Link("../home/notes.txt", tree.Path(std::string("work/") + linkName));
}

const Row kRows[] = {
    {"ConvertDerivedNameIsALink", [](const Tree& t) { PlantedLink(t, "model.glb"); },
     {"convert", "@work/model.qev", "--to", "glb"}, 1, "model.glb is a symbolic link, and qev writes through a link"},
    {"ViewDerivedNameIsALink", [](const Tree& t) { PlantedLink(t, "model.html"); },
     {"view", "@work/model.qev"}, 1, "model.html is a symbolic link, and qev writes through a link"},
    {"PreviewDerivedNameIsALink", [](const Tree& t) { PlantedLink(t, "model.png"); },
     {"preview", "@work/model.qev"}, 1, "model.png is a symbolic link, and qev writes through a link"},
    {"DroppedFileDerivedNameIsALink", [](const Tree& t) { PlantedLink(t, "model.glb"); },
     {"@work/model.qev"}, 1, "model.glb is a symbolic link, and qev writes through a link"},
    {"OutDirWithTwoInputsOfOneBaseName",
     [](const Tree& t) {
         Write(t, "work/a/m.qev", SampleModels().qev);
         Write(t, "work/b/m.glb", SampleModels().glb);
         fs::create_directories(t.Path("work/out"));
     },
     {"convert", "@work/a/m.qev", "@work/b/m.glb", "--to", "gltf", "--out-dir", "@work/out"}, 2,
     "work/out/m.gltf would be written twice, from "},
    {"PreviewOutDirWithTwoInputsOfOneBaseName",
     [](const Tree& t) {
         Write(t, "work/a/m.qev", SampleModels().qev);
         Write(t, "work/b/m.qev", SampleModels().qev);
         fs::create_directories(t.Path("work/out"));
     },
     {"preview", "@work/a/m.qev", "@work/b/m.qev", "--out-dir", "@work/out"}, 2,
     "work/out/m.png would be written twice, from "},
    {"AnOutputIsALaterInput",
     [](const Tree& t) {
         Write(t, "work/x/m.glb", SampleModels().glb);
         Write(t, "work/y/m.qev", SampleModels().qev);
     },
     {"convert", "@work/x/m.glb", "@work/y/m.qev", "--to", "qev", "--out-dir", "@work/y"}, 2,
     "work/y/m.qev is both an input and an output of this call (made from "},
    {"ConvertOutNamesTheInput", [](const Tree& t) { Write(t, "work/m.qev", SampleModels().qev); },
     {"convert", "@work/m.qev", "@work/m.qev"}, 2, "work/m.qev is both an input and an output of this call"},
    {"ConvertOutIsALinkToTheInput",
     [](const Tree& t) {
         Write(t, "work/m.qev", SampleModels().qev);
         Link("m.qev", t.Path("work/alias.qev"));
     },
     {"convert", "@work/m.qev", "@work/alias.qev"}, 2, "work/alias.qev is both an input and an output of this call"},
    {"ViewOutNamesTheInput", [](const Tree& t) { Write(t, "work/m.qev", SampleModels().qev); },
     {"view", "@work/m.qev", "-o", "@work/m.qev"}, 2, "work/m.qev is both an input and an output of this call"},
    {"ViewOutNamesTheInputSpelledAnotherWay",
     [](const Tree& t) {
         Write(t, "work/m.glb", SampleModels().glb);
         fs::create_directories(t.Path("work/x"));
     },
     {"view", "@work/m.glb", "-o", "@work/./x/../m.glb"}, 2, "m.glb is both an input and an output of this call"},
    {"PreviewOutNamesTheInput", [](const Tree& t) { Write(t, "work/m.qev", SampleModels().qev); },
     {"preview", "@work/m.qev", "-o", "@work/m.qev"}, 2, "work/m.qev is both an input and an output of this call"},
    {"TwoNewOutputsOfOneName",
     [](const Tree& t) {
         Write(t, "work/m.glb", SampleModels().glb);
         Write(t, "work/m.gltf", SampleModels().gltf);
     },
     {"convert", "@work/m.glb", "@work/m.gltf", "--to", "qev"}, 2, "work/m.qev would be written twice, from "},
    {"TwoNewOutputsOfOneNameThroughALinkedFolder",
     [](const Tree& t) {
         Write(t, "work/a/m.glb", SampleModels().glb);
         Write(t, "work/a/m.gltf", SampleModels().gltf);
         Link("a", t.Path("work/also-a"));
     },
     {"convert", "@work/a/m.glb", "@work/also-a/m.gltf", "--to", "qev"}, 2,
     "work/also-a/m.qev would be written twice, from "},
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.label; }

class OutputNames : public ::testing::TestWithParam<Row> {};

TEST_P(OutputNames, RefusedInOneLineWithNothingWritten) {
    const Row& row = GetParam();
    Tree tree;
    row.prepare(tree);
    if (HasFatalFailure()) return;
    std::vector<std::string> args;
    for (const std::string& arg : row.args) args.push_back(arg[0] == '@' ? tree.Path(arg.substr(1)) : arg);
    const std::map<std::string, std::string> before = tree.Snapshot();

    const ProgramRun run = RunBuiltProgram("qev", args);
    EXPECT_EQ(run.exitStatus, row.status) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(row.fragment), std::string::npos) << run.err;
    EXPECT_EQ(run.err.rfind("qev: ", 0), 0u) << run.err;
    EXPECT_EQ(tree.Snapshot(), before);  // the link's target unchanged, the link still a link, nothing new
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) { return info.param.label; }

INSTANTIATE_TEST_SUITE_P(Calls, OutputNames, ::testing::ValuesIn(kRows), RowName);

// The save qev uses puts its temporary file in place by renaming it onto the
// name: a link put there after the save was opened (a race with whoever
// planted it) is replaced, never written through.
TEST(OutputNames, ALinkPutAtTheNameDuringTheSaveIsReplacedNotFollowed) {
    for (const bool nameExisted : {false, true}) {
        SCOPED_TRACE(nameExisted ? "replacing a file" : "a new file");
        Tree tree;
        const std::string notes = "my notes\n", name = tree.Path("work/model.glb");
        Write(tree, "home/notes.txt", Bytes(notes.begin(), notes.end()));
        if (nameExisted) Write(tree, "work/model.glb", Bytes{'o', 'l', 'd'});
        PendingFile file;
        ASSERT_TRUE(OpenPendingFile(name.c_str(), &file));
        WritePending(&file, "new", 3);
        fs::remove(name);
        Link("../home/notes.txt", name);
        ASSERT_TRUE(CommitPendingFile(&file));
        EXPECT_FALSE(fs::is_symlink(name));
        EXPECT_EQ(ReadFile(name), (Bytes{'n', 'e', 'w'}));
        EXPECT_EQ(ReadFile(tree.Path("home/notes.txt")), Bytes(notes.begin(), notes.end()));
    }
}

}  // namespace
