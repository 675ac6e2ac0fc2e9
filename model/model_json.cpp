/*
 * Turns a model into the model JSON and reads that JSON back into a model. Printing walks meshes
 * and bones and streams a small Json per vertex, triangle or bone, so memory follows one item;
 * non-finite floats are written as the strings "nan", "inf" and "-inf". Reading goes through the C
 * API on a copy of the model: helpers check each field and throw SchemaError with a path such as
 * "meshes[2].vertices[0].bones", and AddModelFromJson catches the first error and drops the copy.
 * ReadModelFile chains reading the file, a nesting check, parsing and AddModelFromJson, and puts
 * the file path in front of each failure.
 */
#include "model_json.h"

#include "input_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace qevmodel {
namespace {

// ---- printing -------------------------------------------------------------

Json FloatValue(float value) {
    // JSON has no number for NaN or infinity. These three strings are the ones ReadFloat accepts,
    // so such values survive a round trip.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return value;
}

Json Floats(const float* values, int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) list.push_back(FloatValue(values[i]));
    return list;
}

Json VertexToJson(const msVertex& vertex) {
    const msVertexEx& ex = vertex.ex;
    Json json = Json::object();
    json["position"] = Floats(vertex.position, 3);
    // Four entries: the vertex's own boneIndex first, then the three extended indices. ReadVertex
    // reads them back in this order.
    json["bones"] = {vertex.boneIndex, ex.boneIndices[0], ex.boneIndices[1], ex.boneIndices[2]};
    json["weights"] = {ex.boneWeights[0], ex.boneWeights[1], ex.boneWeights[2]};
    // The host hands extras on as 32-bit values; signed reads best for ids and tags.
    json["extra"] = {static_cast<int32_t>(ex.extra[0]), static_cast<int32_t>(ex.extra[1])};
    return json;
}

Json TriangleToJson(const msTriangle& triangle) {
    Json json = Json::object();
    // normals and uvs each hold one entry per corner, in the same corner order as vertices: three
    // lists of 3 floats and three lists of 2.
    json["vertices"] = {triangle.vertexIndices[0], triangle.vertexIndices[1], triangle.vertexIndices[2]};
    Json normals = Json::array();
    Json uvs = Json::array();
    for (int corner = 0; corner < 3; ++corner) {
        normals.push_back(Floats(triangle.ex.normals[corner], 3));
        uvs.push_back(Floats(triangle.ex.texCoords[corner], 2));
    }
    json["normals"] = normals;
    json["uvs"] = uvs;
    return json;
}

// ---- reading --------------------------------------------------------------

struct SchemaError {
    // Thrown from anywhere in the readers and caught only in AddModelFromJson. path names the
    // field, and what says what it should have held.
    std::string path;
    std::string what;
};

[[noreturn]] void Fail(const std::string& path, const std::string& what) { throw SchemaError{path, what}; }

// At the root the path is empty, so a top-level key gives "meshes", not ".meshes". Element then
// gives "meshes[3]".
std::string Member(const std::string& path, const char* key) { return path.empty() ? key : path + "." + key; }
std::string Element(const std::string& path, size_t index) { return path + "[" + std::to_string(index) + "]"; }

// An object whose keys are all known: a misspelt field would otherwise be
// dropped in silence and take its default.
void CheckObject(const Json& json, const std::string& path, std::initializer_list<const char*> keys) {
    // A path that is still empty means the root, which the message calls "model".
    if (!json.is_object()) Fail(path.empty() ? "model" : path, "expected an object");
    for (const auto& member : json.items()) {
        bool known = false;
        for (const char* key : keys) known = known || member.key() == key;
        if (!known) Fail(Member(path, member.key().c_str()), "unknown field");
    }
}

