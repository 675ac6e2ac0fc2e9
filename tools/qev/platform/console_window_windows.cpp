#include "console_window.h"

#include <windows.h>

namespace qevtool {

// A console opened from a shell lists the shell too; one that Windows opened
// for qev lists qev alone.
bool ConsoleOpenedForQevAlone() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

}  // namespace qevtool
