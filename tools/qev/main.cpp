// qev: inspect, check, convert and show QEV model files.
#include <cstdio>
#include <new>
#include <stdexcept>

#include "command_line.h"
#include "dropped_files.h"
#include "process_setup.h"
#include "qev_commands.h"
#include "terminal_text.h"

namespace qevtool {

namespace {

const std::vector<qevcli::Command> kCommands = {
    {"info", "describe each file: meshes, vertices, triangles, geostates, bones", RunInfoCommand},
    {"check", "check each file and list every problem with its place", RunCheckCommand},
    {"convert", "convert between QEV, glTF 2.0 (.glb, .gltf) and model JSON", RunConvertCommand},
    {"view", "write an HTML page that shows the model in a browser", RunViewCommand},
    {"preview", "take a PNG picture of each model", RunPreviewCommand},
};

// "qev FILE...", as when files are dropped on qev.exe.
int ConvertDroppedOrGoOn(const Arguments& args) {
    return AreDroppedFiles(args) ? ConvertDroppedFiles(args) : qevcli::kRun;
}

}  // namespace

void PrintProblem(const std::string& message) {
    fflush(stdout);  // a report's lines before it stay before it
    const std::string line = "qev: " + qevmodel::TerminalText(message) + "\n";
    fwrite(line.data(), 1, line.size(), stderr);
}

int UsageError(const std::string& message) {
    PrintProblem(message);
    return 2;
}

}  // namespace qevtool

int main(int argc, char** argv) {
    using namespace qevtool;
    PrepareProcess();
    const Arguments args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (args.empty() && AreDroppedFiles(args)) return ConvertDroppedFiles(args);  // a double-click on qev.exe
    // The last guard: each file is handled under its own, so this only
    // catches what lies outside any file.
    try {
        return qevcli::RunProgram("qev",
                                  "Reads, checks, converts and shows QEV model files. \"qev FILE...\" converts each\n"
                                  "file beside itself, QEV to .glb and glTF to .qev (what dropping files on\n"
                                  "qev.exe does).",
                                  kCommands, args, ConvertDroppedOrGoOn);
    } catch (const std::bad_alloc&) {
        PrintProblem("not enough memory");
    } catch (const std::exception&) {
        PrintProblem("stopped by an unexpected value");
    }
    return 1;
}
