// Reading and writing a model in each format qev converts between, chosen by
// the file's extension: .qev (the plug-ins' own import and export), .json (the
// model JSON), .glb and .gltf.
#ifndef QEV_TOOL_MODEL_FILES_H
#define QEV_TOOL_MODEL_FILES_H

#include <string>
#include <vector>

#include "gltf_read_options.h"
#include "model.h"
#include "output_file.h"

namespace qevtool {

enum class ModelFormat { kUnknown, kQev, kJson, kGlb, kGltf };

// By extension, case-insensitive; "qev", "json", "glb", "gltf" name the same.
ModelFormat FormatOfExtension(const std::string& extension);
ModelFormat FormatOfPath(const std::string& path);
const char* ExtensionOf(ModelFormat format);

// Reads path into model (empty), in the format InputFormatOf finds (glTF by
// its content, whatever the name). False with a one-line reason on failure.
bool ReadModelAny(const std::string& path, const GltfReadOptions& options, msModel& model,
                  std::vector<std::string>& warnings, std::string& error);

// Writes model to path in format with SaveOutputFile: a temporary file beside
// it that takes the path's place only when complete; a derived name is never
// written through a link.
bool WriteModelAny(msModel& model, const std::string& path, OutputName name, ModelFormat format,
                   std::string& error);

}  // namespace qevtool

#endif
