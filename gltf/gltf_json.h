// The glTF JSON of a laid-out model, written straight to where it goes, item
// by item from the layout: no document is built, printed or parsed again.
#ifndef QEV_GLTF_JSON_H
#define QEV_GLTF_JSON_H

#include "gltf_layout.h"

namespace qevgltf {

// Compact JSON (UTF-8, numbers in the shortest form that reads back to the
// same value). The buffer is {"byteLength": n}, its bytes the glb's BIN chunk;
// with embedBuffer they follow as a base64 data URI, for a .gltf.
void WriteGltfJson(const GltfLayout& layout, bool embedBuffer, ByteSink& out);

// Names and numbers as the JSON writes them: a glTF mesh's name (a block's
// own, a geostate's after its block) and a bone's, in UTF-8; the nodes are
// the skeleton's root, then the bones, whose joints in the skin have the
// same numbers.
std::string GltfMeshName(const MeshPlan& plan);
std::string GltfBoneName(const GltfLayout& layout, size_t bone);
inline size_t BoneNode(size_t bone) { return 1 + bone; }

}  // namespace qevgltf

#endif
