// What qev asks of the platform once, before any command runs.
#ifndef QEV_TOOL_PROCESS_SETUP_H
#define QEV_TOOL_PROCESS_SETUP_H

namespace qevtool {

// Linux: a file cut short while mapped ends qev with one line instead of a
// bare bus error. Windows: UTF-8 on the console, the same one line for a
// mapped file that can no longer be read, and no error dialog boxes. Both:
// an interrupt leaves no temporary file, folder or browser (interrupt_cleanup.h).
void PrepareProcess();

}  // namespace qevtool

#endif
