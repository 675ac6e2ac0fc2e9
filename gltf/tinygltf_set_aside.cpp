/*
 * Edits the parsed JSON before tinygltf sees it and records each edit in a SetAside, which PutBack
 * replays onto tinygltf's document afterwards. A buffer without a uri gets kStandInUri and a
 * byteLength of 1. A primitive whose indices accessor has no bufferView loses its indices member.
 * The recorded positions are JSON array positions, which PutBack uses as positions in tinygltf's
 * buffers and meshes.
 */
#include "tinygltf_set_aside.h"

#include <string>

namespace qevgltf {

SetAside SetAsideForTinygltf(nlohmann::json& json) {
    SetAside aside;
    if (!json.is_object()) return aside;
    auto buffers = json.find("buffers");
    if (buffers != json.end() && buffers->is_array()) {
        for (size_t b = 0; b < buffers->size(); ++b) {
            nlohmann::json& buffer = (*buffers)[b];
            // A buffer that already has a uri is left alone, including a .glb's BIN buffer.
            if (!buffer.is_object() || buffer.contains("uri")) continue;
            buffer["uri"] = kStandInUri;
            buffer["byteLength"] = 1;
            aside.emptyBuffers.push_back(b);
        }
    }
    auto accessors = json.find("accessors");
    auto meshes = json.find("meshes");
    // Without meshes no indices are set aside, but the buffers recorded so far still come back.
    if (meshes == json.end() || !meshes->is_array()) return aside;
    for (size_t m = 0; m < meshes->size(); ++m) {
        nlohmann::json& mesh = (*meshes)[m];
        if (!mesh.is_object() || !mesh.contains("primitives") || !mesh["primitives"].is_array()) continue;
        nlohmann::json& primitives = mesh["primitives"];
        for (size_t p = 0; p < primitives.size(); ++p) {
            nlohmann::json& primitive = primitives[p];
            if (!primitive.is_object() || !primitive.contains("indices")) continue;
            const nlohmann::json& indices = primitive["indices"];
            if (!indices.is_number_integer() || accessors == json.end() || !accessors->is_array()) continue;
            const int64_t index = indices.get<int64_t>();
            if (index < 0 || (uint64_t)index >= accessors->size()) continue;  // tinygltf's refusal stands
            const nlohmann::json& accessor = (*accessors)[(size_t)index];
            if (!accessor.is_object() || accessor.contains("bufferView")) continue;
            aside.indices.push_back({m, p, (int)index});
            primitive.erase("indices");
        }
    }
    return aside;
}

// Each recorded position is checked against tinygltf's arrays first, so a record past their end is
// skipped.
void PutBack(const SetAside& aside, tinygltf::Model& document) {
    for (size_t b : aside.emptyBuffers)
        if (b < document.buffers.size()) {
            // Drops the byte tinygltf decoded from kStandInUri, along with the uri, so the buffer
            // comes back holding no bytes.
            document.buffers[b].data.clear();
            document.buffers[b].uri.clear();
        }
    for (const SetAside::Indices& i : aside.indices)
        if (i.mesh < document.meshes.size() && i.primitive < document.meshes[i.mesh].primitives.size())
            document.meshes[i.mesh].primitives[i.primitive].indices = i.accessor;
}

}  // namespace qevgltf
