/*
 * Converts between one code page and UTF-8 through two iconv descriptors held in file-level state,
 * one for each direction. OpenCodePage replaces both together, and the two conversion functions
 * use whichever pair it installed last. Each conversion first resets its descriptor's shift state,
 * so a stateful encoding left in the middle of a sequence by an earlier call cannot change the
 * next result.
 */
#include <cerrno>
#include <iconv.h>
#include <string>

#include "name_code_page.h"

namespace qevmodel {
namespace {

const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
iconv_t g_toUtf8 = kNone;
iconv_t g_fromUtf8 = kNone;

}  // namespace

bool OpenCodePage(unsigned number) {
    const std::string name = "CP" + std::to_string(number);
    const iconv_t toUtf8 = iconv_open("UTF-8", name.c_str());
    if (toUtf8 == kNone) return false;
    const iconv_t fromUtf8 = iconv_open(name.c_str(), "UTF-8");
    if (fromUtf8 == kNone) {
        iconv_close(toUtf8);
        return false;
    }
    // Both new descriptors exist before the old ones are closed, so a failed open leaves the
    // previous code page in use.
    if (g_toUtf8 != kNone) iconv_close(g_toUtf8);
    if (g_fromUtf8 != kNone) iconv_close(g_fromUtf8);
    g_toUtf8 = toUtf8;
    g_fromUtf8 = fromUtf8;
    return true;
}

std::string CodePageToUtf8(const std::string& bytes) {
    std::string text;
    // iconv takes a non-const input pointer, so it works on a copy.
    std::string in = bytes;
    char* inPtr = &in[0];
    size_t inLeft = in.size();
    char out[256];
    iconv(g_toUtf8, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        char* outPtr = out;
        size_t outLeft = sizeof out;
        const size_t result = iconv(g_toUtf8, &inPtr, &inLeft, &outPtr, &outLeft);
        text.append(out, static_cast<size_t>(outPtr - out));
        // E2BIG only means the 256-byte buffer is full; the loop keeps its output and goes on
        // converting.
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            // An undefined or cut-off sequence: one replacement per byte, then go on.
            text += "\xEF\xBF\xBD";
            ++inPtr;
            --inLeft;
            iconv(g_toUtf8, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return text;
}

bool CharacterToCodePage(const std::string& character, std::string& bytes) {
    std::string in = character;
    char* inPtr = &in[0];
    size_t inLeft = in.size();
    char out[16];
    char* outPtr = out;
    size_t outLeft = sizeof out;
    iconv(g_fromUtf8, nullptr, nullptr, nullptr, nullptr);
    if (iconv(g_fromUtf8, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return false;
    // A stateful encoding's return to its first state is part of the bytes.
    if (iconv(g_fromUtf8, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) return false;
    bytes.assign(out, static_cast<size_t>(outPtr - out));
    return true;
}

}  // namespace qevmodel
