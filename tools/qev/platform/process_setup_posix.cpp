#include "process_setup.h"

#include <csignal>

#include <unistd.h>

#include "interrupt_cleanup.h"

namespace qevtool {

namespace {

// A .glb is read where the system maps it. If another program cuts the file
// short meanwhile, touching a page past its new end raises SIGBUS: say so in
// one line and fail, rather than die without a word.
void FileCutWhileRead(int) {
    static const char kMessage[] = "qev: a file was cut short by another program while qev read it\n";
    ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof(kMessage) - 1);
    (void)ignored;
    _exit(1);
}

}  // namespace

void PrepareProcess() {
    std::signal(SIGBUS, FileCutWhileRead);
    InstallInterruptCleanup();
}

}  // namespace qevtool
