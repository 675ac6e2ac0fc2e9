#include "dropped_files.h"

#include <cstdio>
#include <string>
#include <vector>

#include "console_window.h"
#include "file_content.h"
#include "file_identity.h"
#include "gltf_read_options.h"
#include "model.h"
#include "model_files.h"
#include "output_file.h"
#include "path_parts.h"
#include "qev_commands.h"
#include "terminal_text.h"

namespace qevtool {

namespace {

// Another program's file is never replaced: a name that is taken gets a
// number, as a copy in Explorer does ("model (2).glb").
std::string FreeNameBeside(const std::string& input, const std::string& extension) {
    const std::string plain = ReplaceExtension(input, extension);
    if (!PathTaken(plain)) return plain;
    const std::string stem = ReplaceExtension(input, "");
    for (int number = 2; number < 1000; ++number) {
        const std::string numbered = stem + " (" + std::to_string(number) + ")" + extension;
        if (!PathTaken(numbered)) return numbered;
    }
    return "";
}

// One file: its line goes to standard output when it was converted, to
// standard error when not.
bool ConvertOneDropped(const std::string& input) {
    const ModelFormat from = InputFormatOf(input);  // by content first: a .qev that holds a glb is glTF
    if (from != ModelFormat::kQev && from != ModelFormat::kGlb && from != ModelFormat::kGltf) {
        PrintProblem(input + ": not converted: only .qev, .glb and .gltf files are converted when dropped");
        return false;
    }
    const ModelFormat to = from == ModelFormat::kQev ? ModelFormat::kGlb : ModelFormat::kQev;
    const std::string output = FreeNameBeside(input, to == ModelFormat::kGlb ? ".glb" : ".qev");
    if (output.empty()) {
        PrintProblem(input + ": not converted: every name for the result beside it is taken");
        return false;
    }
    msModel model;
    std::vector<std::string> warnings;
    std::string error;
    if (!ReadModelAny(input, GltfReadOptions(), model, warnings, error) ||
        !WriteModelAny(model, output, to, error)) {
        PrintProblem(input + ": not converted: " + error);
        return false;
    }
    // The result is beside the input: its name alone says where.
    const size_t slash = LastPathSeparator(output);
    std::string line = input + " -> " + (slash == std::string::npos ? output : output.substr(slash + 1));
    if (!warnings.empty()) {
        line += warnings.size() == 1 ? " (1 warning: " : " (" + std::to_string(warnings.size()) + " warnings: ";
        for (size_t i = 0; i < warnings.size(); ++i) line += (i ? "; " : "") + warnings[i];
        line += ")";
    }
    printf("%s\n", qevmodel::TerminalText(line).c_str());
    return true;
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
    bool allConverted = true;
    for (const std::string& input : args) {
        allConverted = ConvertOneDropped(input) && allConverted;
        fflush(stdout);
        fflush(stderr);
    }
    if (ConsoleOpenedForQevAlone()) {
        printf("Press Enter to close this window.\n");
        fflush(stdout);
        for (int c = getchar(); c != '\n' && c != EOF; c = getchar()) {
        }
    }
    return allConverted ? 0 : 1;
}

}  // namespace qevtool
