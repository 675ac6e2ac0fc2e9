// A file's bytes where the system maps them, read-only, unmapped when the
// object goes: a large .glb is read without a copy, and its pages are shared
// with the system's file cache. mapped_file_<platform>.cpp does the mapping.
#ifndef QEV_GLTF_MAPPED_FILE_H
#define QEV_GLTF_MAPPED_FILE_H

#include <cstddef>
#include <cstdio>

class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    // Maps the first size bytes of the open file (size > 0). False when the
    // system refuses; the file may be closed once this returns.
    bool Map(FILE* file, size_t size);
    const unsigned char* Bytes() const { return static_cast<const unsigned char*>(bytes_); }

private:
    void* bytes_ = nullptr;
    size_t size_ = 0;
};

#endif
