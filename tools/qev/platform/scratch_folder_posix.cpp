#include "scratch_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace qevtool {

bool MakeScratchFolder(const std::string& prefix, std::string& folder, std::string& error) {
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    if (!mkdtemp(&pattern[0])) {  // made for this user alone (mode 0700)
        error = "cannot make a scratch folder in /tmp (" + std::string(strerror(errno)) + ")";
        return false;
    }
    folder = pattern;
    return true;
}

void RemoveScratchFolder(const std::string& folder) {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

}  // namespace qevtool
