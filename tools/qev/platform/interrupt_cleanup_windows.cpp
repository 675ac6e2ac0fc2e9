#include "interrupt_cleanup.h"

#include <atomic>
#include <cstring>
#include <filesystem>

#include <windows.h>

#include "file_commit.h"
#include "utf16_windows.h"

namespace qevtool {

namespace {

enum class Kind : int { kFree, kFile, kFolder, kJob };

// A slot is filled before its kind is set and freed by setting the kind back,
// so the handler's thread, which may run at any moment, sees whole entries.
struct Entry {
    std::atomic<int> kind{int(Kind::kFree)};
    intptr_t group = 0;
    char path[MAX_PATH * 4];  // UTF-8
};

Entry gEntries[16];

// The console's own exit code for Ctrl+C.
const UINT kInterruptedStatus = 0xC000013A;

// A job's processes are gone within moments of being ended; not longer than this.
const int kJobWaitSteps = 100;  // of 10 ms

void EndJobs() {
    for (Entry& entry : gEntries) {
        if (entry.kind.load() == int(Kind::kJob)) TerminateJobObject(reinterpret_cast<HANDLE>(entry.group), 1);
    }
    for (Entry& entry : gEntries) {
        if (entry.kind.load() != int(Kind::kJob)) continue;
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
    for (Entry& entry : gEntries) {
        if (entry.kind.load() == int(Kind::kFile)) DeleteFileW(Utf8ToUtf16(entry.path).c_str());
    }
    for (Entry& entry : gEntries) {
        std::error_code ignored;
        if (entry.kind.load() == int(Kind::kFolder))
            std::filesystem::remove_all(std::filesystem::u8path(entry.path), ignored);
    }
    TerminateProcess(GetCurrentProcess(), kInterruptedStatus);
    return TRUE;
}

int Enter(Kind kind, const char* path, intptr_t group) {
    if (path && strlen(path) >= sizeof gEntries[0].path) return -1;
    for (int slot = 0; slot < int(sizeof gEntries / sizeof gEntries[0]); ++slot) {
        Entry& entry = gEntries[slot];
        if (entry.kind.load() != int(Kind::kFree)) continue;
        if (path) memcpy(entry.path, path, strlen(path) + 1);
        entry.group = group;
        entry.kind.store(int(kind));
        return slot;
    }
    return -1;
}

void WatchTempFile(TempFileEvent event, const char* tempPath) {
    if (event == TempFileEvent::kMade) RemoveFileOnInterrupt(tempPath);
    if (event != TempFileEvent::kGone || !tempPath) return;
    for (Entry& entry : gEntries) {
        if (entry.kind.load() == int(Kind::kFile) && strcmp(entry.path, tempPath) == 0) {
            entry.kind.store(int(Kind::kFree));
            break;
        }
    }
}

}  // namespace

void InstallInterruptCleanup() {
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    WatchTempFiles(WatchTempFile);
}

int RemoveFileOnInterrupt(const char* path) { return path ? Enter(Kind::kFile, path, 0) : -1; }

int RemoveFolderOnInterrupt(const std::string& folder) { return Enter(Kind::kFolder, folder.c_str(), 0); }

int EndProcessGroupOnInterrupt(intptr_t group) { return group ? Enter(Kind::kJob, nullptr, group) : -1; }

void ForgetOnInterrupt(int slot) {
    if (slot >= 0 && slot < int(sizeof gEntries / sizeof gEntries[0])) gEntries[slot].kind.store(int(Kind::kFree));
}

// The handler runs on its own thread, beside the main one: nothing to hold.
InterruptsHeld::InterruptsHeld() {}

InterruptsHeld::~InterruptsHeld() {}

void DefaultInterruptsInChild() {}

}  // namespace qevtool
