// Text bound for a terminal. Names, URIs and paths come from files and
// archives made by strangers; a raw control character in them could retitle
// the terminal, recolour or overwrite lines, or split one message in two. Every
// printer of qev and qevhost sends such text through these functions.
//
// C0 controls (newline and tab included: a message stays one line), DEL and
// the C1 controls U+0080-U+009F print as \xHH, HH the control's code. A byte
// that is not part of valid UTF-8 (a path's raw bytes) prints as \xHH as well,
// so nothing reaches the terminal that it could read as an 8-bit control.
#ifndef QEV_MODEL_TERMINAL_TEXT_H
#define QEV_MODEL_TERMINAL_TEXT_H

#include <string>

namespace qevmodel {

// UTF-8 text (a message, a path, a glTF name) with its controls escaped.
std::string TerminalText(const std::string& utf8);

}  // namespace qevmodel

#endif
