/*
 * Runs qev check through the shared file-command path.
 */
#include "file_commands.h"

namespace qevtool {

int RunCheckCommand(const Arguments& args) { return RunFileCommand(FileCommand::kCheck, args); }

}  // namespace qevtool
