// What a document's buffers keep of what was decoded from them, shared by the
// accessor reader and the decoders of compressed geometry. Internal to the
// glTF library.
#ifndef QEV_GLTF_DECODED_GEOMETRY_H
#define QEV_GLTF_DECODED_GEOMETRY_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <tiny_gltf.h>

#include "accessor_reader.h"

namespace qevgltf {

// The Draco-compressed primitive that fills an accessor.
struct DracoSource {
    int mesh = -1;
    int primitive = -1;
};

struct DecodedGeometry {
    uint64_t limit = 0;  // worked out on the first charge, once the buffers are settled
    uint64_t bufferBytes = 0;
    uint64_t charged = 0;
    std::map<int, std::vector<unsigned char>> views;   // by buffer view: EXT_meshopt_compression's bytes
    std::map<int, std::vector<unsigned char>> sparse;  // by accessor: its elements with the sparse values applied
    std::map<int, std::vector<unsigned char>> draco;   // by accessor: its elements from its Draco primitive
    bool dracoIndexed = false;
    std::map<int, DracoSource> dracoSources;  // by accessor
};

// count x size as a byte count, or UINT64_MAX where that overflows: more
// than any limit.
uint64_t ByteCount(uint64_t count, uint64_t size);

// What `value` holds at key as a whole number in [0, 2^53]; false when absent
// or anything else.
bool WholeNumber(const tinygltf::Value& object, const char* key, uint64_t& out);

// The bytes EXT_meshopt_compression decodes the view to (the extension's
// value is `extension`); fails naming where the view says something wrong.
const std::vector<unsigned char>& MeshoptViewBytes(const DocumentBuffers& buffers, int view,
                                                   const tinygltf::Value& extension);

// The accessor's elements, tightly packed in its own component type, from the
// KHR_draco_mesh_compression primitive that names it; null when no such
// primitive names it.
const std::vector<unsigned char>* DracoAccessorBytes(const tinygltf::Model& document, const DocumentBuffers& buffers,
                                                     int accessor);

// glTF's names of types and component types, for messages.
std::string TypeName(int type);
std::string ComponentTypeName(int componentType);
size_t ComponentSize(int componentType);
int ComponentCount(int type);

}  // namespace qevgltf

#endif
