// Reading UTF-8 one character at a time, strictly (no overlong forms, no
// surrogates, nothing past U+10FFFF), for the model library's text functions.
#ifndef QEV_MODEL_UTF8_SEQUENCE_H
#define QEV_MODEL_UTF8_SEQUENCE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace qevmodel {

// The length of the valid UTF-8 sequence at text[at], its code point in code;
// 0 when the bytes there are not one.
inline size_t Utf8SequenceAt(const std::string& text, size_t at, uint32_t& code) {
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

}  // namespace qevmodel

#endif
