// What a file holds, told by its first bytes rather than its name. A glb
// starts with the magic "glTF"; a .gltf is a JSON object, its first byte
// after any white space "{". QEV has no magic, so a file that is neither is
// read as QEV (or as model JSON, where the name says .json). Every command
// asks this before it reads a file.
#ifndef QEV_TOOL_FILE_CONTENT_H
#define QEV_TOOL_FILE_CONTENT_H

#include <string>

#include "model_files.h"

namespace qevtool {

enum class FileContent { kGlb, kJsonObject, kOther };

// kOther also when the file cannot be opened as a regular file: the reader
// then says why.
FileContent ContentOf(const std::string& path);

// The format a file is read as: its content first, then its extension. A JSON
// object is model JSON when the name ends in .json, else glTF; a file that is
// neither glb nor JSON goes by its extension (ModelFormat::kUnknown for an
// extension qev does not know).
ModelFormat InputFormatOf(const std::string& path);

// Whether the file holds glTF, by its content alone: a glb, or a JSON object
// not named .json. (A file named .glb that holds something else is not.)
bool IsGltfFile(const std::string& path);

}  // namespace qevtool

#endif
