// The C library's stat gives every file on Windows the same inode number, so
// a file is known by its volume's serial number and its index on the volume.
#include "file_identity.h"

#include <windows.h>

namespace qevtool {

bool IdentifyFile(const std::string& path, bool followLinks, FileIdentity& identity) {
    // No access asked for: enough to read the identity of a file another
    // program holds open, and of a folder (backup semantics).
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known) return false;
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = ((unsigned long long)info.nFileIndexHigh << 32) | info.nFileIndexLow;
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    FileIdentity ia, ib;
    return IdentifyFile(a, true, ia) && IdentifyFile(b, true, ib) && ia == ib;
}

bool PathTaken(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsSymbolicLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace qevtool
