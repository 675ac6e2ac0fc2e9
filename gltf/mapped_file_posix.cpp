/*
 * Maps a file's first bytes read-only with mmap, and releases them with munmap when the object is
 * destroyed.
 */
#include "mapped_file.h"

#include <sys/mman.h>

MappedFile::~MappedFile() {
    if (bytes_) munmap(bytes_, size_);
}

bool MappedFile::Map(FILE* file, size_t size) {
    if (size == 0 || bytes_) return false;
    void* at = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fileno(file), 0);
    if (at == MAP_FAILED) return false;
    bytes_ = at, size_ = size;
    return true;
}
