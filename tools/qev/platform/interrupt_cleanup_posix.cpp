#include "interrupt_cleanup.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "file_commit.h"
#include "interrupt_table.h"

namespace qevtool {

namespace {

const int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// Folders deeper than this are left: the browser's profile is far shallower.
const int kMaxDepth = 24;
// Removing names while reading a folder may skip some; it is read again, a
// few times at most, until nothing is left.
const int kFolderPasses = 4;
// A browser killed with its group is gone within milliseconds; a helper that
// was not reaped (no init process) must not hold qev for longer than this.
const int kGroupWaitSteps = 100;  // of 10 ms

int gHeldDepth = 0;
sigset_t gMaskBeforeHold;

// The entries the getdents64 system call fills; it needs no memory of its
// own, unlike opendir.
struct FolderEntry {
    unsigned long long inode;
    long long offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

bool IsDotOrDotDot(const char* name) { return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])); }

// name (relative to the open folder parent) and, if it is a folder, all it
// holds; links are removed, never followed.
void RemoveTree(int parent, const char* name, int depth) {
    if (unlinkat(parent, name, 0) == 0 || errno == ENOENT) return;
    if (depth < kMaxDepth) {
        const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder >= 0) {
            alignas(8) char entries[2048];
            bool removedSome = true;
            for (int pass = 0; pass < kFolderPasses && removedSome; ++pass) {
                removedSome = false;
                lseek(folder, 0, SEEK_SET);
                long got;
                while ((got = syscall(SYS_getdents64, folder, entries, sizeof entries)) > 0) {
                    for (long at = 0; at < got;) {
                        const FolderEntry* entry = reinterpret_cast<const FolderEntry*>(entries + at);
                        at += entry->length;
                        if (IsDotOrDotDot(entry->name)) continue;
                        RemoveTree(folder, entry->name, depth + 1);
                        removedSome = true;
                    }
                }
            }
            close(folder);
        }
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

void Pause10Ms() {
    struct timespec step = {0, 10 * 1000 * 1000};
    nanosleep(&step, nullptr);
}

// Kills each group, then waits (briefly) until its processes are gone, so
// that none writes into a folder while it is removed.
void EndProcessGroups() {
    for (InterruptEntry& entry : gInterruptEntries) {
        if (IsKind(entry, InterruptEntryKind::kProcesses)) kill(-pid_t(entry.group), SIGKILL);
    }
    for (InterruptEntry& entry : gInterruptEntries) {
        if (!IsKind(entry, InterruptEntryKind::kProcesses)) continue;
        const pid_t group = pid_t(entry.group);
        for (int step = 0; step < kGroupWaitSteps; ++step) {
            waitpid(group, nullptr, WNOHANG);  // the group's leader is qev's child
            if (kill(-group, 0) != 0) break;
            Pause10Ms();
        }
    }
}

// Only calls that are safe in a signal handler from here on: unlink, openat,
// getdents64, kill, waitpid, nanosleep, sigaction, raise.
void OnInterrupt(int signal) {
    const int savedErrno = errno;
    EndProcessGroups();
    for (InterruptEntry& entry : gInterruptEntries) {
        if (IsKind(entry, InterruptEntryKind::kFile)) unlink(entry.path);
    }
    for (InterruptEntry& entry : gInterruptEntries) {
        if (IsKind(entry, InterruptEntryKind::kFolder)) RemoveTree(AT_FDCWD, entry.path, 0);
    }
    errno = savedErrno;
    // End by the same signal, as if qev had not handled it: its parent sees
    // why it ended (status 128+N in a shell).
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
}

void HoldInterrupts() {
    if (gHeldDepth++ > 0) return;
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kInterrupts) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &gMaskBeforeHold);
}

void ReleaseInterrupts() {
    if (gHeldDepth > 0 && --gHeldDepth == 0) pthread_sigmask(SIG_SETMASK, &gMaskBeforeHold, nullptr);
}

// The careful save's temporary files: interrupts wait from just before one
// is made until it is in the table.
void WatchTempFile(TempFileEvent event, const char* tempPath) {
    switch (event) {
    case TempFileEvent::kCreating:
        HoldInterrupts();
        break;
    case TempFileEvent::kMade:
        RemoveFileOnInterrupt(tempPath);
        ReleaseInterrupts();
        break;
    case TempFileEvent::kNotMade:
        ReleaseInterrupts();
        break;
    case TempFileEvent::kGone:
        ForgetPathOnInterrupt(InterruptEntryKind::kFile, tempPath);
        break;
    }
}

}  // namespace

void InstallInterruptCleanup() {
    struct sigaction handler = {};
    handler.sa_handler = OnInterrupt;
    sigemptyset(&handler.sa_mask);
    for (int signal : kInterrupts) sigaddset(&handler.sa_mask, signal);  // one clean-up at a time
    for (int signal : kInterrupts) {
        // A signal ignored when qev started (nohup, a background job) stays ignored.
        struct sigaction before;
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &handler, nullptr);
    }
    WatchTempFiles(WatchTempFile);
}

InterruptsHeld::InterruptsHeld() { HoldInterrupts(); }

InterruptsHeld::~InterruptsHeld() { ReleaseInterrupts(); }

void DefaultInterruptsInChild() {
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigset_t all;
    sigemptyset(&all);
    for (int signal : kInterrupts) {
        struct sigaction before;
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) sigaction(signal, &byDefault, nullptr);
        sigaddset(&all, signal);
    }
    pthread_sigmask(SIG_UNBLOCK, &all, nullptr);
}

}  // namespace qevtool
