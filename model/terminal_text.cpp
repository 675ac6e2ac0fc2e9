#include "terminal_text.h"

#include <cstdint>
#include <cstdio>

namespace qevmodel {
namespace {

void AppendEscaped(uint32_t code, std::string& out) {
    char text[8];
    std::snprintf(text, sizeof(text), "\\x%02X", (unsigned)code);
    out += text;
}

bool IsControl(uint32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// The length of the valid UTF-8 sequence at text[at], or 0.
size_t SequenceLength(const std::string& text, size_t at, uint32_t& code) {
    const unsigned char lead = (unsigned char)text[at];
    size_t length;
    uint32_t minimum;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = (unsigned char)text[at + k];
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string TerminalText(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        uint32_t code = 0;
        const size_t length = SequenceLength(utf8, at, code);
        if (length == 0) {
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
