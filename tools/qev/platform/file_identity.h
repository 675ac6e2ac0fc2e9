// Whether two paths name one file (the same file through another name, a
// link, or another spelling of the path), and whether a name is taken.
#ifndef QEV_TOOL_FILE_IDENTITY_H
#define QEV_TOOL_FILE_IDENTITY_H

#include <string>

namespace qevtool {

// True only when both exist and are the same file.
bool SameFile(const std::string& a, const std::string& b);

// True when something (a file, a folder, a link even to nothing) has this name.
bool PathTaken(const std::string& path);

// True when path names a folder.
bool IsFolder(const std::string& path);

}  // namespace qevtool

#endif
