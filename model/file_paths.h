// Paths as qev takes them apart and puts them together: one rule for every
// platform's file names, and the file:// address of a path on disk.
#ifndef QEV_MODEL_FILE_PATHS_H
#define QEV_MODEL_FILE_PATHS_H

#include <string>

namespace qevmodel {

enum class UrlPathStyle {
    kPosix,    // '/' between folders
    kWindows,  // '\' between folders as well (written '/'), and the drive's ':' kept ("C:")
};

// prefix + path with letters, digits and "/-._~" kept and every other byte
// %-escaped: "file://" before an absolute POSIX path, "file:///" before a
// Windows one that starts with its drive.
std::string FileUrlOf(const std::string& prefix, const std::string& path, UrlPathStyle style);

}  // namespace qevmodel

#endif
