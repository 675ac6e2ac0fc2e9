#include "file_content.h"

#include <cstdio>

#include "glb_container.h"
#include "input_file.h"

namespace qevtool {

namespace {

// White space before a JSON value, as JSON defines it.
bool IsJsonSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// How far the white space before "{" is looked through: a JSON file does not
// start with more, and a hostile file of spaces costs no more than this.
const size_t kSpaceLookedThrough = 4096;

}  // namespace

FileContent ContentOf(const std::string& path) {
    qevmodel::InputFile file;  // a FIFO or a device is not waited on or read
    std::string error;
    if (!file.Open(path, error)) return FileContent::kOther;
    unsigned char head[kSpaceLookedThrough];
    const size_t size = std::fread(head, 1, sizeof(head), file.Stream());
    if (qevgltf::LooksLikeGlb(head, size)) return FileContent::kGlb;
    for (size_t at = 0; at < size; ++at) {
        if (IsJsonSpace(head[at])) continue;
        return head[at] == '{' ? FileContent::kJsonObject : FileContent::kOther;
    }
    return FileContent::kOther;
}

ModelFormat InputFormatOf(const std::string& path) {
    const ModelFormat named = FormatOfPath(path);
    switch (ContentOf(path)) {
    case FileContent::kGlb:
        return ModelFormat::kGlb;
    case FileContent::kJsonObject:
        return named == ModelFormat::kJson ? ModelFormat::kJson : ModelFormat::kGltf;
    case FileContent::kOther:
        break;
    }
    return named;
}

bool IsGltfFile(const std::string& path) {
    switch (ContentOf(path)) {
    case FileContent::kGlb:
        return true;
    case FileContent::kJsonObject:
        return FormatOfPath(path) != ModelFormat::kJson;
    case FileContent::kOther:
        break;
    }
    return false;
}

}  // namespace qevtool
