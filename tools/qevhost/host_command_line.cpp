/*
 * Parses qevhost's command line into HostOptions and runs import, export or info. Each Run
 * function builds a qevcli::CommandLine, registers its options, parses, checks its operand count,
 * fills in the paths and hands the options to RunHost, whose outcome goes to Report. A parse that
 * does not answer kRun returns its own status at once. Report prints the ready report on standard
 * output, or one escaped error line on standard error with status 2.
 */
#include "host_command_line.h"

#include <cstdio>

#include "command_line.h"
#include "host_commands.h"
#include "terminal_text.h"

namespace qevhost {

namespace {

// Appended to the descriptions of import and export only; info's description goes without it.
const char kExitStatus[] =
    "Prints one JSON report. Exit status: 0 when Execute returned 0, 1 when it returned -1,\n"
    "2 for a usage error, an unreadable or invalid model JSON, or a plug-in that cannot be loaded.";

// The options of import and export: one line per option. --into is import's.
void DefinePlugInOptions(qevcli::CommandLine& line, HostOptions& options) {
    // Registered only when command is already kImport, so RunImport must set the command before
    // calling this.
    if (options.command == Command::kImport)
        line.Value("--into", "MODEL.json", options.modelPath, "import into this model instead of an empty one");
    line.Flag("--cancel", options.cancel, "the file dialog returns \"nothing chosen\"");
    line.Flag("--null-model", options.nullModel, "Execute is called with a null model handle");
    line.Value("--plugin", "PATH", options.plugInPath, "the plug-in library to load (default: the one beside qevhost)");
    line.Flag("--summary", options.summary, "the report's model gives only mesh names and counts and bone names");
}

// Prints what the host did: the report, or the one line of its error.
int Report(const HostOutcome& outcome) {
    // Standard output is flushed first so anything already buffered there comes out ahead of the
    // error line.
    if (outcome.exitStatus == kHostError) {
        // One line, whatever the loader said; the path and the loader's text escaped.
        std::fflush(stdout);
        std::fprintf(stderr, "qevhost: %s\n", qevmodel::TerminalText(outcome.error).c_str());
        return kHostError;
    }
    // For import and export the report string is empty, since RunPlugInCommand streams its JSON
    // straight to standard output; this writes nothing then.
    std::fwrite(outcome.report.data(), 1, outcome.report.size(), stdout);
    // A failed flush means the report may be cut short, so even a successful Execute then gives
    // status 2.
    if (std::fflush(stdout) != 0) return kHostError;
    return outcome.exitStatus;
}

int RunImport(const std::vector<std::string>& args) {
    HostOptions options;
    options.command = Command::kImport;
    std::vector<std::string> files;
    qevcli::CommandLine line("qevhost", "import", {"[OPTIONS] FILE"},
                             std::string("Runs the importer on an empty model (or MODEL.json), its file dialog\n"
                                         "answering FILE.\n") +
                                 kExitStatus);
    DefinePlugInOptions(line, options);
    line.Operands(files);
    const int parsed = line.Parse(args);
    if (parsed != qevcli::kRun) return parsed;
    // Checked after Parse, so a help request or an option error is answered before the operand
    // count is looked at.
    if (files.size() != 1) return line.UsageError("import needs exactly one FILE");
    options.qevPath = files[0];
    return Report(RunHost(options));
}

int RunExport(const std::vector<std::string>& args) {
    HostOptions options;
    options.command = Command::kExport;
    std::vector<std::string> files;
    qevcli::CommandLine line("qevhost", "export", {"[OPTIONS] MODEL.json FILE"},
                             std::string("Runs the exporter on MODEL.json, its file dialog answering FILE.\n") +
                                 kExitStatus);
    DefinePlugInOptions(line, options);
    line.Operands(files);
    const int parsed = line.Parse(args);
    if (parsed != qevcli::kRun) return parsed;
    // The first operand is the model read in, the second the file the dialog answers with.
    if (files.size() != 2) return line.UsageError("export needs MODEL.json and FILE");
    options.modelPath = files[0];
    options.qevPath = files[1];
    return Report(RunHost(options));
}

int RunInfo(const std::vector<std::string>& args) {
    HostOptions options;
    options.command = Command::kInfo;
    // No options or operands are registered, so info only runs the host.
    qevcli::CommandLine line("qevhost", "info", {""}, "Prints the type value and title of both plug-ins as JSON.");
    const int parsed = line.Parse(args);
    if (parsed != qevcli::kRun) return parsed;
    return Report(RunHost(options));
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args) {
    // Each entry pairs a command name and its help line with the function RunProgram calls for it.
    static const std::vector<qevcli::Command> kCommands = {
        {"import", "import FILE into an empty model (or MODEL.json) with the importer", RunImport},
        {"export", "export MODEL.json to FILE with the exporter", RunExport},
        {"info", "type value and title of both plug-ins", RunInfo},
    };
    return qevcli::RunProgram("qevhost",
                              "A stand-in for the modelling host: loads a QEV plug-in, runs it on an in-memory\n"
                              "model with its file dialog answered from the command line, and prints one JSON report.",
                              kCommands, args);
}

}  // namespace qevhost
