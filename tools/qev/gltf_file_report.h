// info and check of a glTF file (.glb or .gltf): what qev convert would make
// of it, read by the same glTF reader: the meshes with their vertices and
// triangles, the bones, what would be left out, and what would stop the
// conversion.
#ifndef QEV_TOOL_GLTF_FILE_REPORT_H
#define QEV_TOOL_GLTF_FILE_REPORT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "json_stream.h"
#include "model.h"

namespace qevtool {

struct GltfFileFacts {
    std::string path;
    uint64_t size = 0;
    bool binary = false;                // a glb, else a JSON .gltf
    bool converts = false;              // the reader made a model of it
    std::string error;                  // why not, when it did not
    std::vector<std::string> warnings;  // what would be left out or changed
    msModel model;                      // what convert would write
};

// False, with a one-line reason, when the file cannot be read at all.
bool ReadGltfFileFacts(const std::string& path, GltfFileFacts& facts, std::string& error);

// An error when the file would not convert; warnings for the rest.
uint64_t ErrorCount(const GltfFileFacts& facts);

void PrintGltfInfoText(const GltfFileFacts& facts, std::FILE* out);
void PrintGltfCheckText(const GltfFileFacts& facts, std::FILE* out);
void WriteGltfFileJson(const GltfFileFacts& facts, qevmodel::JsonStream& stream);

}  // namespace qevtool

#endif
