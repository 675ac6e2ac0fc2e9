/*
 * Reports a glTF file by running the conversion that qev convert uses and describing the model it
 * yields. ReadGltfFileFacts fills GltfFileFacts once, and the info, check and JSON writers only
 * read it. A failed conversion counts as one error and its reason, and each conversion warning
 * counts as one warning. The output mirrors the QEV report's layout, with meshes and bones of the
 * converted model in place of mesh blocks.
 */
#include "gltf_file_report.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "file_content.h"
#include "file_facts.h"
#include "gltf_to_model.h"
#include "model_json.h"
#include "terminal_text.h"

namespace qevtool {

using qevmodel::Json;

namespace {

std::string Plural(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

const char* KindText(const GltfFileFacts& facts) { return facts.binary ? "glTF binary (.glb)" : "glTF (.gltf)"; }

// Both counts are given once either is non-zero, as in the QEV report's summary.
std::string Summary(const GltfFileFacts& facts) {
    const uint64_t errors = ErrorCount(facts);
    if (errors == 0 && facts.warnings.empty()) return "ok";
    return Plural(static_cast<int64_t>(errors), "error", "errors") + ", " +
           Plural(static_cast<int64_t>(facts.warnings.size()), "warning", "warnings");
}

void PrintProblems(const GltfFileFacts& facts, std::FILE* out) {
    // The conversion error comes first, then every warning, with none left out.
    if (!facts.converts) std::fprintf(out, "  error: %s\n", qevmodel::TerminalText(facts.error).c_str());
    for (const std::string& warning : facts.warnings) std::fprintf(out, "  warning: %s\n", qevmodel::TerminalText(warning).c_str());
}

}  // namespace

// Only a failing stat makes the file unreadable. A failed conversion still returns true, with
// converts false and its reason in facts.error, so it is reported as a problem.
bool ReadGltfFileFacts(const std::string& path, GltfFileFacts& facts, std::string& error) {
    facts.path = path;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    facts.size = static_cast<uint64_t>(info.st_size);
    // binary is true only for glb content, not for a .glb name.
    facts.binary = ContentOf(path) == FileContent::kGlb;
    facts.converts = GltfFileToModel(path, GltfReadOptions(), facts.model, facts.warnings, facts.error);
    return true;
}

// A conversion yields at most one error.
uint64_t ErrorCount(const GltfFileFacts& facts) { return facts.converts ? 0 : 1; }

void PrintGltfInfoText(const GltfFileFacts& facts, std::FILE* out) {
    std::fprintf(out, "%s: %s, %s, %s\n", qevmodel::TerminalText(facts.path).c_str(), Plural(static_cast<int64_t>(facts.size), "byte", "bytes").c_str(),
                 KindText(facts), facts.converts ? "qev convert makes of it:" : "qev convert cannot read it");
    // Without a model there is nothing to list, so the header is followed only by the check line
    // with the reason.
    if (!facts.converts) {
        std::fprintf(out, "  check: %s (first: %s)\n", Summary(facts).c_str(), qevmodel::TerminalText(facts.error).c_str());
        return;
    }
    int64_t vertices = 0, triangles = 0;
    // Meshes are numbered from 0 in the converted model's order, and the totals add up their
    // vertex and triangle counts.
    for (size_t m = 0; m < facts.model.meshes.size(); ++m) {
        const msMesh& mesh = facts.model.meshes[m];
        std::fprintf(out, "  mesh %zu %s: %s, %s\n", m, QuotedName(mesh.name).c_str(),
                     Plural(static_cast<int64_t>(mesh.vertices.size()), "vertex", "vertices").c_str(),
                     Plural(static_cast<int64_t>(mesh.triangles.size()), "triangle", "triangles").c_str());
        vertices += static_cast<int64_t>(mesh.vertices.size());
        triangles += static_cast<int64_t>(mesh.triangles.size());
    }
    std::fprintf(out, "  bones: %s\n", Plural(static_cast<int64_t>(facts.model.bones.size()), "bone", "bones").c_str());
    for (size_t b = 0; b < facts.model.bones.size(); ++b)
        std::fprintf(out, "    %zu %s\n", b, QuotedName(facts.model.bones[b].name).c_str());
    std::fprintf(out, "  total: %s, %s, %s, %s\n",
                 Plural(static_cast<int64_t>(facts.model.meshes.size()), "mesh", "meshes").c_str(),
                 Plural(vertices, "vertex", "vertices").c_str(), Plural(triangles, "triangle", "triangles").c_str(),
                 Plural(static_cast<int64_t>(facts.model.bones.size()), "bone", "bones").c_str());
    // Every warning is listed before the check line, while the QEV info text names a single
    // problem.
    for (const std::string& warning : facts.warnings) std::fprintf(out, "  warning: %s\n", qevmodel::TerminalText(warning).c_str());
    std::fprintf(out, "  check: %s\n", Summary(facts).c_str());
}

void PrintGltfCheckText(const GltfFileFacts& facts, std::FILE* out) {
    std::fprintf(out, "%s: %s: %s\n", qevmodel::TerminalText(facts.path).c_str(), KindText(facts), Summary(facts).c_str());
    PrintProblems(facts, out);
}

// The counts "errors" and "warnings" match the problems array: a not_converted entry when the
// conversion failed, then one conversion entry per warning.
void WriteGltfFileJson(const GltfFileFacts& facts, qevmodel::JsonStream& stream) {
    stream.BeginObject(true);
    stream.Key("file").Value(facts.path);
    stream.Key("size").Value(facts.size);
    stream.Key("format").Value(facts.binary ? "glb" : "gltf");
    stream.Key("converts").Value(facts.converts);
    stream.Key("meshes").BeginArray(true);
    for (const msMesh& mesh : facts.model.meshes) {
        // Names go through NameToUtf8 before they are written as JSON strings.
        Json json = Json::object();
        json["name"] = qevmodel::NameToUtf8(mesh.name);
        json["vertices"] = mesh.vertices.size();
        json["triangles"] = mesh.triangles.size();
        stream.Value(json);
    }
    stream.End();
    stream.Key("bones").BeginArray(true);
    for (const msBone& bone : facts.model.bones) stream.Value(Json{{"name", qevmodel::NameToUtf8(bone.name)}});
    stream.End();
    stream.Key("errors").Value(ErrorCount(facts));
    stream.Key("warnings").Value(static_cast<uint64_t>(facts.warnings.size()));
    stream.Key("problems").BeginArray(true);
    if (!facts.converts) stream.Value(Json{{"severity", "error"}, {"code", "not_converted"}, {"message", facts.error}});
    for (const std::string& warning : facts.warnings)
        stream.Value(Json{{"severity", "warning"}, {"code", "conversion"}, {"message", warning}});
    stream.End();
    // The first End closes the problems array and the second closes this file's object.
    stream.End();
}

}  // namespace qevtool
