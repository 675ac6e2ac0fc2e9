// The files a .gltf names for its buffers. The .gltf may come from a stranger,
// so a buffer is read only from a regular file inside the .gltf's own folder:
//
// - the URI is percent-decoded first (%2e%2e is "..");
// - an absolute path, a URI with a scheme (file:, http:, ...) other than data:
//   and an empty one are refused;
// - the path's real location, after ".." and symbolic links, must lie inside
//   the real location of the .gltf's folder; the current folder is never
//   looked in;
// - the file is opened without blocking and checked as opened: a FIFO, a
//   device or a folder is refused;
// - at most byteLength bytes are read, and a file shorter than that is refused.
#ifndef QEV_GLTF_EXTERNAL_BUFFERS_H
#define QEV_GLTF_EXTERNAL_BUFFERS_H

#include <cstdint>
#include <string>
#include <vector>

namespace qevgltf {

// Whether uri is carried inside the file (a data: URI), read by the parser.
bool IsDataUri(const std::string& uri);

// Reads the buffer uri names for a .gltf in folder ("" or "." for the current
// one); bytes gets exactly byteLength bytes. On failure a reason in a few words,
// without the file's contents.
bool ReadExternalBuffer(const std::string& folder, const std::string& uri, uint64_t byteLength,
                        std::vector<unsigned char>& bytes, std::string& error);

}  // namespace qevgltf

#endif
