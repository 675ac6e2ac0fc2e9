// qev view FILE.qev|.glb|.gltf [-o PAGE.html]: one HTML page holding the model
// and the viewer, which works offline from disk.
#include <cstdio>

#include "command_line.h"
#include "file_paths.h"
#include "output_file.h"
#include "output_plan.h"
#include "qev_commands.h"
#include "view_source.h"
#include "viewer_page.h"

namespace qevtool {

namespace {

struct ViewOptions {
    std::vector<std::string> files;
    std::string output;
    std::string codepage;
};

// The command line of view: one line per option.
void DefineViewOptions(qevcli::CommandLine& line, ViewOptions& options) {
    line.Value("-o", "PAGE.html", options.output, "write the page to PAGE.html (default: FILE's name with .html)");
    line.Value("--codepage", "CP", options.codepage, kCodePageHelp);
    line.Operands(options.files);
}

}  // namespace

int RunViewCommand(const Arguments& args) {
    ViewOptions options;
    qevcli::CommandLine line("qev", "view", {"[-o PAGE.html] FILE"},
                             "Writes one HTML page holding the model (QEV, .glb or .gltf) and the viewer;\n"
                             "the page works offline, straight from disk.");
    DefineViewOptions(line, options);
    const int parsed = line.Parse(args);
    if (parsed != qevcli::kRun) return parsed;
    // Every check up to the clash test returns status 2 before any file is read or written.
    if (options.files.empty()) return line.UsageError("no file given");
    if (options.files.size() > 1) return line.UsageError("one file at a time");
    // Must run before LoadViewSource, since it sets the code page in which the QEV file's names
    // are read.
    const std::string codepageProblem = UseCodePageOption(options.codepage);
    if (!codepageProblem.empty()) return line.UsageError(codepageProblem);
    const std::string& input = options.files[0];
    if (!ViewerPageAvailable()) return UsageError(ViewerMissingMessage());
    // With no -o the page is the input's name with .html (ship.qev gives ship.html) and is marked
    // kDerived; a -o path is marked kGiven, and SaveOutputFile is told which.
    const PlannedOutput output =
        options.output.empty() ? PlannedOutput{input, qevmodel::WithExtension(input, ".html"), OutputName::kDerived}
                               : PlannedOutput{input, options.output, OutputName::kGiven};
    // The planned page is tested against the input list, so a page that clashes with the input is
    // a usage error found before anything is touched.
    const std::string clash = FindOutputClash(options.files, {output});
    if (!clash.empty()) return line.UsageError(clash);

    // The file failed from here on: status 1, as convert gives.
    std::string error;
    const std::string refused = OutputProblem(output);
    if (!refused.empty()) {
        PrintProblem(input + ": " + refused);
        return 1;
    }
    ViewSource source;
    if (!LoadViewSource(input, source, error)) {
        // Not prefixed with the input: LoadViewSource's reason already starts with the path, while
        // OutputProblem's and SaveOutputFile's do not.
        PrintProblem(error);
        return 1;
    }
    if (!SaveOutputFile(output.path, output.name, MakeViewerPage(source.header, source.glb), error)) {
        PrintProblem(input + ": " + error);
        return 1;
    }
    return 0;
}

}  // namespace qevtool
