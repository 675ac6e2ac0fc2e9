// The table behind interrupt_cleanup.h, shared by the POSIX and the Windows
// handler: what to remove or end when qev is interrupted. A slot is filled
// before its kind is set and freed by setting the kind back, so a handler
// that runs between any two steps (or on another thread) sees whole entries.
#ifndef QEV_TOOL_INTERRUPT_TABLE_H
#define QEV_TOOL_INTERRUPT_TABLE_H

#include <atomic>
#include <cstdint>

namespace qevtool {

// kProcesses: a POSIX process group, or a Windows job object's handle.
enum class InterruptEntryKind : int { kFree, kFile, kFolder, kProcesses };

struct InterruptEntry {
    std::atomic<int> kind{int(InterruptEntryKind::kFree)};
    intptr_t group = 0;
    char path[4096];  // UTF-8 on Windows
};

// A save, two scratch folders, the browser's processes, with room to spare.
constexpr int kInterruptEntries = 16;
extern InterruptEntry gInterruptEntries[kInterruptEntries];

inline bool IsKind(const InterruptEntry& entry, InterruptEntryKind kind) { return entry.kind.load() == int(kind); }

// The slot filled, or -1 when the table is full or the path too long.
int EnterOnInterrupt(InterruptEntryKind kind, const char* path, intptr_t group);

// Frees the entry of that kind for path, once the file is gone or in its
// place, or the folder removed.
void ForgetPathOnInterrupt(InterruptEntryKind kind, const char* path);

}  // namespace qevtool

#endif