// Returns null for an absent field, which then keeps whatever value the add call gave it.
const Json* Optional(const Json& object, const char* key) {
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

bool ReadFloat(const Json& json, float& value) {
    if (json.is_number_float()) {
        value = json.get<float>();
        // A non-finite value returns false, so ReadFloats reports the field.
        return std::isfinite(value);  // the parser refuses overflow; this keeps a built tree honest too
    }
    if (json.is_number_integer()) {
        // get<float> on a big unsigned or signed integer rounds to nearest.
        value = json.is_number_unsigned() ? static_cast<float>(json.get<uint64_t>())
                                          : static_cast<float>(json.get<int64_t>());
        return true;
    }
    if (json.is_string()) {
        const std::string& text = json.get_ref<const std::string&>();
        if (text == "nan") value = std::numeric_limits<float>::quiet_NaN();
        else if (text == "inf") value = std::numeric_limits<float>::infinity();
        else if (text == "-inf") value = -std::numeric_limits<float>::infinity();
        else return false;
        return true;
    }
    return false;
}

void ReadFloats(const Json& json, const std::string& path, float* values, size_t count) {
    const std::string expected = "expected " + std::to_string(count) + " numbers";
    // The array must have exactly count entries. Any wrong length, and any non-array, gets the
    // same message.
    if (!json.is_array() || json.size() != count) Fail(path, expected);
    for (size_t i = 0; i < count; ++i)
        if (!ReadFloat(json[i], values[i]))
            Fail(path, expected + " (finite within the float range, or \"nan\", \"inf\", \"-inf\")");
}

void ReadIntegers(const Json& json, const std::string& path, int64_t* values, size_t count, int64_t low,
                  int64_t high) {
    if (json.is_array() && json.size() == count) {
        bool fits = true;
        for (size_t i = 0; i < count && fits; ++i) {
            const Json& item = json[i];
            // A non-negative integer in the JSON counts as unsigned, so only high bounds it. A
            // negative one is checked against both ends. Floats, strings and the rest never fit,
            // and the loop stops at the first item that does not fit.
            if (item.is_number_unsigned()) {
                const uint64_t v = item.get<uint64_t>();
                fits = v <= static_cast<uint64_t>(high);
                values[i] = static_cast<int64_t>(v);
            } else if (item.is_number_integer()) {
                values[i] = item.get<int64_t>();
                fits = values[i] >= low && values[i] <= high;
            } else {
                fits = false;
            }
        }
        if (fits) return;
    }
    Fail(path, "expected " + std::to_string(count) + " integers from " + std::to_string(low) + " to " +
                   std::to_string(high));
}

void ReadInt32s(const Json& json, const std::string& path, int32_t* values, size_t count) {
    // Holds at most four values, the most any caller asks for (bones has four).
    int64_t wide[4];
    ReadIntegers(json, path, wide, count, INT32_MIN, INT32_MAX);
    for (size_t i = 0; i < count; ++i) values[i] = static_cast<int32_t>(wide[i]);
}

std::string ReadName(const Json& json, const std::string& path) {
    if (!json.is_string()) Fail(path, "expected a string");
    std::string bytes;
    // Fails when the text holds a character outside the names' code page, or U+0000.
    if (!NameFromUtf8(json.get_ref<const std::string&>(), bytes))
        Fail(path, "names hold bytes: only characters of the names' code page (" + NameCodePageTitle() + "), not U+0000");
    return bytes;
}

void ReadVertex(const Json& json, const std::string& path, msMesh* mesh) {
    CheckObject(json, path, {"position", "bones", "weights", "extra"});
    // The vertex is added before its fields are read, so an absent field keeps the C API's
    // default. If a later field fails, the vertex stays only in the copy that is thrown away.
    const int32_t index = msMesh_AddVertex(mesh);
    msVertex* vertex = msMesh_GetVertexAt(mesh, index);
    msVertexEx* ex = msMesh_GetVertexExAt(mesh, index);
    if (const Json* field = Optional(json, "position")) {
        float position[3];
        ReadFloats(*field, Member(path, "position"), position, 3);
        msVertex_SetVertex(vertex, position);
    }
    if (const Json* field = Optional(json, "bones")) {
        int32_t bones[4];
        ReadInt32s(*field, Member(path, "bones"), bones, 4);
        msVertex_SetBoneIndex(vertex, bones[0]);
        // Slots 0 to 2 of the extended vertex take bones[1] to bones[3], since bones[0] went to
        // the vertex's own index.
        for (int32_t slot = 0; slot < 3; ++slot) msVertexEx_SetBoneIndices(ex, slot, bones[slot + 1]);
    }
    if (const Json* field = Optional(json, "weights")) {
        int32_t weights[3];
        ReadInt32s(*field, Member(path, "weights"), weights, 3);
        for (int32_t slot = 0; slot < 3; ++slot) msVertexEx_SetBoneWeights(ex, slot, weights[slot]);
    }
    if (const Json* field = Optional(json, "extra")) {
        // Signed or unsigned spellings of the same 32 bits are both accepted.
        int64_t extra[2];
        // The range covers both spellings, and the cast through uint64_t keeps the low 32 bits: -1
        // and 4294967295 both store 0xFFFFFFFF.
        ReadIntegers(*field, Member(path, "extra"), extra, 2, INT32_MIN, UINT32_MAX);
        for (int32_t slot = 0; slot < 2; ++slot)
            msVertexEx_SetExtra(ex, slot, static_cast<uint32_t>(static_cast<uint64_t>(extra[slot])));
    }
}

void ReadTriangle(const Json& json, const std::string& path, msMesh* mesh) {
    CheckObject(json, path, {"vertices", "normals", "uvs"});
    const int32_t index = msMesh_AddTriangle(mesh);
    msTriangle* triangle = msMesh_GetTriangleAt(mesh, index);
    msTriangleEx* ex = msMesh_GetTriangleExAt(mesh, index);
    if (const Json* field = Optional(json, "vertices")) {
        int64_t wide[3];
        // The range is 0 to 65535 because vertexIndices are uint16_t. The indices are not checked
        // against the mesh's vertex count here.
        ReadIntegers(*field, Member(path, "vertices"), wide, 3, 0, UINT16_MAX);
        const uint16_t indices[3] = {static_cast<uint16_t>(wide[0]), static_cast<uint16_t>(wide[1]),
                                     static_cast<uint16_t>(wide[2])};
        msTriangle_SetVertexIndices(triangle, indices);
    }
    // One table drives both per-corner fields: the key, the number of floats per corner, and the
    // setter. values[3] is sized for the wider one.
    const struct {
        const char* key;
        size_t width;
        void (*set)(msTriangleEx*, int32_t, const float*);
    } cornerFields[] = {{"normals", 3, msTriangleEx_SetNormal}, {"uvs", 2, msTriangleEx_SetTexCoord}};
    for (const auto& cornerField : cornerFields) {
        const Json* field = Optional(json, cornerField.key);
        if (!field) continue;
        const std::string fieldPath = Member(path, cornerField.key);
        // Three corners are required; each corner's list is checked by ReadFloats at its own path,
        // such as "uvs[1]".
        if (!field->is_array() || field->size() != 3) Fail(fieldPath, "expected 3 corners");
        for (int32_t corner = 0; corner < 3; ++corner) {
            float values[3];
            ReadFloats((*field)[static_cast<size_t>(corner)], Element(fieldPath, static_cast<size_t>(corner)),
                       values, cornerField.width);
            cornerField.set(ex, corner, values);
        }
    }
}

template <typename ReadItem>
void ReadList(const Json& object, const char* key, const std::string& path, ReadItem readItem) {
    // An absent list adds nothing. Each element is read in order, with a path such as "meshes[0]".
    const Json* list = Optional(object, key);
    if (!list) return;
    const std::string listPath = Member(path, key);
    if (!list->is_array()) Fail(listPath, "expected a list");
    for (size_t i = 0; i < list->size(); ++i) readItem((*list)[i], Element(listPath, i));
}

void ReadMesh(const Json& json, const std::string& path, msModel& model) {
    CheckObject(json, path, {"name", "vertices", "triangles"});
    // The mesh is added first, then its name, then all vertices, then all triangles.
    msMesh* mesh = msModel_GetMeshAt(&model, msModel_AddMesh(&model));
    if (const Json* field = Optional(json, "name")) msMesh_SetName(mesh, ReadName(*field, Member(path, "name")).c_str());
    ReadList(json, "vertices", path, [&](const Json& item, const std::string& at) { ReadVertex(item, at, mesh); });
    ReadList(json, "triangles", path, [&](const Json& item, const std::string& at) { ReadTriangle(item, at, mesh); });
}

void ReadBone(const Json& json, const std::string& path, msModel& model) {
    CheckObject(json, path, {"name", "position", "rotation"});
    msBone* bone = msModel_GetBoneAt(&model, msModel_AddBone(&model));
    if (const Json* field = Optional(json, "name")) msBone_SetName(bone, ReadName(*field, Member(path, "name")).c_str());
    // The one buffer serves position and then rotation, each set right after it is read.
    float values[3];
    if (const Json* field = Optional(json, "position")) {
        ReadFloats(*field, Member(path, "position"), values, 3);
        msBone_SetPosition(bone, values);
    }
    if (const Json* field = Optional(json, "rotation")) {
        ReadFloats(*field, Member(path, "rotation"), values, 3);
        msBone_SetRotation(bone, values);
    }
}

}  // namespace


