// qev preview FILE... [-o OUT.png | --out-dir DIR] [--size WxH]: a PNG of each
// model from the viewer page's fixed three-quarter view, taken by one headless
// browser for all files.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command_line.h"
#include "file_paths.h"
#include "headless_browser.h"
#include "output_file.h"
#include "output_plan.h"
#include "qev_commands.h"
#include "scratch_folder.h"
#include "view_source.h"
#include "viewer_page.h"

namespace qevtool {

namespace {

const int kMaxSide = 8192;

bool ParseSize(const std::string& text, int& width, int& height) {
    char* end = nullptr;
    const long w = strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || (*end != 'x' && *end != 'X')) return false;
    const char* rest = end + 1;
    const long h = strtol(rest, &end, 10);
    if (end == rest || *end != '\0' || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return false;
    width = int(w);
    height = int(h);
    return true;
}


// The page goes to a private folder of its own: the browser opens it from disk.
struct ScratchPage {
    std::string folder;
    std::string path;
    ~ScratchPage() { RemoveScratchFolder(folder); }
};

struct PreviewOptions {
    std::vector<std::string> files;
    std::string output;
    std::string outDir;
    std::string size;
    std::string codepage;
};

// The command line of preview: one line per option.
void DefinePreviewOptions(qevcli::CommandLine& line, PreviewOptions& options) {
    line.Value("-o", "OUT.png", options.output, "the picture's file (one FILE only; default: FILE's name with .png)");
    line.Value("--out-dir", "DIR", options.outDir, "write the pictures into DIR");
    line.Value("--size", "WxH", options.size, "the picture's size in pixels, each side 1 to 8192 (default 800x600)");
    line.Value("--codepage", "CP", options.codepage, kCodePageHelp);
    line.Operands(options.files);
}

// Where each picture goes: -o's file, or the input's name with .png, beside it
// or in --out-dir.
std::vector<PlannedOutput> PictureOutputs(const PreviewOptions& options) {
    std::vector<PlannedOutput> outputs;
    const std::string& outDir = options.outDir;
    for (const std::string& input : options.files) {
        if (!options.output.empty()) {
            outputs.push_back({input, options.output, OutputName::kGiven});
        } else {
            const std::string picture = qevmodel::WithExtension(input, ".png");
            const std::string target = outDir.empty() ? picture : qevmodel::InFolder(outDir, qevmodel::NamePart(picture));
            outputs.push_back({input, target, OutputName::kDerived});
        }
    }
    return outputs;
}

// Takes and saves each picture with one browser, started for the first file
// that loads. Returns the command's status.
int TakePictures(const std::vector<PlannedOutput>& outputs, const std::string& browserProgram, int width, int height) {
    ScratchPage scratch;
    std::string error;
    if (!MakeScratchFolder("qev-preview-", scratch.folder, error)) return UsageError("preview: " + error);
    scratch.path = scratch.folder + "/page.html";

    HeadlessBrowser browser;
    bool browserStarted = false;
    int status = 0;
    // A file that fails gives status 1 and the others are still done; only
    // what stops every picture (no browser, no scratch page) gives 2.
    for (const PlannedOutput& target : outputs) {
        const std::string& input = target.input;
        const std::string refused = OutputProblem(target);
        if (!refused.empty()) {
            PrintProblem(input + ": " + refused);
            status = 1;
            continue;
        }
        ViewSource source;
        if (!LoadViewSource(input, source, error)) {
            PrintProblem(error);
            status = 1;
            continue;
        }
        if (!SaveOutputFile(scratch.path, OutputName::kDerived, MakeViewerPage(source.header, source.glb), error)) {
            PrintProblem(error);
            return 2;
        }
        if (!browserStarted) {
            if (!browser.Start(browserProgram, error)) {
                PrintProblem("preview: cannot start " + browserProgram + ": " + error);
                return 2;
            }
            browserStarted = true;
        }
        std::vector<unsigned char> png;
        if (!browser.Picture(FileUrl(scratch.path) + "#preview", width, height, png, error)) {
            PrintProblem(input + ": " + error);
            status = 1;
            continue;
        }
        if (!SaveOutputFile(target.path, target.name, std::string(png.begin(), png.end()), error)) {
            PrintProblem(input + ": " + error);
            status = 1;
        }
    }
    return status;
}

}  // namespace

int RunPreviewCommand(const Arguments& args) {
    PreviewOptions options;
    qevcli::CommandLine line("qev", "preview", {"[OPTIONS] FILE..."},
                             "Takes a PNG picture of each model (QEV, .glb or .gltf) from the viewer's\n"
                             "three-quarter view, with a headless Chromium.");
    DefinePreviewOptions(line, options);
    const int parsed = line.Parse(args);
    if (parsed != qevcli::kRun) return parsed;
    const std::vector<std::string>& inputs = options.files;
    const std::string& output = options.output;
    int width = 800, height = 600;
    if (!options.size.empty() && !ParseSize(options.size, width, height))
        return line.UsageError("--size wants WIDTHxHEIGHT, each 1 to 8192 (e.g. 800x600), not '" + options.size + "'");
    if (inputs.empty()) return line.UsageError("no file given");
    const std::string codepageProblem = UseCodePageOption(options.codepage);
    if (!codepageProblem.empty()) return line.UsageError(codepageProblem);
    if (!output.empty() && !options.outDir.empty()) return line.UsageError("-o and --out-dir do not go together");
    if (!output.empty() && inputs.size() > 1) return line.UsageError("-o takes one file; use --out-dir for several");
    const std::vector<PlannedOutput> outputs = PictureOutputs(options);
    const std::string clash = FindOutputClash(inputs, outputs);
    if (!clash.empty()) return line.UsageError(clash);
    if (!ViewerPageAvailable()) return UsageError(ViewerMissingMessage());
    const std::string browserProgram = FindBrowser();
    if (browserProgram.empty()) return UsageError(MissingBrowserMessage());

    return TakePictures(outputs, browserProgram, width, height);
}

}  // namespace qevtool
