// Inputs that are no regular file, in every format and through every command
// that reads one: refused at once in one line, never waited on (a FIFO with no
// writer) or read without end (/dev/zero behind a link).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "program_run.h"
#include "test_files.h"

using testsupport::ProgramRun;
using testsupport::RunBuiltProgram;
using testsupport::ScratchFolder;

namespace {

TEST(InputFiles, FifosDevicesAndFoldersAreRefusedAtOnceInOneLine) {
    ScratchFolder folder;
    std::vector<std::string> inputs;
    for (const char* extension : {"qev", "glb", "gltf", "json"}) {
        const std::string fifo = folder.File(std::string("pipe.") + extension);
        const std::string zero = folder.File(std::string("zero.") + extension);
        const std::string dir = folder.File(std::string("dir.") + extension);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        inputs.insert(inputs.end(), {fifo, zero, dir});
    }
    for (const std::string& input : inputs) {
        const std::string extension = input.substr(input.rfind('.') + 1);
        std::vector<std::vector<std::string>> calls = {{"convert", input, folder.File("out.glb")}};
        if (extension == "qev") {
            calls.push_back({"info", input});
            calls.push_back({"check", input});
        }
        if (extension != "json") calls.push_back({"view", input, "-o", folder.File("out.html")});
        for (const auto& call : calls) {
            SCOPED_TRACE(call[0] + " " + input);
            const ProgramRun run = RunBuiltProgram("qev", call);
            EXPECT_GE(run.exitStatus, 1);
            const char* kind = input.find("pipe.") != std::string::npos ? "not a regular file (a FIFO)"
                               : input.find("zero.") != std::string::npos ? "not a regular file (a character device)"
                                                                          : "not a regular file (a folder)";
            EXPECT_NE(run.err.find(kind), std::string::npos) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_FALSE(testsupport::FileExists(folder.File("out.glb")));
            EXPECT_FALSE(testsupport::FileExists(folder.File("out.html")));
        }
    }
}

}  // namespace
