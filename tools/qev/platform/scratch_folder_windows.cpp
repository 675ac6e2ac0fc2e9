#define _CRT_RAND_S  // rand_s: random numbers from the system
#include "scratch_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <windows.h>

#include "interrupt_cleanup.h"
#include "utf16_windows.h"

namespace qevtool {

bool MakeScratchFolder(const std::string& prefix, std::string& folder, std::string& error) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) {
        error = "cannot find the folder for temporary files";
        return false;
    }
    // A random name, made only where none is: the folder is new and ours.
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned int random = 0;
        if (rand_s(&random) != 0) break;
        char suffix[16];
        snprintf(suffix, sizeof suffix, "%08x", random);
        const std::wstring candidate = std::wstring(temp, length) + Utf8ToUtf16(prefix + suffix);
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            folder = Utf16ToUtf8(candidate);
            RemoveFolderOnInterrupt(folder);
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    error = "cannot make a scratch folder in " + Utf16ToUtf8(std::wstring(temp, length));
    return false;
}

void RemoveScratchFolder(const std::string& folder) {
    std::error_code ignored;
    // u8path: the name is UTF-8, which a plain path would read in another code.
    if (folder.empty()) return;
    std::filesystem::remove_all(std::filesystem::u8path(folder), ignored);
    ForgetFolderOnInterrupt(folder);
}

}  // namespace qevtool
