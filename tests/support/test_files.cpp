/*
 * Test helpers for the file system. ReadFile and WriteFile move whole files through stdio.
 * TempFile names its file from the running test, the process id and a counter, and removes it on
 * destruction. ScratchFolder creates a folder with mkdtemp and removes its whole tree on
 * destruction. NamesIn sorts what a folder holds so that tests can compare lists.
 */
#include "test_files.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

bool FileExists(const std::string& path) {
    struct stat info;
    // Any stat failure, including a parent folder that cannot be searched, reads as absent.
    return stat(path.c_str(), &info) == 0;
}

Bytes ReadFile(const std::string& path) {
    Bytes bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        unsigned char chunk[4096];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
        std::fclose(file);
    }
    return bytes;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // An empty buffer writes nothing. fclose must also succeed, since buffered bytes reach the
    // file there.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

TempFile::TempFile(const Bytes& bytes) {
    // The counter is shared by all TempFiles, so several files in one test get distinct names.
    static int counter = 0;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "_" + test->name() : "file";
    for (char& c : name) {
        // Parameterized test names contain '/', which would otherwise become a path separator.
        if (c == '/') c = '_';
    }
    path_ = ::testing::TempDir() + "qev_" + name + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter) +
            ".qev";
    if (!WriteFile(path_, bytes)) ADD_FAILURE() << "cannot write " << path_;
}

TempFile::~TempFile() { std::remove(path_.c_str()); }

ScratchFolder::ScratchFolder() {
    const char* base = getenv("TMPDIR");
    // Uses TMPDIR when set and non-empty, otherwise /tmp. mkdtemp fills in the X's in place, so
    // the string's own buffer is passed.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qev-test-XXXXXX";
    if (!mkdtemp(&pattern[0])) throw std::runtime_error("cannot create a scratch folder");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::Names() const { return NamesIn(path_); }

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    // readdir returns names in no fixed order, so they are sorted.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> StoredInputsIn(const std::string& folder) {
    std::vector<std::string> paths;
    for (const std::string& name : NamesIn(folder))
        if (name != "README.md") paths.push_back(folder + "/" + name);
    return paths;
}

}  // namespace testsupport
