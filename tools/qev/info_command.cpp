/*
 * Runs info through the file walk it shares with check.
 */
#include "file_commands.h"

namespace qevtool {

int RunInfoCommand(const Arguments& args) { return RunFileCommand(FileCommand::kInfo, args); }

}  // namespace qevtool
