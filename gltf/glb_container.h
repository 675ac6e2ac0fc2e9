// The binary glTF container (.glb): a 12-byte header ("glTF", version 2, the
// file's length), a JSON chunk, then an optional BIN chunk; each chunk is its
// length, its type and its bytes, a multiple of 4 long. The one place that
// splits a glb and the one that writes its headers.
#ifndef QEV_GLTF_GLB_CONTAINER_H
#define QEV_GLTF_GLB_CONTAINER_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace qevgltf {

constexpr size_t kGlbHeaderSize = 12;
constexpr size_t kGlbChunkHeaderSize = 8;

// Whether bytes start as a glb does (its magic), whatever follows.
bool LooksLikeGlb(const unsigned char* bytes, size_t size);

// A glb's chunks, pointing into the bytes it was split from.
struct GlbChunks {
    const unsigned char* json = nullptr;
    size_t jsonLength = 0;
    const unsigned char* bin = nullptr;  // null when there is no BIN chunk
    size_t binLength = 0;
};

// Checks the header (magic, version 2, a length within the bytes), the JSON
// chunk that must come first and a BIN chunk if one follows, each within the
// file. False with one line naming the problem and its byte offset.
bool SplitGlb(const unsigned char* bytes, size_t size, GlbChunks& chunks, std::string& error);

// The 20 bytes before the JSON text: the file header and the JSON chunk's,
// for a JSON of jsonLength bytes (padded with spaces to a multiple of 4) and
// a BIN chunk of binLength bytes (0: no BIN chunk; else a multiple of 4).
// False with one line when the file would not fit a glb's 32-bit lengths.
bool GlbHead(uint64_t jsonLength, uint64_t binLength, unsigned char head[kGlbHeaderSize + kGlbChunkHeaderSize],
             std::string& error);
// The 8 bytes before the BIN chunk's bytes.
void BinChunkHead(uint32_t binLength, unsigned char head[kGlbChunkHeaderSize]);

}  // namespace qevgltf

#endif
