#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "file_identity.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace qevtool {

namespace {

// The system's reason for the last failure, or a plain one where it left none
// (a path naming a folder or a device is refused before any system call fails).
std::string Reason(int error, const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return S_ISDIR(info.st_mode) ? strerror(EISDIR) : "not a regular file";
    return error != 0 ? strerror(error) : "the write failed";
}

// The errno of the failure just seen. The Windows save's own calls
// (GetTempFileNameA, CreateFileA, ReplaceFileA) leave errno alone and say
// why through GetLastError: the usual reasons are taken from there.
int LastFailure() {
#ifdef _WIN32
    if (errno != 0) return errno;
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
        return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    default:
        return 0;
    }
#else
    return errno;
#endif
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
#ifdef _WIN32
    SetLastError(0);
#endif
    if (!OpenPendingFile(path.c_str(), &file)) {
        error = "cannot create a file beside " + path + ": " + Reason(LastFailure(), path);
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
#ifdef _WIN32
    SetLastError(0);
#endif
    if (!write(file, error)) {
        AbandonPendingFile(&file);
        return false;
    }
    if (!CommitPendingFile(&file)) {
        error = "cannot write " + path + ": " + Reason(LastFailure(), path);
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
