// The one way qev saves a whole output file (page, picture, converted model):
// through the exporter's careful save, so that the chosen path only ever
// holds a complete file, as the exporter writes QEV files.
#ifndef QEV_TOOL_OUTPUT_FILE_H
#define QEV_TOOL_OUTPUT_FILE_H

#include <cstdio>
#include <functional>
#include <string>

namespace qevtool {

// Writes the file's bytes to out; false with a one-line reason when it cannot
// make them (a write that fails is seen by the save itself).
using OutputWriter = std::function<bool(std::FILE* out, std::string& error)>;

// Saves what write makes at path. On failure the path is untouched and error
// is one line with the system's reason: "cannot create a file beside PATH:
// REASON" or "cannot write PATH: REASON", or write's own reason.
bool SaveOutputFile(const std::string& path, const OutputWriter& write, std::string& error);
bool SaveOutputFile(const std::string& path, const std::string& bytes, std::string& error);

// PATH with its extension (if any) replaced by newExtension (".html").
std::string ReplaceExtension(const std::string& path, const std::string& newExtension);

}  // namespace qevtool

#endif
