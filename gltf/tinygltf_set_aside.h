// What tinygltf 2.7 refuses of valid glTF, set aside in the JSON before it
// parses it and put back in its document after:
// - buffers without a uri that nothing loads (EXT_meshopt_compression's
//   fallback buffers, whose bytes only the compressed views give); tinygltf
//   wants a file for them. They come back holding no bytes.
// - a primitive's indices in an accessor without a buffer view (Draco's
//   indices, or zeros with sparse values); tinygltf wants a view there.
#ifndef QEV_GLTF_TINYGLTF_SET_ASIDE_H
#define QEV_GLTF_TINYGLTF_SET_ASIDE_H

#include <cstddef>
#include <vector>

#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

namespace qevgltf {

// One byte as a data URI: tinygltf decodes it itself, no file is looked for.
// Stands in for every buffer and image before tinygltf parses.
inline constexpr char kStandInUri[] = "data:application/octet-stream;base64,AA==";

struct SetAside {
    struct Indices {
        size_t mesh, primitive;
        int accessor;
    };
    std::vector<size_t> emptyBuffers;
    std::vector<Indices> indices;
};

// Sets aside what tinygltf would refuse. A .glb's BIN chunk buffer must have
// its stand-in uri by then: every buffer still without one is taken as empty.
SetAside SetAsideForTinygltf(nlohmann::json& json);

void PutBack(const SetAside& aside, tinygltf::Model& document);

}  // namespace qevgltf

#endif
