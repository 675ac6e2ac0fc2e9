// Names: QEV holds them as bytes in one code page (Latin-1 unless the user
// names another); glTF and the model JSON hold them as UTF-8. Every name that
// crosses between the two goes through here, so both directions agree.
#ifndef QEV_MODEL_NAME_TEXT_H
#define QEV_MODEL_NAME_TEXT_H

#include <string>

namespace qevmodel {

// Chooses the code page of names for the rest of the run: "932", "CP932",
// "cp1251"... Returns false, changing nothing, when the system cannot convert
// it. Until called, names are Latin-1: every byte is one code point.
bool UseNameCodePage(const std::string& name);

// The text of a QEV name. A byte sequence the code page does not define
// becomes U+FFFD, one per byte.
std::string NameToUtf8(const std::string& bytes);

// The QEV bytes of a UTF-8 name. A character the code page cannot say,
// U+0000, or bytes that are not UTF-8 become '?'; returns false when anything
// was replaced.
bool NameFromUtf8(const std::string& utf8, std::string& bytes);

// The code page's name for messages: "Latin-1" or "CP932".
std::string NameCodePageTitle();

// Latin-1 bytes to UTF-8, for byte texts that are not names (file names,
// the host's dialog texts).
std::string Latin1ToUtf8(const std::string& bytes);

}  // namespace qevmodel

#endif
