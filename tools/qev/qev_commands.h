// The commands of the qev tool. Each takes the arguments after its name and
// returns the exit status: 0 success, 1 a file failed (it could not be read,
// converted or written; the others were still handled), 2 a usage error (the
// command line, or outputs of the call that clash) with nothing written.
#ifndef QEV_TOOL_COMMANDS_H
#define QEV_TOOL_COMMANDS_H

#include <string>
#include <vector>

namespace qevtool {

using Arguments = std::vector<std::string>;

int RunInfoCommand(const Arguments& args);
int RunCheckCommand(const Arguments& args);
int RunConvertCommand(const Arguments& args);
int RunViewCommand(const Arguments& args);
int RunPreviewCommand(const Arguments& args);

// One line on standard error, "qev: <message>", with every control character
// of the message (a path, a name or a URI from a file) escaped.
void PrintProblem(const std::string& message);

// The same line, and the usage status 2.
int UsageError(const std::string& message);

// Makes codepage (a --codepage value such as "932" or "CP1251"; empty keeps
// Latin-1) the code page of QEV names. Returns "" or the usage problem.
std::string UseCodePageOption(const std::string& codepage);

// The --codepage line of each command that reads or writes names.
constexpr const char* kCodePageHelp = "QEV names are in code page CP (932, 1251, ...; default Latin-1)";

}  // namespace qevtool

#endif