void WriteModelJson(JsonStream& stream, const msModel& model) {
    // The top object goes on one line only for an empty model, which prints as {"meshes": [],
    // "bones": []}. The key order is the same as ReadMesh and ReadBone read.
    stream.BeginObject(!model.meshes.empty() || !model.bones.empty());
    stream.Key("meshes").BeginArray(true);
    for (const msMesh& mesh : model.meshes) {
        // A mesh spreads over lines only when its vertex or triangle arrays hold objects. An empty
        // mesh prints on one line.
        stream.BeginObject(!mesh.vertices.empty() || !mesh.triangles.empty());
        stream.Key("name").Value(NameToUtf8(mesh.name));
        stream.Key("vertices").BeginArray(true);
        for (const msVertex& vertex : mesh.vertices) stream.Value(VertexToJson(vertex));
        stream.End();
        stream.Key("triangles").BeginArray(true);
        for (const msTriangle& triangle : mesh.triangles) stream.Value(TriangleToJson(triangle));
        stream.End();
        stream.End();
    }
    stream.End();
    stream.Key("bones").BeginArray(true);
    for (const msBone& bone : model.bones) {
        Json json = Json::object();
        json["name"] = NameToUtf8(bone.name);
        json["position"] = Floats(bone.position, 3);
        json["rotation"] = Floats(bone.rotation, 3);
        // A bone holds only a string and number arrays, so PrintsOnOneLine puts each bone on its
        // own single line.
        stream.Value(json);
    }
    stream.End();
    stream.End();
}

