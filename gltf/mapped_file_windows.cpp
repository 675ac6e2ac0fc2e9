// Windows maps a file through a section object; the view keeps the section
// alive once its handle is closed. While the view exists Windows refuses to
// cut the file short, so the bytes cannot vanish under the reader.
#include "mapped_file.h"

#include <io.h>
#include <windows.h>

MappedFile::~MappedFile() {
    if (bytes_) UnmapViewOfFile(bytes_);
}

bool MappedFile::Map(FILE* file, size_t size) {
    if (size == 0 || bytes_) return false;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE) return false;
    const unsigned long long wide = size;
    const HANDLE section = CreateFileMappingW(handle, nullptr, PAGE_READONLY, DWORD(wide >> 32), DWORD(wide), nullptr);
    if (!section) return false;
    void* at = MapViewOfFile(section, FILE_MAP_READ, 0, 0, size);
    CloseHandle(section);
    if (!at) return false;
    bytes_ = at, size_ = size;
    return true;
}
