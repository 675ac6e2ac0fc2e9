/*
 * Turns one file's facts into its entry in the JSON document's "files" list. WriteFileJson streams
 * the keys in a fixed order: meshes and problems go out as small Json values one at a time, and
 * bones go out as raw text. WriteUnreadableFileJson gives a file that could not be read an entry
 * holding only its path and the error.
 */
#include "file_reports.h"
#include "model_json.h"

namespace qevtool {

using qevmodel::Json;
using qevmodel::JsonStream;
using qevmodel::NameToUtf8;

namespace {

Json MeshJson(const MeshBlockFacts& block) {
    Json geostates = Json::array();
    // Each geostate is listed by the triangles read whole, not by the count the file announced.
    for (const GeostateFacts& geostate : block.geostates) geostates.push_back(geostate.triangles);
    Json json = Json::object();
    json["block"] = block.number;
    json["name"] = NameToUtf8(block.name);
    json["name_stored"] = block.nameStored;
    json["vertices"] = block.vertices;
    json["triangles"] = block.triangles;
    json["geostates"] = std::move(geostates);
    return json;
}

Json ProblemJson(const FileFacts& facts, const Problem& problem) {
    Json json = Json::object();
    json["severity"] = problem.severity == Severity::kError ? "error" : "warning";
    json["code"] = problem.code;
    json["offset"] = problem.offset;
    // A problem with block -1 gets no prefix, because BlockPrefix returns "" for it.
    json["message"] = BlockPrefix(facts, problem.block) + problem.message;  // UTF-8 already
    return json;
}

}  // namespace

// Each mesh, bone and problem is one small document printed on its own: the
// stream holds no more than one of them at a time.
void WriteFileJson(const FileFacts& facts, JsonStream& stream) {
    stream.BeginObject(true);
    stream.Key("file").Value(facts.path);
    stream.Key("size").Value(facts.size);
    // Both version keys are null when the file ended before its version. reads_as clamps the
    // value, so 0 reads as 1 and 7 reads as 4.
    stream.Key("version").Value(facts.versionRead ? Json(facts.version) : Json());
    stream.Key("reads_as").Value(facts.versionRead ? Json(ReadsAsVersion(facts.version)) : Json());
    stream.Key("whole").Value(facts.whole);
    stream.Key("meshes").BeginArray(true);
    for (const MeshBlockFacts& block : facts.blocks) stream.Value(MeshJson(block));
    stream.End();
    stream.Key("bones").BeginArray(true);
    std::string text;  // a file may hold a million bones: no document per bone
    for (size_t b = 0; b < facts.bones.size(); ++b) {
        const BoneFacts& bone = facts.bones[b];
        // The name goes through Json's dump so that it is escaped. A sameNameAs of -1 becomes
        // null.
        text = "{\"name\": " + Json(NameToUtf8(BoneName(facts, b))).dump() + ", \"same_name_as\": " +
               (bone.sameNameAs >= 0 ? std::to_string(bone.sameNameAs) : "null") + "}";
        stream.RawValue(text);
    }
    stream.End();
    stream.Key("errors").Value(facts.errors);
    stream.Key("warnings").Value(facts.warnings);
    stream.Key("problems").BeginArray(true);
    for (const Problem& problem : facts.problems) stream.Value(ProblemJson(facts, problem));
    stream.End();
    uint64_t leftOut = 0;
    // This sums the problems beyond the kKeptPerCode kept for each code, so errors plus warnings
    // equals the problems listed plus this count.
    for (const auto& left : facts.leftOut) leftOut += left.second;
    stream.Key("problems_not_listed").Value(leftOut);
    stream.End();
}

void WriteUnreadableFileJson(const std::string& path, const std::string& error, JsonStream& stream) {
    Json json = Json::object();
    json["file"] = path;
    json["error"] = error;
    stream.Value(json);
}

}  // namespace qevtool
