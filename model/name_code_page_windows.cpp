#include <string>
#include <windows.h>

#include "name_code_page.h"

namespace qevmodel {
namespace {

UINT g_codePage = 0;

}  // namespace

bool OpenCodePage(unsigned number) {
    if (number > 65535 || !IsValidCodePage(number) || number == CP_UTF7) return false;
    g_codePage = number;
    return true;
}

std::string CodePageToUtf8(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return std::string();
    // Without MB_ERR_INVALID_CHARS Windows puts its replacement character in
    // place of an undefined byte, as the iconv build does.
    const int size = static_cast<int>(bytes.size());
    const int wide = MultiByteToWideChar(g_codePage, 0, bytes.data(), size, nullptr, 0);
    if (wide <= 0) return std::string();
    std::wstring text(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(g_codePage, 0, bytes.data(), size, &text[0], wide);
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, &utf8[0], length, nullptr, nullptr);
    return utf8;
}

bool CharacterToCodePage(const std::string& character, std::string& bytes) {
    wchar_t wide[4];
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, character.data(),
                                          static_cast<int>(character.size()), wide, 4);
    if (units <= 0) return false;
    char out[16];
    BOOL usedDefault = FALSE;
    // No best fit: a character the code page lacks is reported, not swapped for a look-alike.
    const int length = WideCharToMultiByte(g_codePage, WC_NO_BEST_FIT_CHARS, wide, units, out, sizeof out, nullptr,
                                           g_codePage >= 50000 ? nullptr : &usedDefault);
    if (length <= 0 || usedDefault) return false;
    bytes.assign(out, static_cast<size_t>(length));
    return true;
}

}  // namespace qevmodel
