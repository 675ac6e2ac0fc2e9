// Whether qev's console window was opened for qev alone: Explorer starts a
// console program that files are dropped on in a window of its own, which
// closes the moment the program ends.
#ifndef QEV_TOOL_CONSOLE_WINDOW_H
#define QEV_TOOL_CONSOLE_WINDOW_H

namespace qevtool {

// True when no other program (a shell) shares qev's console window.
bool ConsoleOpenedForQevAlone();

}  // namespace qevtool

#endif
