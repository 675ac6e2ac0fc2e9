#include "scratch_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "interrupt_cleanup.h"

namespace qevtool {

namespace {

// $TMPDIR when it names a folder by its whole path, as other programs take it; else /tmp.
std::string TemporaryFilesFolder() {
    const char* chosen = getenv("TMPDIR");
    if (chosen && chosen[0] == '/') {
        std::string folder = chosen;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        std::error_code ignored;
        if (std::filesystem::is_directory(folder, ignored)) return folder == "/" ? "" : folder;
    }
    return "/tmp";
}

}  // namespace

bool MakeScratchFolder(const std::string& prefix, std::string& folder, std::string& error) {
    const std::string parent = TemporaryFilesFolder();
    std::string pattern = parent + "/" + prefix + "XXXXXX";
    const InterruptsHeld held;  // the folder is in the table before an interrupt can look
    if (!mkdtemp(&pattern[0])) {  // made for this user alone (mode 0700)
        error = "cannot make a scratch folder in " + (parent.empty() ? "/" : parent) + " (" + strerror(errno) + ")";
        return false;
    }
    folder = pattern;
    RemoveFolderOnInterrupt(folder);
    return true;
}

void RemoveScratchFolder(const std::string& folder) {
    if (folder.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    ForgetFolderOnInterrupt(folder);
}

}  // namespace qevtool
