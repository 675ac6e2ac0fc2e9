#include "name_text.h"

#include <cstdint>

#include "name_code_page.h"

namespace qevmodel {
namespace {

// 0 while names are Latin-1, which needs no converter.
unsigned g_codePage = 0;

// The length of the UTF-8 character at text[i], 0 when the bytes there are
// not one; its code point in code.
size_t Utf8Character(const std::string& text, size_t i, uint32_t& code) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || length > text.size() - i) return 0;
    code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next >> 6) != 2) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    return length;
}

}  // namespace

bool UseNameCodePage(const std::string& name) {
    size_t start = 0;
    if (name.size() > 2 && (name[0] == 'C' || name[0] == 'c') && (name[1] == 'P' || name[1] == 'p')) start = 2;
    if (start == name.size() || name.size() - start > 5) return false;
    unsigned number = 0;
    for (size_t i = start; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        number = number * 10 + static_cast<unsigned>(name[i] - '0');
    }
    if (number == 0 || !OpenCodePage(number)) return false;
    g_codePage = number;
    return true;
}

std::string NameCodePageTitle() { return g_codePage == 0 ? "Latin-1" : "CP" + std::to_string(g_codePage); }

std::string Latin1ToUtf8(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (unsigned char b : bytes) {
        if (b < 0x80) {
            text += static_cast<char>(b);
        } else {
            text += static_cast<char>(0xC0 | (b >> 6));
            text += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return text;
}

std::string NameToUtf8(const std::string& bytes) {
    return g_codePage == 0 ? Latin1ToUtf8(bytes) : CodePageToUtf8(bytes);
}

bool NameFromUtf8(const std::string& utf8, std::string& bytes) {
    bytes.clear();
    bool exact = true;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t code = 0;
        const size_t length = Utf8Character(utf8, i, code);
        bool said = false;
        if (length > 0 && code != 0) {
            if (g_codePage == 0) {
                said = code <= 0xFF;
                if (said) bytes.push_back(static_cast<char>(code));
            } else {
                std::string encoded;
                // The host's names end at a NUL: a code page byte 0 cannot stand in one.
                said = CharacterToCodePage(utf8.substr(i, length), encoded) && !encoded.empty() &&
                       encoded.find('\0') == std::string::npos;
                if (said) bytes += encoded;
            }
        }
        if (!said) {
            bytes.push_back('?');
            exact = false;
        }
        i += length > 0 ? length : 1;
    }
    return exact;
}

}  // namespace qevmodel
