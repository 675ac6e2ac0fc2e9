// The system's converter between one Windows code page and UTF-8: iconv on
// POSIX (name_code_page_iconv.cpp), the Win32 calls on Windows
// (name_code_page_windows.cpp). Used only by name_text.cpp.
#ifndef QEV_MODEL_NAME_CODE_PAGE_H
#define QEV_MODEL_NAME_CODE_PAGE_H

#include <string>

namespace qevmodel {

// Opens the converters for code page number; false when the system has none.
bool OpenCodePage(unsigned number);

// bytes in the open code page to UTF-8; an undefined byte becomes U+FFFD.
std::string CodePageToUtf8(const std::string& bytes);

// One character (its UTF-8 bytes) in the open code page; false when the code
// page cannot say it.
bool CharacterToCodePage(const std::string& character, std::string& bytes);

}  // namespace qevmodel

#endif
