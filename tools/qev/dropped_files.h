// qev FILE...: what Explorer runs when files are dropped on qev.exe (and the
// same on Linux, for a file manager or a quick conversion): each file is
// converted beside itself, .qev to .glb, .glb and .gltf to .qev.
#ifndef QEV_TOOL_DROPPED_FILES_H
#define QEV_TOOL_DROPPED_FILES_H

#include "qev_commands.h"

namespace qevtool {

// True when args (all after the program's name) are files to convert: the
// first is no option and names an existing file. Also when there are none
// and qev has a console window of its own: it was opened from Explorer.
bool AreDroppedFiles(const Arguments& args);

// Converts each file, one line per file; 0 when all were converted, else 1
// (2, with nothing written, when two results would be one file).
// With no file, says how qev is used. In a console window opened for qev
// alone, waits for Enter before ending, so that the window can be read.
int ConvertDroppedFiles(const Arguments& args);

}  // namespace qevtool

#endif
