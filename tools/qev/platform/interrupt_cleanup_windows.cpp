#include "interrupt_cleanup.h"

#include <atomic>
#include <cstring>
#include <filesystem>

#include <windows.h>

#include "file_commit.h"
#include "interrupt_table.h"
#include "utf16_windows.h"

namespace qevtool {

namespace {

// The console's own exit code for Ctrl+C.
const UINT kInterruptedStatus = 0xC000013A;

// A job's processes are gone within moments of being ended; not longer than this.
const int kJobWaitSteps = 100;  // of 10 ms

void EndJobs() {
    for (InterruptEntry& entry : gInterruptEntries) {
        if (IsKind(entry, InterruptEntryKind::kProcesses)) TerminateJobObject(reinterpret_cast<HANDLE>(entry.group), 1);
    }
    for (InterruptEntry& entry : gInterruptEntries) {
        if (!IsKind(entry, InterruptEntryKind::kProcesses)) continue;
        for (int step = 0; step < kJobWaitSteps; ++step) {
            JOBOBJECT_BASIC_ACCOUNTING_INFORMATION counts = {};
            if (!QueryInformationJobObject(reinterpret_cast<HANDLE>(entry.group), JobObjectBasicAccountingInformation,
                                           &counts, sizeof counts, nullptr) ||
                counts.ActiveProcesses == 0) {
                break;
            }
            Sleep(10);
        }
    }
}

// Runs on a thread of its own while the main thread goes on, so it may use
// the heap. A temporary file that the main thread still has open cannot be
// removed on Windows and stays.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    EndJobs();
    for (InterruptEntry& entry : gInterruptEntries) {
        if (IsKind(entry, InterruptEntryKind::kFile)) DeleteFileW(Utf8ToUtf16(entry.path).c_str());
    }
    for (InterruptEntry& entry : gInterruptEntries) {
        std::error_code ignored;
        if (IsKind(entry, InterruptEntryKind::kFolder))
            std::filesystem::remove_all(std::filesystem::u8path(entry.path), ignored);
    }
    TerminateProcess(GetCurrentProcess(), kInterruptedStatus);
    return TRUE;
}

void WatchTempFile(TempFileEvent event, const char* tempPath) {
    if (event == TempFileEvent::kMade) RemoveFileOnInterrupt(tempPath);
    if (event == TempFileEvent::kGone) ForgetPathOnInterrupt(InterruptEntryKind::kFile, tempPath);
}

}  // namespace

void InstallInterruptCleanup() {
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    WatchTempFiles(WatchTempFile);
}

// The handler runs on its own thread, beside the main one: nothing to hold.
InterruptsHeld::InterruptsHeld() {}

InterruptsHeld::~InterruptsHeld() {}

void DefaultInterruptsInChild() {}

}  // namespace qevtool
