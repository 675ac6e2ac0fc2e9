/*
 * Reads and writes the framing of a binary glTF. SplitGlb checks the 12-byte header, then finds
 * the JSON chunk and an optional BIN chunk right after it, as pointers into the caller's bytes; it
 * copies nothing. GlbHead and BinChunkHead fill the headers a writer puts before the JSON text and
 * before the BIN bytes, so the file goes out as head, JSON, BIN chunk head, BIN bytes. On failure
 * the split returns false with a single message naming a byte offset.
 */
#include "glb_container.h"

#include <algorithm>
#include <cstring>

#include "little_endian.h"

namespace qevgltf {
namespace {

const uint32_t kMagic = 0x46546C67;      // "glTF"
const uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
const uint32_t kBinChunk = 0x004E4942;   // "BIN\0"

// Suffix for error messages; offsets count from the first byte of the file.
std::string At(size_t offset) { return " at byte " + std::to_string(offset); }

}  // namespace

// Only the magic is compared, so 4 to 11 bytes pass here and are turned away by SplitGlb's
// header-size check.
bool LooksLikeGlb(const unsigned char* bytes, size_t size) { return size >= 4 && qev::GetU32(bytes) == kMagic; }

bool SplitGlb(const unsigned char* bytes, size_t size, GlbChunks& chunks, std::string& error) {
    // Cleared so that a file without a BIN chunk leaves bin null; a failure later on leaves any
    // chunk already found still set.
    chunks = GlbChunks();
    if (!LooksLikeGlb(bytes, size)) {
        error = "not a glb file (no glTF header at byte 0)";
        return false;
    }
    if (kGlbHeaderSize > size) {
        error = "the file is cut short in its glb header" + At(size);
        return false;
    }
    const uint32_t version = qev::GetU32(bytes + 4);
    if (version != 2) {
        error = "glb version " + std::to_string(version) + At(4) + " (only 2 is read)";
        return false;
    }
    // The chunks are checked against what the file holds first, so that a
    // file cut short is reported at the chunk it cuts; bytes past the length
    // the header gives are not the glb's.
    const uint32_t declared = qev::GetU32(bytes + 8);
    if (declared < kGlbHeaderSize) {
        error = "the glb header" + At(8) + " gives a length of " + std::to_string(declared) +
                " bytes, less than the header itself";
        return false;
    }
    // Chunks are read only up to the smaller of the real and declared lengths: size 100 with
    // declared 80 gives end 80, and bytes 80 to 99 are never looked at.
    const size_t end = std::min<size_t>(size, declared);
    size_t off = kGlbHeaderSize;
    // Both size and declared are at least 12 here, so end - off cannot wrap below zero.
    if (kGlbChunkHeaderSize > end - off) {
        error = "no JSON chunk" + At(off) + ": the file ends there";
        return false;
    }
    const uint32_t jsonLength = qev::GetU32(bytes + off);
    if (qev::GetU32(bytes + off + 4) != kJsonChunk) {
        error = "the first chunk" + At(off) + " is not the JSON chunk";
        return false;
    }
    // Compared against the bytes left rather than as off + length > end, so a length near 2^32
    // cannot overflow the sum.
    if (jsonLength > end - off - kGlbChunkHeaderSize) {
        error = "the JSON chunk" + At(off) + " is " + std::to_string(jsonLength) + " bytes long; the file holds " +
                std::to_string(end - off - kGlbChunkHeaderSize) + " after its header";
        return false;
    }
    chunks.json = bytes + off + kGlbChunkHeaderSize;
    chunks.jsonLength = jsonLength;
    // off may now equal end, and then no BIN chunk is looked for; a BIN chunk is found only
    // directly after the JSON.
    off += kGlbChunkHeaderSize + jsonLength;
    // Chunks of other types may follow the BIN chunk; a reader skips them.
    if (kGlbChunkHeaderSize <= end - off && qev::GetU32(bytes + off + 4) == kBinChunk) {
        const uint32_t binLength = qev::GetU32(bytes + off);
        if (binLength > end - off - kGlbChunkHeaderSize) {
            error = "the BIN chunk" + At(off) + " is " + std::to_string(binLength) + " bytes long; the file holds " +
                    std::to_string(end - off - kGlbChunkHeaderSize) + " after its header";
            return false;
        }
        chunks.bin = bytes + off + kGlbChunkHeaderSize;
        chunks.binLength = binLength;
    }
    // A declared length past the real size fails even when both chunks fit, e.g. declared 200 with
    // size 150 and the chunks ending at 120.
    if (declared > size) {
        error = "the glb header" + At(8) + " gives a length of " + std::to_string(declared) + " bytes; the file holds " +
                std::to_string(size);
        return false;
    }
    return true;
}

bool GlbHead(uint64_t jsonLength, uint64_t binLength, unsigned char head[kGlbHeaderSize + kGlbChunkHeaderSize],
             std::string& error) {
    // Summed in 64 bits so lengths near 4 GiB cannot wrap. The BIN header counts only when
    // binLength is nonzero: JSON 100 with no BIN gives 120, and with a BIN of 64 gives 192.
    const uint64_t total = kGlbHeaderSize + kGlbChunkHeaderSize + jsonLength +
                           (binLength == 0 ? 0 : kGlbChunkHeaderSize + binLength);
    if (total > 0xFFFFFFFFu) {
        error = "the model is too large for a .glb (" + std::to_string(total) + " bytes; at most 4 GiB)";
        return false;
    }
    qev::PutU32(head, kMagic);
    qev::PutU32(head + 4, 2);
    qev::PutU32(head + 8, (uint32_t)total);
    qev::PutU32(head + 12, (uint32_t)jsonLength);
    qev::PutU32(head + 16, kJsonChunk);
    return true;
}

// The length is written as given; it must equal the binLength passed to GlbHead, or the file
// length in the header will be wrong.
void BinChunkHead(uint32_t binLength, unsigned char head[kGlbChunkHeaderSize]) {
    qev::PutU32(head, binLength);
    qev::PutU32(head + 4, kBinChunk);
}

}  // namespace qevgltf
