// A .gltf's buffer files: read only from regular files inside the .gltf's own
// folder, through convert and view alike. Every refusal is one line naming the
// buffer, writes nothing, and lets no byte of what lies outside (a planted
// secret, the environment, /dev/zero) reach any output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "program_run.h"
#include "test_files.h"

using testsupport::Bytes;
using testsupport::ProgramRun;
using testsupport::RunBuiltProgram;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

namespace {

const char kSecret[] = "PLANTED-SECRET-d41c";

// One triangle whose positions are the buffer's 36 bytes.
std::string GltfNaming(const std::string& uri) {
    return R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
      "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                     "min": [0, 0, 0], "max": [1, 1, 0]}],
      "bufferViews": [{"buffer": 0, "byteLength": 36}],
      "buffers": [{"uri": ")" + uri + R"(", "byteLength": 36}]})";
}

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Triangle() {
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const unsigned char* p = reinterpret_cast<const unsigned char*>(positions);
    return Bytes(p, p + sizeof(positions));
}

// 36 bytes that would be read as positions: the secret, padded.
Bytes SecretBytes() {
    std::string text = kSecret;
    text.resize(36, '#');
    return TextBytes(text);
}

bool Holds(const std::string& haystack, const std::string& needle) { return haystack.find(needle) != std::string::npos; }

// The layout every case shares: root/secret.bin outside the model's folder,
// root/model/ with the .gltf and what its buffers may name.
class BufferFolder {
public:
    BufferFolder() {
        EXPECT_TRUE(WriteFile(root.File("secret.bin"), SecretBytes()));
        EXPECT_EQ(mkdir(Model().c_str(), 0700), 0);
        EXPECT_TRUE(WriteFile(ModelFile("tri.bin"), Triangle()));
        EXPECT_TRUE(WriteFile(ModelFile("with space.bin"), Triangle()));
        EXPECT_TRUE(WriteFile(ModelFile("short.bin"), Bytes(10, 0)));
        EXPECT_EQ(mkdir(ModelFile("sub").c_str(), 0700), 0);
        EXPECT_EQ(symlink("../tri.bin", ModelFile("sub/inner-link.bin").c_str()), 0);
        EXPECT_EQ(symlink("../secret.bin", ModelFile("out-link.bin").c_str()), 0);
        EXPECT_EQ(symlink("/dev/zero", ModelFile("zero-link.bin").c_str()), 0);
        EXPECT_EQ(mkfifo(ModelFile("fifo.bin").c_str(), 0600), 0);
    }
    std::string Model() const { return root.File("model"); }
    std::string ModelFile(const std::string& name) const { return Model() + "/" + name; }
    std::string Root() const { return root.path(); }

    ScratchFolder root;
};

// The environment's planted secret, which /proc/self/environ would show.
class PlantedEnvironment {
public:
    PlantedEnvironment() { setenv("QEV_TEST_PLANTED", kSecret, 1); }
    ~PlantedEnvironment() { unsetenv("QEV_TEST_PLANTED"); }
};

TEST(ExternalBuffers, AFileBesideTheGltfIsRead) {
    BufferFolder folder;
    for (const std::string uri : {"tri.bin", "with%20space.bin", "sub/inner-link.bin", "sub/../tri.bin"}) {
        SCOPED_TRACE(uri);
        ASSERT_TRUE(WriteFile(folder.ModelFile("m.gltf"), TextBytes(GltfNaming(uri))));
        const ProgramRun run = RunBuiltProgram("qev", {"convert", folder.ModelFile("m.gltf"), folder.Root() + "/m.json"});
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_TRUE(testsupport::FileExists(folder.Root() + "/m.json"));
    }
}

TEST(ExternalBuffers, WhatLeavesTheFolderOrIsNoRegularFileIsRefusedInOneLine) {
    BufferFolder folder;
    PlantedEnvironment planted;
    const std::string deep = "../../../../../../../../../../../../";
    const struct {
        std::string uri;
        const char* reason;
    } cases[] = {
        {"../secret.bin", "outside the .gltf's folder"},
        {"%2e%2e/secret.bin", "outside the .gltf's folder"},
        {"%2E%2E%2Fsecret.bin", "outside the .gltf's folder"},
        {"sub/../../secret.bin", "outside the .gltf's folder"},
        {"out-link.bin", "outside the .gltf's folder"},
        {"zero-link.bin", "outside the .gltf's folder"},
        {deep + "dev/zero", "outside the .gltf's folder"},
        {deep + "proc/self/environ", "outside the .gltf's folder"},
        {".", "the .gltf's folder, not a file"},
        {"sub", "not a regular file (a folder)"},
        {"fifo.bin", "not a regular file (a FIFO)"},
        {"short.bin", "holds 10 bytes where byteLength is 36"},
        {"missing.bin", "No such file"},
        {"%zz.bin", "broken %-escape"},
        {folder.Root() + "/secret.bin", "an absolute path"},
        {"file://" + folder.Root() + "/secret.bin", "(file:)"},
        {"file:secret.bin", "(file:)"},
        {"http://127.0.0.1:9/secret.bin", "(http:)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        ASSERT_TRUE(WriteFile(folder.ModelFile("m.gltf"), TextBytes(GltfNaming(c.uri))));
        const std::string glb = folder.Root() + "/out.glb", page = folder.Root() + "/out.html";
        const ProgramRun convert = RunBuiltProgram("qev", {"convert", folder.ModelFile("m.gltf"), glb});
        const ProgramRun view = RunBuiltProgram("qev", {"view", folder.ModelFile("m.gltf"), "-o", page});
        EXPECT_EQ(convert.exitStatus, 1) << convert.err;
        EXPECT_EQ(view.exitStatus, 1) << view.err;
        for (const ProgramRun* run : {&convert, &view}) {
            EXPECT_TRUE(Holds(run->err, "/buffers/0: ")) << run->err;
            EXPECT_TRUE(Holds(run->err, c.reason)) << run->err;
            EXPECT_EQ(std::count(run->err.begin(), run->err.end(), '\n'), 1) << run->err;
            EXPECT_EQ(run->out, "");
            EXPECT_FALSE(Holds(run->err, kSecret));
        }
        EXPECT_FALSE(testsupport::FileExists(glb));
        EXPECT_FALSE(testsupport::FileExists(page));
    }
}

// The folder looked in is the .gltf's own, never the current one: a buffer
// beside the caller but not beside the file is not found.
TEST(ExternalBuffers, TheCurrentFolderIsNeverLookedIn) {
    BufferFolder folder;
    ASSERT_TRUE(WriteFile(folder.ModelFile("m.gltf"), TextBytes(GltfNaming("only-in-root.bin"))));
    ASSERT_TRUE(WriteFile(folder.root.File("only-in-root.bin"), Triangle()));
    char* previous = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(folder.Root().c_str()), 0);
    const ProgramRun run = RunBuiltProgram("qev", {"convert", "model/m.gltf", "out.glb"});
    ASSERT_EQ(chdir(previous), 0);
    free(previous);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(Holds(run.err, "/buffers/0: its file cannot be opened")) << run.err;
}

}  // namespace
