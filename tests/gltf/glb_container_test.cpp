// The glb container, against bytes written by hand from its layout: a 12-byte
// header ("glTF", version, length), then chunks of length, type and bytes.
#include <gtest/gtest.h>

#include "glb_container.h"
#include "gltf_test_support.h"

using testsupport::Bytes;
using testsupport::FromHex;

namespace {

// "glTF" 2, JSON "{}  " (4 bytes), BIN of 4 bytes 01 02 03 04: 36 bytes.
const char kWhole[] =
    "67 6C 54 46 02 00 00 00 24 00 00 00"
    "04 00 00 00 4A 53 4F 4E 7B 7D 20 20"
    "04 00 00 00 42 49 4E 00 01 02 03 04";

// In kWhole the JSON text starts at 20 and the BIN bytes at 32; SplitGlb returns pointers into the
// caller's bytes, not copies.
TEST(GlbContainer, SplitsTheJsonAndBinChunksWhereTheyLie) {
    const Bytes bytes = FromHex(kWhole);
    qevgltf::GlbChunks chunks;
    std::string error;
    ASSERT_TRUE(qevgltf::SplitGlb(bytes.data(), bytes.size(), chunks, error)) << error;
    EXPECT_EQ(chunks.json, bytes.data() + 20);
    EXPECT_EQ(chunks.jsonLength, 4u);
    EXPECT_EQ(chunks.bin, bytes.data() + 32);
    EXPECT_EQ(chunks.binLength, 4u);

    // No BIN chunk; an unknown chunk after the BIN chunk; bytes past the
    // header's length (not the glb's).
    const Bytes jsonOnly = FromHex("67 6C 54 46 02 00 00 00 18 00 00 00 04 00 00 00 4A 53 4F 4E 7B 7D 20 20");
    // A file with only a JSON chunk is accepted, and the BIN pointer is left null.
    ASSERT_TRUE(qevgltf::SplitGlb(jsonOnly.data(), jsonOnly.size(), chunks, error)) << error;
    EXPECT_EQ(chunks.bin, nullptr);
    Bytes more = FromHex(std::string(kWhole) + "04 00 00 00 58 59 5A 00 09 09 09 09");
    // Byte 8 begins the header's total length; raising it takes in the appended unknown chunk,
    // which is skipped while the BIN chunk before it is still reported.
    more[8] = 0x30;
    ASSERT_TRUE(qevgltf::SplitGlb(more.data(), more.size(), chunks, error)) << error;
    EXPECT_EQ(chunks.binLength, 4u);
    Bytes trailing = FromHex(std::string(kWhole) + "FF FF");
    // Two bytes beyond the header's total length are ignored rather than refused.
    ASSERT_TRUE(qevgltf::SplitGlb(trailing.data(), trailing.size(), chunks, error)) << error;
}

// Each message gives the byte offset where reading stopped, so the strings are compared exactly;
// the cut-BIN case drops the last two bytes of kWhole, so the BIN chunk asks for 4 bytes and finds
// 2.
TEST(GlbContainer, RefusesDamagedContainersNamingTheOffset) {
    const struct {
        const char* name;
        std::string hex;
        const char* error;
    } cases[] = {
        {"no magic", "00 00 00 00 02 00 00 00 18 00 00 00", "not a glb file (no glTF header at byte 0)"},
        {"cut in the header", "67 6C 54 46 02 00 00", "the file is cut short in its glb header at byte 7"},
        {"version 1", "67 6C 54 46 01 00 00 00 18 00 00 00", "glb version 1 at byte 4 (only 2 is read)"},
        {"length below the header", "67 6C 54 46 02 00 00 00 08 00 00 00",
         "the glb header at byte 8 gives a length of 8 bytes, less than the header itself"},
        {"no JSON chunk", "67 6C 54 46 02 00 00 00 0C 00 00 00", "no JSON chunk at byte 12: the file ends there"},
        {"BIN first", "67 6C 54 46 02 00 00 00 18 00 00 00 04 00 00 00 42 49 4E 00 01 02 03 04",
         "the first chunk at byte 12 is not the JSON chunk"},
        {"JSON past the end", "67 6C 54 46 02 00 00 00 18 00 00 00 FF 00 00 00 4A 53 4F 4E 7B 7D 20 20",
         "the JSON chunk at byte 12 is 255 bytes long; the file holds 4 after its header"},
        {"JSON past the header's length", "67 6C 54 46 02 00 00 00 17 00 00 00 04 00 00 00 4A 53 4F 4E 7B 7D 20 20",
         "the JSON chunk at byte 12 is 4 bytes long; the file holds 3 after its header"},
        // A length near 2^32 must not wrap around the bounds.
        {"BIN length near 2^32",
         "67 6C 54 46 02 00 00 00 24 00 00 00 04 00 00 00 4A 53 4F 4E 7B 7D 20 20 FC FF FF FF 42 49 4E 00 01 02 03 04",
         "the BIN chunk at byte 24 is 4294967292 bytes long; the file holds 4 after its header"},
        {"cut in the BIN chunk", std::string(kWhole).substr(0, std::string(kWhole).size() - 6),
         "the BIN chunk at byte 24 is 4 bytes long; the file holds 2 after its header"},
        {"header longer than the file", "67 6C 54 46 02 00 00 00 40 00 00 00 04 00 00 00 4A 53 4F 4E 7B 7D 20 20",
         "the glb header at byte 8 gives a length of 64 bytes; the file holds 24"},
    };
    // SCOPED_TRACE tags any failure with the case's name; every case must return false and also
    // give exactly its own message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = FromHex(c.hex);
        qevgltf::GlbChunks chunks;
        std::string error;
        EXPECT_FALSE(qevgltf::SplitGlb(bytes.data(), bytes.size(), chunks, error));
        EXPECT_EQ(error, c.error);
    }
}

// GlbHead writes the 12-byte header and the JSON chunk head for the given chunk lengths, and
// BinChunkHead writes the 8-byte BIN head; with the chunk bytes placed between them, the result
// must rebuild kWhole byte for byte.
TEST(GlbContainer, HeadersAsTheLayoutGivesThem) {
    unsigned char head[20], binHead[8];
    std::string error;
    ASSERT_TRUE(qevgltf::GlbHead(4, 4, head, error)) << error;
    qevgltf::BinChunkHead(4, binHead);
    Bytes written(head, head + 20);
    const Bytes json = FromHex("7B 7D 20 20"), bin = FromHex("01 02 03 04");
    written.insert(written.end(), json.begin(), json.end());
    written.insert(written.end(), binHead, binHead + 8);
    written.insert(written.end(), bin.begin(), bin.end());
    // Compared as hex strings, so a mismatch prints readable bytes.
    EXPECT_EQ(testsupport::ToHex(written), testsupport::ToHex(FromHex(kWhole)));
    // The total is both chunks plus 12 + 8 + 8 bytes of heads: 4,294,967,280 + 16 + 28 =
    // 4,294,967,324, more than a 32-bit length holds, so GlbHead refuses.
    EXPECT_FALSE(qevgltf::GlbHead(0xFFFFFFF0u, 16, head, error));
    EXPECT_EQ(error, "the model is too large for a .glb (4294967324 bytes; at most 4 GiB)");
}

}  // namespace
