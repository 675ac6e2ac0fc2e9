// qevhost's command line: import, export and info, each with its options.
#ifndef QEVHOST_HOST_COMMAND_LINE_H
#define QEVHOST_HOST_COMMAND_LINE_H

#include <string>
#include <vector>

namespace qevhost {

enum class Command { kInfo, kImport, kExport };

struct HostOptions {
    Command command = Command::kInfo;
    std::string qevPath;     // the file the dialog answers with
    std::string modelPath;   // export's MODEL.json, or import's --into
    std::string plugInPath;  // empty: the plug-in beside qevhost
    bool cancel = false;
    bool nullModel = false;
    bool summary = false;
};

// args without the program name. Runs the command they name and returns the
// exit status; a usage error is one line on standard error and status 2.
int RunCommandLine(const std::vector<std::string>& args);

}  // namespace qevhost

#endif
