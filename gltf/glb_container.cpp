#include "glb_container.h"

#include <cstring>

#include "little_endian.h"

namespace gltfqev {
namespace {

const uint32_t kMagic = 0x46546C67;      // "glTF"
const uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
const uint32_t kBinChunk = 0x004E4942;   // "BIN\0"

std::string At(size_t offset) { return " at byte " + std::to_string(offset); }

}  // namespace

bool LooksLikeGlb(const unsigned char* bytes, size_t size) { return size >= 4 && qev::GetU32(bytes) == kMagic; }

bool SplitGlb(const unsigned char* bytes, size_t size, GlbChunks& chunks, std::string& error) {
    chunks = GlbChunks();
    if (!LooksLikeGlb(bytes, size)) {
        error = "not a glb file (no glTF header at byte 0)";
        return false;
    }
    if (size < kGlbHeaderSize) {
        error = "the glb header is cut short" + At(size);
        return false;
    }
    const uint32_t version = qev::GetU32(bytes + 4);
    if (version != 2) {
        error = "glb version " + std::to_string(version) + At(4) + " (only 2 is read)";
        return false;
    }
    const uint32_t declared = qev::GetU32(bytes + 8);
    if (declared > size) {
        error = "the glb header" + At(8) + " gives a length of " + std::to_string(declared) + " bytes, the file holds " +
                std::to_string(size);
        return false;
    }
    // From here on only the declared length counts: what follows it is not the glb's.
    size_t off = kGlbHeaderSize;
    if (kGlbChunkHeaderSize > declared - off) {
        error = "the glb has no JSON chunk" + At(off);
        return false;
    }
    const uint32_t jsonLength = qev::GetU32(bytes + off);
    if (qev::GetU32(bytes + off + 4) != kJsonChunk) {
        error = "the glb's first chunk" + At(off) + " is not its JSON";
        return false;
    }
    off += kGlbChunkHeaderSize;
    if (jsonLength > declared - off) {
        error = "the glb's JSON chunk" + At(off - kGlbChunkHeaderSize) + " runs past the end of the file";
        return false;
    }
    chunks.json = bytes + off;
    chunks.jsonLength = jsonLength;
    off += jsonLength;
    // Chunks of other types may follow the BIN chunk; a reader skips them.
    if (kGlbChunkHeaderSize > declared - off || qev::GetU32(bytes + off + 4) != kBinChunk) return true;
    const uint32_t binLength = qev::GetU32(bytes + off);
    if (binLength > declared - off - kGlbChunkHeaderSize) {
        error = "the glb's BIN chunk" + At(off) + " runs past the end of the file";
        return false;
    }
    chunks.bin = bytes + off + kGlbChunkHeaderSize;
    chunks.binLength = binLength;
    return true;
}

void PadGlbJson(std::string& json) {
    while (json.size() % 4) json.push_back(' ');
}

bool GlbHead(uint64_t jsonLength, uint64_t binLength, unsigned char head[kGlbHeaderSize + kGlbChunkHeaderSize],
             std::string& error) {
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

void BinChunkHead(uint32_t binLength, unsigned char head[kGlbChunkHeaderSize]) {
    qev::PutU32(head, binLength);
    qev::PutU32(head + 4, kBinChunk);
}

bool MakeGlb(const std::string& json, const std::vector<unsigned char>& bin, std::vector<unsigned char>& glb,
             std::string& error) {
    unsigned char head[kGlbHeaderSize + kGlbChunkHeaderSize];
    if (!GlbHead(json.size(), bin.size(), head, error)) return false;
    glb.clear();
    glb.reserve(qev::GetU32(head + 8));
    glb.insert(glb.end(), head, head + sizeof(head));
    glb.insert(glb.end(), json.begin(), json.end());
    if (!bin.empty()) {
        unsigned char binHead[kGlbChunkHeaderSize];
        BinChunkHead((uint32_t)bin.size(), binHead);
        glb.insert(glb.end(), binHead, binHead + sizeof(binHead));
        glb.insert(glb.end(), bin.begin(), bin.end());
    }
    return true;
}

}  // namespace gltfqev
