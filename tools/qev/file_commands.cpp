/*
 * Runs info and check over a list of files with one shared command line. Each file is handled on
 * its own: content that is glTF goes to the glTF report, and any other content goes to the QEV
 * fact reader. Output is either text for each file or one JSON object whose "files" array gets one
 * element per operand, unreadable files included. The exit status only rises across files, and a
 * failed flush of stdout overrides it with 2.
 */
#include "file_commands.h"

#include <cstdio>

#include "command_line.h"
#include "file_content.h"
#include "file_facts.h"
#include "file_reports.h"
#include "gltf_file_report.h"
#include "json_stream.h"

namespace qevtool {

namespace {

// Filled in by Parse through the bindings that DefineFileOptions makes.
struct FileOptions {
    std::vector<std::string> files;
    std::string codepage;
    bool json = false;
    bool strict = false;
};

// The command line of info and check: one line per option.
void DefineFileOptions(FileCommand command, qevcli::CommandLine& line, FileOptions& options) {
    line.Flag("--json", options.json, "one JSON document for all files instead of text");
    line.Value("--codepage", "CP", options.codepage, kCodePageHelp);
    // Only check gets --strict, so for info the strict field stays false.
    if (command == FileCommand::kCheck) line.Flag("--strict", options.strict, "warnings fail the check too (status 1)");
    line.Operands(options.files);
}

// The two commands differ in help text only, and take the same operand syntax.
qevcli::CommandLine MakeCommandLine(FileCommand command) {
    if (command == FileCommand::kInfo)
        return qevcli::CommandLine(
            "qev", "info", {"[OPTIONS] FILE..."},
            "Describes each file: its size and version, each mesh block with its vertices,\n"
            "triangles and geostates, the bones, and check's verdict in one line. A glTF\n"
            "file (.glb, .gltf, told by its content) is described as qev convert would\n"
            "make it: meshes, vertices, triangles, bones, and what would be left out.");
    return qevcli::CommandLine(
        "qev", "check", {"[OPTIONS] FILE..."},
        "Checks each file and lists every problem with its place in the file. Of a\n"
        "glTF file it says so, and what would stop qev convert or be left out.\n"
        "Status 0: all sound; 1: a file has errors (or warnings, with --strict) or\n"
        "cannot be read; 2: a usage error.");
}

// A glTF file: what convert would make of it. Returns the file's status.
int ReportGltfFile(FileCommand command, const FileOptions& options, const std::string& path,
                   qevmodel::JsonStream& stream) {
    GltfFileFacts facts;
    std::string error;
    // An unreadable file still gets a JSON entry, so the array covers every operand, and it fails
    // both commands.
    if (!ReadGltfFileFacts(path, facts, error)) {
        PrintProblem(error);
        if (options.json) WriteUnreadableFileJson(path, error, stream);
        return 1;
    }
    if (options.json) WriteGltfFileJson(facts, stream);
    else if (command == FileCommand::kInfo) PrintGltfInfoText(facts, stdout);
    else PrintGltfCheckText(facts, stdout);
    // ErrorCount is 1 when the file does not convert. With --strict, any warning fails as well,
    // but only check turns that into status 1, and info returns 0.
    const bool failed = ErrorCount(facts) > 0 || (options.strict && !facts.warnings.empty());
    return command == FileCommand::kCheck && failed ? 1 : 0;
}

}  // namespace

// Every file is reported, whatever happened to the one before; the status is
// 1 when a file could not be read or check found errors in one (or warnings,
// with --strict), as every command gives 1 when a file failed.
int RunFileCommand(FileCommand command, const Arguments& args) {
    FileOptions options;
    qevcli::CommandLine line = MakeCommandLine(command);
    DefineFileOptions(command, line, options);
    const int parsed = line.Parse(args);
    // Any outcome other than kRun, such as help shown or a usage error, is passed back unchanged
    // as the status.
    if (parsed != qevcli::kRun) return parsed;
    if (options.files.empty()) return line.UsageError("no file given");
    const std::string codepageProblem = UseCodePageOption(options.codepage);
    // A non-empty text from UseCodePageOption means the --codepage value cannot be used, and it is
    // reported as a usage error.
    if (!codepageProblem.empty()) return line.UsageError(codepageProblem);

    qevmodel::JsonStream stream(stdout);
    // The outer object and its files array are opened before the loop, so each writer adds just
    // one element. The two Ends after the loop close them in reverse order.
    if (options.json) {
        stream.BeginObject(true);
        stream.Key("files").BeginArray(true);
    }
    int status = 0;
    for (const std::string& path : options.files) {
        std::string error;
        // IsGltfFile decides by content, so a file named .glb that holds something else goes on to
        // the QEV reader.
        if (IsGltfFile(path)) {
            const int gltfStatus = ReportGltfFile(command, options, path, stream);
            // The highest status so far is kept, so a later sound file cannot clear an earlier
            // failure.
            if (gltfStatus > status) status = gltfStatus;
            continue;
        }
        FileFacts facts;
        if (!ReadFileFacts(path, facts, error)) {
            PrintProblem(error);
            if (options.json) WriteUnreadableFileJson(path, error, stream);
            // An unreadable QEV file fails info as well as check.
            status = 1;
            continue;
        }
        if (options.json) WriteFileJson(facts, stream);
        else if (command == FileCommand::kInfo) PrintInfoText(facts, stdout);
        else PrintCheckText(facts, stdout);
        const bool failed = facts.errors > 0 || (options.strict && facts.warnings > 0);
        // Problems fail only check, and the status never drops back once it is 1.
        if (command == FileCommand::kCheck && failed && status < 1) status = 1;
    }
    if (options.json) {
        stream.End();
        stream.End();
        stream.Finish();
    }
    // An error writing stdout becomes status 2, over any per-file status.
    if (std::fflush(stdout) != 0) return 2;
    return status;
}

}  // namespace qevtool
