// A private folder of qev's own among the system's temporary files (the
// preview page, the browser's profile), removed with all it holds.
#ifndef QEV_TOOL_SCRATCH_FOLDER_H
#define QEV_TOOL_SCRATCH_FOLDER_H

#include <string>

namespace qevtool {

// A new, empty folder whose name starts with prefix ("qev-preview-"). False
// with a one-line reason when none can be made.
bool MakeScratchFolder(const std::string& prefix, std::string& folder, std::string& error);

// Removes folder and everything in it; quietly leaves what cannot go.
void RemoveScratchFolder(const std::string& folder);

}  // namespace qevtool

#endif
