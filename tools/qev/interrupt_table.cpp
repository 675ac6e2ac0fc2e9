/*
 * Keeps a fixed table of cleanup work for an interrupt: files and folders to remove and process
 * groups to end. Enter functions claim the first free slot and return its index, or -1. Forget
 * functions mark a slot free again, by index or by kind and path. The kind field is atomic and is
 * written after the path and group.
 */
#include "interrupt_table.h"

#include <cstring>
#include <string>

#include "interrupt_cleanup.h"

namespace qevtool {

InterruptEntry gInterruptEntries[kInterruptEntries];

int EnterOnInterrupt(InterruptEntryKind kind, const char* path, intptr_t group) {
    // A path that does not fit the fixed buffer with its NUL is refused with -1 rather than cut.
    if (path && strlen(path) >= sizeof gInterruptEntries[0].path) return -1;
    for (int slot = 0; slot < kInterruptEntries; ++slot) {
        InterruptEntry& entry = gInterruptEntries[slot];
        if (!IsKind(entry, InterruptEntryKind::kFree)) continue;
        if (path) memcpy(entry.path, path, strlen(path) + 1);
        entry.group = group;
        // The kind is stored last, so a reader that sees a kind other than free finds path and
        // group already set.
        entry.kind.store(int(kind));
        return slot;
    }
    // Every slot is taken.
    return -1;
}

void ForgetPathOnInterrupt(InterruptEntryKind kind, const char* path) {
    if (!path) return;
    for (InterruptEntry& entry : gInterruptEntries) {
        // Only the first match is freed, so a path entered twice needs two calls.
        if (IsKind(entry, kind) && strcmp(entry.path, path) == 0) {
            entry.kind.store(int(InterruptEntryKind::kFree));
            return;
        }
    }
}

int RemoveFileOnInterrupt(const char* path) {
    return path ? EnterOnInterrupt(InterruptEntryKind::kFile, path, 0) : -1;
}

int RemoveFolderOnInterrupt(const std::string& folder) {
    return EnterOnInterrupt(InterruptEntryKind::kFolder, folder.c_str(), 0);
}

void ForgetFolderOnInterrupt(const std::string& folder) {
    ForgetPathOnInterrupt(InterruptEntryKind::kFolder, folder.c_str());
}

int EndProcessGroupOnInterrupt(intptr_t group) {
    // A group id of 0 or below is refused.
    return group > 0 ? EnterOnInterrupt(InterruptEntryKind::kProcesses, nullptr, group) : -1;
}

void ForgetOnInterrupt(int slot) {
    // Out-of-range slots, such as the -1 of a failed entry, are ignored, so callers can pass back
    // whatever they were given.
    if (slot >= 0 && slot < kInterruptEntries) gInterruptEntries[slot].kind.store(int(InterruptEntryKind::kFree));
}

}  // namespace qevtool
