/*
 * Checks the header of a binary glTF container and parses its first chunk as a JSON object,
 * refusing bad magic, other versions and lengths that do not fit.
 */
#include "glb_container.h"

#include <cstdint>
#include <cstring>

namespace {

const uint32_t kMagic = 0x46546C67;      // "glTF"
const uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"

// The four bytes are read little-endian, so 01 00 00 00 gives 1. The caller must hold four bytes
// from at.
uint32_t U32At(const std::vector<unsigned char>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

}  // namespace

bool ReadGlbJson(const std::vector<unsigned char>& glb, nlohmann::json& json, std::string& error) {
    // Twenty bytes cover the header and the first chunk's length and type, so every U32At below
    // stays inside the vector.
    if (glb.size() < 20 || U32At(glb, 0) != kMagic) {
        error = "not a glb file (no glTF header)";
        return false;
    }
    if (U32At(glb, 4) != 2) {
        error = "glb version " + std::to_string(U32At(glb, 4)) + " (only 2 is read)";
        return false;
    }
    const uint32_t jsonLength = U32At(glb, 12);
    // jsonLength is compared with size minus 20, not 20 plus jsonLength with size, so a huge
    // length cannot overflow the sum.
    if (U32At(glb, 8) > glb.size() || U32At(glb, 16) != kJsonChunk || jsonLength > glb.size() - 20) {
        error = "damaged glb (chunk lengths do not fit the file)";
        return false;
    }
    // With exceptions off, bad JSON gives a discarded value instead of a throw.
    json = nlohmann::json::parse(glb.begin() + 20, glb.begin() + 20 + jsonLength, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        error = "damaged glb (its JSON chunk does not parse)";
        return false;
    }
    return true;
}
