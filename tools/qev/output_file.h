// The one way qev saves a whole output file (page, picture, converted model):
// through the exporter's careful save, so that the chosen path only ever
// holds a complete file, as the exporter writes QEV files.
#ifndef QEV_TOOL_OUTPUT_FILE_H
#define QEV_TOOL_OUTPUT_FILE_H

#include <functional>
#include <string>

#include "file_commit.h"

namespace qevtool {

// Who chose an output's name. A name the user gave (OUT, -o) is written
// through a symbolic link, as any program writes a path it is given. A name
// qev made itself (beside the input, in --out-dir) never is: a link there was
// planted by whoever made the folder (an archive's "model.glb -> ~/notes.txt"),
// so it is refused, not followed.
enum class OutputName { kGiven, kDerived };

// Writes the file's bytes to file.stream (or with WritePending); false with
// a one-line reason when it cannot make them (a write that fails is seen by
// the save itself).
using OutputWriter = std::function<bool(PendingFile& file, std::string& error)>;

// Saves what write makes at path. On failure the path is untouched and error
// is one line with the system's reason: "cannot create a file beside PATH:
// REASON" or "cannot write PATH: REASON", DerivedNameProblem's line, or
// write's own reason.
bool SaveOutputFile(const std::string& path, OutputName name, const OutputWriter& write, std::string& error);
bool SaveOutputFile(const std::string& path, OutputName name, const std::string& bytes, std::string& error);

// "" when a name qev derived may be written; else why not (it is a link).
// Checked before any work for the file and again by the save itself.
std::string DerivedNameProblem(const std::string& path);

}  // namespace qevtool

#endif
