#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "file_identity.h"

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

// Whether the save, opened for path, resolved a link to reach its target: a
// link put at a derived name between DerivedNameProblem and the open. After
// the open the link no longer matters: the commit renames the temporary file
// onto the name, which replaces a link rather than writing through it.
bool SaveFollowedALink(const PendingFile& file, const std::string& path) {
#ifdef _WIN32
    (void)file;  // the save makes the path whole there; the name is asked instead
    return IsSymbolicLink(path);
#else
    return file.szTarget && path != file.szTarget;
#endif
}

}  // namespace

std::string DerivedNameProblem(const std::string& path) {
    if (!IsSymbolicLink(path)) return "";
    return "not written: " + path +
           " is a symbolic link, and qev writes through a link only when it is named as the output";
}

bool SaveOutputFile(const std::string& path, OutputName name, const OutputWriter& write, std::string& error) {
    if (name == OutputName::kDerived) {
        error = DerivedNameProblem(path);
        if (!error.empty()) return false;
    }
    PendingFile file;
    errno = 0;
    if (!OpenPendingFile(path.c_str(), &file)) {
        error = "cannot create a file beside " + path + ": " + Reason(errno, path);
        return false;
    }
    if (name == OutputName::kDerived && SaveFollowedALink(file, path)) {
        AbandonPendingFile(&file);
        error = DerivedNameProblem(path);
        if (error.empty()) error = "not written: " + path + " was replaced by a symbolic link while being saved";
        return false;
    }
    // What errno holds at a failed commit then comes from the writing or the
    // commit itself (a full disk seen by a write that was not checked).
    errno = 0;
    if (!write(file, error)) {
        AbandonPendingFile(&file);
        return false;
    }
    if (!CommitPendingFile(&file)) {
        error = "cannot write " + path + ": " + Reason(errno, path);
        return false;
    }
    return true;
}

bool SaveOutputFile(const std::string& path, OutputName name, const std::string& bytes, std::string& error) {
    return SaveOutputFile(
        path, name,
        [&](PendingFile& file, std::string&) {
            WritePending(&file, bytes.data(), bytes.size());
            return true;
        },
        error);
}

}  // namespace qevtool
