#include "console_window.h"

namespace qevtool {

// A terminal belongs to the shell that started qev.
bool ConsoleOpenedForQevAlone() { return false; }

}  // namespace qevtool
