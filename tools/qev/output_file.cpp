#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "path_parts.h"
#include "file_commit.h"

namespace qevtool {

namespace {

// The system's reason for the last failure, or a plain one where it left none
// (a path naming a folder or a device is refused before any system call fails).
std::string Reason(int error, const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return strerror(EISDIR);
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return "not a regular file";
    return error != 0 ? strerror(error) : "the write failed";
}

}  // namespace

bool SaveOutputFile(const std::string& path, const OutputWriter& write, std::string& error) {
    PendingFile file;
    errno = 0;
    if (!OpenPendingFile(path.c_str(), &file)) {
        error = "cannot create a file beside " + path + ": " + Reason(errno, path);
        return false;
    }
    if (!write(file.stream, error)) {
        AbandonPendingFile(&file);
        return false;
    }
    errno = 0;
    if (!CommitPendingFile(&file)) {
        error = "cannot write " + path + ": " + Reason(errno, path);
        return false;
    }
    return true;
}

bool SaveOutputFile(const std::string& path, const std::string& bytes, std::string& error) {
    return SaveOutputFile(
        path,
        [&](std::FILE* out, std::string&) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            return true;
        },
        error);
}

std::string ReplaceExtension(const std::string& path, const std::string& newExtension) {
    const size_t dot = ExtensionDot(path);
    return (dot == std::string::npos ? path : path.substr(0, dot)) + newExtension;
}

}  // namespace qevtool
