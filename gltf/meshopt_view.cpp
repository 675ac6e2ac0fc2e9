// Buffer views compressed with EXT_meshopt_compression, decoded with
// meshoptimizer's decoders. Every field is checked first: the decoders
// assume their sizes are right and trust the caller on them.
#include <string>

#include "decoded_geometry.h"

#ifdef QEV_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

namespace qevgltf {

#ifdef QEV_HAVE_MESHOPTIMIZER
namespace {

// Gives the fallback only when the key is absent; a key that is present but not a string yields
// "?", so a non-string mode or filter fails the checks below and shows up in the message instead
// of passing as the default.
std::string StringField(const tinygltf::Value& object, const char* key, const std::string& fallback) {
    if (!object.Has(key)) return fallback;
    const tinygltf::Value& value = object.Get(key);
    return value.IsString() ? value.Get<std::string>() : std::string("?");
}

}  // namespace
#endif

// Each view is decoded once: the result is stored in buffers.Decoded().views under the view's
// index, and later calls return that stored vector, which stays in place as other views are added
// because std::map does not move its elements.
const std::vector<unsigned char>& MeshoptViewBytes(const DocumentBuffers& buffers, int view,
                                                   const tinygltf::Value& extension) {
    std::map<int, std::vector<unsigned char>>& cache = buffers.Decoded().views;
    auto cached = cache.find(view);
    if (cached != cache.end()) return cached->second;
    const std::string pointer = "/bufferViews/" + std::to_string(view) + "/extensions/EXT_meshopt_compression";
#ifndef QEV_HAVE_MESHOPTIMIZER
    (void)extension;
    // Without meshoptimizer every compressed view fails here, and the extension object is never
    // read.
    Fail(pointer, "this build of qev cannot decode EXT_meshopt_compression (it was built without meshoptimizer)");
#else
    if (!extension.IsObject()) Fail(pointer, "not a JSON object");
    // byteOffset may be absent and then stays 0; buffer, byteLength, byteStride and count are
    // required.
    uint64_t buffer = 0, offset = 0, length = 0, stride = 0, count = 0;
    if (!WholeNumber(extension, "buffer", buffer)) Fail(pointer + "/buffer", "missing, or not a buffer index");
    if (extension.Has("byteOffset") && !WholeNumber(extension, "byteOffset", offset))
        Fail(pointer + "/byteOffset", "not a byte offset");
    if (!WholeNumber(extension, "byteLength", length)) Fail(pointer + "/byteLength", "missing, or not a byte count");
    if (!WholeNumber(extension, "byteStride", stride)) Fail(pointer + "/byteStride", "missing, or not a byte count");
    if (!WholeNumber(extension, "count", count)) Fail(pointer + "/count", "missing, or not a count");
    const std::string mode = StringField(extension, "mode", "");
    // An absent filter counts as NONE, while an absent mode reads as "" and ends in the last
    // branch below.
    const std::string filter = StringField(extension, "filter", "NONE");

    // The sizes the decoders accept (they check none of them themselves).
    if (mode == "ATTRIBUTES") {
        // Worked example: a stride of 12 passes, while 0, 6 or 260 fail.
        if (stride == 0 || stride > 256 || stride % 4 != 0)
            Fail(pointer + "/byteStride", "stride " + std::to_string(stride) +
                                              " where ATTRIBUTES needs a multiple of 4 from 4 to 256");
    } else if (mode == "TRIANGLES" || mode == "INDICES") {
        if (stride != 2 && stride != 4)
            Fail(pointer + "/byteStride", "stride " + std::to_string(stride) + " where " + mode + " needs 2 or 4");
        // A triangle list needs whole triangles: a count of 9 passes and 10 fails.
        if (mode == "TRIANGLES" && count % 3 != 0)
            Fail(pointer + "/count", std::to_string(count) + " indices, not whole triangles");
        if (filter != "NONE") Fail(pointer + "/filter", "filter " + filter + " on " + mode + ", which takes none");
    } else {
        Fail(pointer + "/mode", mode.empty() ? std::string("missing (ATTRIBUTES, TRIANGLES or INDICES)")
                                             : "mode " + mode + " is none of ATTRIBUTES, TRIANGLES or INDICES");
    }
    // OCTAHEDRAL needs 4- or 8-byte elements and QUATERNION needs 8; EXPONENTIAL and NONE add no
    // stride rule; unknown filters pass this line and are refused on the next one.
    if (filter == "OCTAHEDRAL" ? stride != 4 && stride != 8 : filter == "QUATERNION" ? stride != 8 : false)
        Fail(pointer + "/filter", "filter " + filter + " on elements of " + std::to_string(stride) + " bytes");
    if (filter != "NONE" && filter != "OCTAHEDRAL" && filter != "QUATERNION" && filter != "EXPONENTIAL")
        Fail(pointer + "/filter", "filter " + filter + " is none of OCTAHEDRAL, QUATERNION or EXPONENTIAL");

    if (buffer >= buffers.size()) Fail(pointer + "/buffer", "buffer " + std::to_string(buffer) + " does not exist");
    const BufferBytes& source = buffers[buffer];
    // offset is checked first, so size - offset cannot wrap, and the sum offset + length is never
    // formed for the test: offset 10 with a huge length fails instead of wrapping round.
    if (offset > source.size || length > source.size - offset)
        Fail(pointer, "bytes " + std::to_string(offset) + " to " + std::to_string(offset + length) +
                          " lie outside the " + std::to_string(source.size) + "-byte buffer " +
                          std::to_string(buffer));

    // The decoded size is charged to buffers under this pointer before the output vector is
    // allocated.
    buffers.Charge(ByteCount(count, stride), pointer);
    std::vector<unsigned char> bytes(count * stride);
    const unsigned char* data = source.data + offset;
    // The decoder follows the mode; a nonzero return means the stream did not decode to count
    // elements of stride bytes.
    const int failed = mode == "ATTRIBUTES" ? meshopt_decodeVertexBuffer(bytes.data(), count, stride, data, length)
                       : mode == "TRIANGLES" ? meshopt_decodeIndexBuffer(bytes.data(), count, stride, data, length)
                                             : meshopt_decodeIndexSequence(bytes.data(), count, stride, data, length);
    if (failed != 0)
        Fail(pointer, "the compressed bytes are damaged: they do not decode to " + std::to_string(count) + " " + mode +
                          " elements of " + std::to_string(stride) + " bytes");
    // Filters run in place on the already decoded elements, so they see the decoder's output, not
    // the compressed bytes.
    if (filter == "OCTAHEDRAL") meshopt_decodeFilterOct(bytes.data(), count, stride);
    if (filter == "QUATERNION") meshopt_decodeFilterQuat(bytes.data(), count, stride);
    if (filter == "EXPONENTIAL") meshopt_decodeFilterExp(bytes.data(), count, stride);
    // Stores the bytes and returns the map's copy, so the next request for this view returns early
    // at the cache look-up.
    return cache[view] = std::move(bytes);
#endif
}

}  // namespace qevgltf
