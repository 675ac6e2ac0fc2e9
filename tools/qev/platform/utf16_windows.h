// UTF-8 (qev's text everywhere) to and from UTF-16 (the Windows wide calls),
// at the boundary of the few calls that need the wide form.
#ifndef QEV_TOOL_UTF16_WINDOWS_H
#define QEV_TOOL_UTF16_WINDOWS_H

#include <string>

namespace qevtool {

std::wstring Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::wstring& text);

}  // namespace qevtool

#endif
