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

}  // namespace qevgltf

#endif
