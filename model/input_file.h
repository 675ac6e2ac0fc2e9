// Opening a file qev was asked to read, which may come from a stranger: only a
// regular file is read. A FIFO, a device or a folder (or a link to one) is
// refused at once: the file is opened without blocking and checked as opened,
// so a FIFO with no writer never stalls the call and /dev/zero is never read.
#ifndef QEV_MODEL_INPUT_FILE_H
#define QEV_MODEL_INPUT_FILE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qevmodel {

// An open regular file; closed when it goes.
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // False with a reason in a few words ("not a regular file (a FIFO)", or
    // the system's) when path cannot be read as a regular file.
    bool Open(const std::string& path, std::string& error);
    // The same for a path already resolved inside a folder: a last component
    // that is a symbolic link is refused too.
    bool OpenNoLink(const std::string& path, std::string& error);

    FILE* Stream() const { return stream_; }
    uint64_t Size() const { return size_; }

    // Reads at most limit bytes from the start (fewer if the file holds
    // fewer); false with the system's reason.
    bool ReadAll(std::vector<unsigned char>& bytes, uint64_t limit, std::string& error);

private:
    bool OpenWith(const std::string& path, int flags, std::string& error);
    FILE* stream_ = nullptr;
    uint64_t size_ = 0;
};

// Reads the whole regular file at path.
bool ReadInputFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error);

// The deepest nesting of arrays and objects every JSON reader of a file
// accepts. Parsers that recurse (tinygltf, printing) stay far from the
// stack's end below it, and no model qev reads or writes comes near it.
constexpr int kMaxJsonNesting = 64;

// Whether the JSON text nests arrays and objects at most kMaxJsonNesting
// deep; the scan skips strings and takes no memory. Malformed text passes
// (the parser refuses it). On false, offset is where the limit was passed.
bool JsonNestingWithinLimit(const char* text, size_t size, size_t& offset);

}  // namespace qevmodel

#endif
