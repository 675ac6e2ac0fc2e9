#include "dropped_files.h"

#include <cstdio>
#include <string>
#include <vector>

#include "console_window.h"
#include "file_content.h"
#include "file_identity.h"
#include "file_paths.h"
#include "gltf_read_options.h"
#include "model.h"
#include "model_files.h"
#include "output_file.h"
#include "output_plan.h"
#include "qev_commands.h"
#include "terminal_text.h"

namespace qevtool {

namespace {

// One dropped file: what it becomes, or why it is not converted.
struct DroppedFile {
    PlannedOutput output;
    ModelFormat to = ModelFormat::kUnknown;
    std::string problem;
};

// Another program's file is never replaced: a name that is taken, or that an
// earlier file of the call will take, gets a number, as a copy in Explorer
// does ("model (2).glb"). A name that is a symbolic link is not stepped over
// but refused: it was planted beside the file, and the user should know.
std::string FreeNameBeside(const std::string& input, const std::string& extension,
                           const std::vector<DroppedFile>& planned, std::string& problem) {
    const std::string stem = qevmodel::WithExtension(input, "");
    for (int number = 1; number < 1000; ++number) {
        const std::string name = number == 1 ? stem + extension : stem + " (" + std::to_string(number) + ")" + extension;
        problem = DerivedNameProblem(name);
        if (!problem.empty()) return "";
        bool taken = PathTaken(name);
        for (const DroppedFile& earlier : planned) taken = taken || earlier.output.path == name;
        if (!taken) return name;
    }
    problem = "not converted: every name for the result beside it is taken";
    return "";
}

DroppedFile PlanDropped(const std::string& input, const std::vector<DroppedFile>& planned) {
    DroppedFile file;
    file.output = {input, "", OutputName::kDerived};
    const ModelFormat from = InputFormatOf(input);  // by content first: a .qev that holds a glb is glTF
    if (from != ModelFormat::kQev && from != ModelFormat::kGlb && from != ModelFormat::kGltf) {
        file.problem = "not converted: only .qev, .glb and .gltf files are converted when dropped";
        return file;
    }
    file.to = from == ModelFormat::kQev ? ModelFormat::kGlb : ModelFormat::kQev;
    file.output.path = FreeNameBeside(input, file.to == ModelFormat::kGlb ? ".glb" : ".qev", planned, file.problem);
    return file;
}

// One file: its line goes to standard output when it was converted, to
// standard error when not.
bool ConvertOneDropped(const DroppedFile& file) {
    const std::string& input = file.output.input;
    if (!file.problem.empty()) {
        PrintProblem(input + ": " + file.problem);
        return false;
    }
    const std::string& output = file.output.path;
    msModel model;
    std::vector<std::string> warnings;
    std::string error;
    if (!ReadModelAny(input, GltfReadOptions(), model, warnings, error) ||
        !WriteModelAny(model, output, file.output.name, file.to, error)) {
        PrintProblem(input + ": not converted: " + error);
        return false;
    }
    // The result is beside the input: its name alone says where.
    std::string line = input + " -> " + qevmodel::NamePart(output);
    if (!warnings.empty()) {
        line += warnings.size() == 1 ? " (1 warning: " : " (" + std::to_string(warnings.size()) + " warnings: ";
        for (size_t i = 0; i < warnings.size(); ++i) line += (i ? "; " : "") + warnings[i];
        line += ")";
    }
    printf("%s\n", qevmodel::TerminalText(line).c_str());
    return true;
}

// The call's outputs, checked together before any is written.
int ConvertPlannedFiles(const Arguments& args) {
    std::vector<DroppedFile> planned;
    for (const std::string& input : args) planned.push_back(PlanDropped(input, planned));
    std::vector<PlannedOutput> outputs;
    for (const DroppedFile& file : planned)
        if (file.problem.empty()) outputs.push_back(file.output);
    const std::string clash = FindOutputClash(args, outputs);
    if (!clash.empty()) return UsageError(clash);
    bool allConverted = true;
    for (const DroppedFile& file : planned) {
        allConverted = ConvertOneDropped(file) && allConverted;
        fflush(stdout);
        fflush(stderr);
    }
    return allConverted ? 0 : 1;
}

}  // namespace

bool AreDroppedFiles(const Arguments& args) {
    if (args.empty()) return ConsoleOpenedForQevAlone();
    return !args[0].empty() && args[0][0] != '-' && PathTaken(args[0]) && !IsFolder(args[0]);
}

int ConvertDroppedFiles(const Arguments& args) {
    if (args.empty()) {
        printf("qev converts QEV model files to glTF 2.0 and back.\n"
               "Drop .qev, .glb or .gltf files on qev to convert each beside itself, or run it\n"
               "from a command prompt: qev --help lists every command.\n");
    }
    const int status = ConvertPlannedFiles(args);
    if (ConsoleOpenedForQevAlone()) {
        printf("Press Enter to close this window.\n");
        fflush(stdout);
        for (int c = getchar(); c != '\n' && c != EOF; c = getchar()) {
        }
    }
    return status;
}

}  // namespace qevtool
