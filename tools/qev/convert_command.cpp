// qev convert: one file to another format, or many files at once.
//
//   qev convert IN OUT                                   formats by extension
//   qev convert IN... --to glb|gltf|qev|json [--out-dir DIR]
//   options: see DefineConvertOptions
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "command_line.h"
#include "file_paths.h"
#include "model_adjust.h"
#include "model_files.h"
#include "output_plan.h"
#include "qev_commands.h"

namespace qevtool {

namespace {

// What the command line gives, as text; ParseRequest makes a request of it.
struct ConvertOptions {
    // The operands in order: the inputs, plus OUT in the two-path form.
    std::vector<std::string> paths;
    std::string to;
    std::string outDir;
    // Kept as text here; ParseRequest checks it and turns it into a number.
    std::string scale;
    std::string codepage;
    bool flipV = false;
    bool bindPose = false;
    bool allowLarge = false;
    bool noWeld = false;
};

// The command line of convert: one line per option.
void DefineConvertOptions(qevcli::CommandLine& line, ConvertOptions& options) {
    // The help lists the options in the order of these calls.
    line.Value("--to", "FMT", options.to, "convert each IN to FMT: glb, gltf, qev or json");
    line.Value("--out-dir", "DIR", options.outDir, "with --to: write into DIR instead of beside each IN");
    line.Value("--scale", "S", options.scale, "multiply positions and bone positions by S");
    line.Value("--codepage", "CP", options.codepage, kCodePageHelp);
    line.Flag("--flip-v", options.flipV, "flip texture coordinates vertically (v becomes 1 - v)");
    line.Flag("--bind-pose", options.bindPose, "glTF in: a posed skeleton's meshes and bones in their bind pose");
    line.Flag("--no-weld", options.noWeld, "glTF in: one QEV vertex per glTF vertex, none joined");
    line.Flag("--allow-large", options.allowLarge,
              "glTF in: instancing or a mesh on many nodes may make a model past 256 x the file's size");
    line.Operands(options.paths);
}

// An empty output selects the --to form, where each input gets a path of its own.
struct ConvertRequest {
    std::vector<std::string> inputs;
    std::string output;  // the two-path form
    ModelFormat to = ModelFormat::kUnknown;
    std::string outDir;
    GltfReadOptions readOptions;
    ModelAdjustment adjustment;  // applied once, between reading and writing
};

// Returns an empty string, or what is wrong with the command line.
std::string ParseRequest(const ConvertOptions& given, ConvertRequest& request) {
    const bool haveTo = !given.to.empty();
    if (haveTo) {
        request.to = FormatOfExtension(given.to);
        if (request.to == ModelFormat::kUnknown) return "--to " + given.to + ": not one of glb, gltf, qev, json";
    }
    request.outDir = given.outDir;
    // UseCodePageOption applies the code page as it checks it, so a code page is in use even when
    // a later check fails.
    const std::string codepageProblem = UseCodePageOption(given.codepage);
    if (!codepageProblem.empty()) return codepageProblem;
    if (!given.scale.empty()) {
        char* end = nullptr;
        // strtod has to consume the whole text: "2x", "0", "inf" and "1e999" (which overflows to
        // infinity) are all refused.
        const double scale = strtod(given.scale.c_str(), &end);
        if (*end != '\0' || !std::isfinite(scale) || scale == 0)
            return "--scale " + given.scale + ": not a finite non-zero number";
        request.adjustment.scale = scale;
    }
    request.adjustment.flipV = given.flipV;
    request.readOptions.bindPose = given.bindPose;
    request.readOptions.allowLarge = given.allowLarge;
    request.readOptions.weld = !given.noWeld;
    // Checked after the code page and the scale, so problems with those are reported first.
    if (!given.outDir.empty() && !haveTo) return "--out-dir goes with --to";
    if (haveTo) {
        if (given.paths.empty()) return "no input files";
        request.inputs = given.paths;
        return "";
    }
    // Without --to, exactly IN and OUT; the format of OUT comes from its extension, and the format
    // of IN is left to the reader.
    if (given.paths.size() != 2) return "give IN OUT, or IN... --to FORMAT";
    if (FormatOfPath(given.paths[1]) == ModelFormat::kUnknown)
        return given.paths[1] + ": the extension must be .qev, .json, .glb or .gltf";
    request.inputs = {given.paths[0]};
    request.output = given.paths[1];
    request.to = FormatOfPath(given.paths[1]);
    return "";
}

// "a/b.qev" with --to glb gives "a/b.glb"; with --out-dir, the name part "b.glb" is placed in DIR.
std::string OutputPathFor(const std::string& input, const ConvertRequest& request) {
    const std::string beside = qevmodel::WithExtension(input, std::string(".") + ExtensionOf(request.to));
    return request.outDir.empty() ? beside : qevmodel::InFolder(request.outDir, qevmodel::NamePart(beside));
}

// One conversion; false (with its lines on standard error) when it failed.
bool ConvertOne(const PlannedOutput& output, const ConvertRequest& request) {
    const std::string& input = output.input;
    // A refused output is reported before the input is read.
    const std::string refused = OutputProblem(output);
    if (!refused.empty()) {
        PrintProblem(input + ": " + refused);
        return false;
    }
    msModel model;
    std::vector<std::string> warnings;
    std::string error;
    const bool read = ReadModelAny(input, request.readOptions, model, warnings, error);
    // Warnings are printed even when the read fails, ahead of the error.
    for (const std::string& warning : warnings) PrintProblem(input + ": warning: " + warning);
    if (!read) {
        PrintProblem(input + ": " + error);
        return false;
    }
    // The adjustment is applied once, on the model as read, before it is written.
    AdjustModel(model, request.adjustment);
    if (!WriteModelAny(model, output.path, output.name, request.to, error)) {
        PrintProblem(input + ": " + error);
        return false;
    }
    return true;
}

}  // namespace

int RunConvertCommand(const Arguments& args) {
    ConvertOptions given;
    qevcli::CommandLine line("qev", "convert", {"[OPTIONS] IN OUT", "[OPTIONS] IN... --to FMT [--out-dir DIR]"},
                             "Converts models between QEV, glTF 2.0 (.glb, .gltf) and qevhost's model JSON.\n"
                             "IN OUT takes both formats from the extensions; with --to, each IN becomes\n"
                             "a file of the same name in FMT, beside it or in DIR.");
    DefineConvertOptions(line, given);
    const int parsed = line.Parse(args);
    // Help, version and command-line errors end the command here with their status.
    if (parsed != qevcli::kRun) return parsed;
    ConvertRequest request;
    const std::string problem = ParseRequest(given, request);
    if (!problem.empty()) return line.UsageError(problem);
    // The folder must already exist and be a folder; a failed stat counts as not a folder.
    if (!request.outDir.empty()) {
        struct stat st;
        if (stat(request.outDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return line.UsageError("--out-dir " + request.outDir + ": not a folder");
    }
    std::vector<PlannedOutput> outputs;
    for (const std::string& input : request.inputs) {
        if (request.output.empty()) outputs.push_back({input, OutputPathFor(input, request), OutputName::kDerived});
        else outputs.push_back({input, request.output, OutputName::kGiven});
    }
    // Clashes are looked for before any conversion, so nothing is written when two outputs
    // collide.
    const std::string clash = FindOutputClash(request.inputs, outputs);
    if (!clash.empty()) return line.UsageError(clash);
    bool allConverted = true;
    // ConvertOne stands first, so every input is tried even after a failure; the status is 1 if
    // any conversion failed.
    for (const PlannedOutput& output : outputs) allConverted = ConvertOne(output, request) && allConverted;
    return allConverted ? 0 : 1;
}

}  // namespace qevtool
