/*
 * Walks UTF-8 text one character at a time, copying valid characters and replacing controls and
 * undecodable bytes with a \xHH escape.
 */
#include "terminal_text.h"

#include <cstdint>
#include <cstdio>

#include "utf8_sequence.h"

namespace qevmodel {
namespace {

void AppendEscaped(uint32_t code, std::string& out) {
    char text[8];
    // Codes that reach here are at most 0x9F, so four characters and a NUL fit in text.
    std::snprintf(text, sizeof(text), "\\x%02X", (unsigned)code);
    out += text;
}

bool IsControl(uint32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

}  // namespace

std::string TerminalText(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        uint32_t code = 0;
        const size_t length = Utf8SequenceAt(utf8, at, code);
        if (length == 0) {
            // The escape holds the raw byte, one escape per byte.
            AppendEscaped((unsigned char)utf8[at], out);
            ++at;
            continue;
        }
        if (IsControl(code)) AppendEscaped(code, out);
        else out.append(utf8, at, length);
        at += length;
    }
    return out;
}

}  // namespace qevmodel