void WriteModelSummaryJson(JsonStream& stream, const msModel& model) {
    stream.BeginObject(!model.meshes.empty());  // bone names are strings: one line
    stream.Key("meshes").BeginArray(true);
    for (const msMesh& mesh : model.meshes) {
        Json json = Json::object();
        json["name"] = NameToUtf8(mesh.name);
        // Counts are size_t, so they print as unsigned integers.
        json["vertices"] = mesh.vertices.size();
        json["triangles"] = mesh.triangles.size();
        stream.Value(json);
    }
    stream.End();
    stream.Key("bones").BeginArray(false);
    for (const msBone& bone : model.bones) stream.Value(NameToUtf8(bone.name));
    stream.End();
    stream.End();
}

bool AddModelFromJson(const Json& json, msModel& model, std::string& error) {
    // Built aside and taken over whole, so a schema error leaves model untouched.
    msModel built(model);
    try {
        CheckObject(json, "", {"meshes", "bones"});
        ReadList(json, "meshes", "", [&](const Json& item, const std::string& at) { ReadMesh(item, at, built); });
        ReadList(json, "bones", "", [&](const Json& item, const std::string& at) { ReadBone(item, at, built); });
    } catch (const SchemaError& e) {
        // For example: "meshes[0].vertices[4].weights: expected 3 integers from -2147483648 to
        // 2147483647". Exceptions other than SchemaError pass on to the caller.
        error = e.path + ": " + e.what;
        return false;
    }
    model = built;
    return true;
}

bool ReadModelFile(const std::string& path, msModel& model, std::string& error) {
    std::vector<unsigned char> bytes;
    std::string why;
    if (!ReadInputFile(path, bytes, why)) {
        error = "cannot read model " + path + ": " + why;
        return false;
    }
    const std::string text(bytes.begin(), bytes.end());
    // Assigning a fresh vector frees the file's bytes, so only the string copy is held while
    // parsing.
    bytes = std::vector<unsigned char>();
    size_t offset = 0;
    // The nesting is checked before parsing, so a recursive parser never sees deeper nesting than
    // kMaxJsonNesting.
    if (!JsonNestingWithinLimit(text.data(), text.size(), offset)) {
        error = "model " + path + " nests arrays and objects more than " + std::to_string(kMaxJsonNesting) +
                " deep (at byte " + std::to_string(offset) + ")";
        return false;
    }
    Json json;
    if (!ParseJson(text, json, why)) {
        error = "model " + path + " is not JSON: " + why;
        return false;
    }
    if (!AddModelFromJson(json, model, why)) {
        error = "model " + path + ": " + why;
        return false;
    }
    return true;
}

}  // namespace qevmodel
