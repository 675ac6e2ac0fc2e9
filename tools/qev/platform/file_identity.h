// Whether two paths name one file (the same file through another name, a
// link, or another spelling of the path), and whether a name is taken.
#ifndef QEV_TOOL_FILE_IDENTITY_H
#define QEV_TOOL_FILE_IDENTITY_H

#include <string>

namespace qevtool {

// What tells one file from every other while both exist: the device and
// inode on POSIX, the volume's serial number and the file's index on Windows.
struct FileIdentity {
    unsigned long long volume = 0;
    unsigned long long index = 0;
    bool operator==(const FileIdentity& other) const { return volume == other.volume && index == other.index; }
};

// The identity of what path names: the file at the end of its links, or with
// followLinks false the link itself. False when nothing has that name.
bool IdentifyFile(const std::string& path, bool followLinks, FileIdentity& identity);

// True only when both exist and are the same file.
bool SameFile(const std::string& a, const std::string& b);

// True when something (a file, a folder, a link even to nothing) has this name.
bool PathTaken(const std::string& path);

// True when path names a folder.
bool IsFolder(const std::string& path);

// True when path itself is a symbolic link (on Windows any reparse point:
// a symbolic link or a junction).
bool IsSymbolicLink(const std::string& path);

}  // namespace qevtool

#endif
