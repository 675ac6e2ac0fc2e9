#include "input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace qevmodel {
namespace {

const char* KindOf(unsigned mode) {
#ifdef _WIN32
    if ((mode & _S_IFMT) == _S_IFDIR) return "a folder";
    return "a device";
#else
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
#endif
}

bool IsRegular(unsigned mode) {
#ifdef _WIN32
    return (mode & _S_IFMT) == _S_IFREG;
#else
    return S_ISREG(mode);
#endif
}

}  // namespace

InputFile::~InputFile() {
    if (stream_) fclose(stream_);
}

bool InputFile::OpenWith(const std::string& path, int flags, std::string& error) {
#ifdef _WIN32
    (void)flags;
    stream_ = fopen(path.c_str(), "rb");
    if (!stream_) {
        error = strerror(errno);
        return false;
    }
    struct _stat64 info;
    if (_fstat64(_fileno(stream_), &info) != 0) {
#else
    // O_NONBLOCK: opening a FIFO with no writer returns at once instead of
    // waiting; the kind is then read from the file actually opened.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | flags);
    if (descriptor < 0) {
        error = errno == ELOOP && (flags & O_NOFOLLOW) ? "a symbolic link, not a file" : strerror(errno);
        return false;
    }
    stream_ = fdopen(descriptor, "rb");
    if (!stream_) {
        error = strerror(errno);
        close(descriptor);
        return false;
    }
    struct stat info;
    if (fstat(descriptor, &info) != 0) {
#endif
        error = strerror(errno);
        return false;
    }
    if (!IsRegular((unsigned)info.st_mode)) {
        error = std::string("not a regular file (") + KindOf((unsigned)info.st_mode) + ")";
        return false;
    }
    size_ = (uint64_t)info.st_size;
    return true;
}

bool InputFile::Open(const std::string& path, std::string& error) { return OpenWith(path, 0, error); }

bool InputFile::OpenNoLink(const std::string& path, std::string& error) {
#ifdef _WIN32
    return OpenWith(path, 0, error);
#else
    return OpenWith(path, O_NOFOLLOW, error);
#endif
}

bool InputFile::ReadAll(std::vector<unsigned char>& bytes, uint64_t limit, std::string& error) {
    // The size the file had when opened bounds what is held, whatever grows later.
    const uint64_t wanted = limit < size_ ? limit : size_;
    bytes.resize((size_t)wanted);
    if (fseek(stream_, 0, SEEK_SET) != 0) {
        error = strerror(errno);
        return false;
    }
    const size_t got = fread(bytes.data(), 1, bytes.size(), stream_);
    if (ferror(stream_)) {
        error = strerror(errno);
        return false;
    }
    bytes.resize(got);
    return true;
}

bool ReadInputFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
    InputFile file;
    return file.Open(path, error) && file.ReadAll(bytes, file.Size(), error);
}

bool JsonNestingWithinLimit(const char* text, size_t size, size_t& offset) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonNesting) {
                offset = i;
                return false;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

}  // namespace qevmodel
