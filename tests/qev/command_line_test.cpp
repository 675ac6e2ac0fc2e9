// Every command of qev and qevhost keeps the same command-line rules: --help
// on standard output with status 0 (and "help COMMAND" gives the same text),
// an unknown option is one line naming it with status 2, "--" ends the
// options so that a file may be called "-x.qev", and --version.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "program_run.h"
#include "test_files.h"

namespace {

// The commands run in the scratch folder, where "-x.qev" is a relative name.
class WorkingFolder {
public:
    // Changes the working directory of the whole process until destroyed, then returns to the
    // previous one; getcwd with a null buffer allocates the string, hence free, and "/" is used
    // when it fails. ADD_FAILURE records a failure and lets the test go on.
    explicit WorkingFolder(const std::string& folder) {
        char* here = getcwd(nullptr, 0);
        previous_ = here ? here : "/";
        free(here);
        if (chdir(folder.c_str()) != 0) ADD_FAILURE() << "cannot enter " << folder;
    }
    ~WorkingFolder() {
        if (chdir(previous_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << previous_;
    }

private:
    std::string previous_;
};

// One command's row: its help and unknown-option lines, then one run with "--" before the dash-led
// name, whose exit status, start of standard output, whole standard error and written file are
// checked.
struct CommandCase {
    const char* program;
    const char* command;
    const char* helpFirstLine;
    const char* unknownOptionLine;       // for the option "-x.qev"
    std::vector<std::string> afterName;  // the command with "--" before "-x.qev"
    int status;                          // of that run
    const char* outStart;                // what its standard output starts with
    const char* errText;                 // its whole standard error
    const char* madeFile;                // a file it must have written, or ""
};

// The sample model is exported to -x.qev before the command test and is also export's own input in
// its row.
const std::string kSampleModel = std::string(QEV_SOURCE_DIR) + "/examples/sample_model.json";

// qevhost info takes no operand, so even after "--" its run fails with status 2; an empty outStart
// accepts any output, since every string starts with the empty one.
const CommandCase kCases[] = {
    {"qev", "info", "usage: qev info [OPTIONS] FILE...\n",
     "qev: info: unknown option '-x.qev' (qev help info)\n",
     {"--", "-x.qev"}, 0, "-x.qev: 730 bytes, version 4\n  mesh block 0 \"body\"", "", ""},
    {"qev", "check", "usage: qev check [OPTIONS] FILE...\n",
     "qev: check: unknown option '-x.qev' (qev help check)\n",
     {"--strict", "--", "-x.qev"}, 0, "-x.qev: ok\n", "", ""},
    {"qev", "convert", "usage: qev convert [OPTIONS] IN OUT\n",
     "qev: convert: unknown option '-x.qev' (qev help convert)\n",
     {"--", "-x.qev", "-y.glb"}, 0, "", "", "-y.glb"},
    {"qev", "view", "usage: qev view [-o PAGE.html] FILE\n",
     "qev: view: unknown option '-x.qev' (qev help view)\n",
     {"--", "-x.qev"}, 0, "", "", "-x.html"},
    {"qev", "preview", "usage: qev preview [OPTIONS] FILE...\n",
     "qev: preview: unknown option '-x.qev' (qev help preview)\n",
     {"--size", "64x48", "--", "-x.qev"}, 0, "", "", "-x.png"},
    {"qevhost", "import", "usage: qevhost import [OPTIONS] FILE\n",
     "qevhost: import: unknown option '-x.qev' (qevhost help import)\n",
     {"--summary", "--", "-x.qev"}, 0, "{\n  \"result\": 0,", "", ""},
    {"qevhost", "export", "usage: qevhost export [OPTIONS] MODEL.json FILE\n",
     "qevhost: export: unknown option '-x.qev' (qevhost help export)\n",
     {"--", kSampleModel, "-z.qev"}, 0, "{\n  \"result\": 0,", "", "-z.qev"},
    {"qevhost", "info", "usage: qevhost info\n",
     "qevhost: info: unknown option '-x.qev' (qevhost help info)\n",
     {"--", "-x.qev"}, 2, "", "qevhost: info: takes no file or other operand, not '-x.qev'\n", ""},
};

// rest is taken by value, so inserting the command at its front leaves the table's vector
// untouched.
std::vector<std::string> Args(const char* command, std::vector<std::string> rest) {
    rest.insert(rest.begin(), command);
    return rest;
}

TEST(CommandLine, EveryCommandKeepsTheSameRules) {
    // The scratch folder is made before the working folder, so it is destroyed only after the
    // directory is restored; -x.qev is exported by full path before entering, and the relative
    // names in the rows then resolve inside it.
    testsupport::ScratchFolder folder;
    ASSERT_EQ(testsupport::RunBuiltProgram("qevhost", {"export", kSampleModel, folder.File("-x.qev")}).exitStatus, 0);
    WorkingFolder inFolder(folder.path());
    for (const CommandCase& c : kCases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.command);
        const testsupport::ProgramRun help = testsupport::RunBuiltProgram(c.program, {c.command, "--help"});
        EXPECT_EQ(help.exitStatus, 0);
        EXPECT_EQ(help.err, "");
        // rfind(prefix, 0) == 0 is a starts-with test: it looks for the prefix only at position 0.
        EXPECT_EQ(help.out.rfind(c.helpFirstLine, 0), 0u) << help.out;
        // Every command's help must list the -h, --help option.
        EXPECT_NE(help.out.find("  -h, --help  "), std::string::npos) << help.out;
        const testsupport::ProgramRun helpCommand = testsupport::RunBuiltProgram(c.program, {"help", c.command});
        EXPECT_EQ(helpCommand.exitStatus, 0);
        // "help COMMAND" must print exactly the text of "COMMAND --help".
        EXPECT_EQ(helpCommand.out, help.out);

        // Without "--", the name "-x.qev" is read as an option: status 2, empty standard output
        // and one line naming it on standard error.
        const testsupport::ProgramRun unknown = testsupport::RunBuiltProgram(c.program, {c.command, "-x.qev"});
        EXPECT_EQ(unknown.exitStatus, 2);
        EXPECT_EQ(unknown.out, "");
        EXPECT_EQ(unknown.err, c.unknownOptionLine);

        const testsupport::ProgramRun run = testsupport::RunBuiltProgram(c.program, Args(c.command, c.afterName));
        EXPECT_EQ(run.exitStatus, c.status) << run.err;
        EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << run.out;
        EXPECT_EQ(run.err, c.errText);
        // madeFile is relative, so it is read in the scratch folder; an empty string means the run
        // writes no file checked here.
        if (*c.madeFile) {
            EXPECT_FALSE(testsupport::ReadFile(c.madeFile).empty()) << c.madeFile;
        }

        const testsupport::ProgramRun version = testsupport::RunBuiltProgram(c.program, {c.command, "--version"});
        EXPECT_EQ(version.exitStatus, 0);
        // Each command answers --version with its program's name and version, not the command's.
        EXPECT_EQ(version.out, std::string(c.program) + " 1.0.0\n");
    }
}

// The programs themselves: their help lists the commands, and the version.
TEST(CommandLine, ProgramsAnswerHelpVersionAndUnknownNames) {
    struct ProgramCase {
        const char* program;
        std::vector<std::string> args;
        int status;
        const char* outStart;
        const char* err;
    };
    // Program-level calls: a bare "help" or "-h" gives the program's usage, while no command, an
    // unknown one, or --version followed by anything give status 2 with the command list on
    // standard error.
    const ProgramCase cases[] = {
        {"qev", {"--version"}, 0, "qev 1.0.0\n", ""},
        {"qevhost", {"--version"}, 0, "qevhost 1.0.0\n", ""},
        {"qev", {"--help"}, 0, "usage: qev COMMAND [OPTIONS] [FILE...]\n", ""},
        {"qev", {"help"}, 0, "usage: qev COMMAND [OPTIONS] [FILE...]\n", ""},
        {"qevhost", {"-h"}, 0, "usage: qevhost COMMAND [OPTIONS] [FILE...]\n", ""},
        {"qev", {}, 2, "", "qev: no command given (info, check, convert, view, preview; qev --help)\n"},
        {"qev", {"--bogus"}, 2, "", "qev: unknown option '--bogus' (info, check, convert, view, preview; qev --help)\n"},
        {"qev", {"frob"}, 2, "", "qev: unknown command 'frob' (info, check, convert, view, preview; qev --help)\n"},
        {"qev", {"--version", "x.qev"}, 2, "",
         "qev: --version takes nothing after it (info, check, convert, view, preview; qev --help)\n"},
        {"qev", {"help", "frob"}, 2, "", "qev: help: unknown command 'frob' (info, check, convert, view, preview; qev --help)\n"},
        {"qevhost", {"frob"}, 2, "", "qevhost: unknown command 'frob' (import, export, info; qevhost --help)\n"},
        {"qev", {"convert", "a.qev", "--to"}, 2, "", "qev: convert: --to needs a value\n"},
        {"qev", {"preview", "a.qev", "--out-dir="}, 2, "", "qev: preview: --out-dir needs a value\n"},
        // "NAME=" is the option without its value even with more after it,
        // for every option that takes one: the next argument is no value.
        {"qev", {"convert", "a.qev", "--to=", "glb"}, 2, "", "qev: convert: --to needs a value\n"},
        {"qev", {"convert", "a.qev", "--out-dir=", "--to", "glb"}, 2, "", "qev: convert: --out-dir needs a value\n"},
        {"qev", {"convert", "a.qev", "b.glb", "--scale=", "2"}, 2, "", "qev: convert: --scale needs a value\n"},
        {"qev", {"info", "--codepage=", "a.qev"}, 2, "", "qev: info: --codepage needs a value\n"},
        {"qev", {"view", "a.qev", "-o=", "b.html"}, 2, "", "qev: view: -o needs a value\n"},
        {"qev", {"preview", "-o=", "a.qev"}, 2, "", "qev: preview: -o needs a value\n"},
        {"qev", {"preview", "--size=", "64x48", "a.qev"}, 2, "", "qev: preview: --size needs a value\n"},
        {"qevhost", {"import", "--into=", "m.json", "x.qev"}, 2, "", "qevhost: import: --into needs a value\n"},
    };
    for (const ProgramCase& c : cases) {
        const testsupport::ProgramRun run = testsupport::RunBuiltProgram(c.program, c.args);
        // shown rebuilds the command line so each failure names the run that caused it.
        std::string shown = c.program;
        for (const std::string& arg : c.args) shown += " " + arg;
        EXPECT_EQ(run.exitStatus, c.status) << shown;
        EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << shown << "\n" << run.out;
        EXPECT_EQ(run.err, c.err) << shown;
    }
}

// "-o=NAME" means "-o NAME", as "--to=glb" means "--to glb": the '=' is no
// part of the file's name.
TEST(CommandLine, ShortOptionTakesTheValueAfterItsEqualsSign) {
    // The page is looked for at the name after "-o=", without the '=', so a name that kept it
    // would fail the check.
    testsupport::ScratchFolder folder;
    ASSERT_EQ(testsupport::RunBuiltProgram("qevhost", {"export", kSampleModel, folder.File("m.qev")}).exitStatus, 0);
    const testsupport::ProgramRun run =
        testsupport::RunBuiltProgram("qev", {"view", folder.File("m.qev"), "-o=" + folder.File("page.html")});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(testsupport::FileExists(folder.File("page.html")));
}

}  // namespace
