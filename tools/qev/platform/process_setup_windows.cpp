#include "process_setup.h"

#include <cstdlib>

#include <windows.h>

#include "interrupt_cleanup.h"

namespace qevtool {

namespace {

UINT gConsoleCodePage = 0;

// The console belongs to whoever opened it: its code page goes back as it was.
void RestoreConsoleCodePage() {
    if (gConsoleCodePage) SetConsoleOutputCP(gConsoleCodePage);
}

// A .glb is read where the system maps it. Windows does not let another
// program cut a mapped file short, but a file on a drive or share that goes
// away can no longer be read: say so in one line and fail, rather than
// crash without a word.
LONG CALLBACK FileUnreadableWhileRead(EXCEPTION_POINTERS* exception) {
    if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_IN_PAGE_ERROR) return EXCEPTION_CONTINUE_SEARCH;
    static const char kMessage[] = "qev: a file could no longer be read while qev read it\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kMessage, sizeof(kMessage) - 1, &written, nullptr);
    ExitProcess(1);
}

}  // namespace

void PrepareProcess() {
    // A script that runs qev must never wait on a dialog box: not for a
    // drive without a disk, nor for a crash report.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // Names are printed as UTF-8 (the manifest makes it qev's code page).
    gConsoleCodePage = GetConsoleOutputCP();
    if (gConsoleCodePage && gConsoleCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) atexit(RestoreConsoleCodePage);
    else gConsoleCodePage = 0;
    AddVectoredExceptionHandler(1, FileUnreadableWhileRead);
    InstallInterruptCleanup();
}

}  // namespace qevtool
