/*
 * Answers questions about files with stat and lstat: a file is known by its device and inode
 * numbers, which SameFile compares after following links on both paths.
 */
#include "file_identity.h"

#include <sys/stat.h>

namespace qevtool {

bool IdentifyFile(const std::string& path, bool followLinks, FileIdentity& identity) {
    struct stat info;
    // With followLinks false, lstat describes a link itself, so a link to nothing still has an
    // identity.
    if ((followLinks ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) != 0) return false;
    identity.volume = (unsigned long long)info.st_dev;
    identity.index = (unsigned long long)info.st_ino;
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    FileIdentity ia, ib;
    return IdentifyFile(a, true, ia) && IdentifyFile(b, true, ib) && ia == ib;
}

bool PathTaken(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsSymbolicLink(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace qevtool
