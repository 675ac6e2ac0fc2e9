// What qev leaves behind when it is interrupted: nothing. SIGINT, SIGTERM and
// SIGHUP (Windows: Ctrl+C, Ctrl+Break, closing the console) remove the
// temporary file of an unfinished save and qev's scratch folders and end the
// browser with all its helper processes; then qev ends by that signal, as a
// program that handles none would (status 128+N in a shell).
//
// The things to clean up are kept in a fixed table, filled and emptied by the
// code that makes them; the handler only reads it, with calls that are safe
// inside a signal handler.
#ifndef QEV_TOOL_INTERRUPT_CLEANUP_H
#define QEV_TOOL_INTERRUPT_CLEANUP_H

#include <cstdint>
#include <string>

namespace qevtool {

// Installs the handlers and has the careful save report its temporary files.
// Called once, by PrepareProcess.
void InstallInterruptCleanup();

// Each returns the entry's slot for ForgetOnInterrupt, or -1 when the table is
// full or the path too long (the thing then simply goes unprotected).
int RemoveFileOnInterrupt(const char* path);
int RemoveFolderOnInterrupt(const std::string& folder);  // with all it holds
void ForgetFolderOnInterrupt(const std::string& folder);
// POSIX: the process group; Windows: the job object's handle.
int EndProcessGroupOnInterrupt(intptr_t group);
void ForgetOnInterrupt(int slot);

// While one lives, an interrupt waits (POSIX; nothing on Windows): what is
// made in that time and entered in the table cannot be missed by the handler.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// POSIX: puts the three signals back to their default action and lets them
// through again, in a child process before it runs another program.
void DefaultInterruptsInChild();

}  // namespace qevtool

#endif
