/*
 * Converts names between QEV bytes and UTF-8 in the code page that UseNameCodePage records in
 * g_codePage. The value 0 selects the built-in Latin-1 mapping, and any other number routes
 * through the system converter opened in name_code_page. Both directions read the same g_codePage,
 * so a change affects every later conversion.
 */
#include "name_text.h"

#include <cstdint>

#include "name_code_page.h"
#include "utf8_sequence.h"

namespace qevmodel {
namespace {

// 0 while names are Latin-1, which needs no converter.
unsigned g_codePage = 0;

}  // namespace

bool UseNameCodePage(const std::string& name) {
    size_t start = 0;
    if (name.size() > 2 && (name[0] == 'C' || name[0] == 'c') && (name[1] == 'P' || name[1] == 'p')) start = 2;
    // An optional CP prefix and at most five digits keep number at or below 99999, so the sum
    // below cannot overflow. "cp1251" gives start 2 and number 1251, while "CP" alone fails at its
    // first letter.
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
            // Bytes 0x80-0xFF become two bytes, so 0xE9 gives 0xC3 0xA9.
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
        const size_t length = Utf8SequenceAt(utf8, i, code);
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
        // An invalid sequence costs one '?' per byte, because length 0 advances a single byte.
        i += length > 0 ? length : 1;
    }
    return exact;
}

}  // namespace qevmodel
