/*
 * Converts between UTF-8 and UTF-16 for Windows wide-character calls, each in two passes: the
 * first asks only for the length, the second fills a string of that length.
 */
#include "utf16_windows.h"

#include <windows.h>

namespace qevtool {

std::wstring Utf8ToUtf16(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    // A failed length query returns zero, leaving the result empty.
    std::wstring wide(size_t(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), &wide[0], size);
    return wide;
}

std::string Utf16ToUtf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(size_t(size > 0 ? size : 0), '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &narrow[0], size, nullptr, nullptr);
    return narrow;
}

}  // namespace qevtool
