#include "console_window.h"

// A terminal belongs to the shell that started qev.
bool ConsoleOpenedForQevAlone() { return false; }
