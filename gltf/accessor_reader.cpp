/*
 * Opens glTF accessors as a base pointer and a stride over bytes already checked to hold every
 * element. OpenAccessor checks the accessor's type and component type against what the caller
 * accepts. StoredElements then finds the bytes: Draco-decoded data, a shared block of zeros when
 * there is no buffer view, or a range of a buffer view that ViewBytes has bounds-checked or taken
 * meshopt-decoded. A sparse accessor is then rebuilt into a packed copy by SparseElements. Every
 * failure throws a GltfFault that names a JSON pointer, and bytes the reader makes rather than
 * finds are charged against one decode budget per document.
 */
#include "accessor_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "decoded_geometry.h"

namespace qevgltf {

// Every check in this file reports through here, so a caller catches a single exception type that
// carries the pointer and the message.
void Fail(const std::string& pointer, const std::string& message) { throw GltfFault{pointer, message}; }

// Returns 0 for an unknown type; OpenAccessor only reaches it after the component type has matched
// the caller's list.
size_t ComponentSize(int componentType) {
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    default: return 0;
    }
}

int ComponentCount(int type) {
    switch (type) {
    case TINYGLTF_TYPE_SCALAR: return 1;
    case TINYGLTF_TYPE_VEC2: return 2;
    case TINYGLTF_TYPE_VEC3: return 3;
    case TINYGLTF_TYPE_VEC4: return 4;
    // Matrices count all their entries, so a MAT3 element of FLOAT is 9 × 4 = 36 bytes.
    case TINYGLTF_TYPE_MAT2: return 4;
    case TINYGLTF_TYPE_MAT3: return 9;
    case TINYGLTF_TYPE_MAT4: return 16;
    default: return 0;
    }
}

std::string TypeName(int type) {
    switch (type) {
    case TINYGLTF_TYPE_SCALAR: return "SCALAR";
    case TINYGLTF_TYPE_VEC2: return "VEC2";
    case TINYGLTF_TYPE_VEC3: return "VEC3";
    case TINYGLTF_TYPE_VEC4: return "VEC4";
    case TINYGLTF_TYPE_MAT2: return "MAT2";
    case TINYGLTF_TYPE_MAT3: return "MAT3";
    case TINYGLTF_TYPE_MAT4: return "MAT4";
    // An unknown value still gets a readable name in messages, such as "type 7".
    default: return "type " + std::to_string(type);
    }
}

std::string ComponentTypeName(int componentType) {
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: return "BYTE";
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return "UNSIGNED_BYTE";
    case TINYGLTF_COMPONENT_TYPE_SHORT: return "SHORT";
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return "UNSIGNED_SHORT";
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return "UNSIGNED_INT";
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return "FLOAT";
    default: return "component type " + std::to_string(componentType);
    }
}

namespace {

template <typename Names>
std::string OneOf(std::initializer_list<int> values, Names name) {
    std::string text;
    for (int v : values) text += (text.empty() ? "" : " or ") + name(v);
    return text;
}

// What an element of an accessor without a buffer view reads: zero in every
// component (the largest element, MAT4 of FLOAT, is 64 bytes).
const unsigned char kZeros[64] = {};

std::string Bytes(uint64_t n) { return std::to_string(n) + "-byte"; }

// Where the accessor's elements lie, checked against the bytes that hold them.
struct Elements {
    const unsigned char* base;
    size_t stride;
};

// Draco output comes first: it is packed, so its stride is the element size, and no view checks
// apply.
Elements StoredElements(const tinygltf::Model& document, const DocumentBuffers& buffers, int index,
                        size_t elementSize) {
    const tinygltf::Accessor& accessor = document.accessors[index];
    const std::string self = "/accessors/" + std::to_string(index);
    if (const std::vector<unsigned char>* decoded = DracoAccessorBytes(document, buffers, index))
        return {decoded->data(), elementSize};
    if (accessor.bufferView < 0) {
        // Zeros: nothing is made, but what they stand for counts like decoded bytes.
        if (!accessor.sparse.isSparse) buffers.Charge(ByteCount(accessor.count, elementSize), self);
        return {kZeros, 0};
    }
    const std::string viewPointer = "/bufferViews/" + std::to_string(accessor.bufferView);
    const BufferBytes view = ViewBytes(document, buffers, accessor.bufferView, self + "/bufferView");
    const size_t byteStride = document.bufferViews[accessor.bufferView].byteStride;
    // A byteStride of 0 means the elements are packed tightly.
    const size_t stride = byteStride ? byteStride : elementSize;
    if (stride < elementSize)
        Fail(viewPointer + "/byteStride", "stride " + std::to_string(stride) + " is shorter than the " +
                                              Bytes(elementSize) + " elements of " + self.substr(1));
    const size_t room = view.size;
    // This is reached only with count at least 1, so count - 1 does not wrap, and the division
    // avoids overflowing count × stride. For a 100-byte view at offset 4 with 12-byte elements and
    // stride 16: (100 - 4 - 12) / 16 = 5, so up to 6 elements fit, and the last one ends at 4 + 80
    // + 12 = 96.
    if (accessor.byteOffset > room || elementSize > room - accessor.byteOffset ||
        (accessor.count - 1) > (room - accessor.byteOffset - elementSize) / stride)
        Fail(self, std::to_string(accessor.count) + " elements of " + std::to_string(elementSize) +
                       " bytes from byte " + std::to_string(accessor.byteOffset) + " do not fit in the " +
                       Bytes(room) + " " + viewPointer.substr(1));
    return {view.data + accessor.byteOffset, stride};
}

// The accessor's elements with its sparse values in place, tightly packed.
const std::vector<unsigned char>& SparseElements(const tinygltf::Model& document, const DocumentBuffers& buffers,
                                                 int index, Elements stored, size_t elementSize) {
    // The dense copy is built once per accessor and kept in the shared decoded state, so later
    // opens reuse it without charging again.
    auto cached = buffers.Decoded().sparse.find(index);
    if (cached != buffers.Decoded().sparse.end()) return cached->second;
    const tinygltf::Accessor& accessor = document.accessors[index];
    const auto& sparse = accessor.sparse;
    const std::string self = "/accessors/" + std::to_string(index) + "/sparse";
    // There can be no more sparse values than elements; a negative count is refused too.
    if (sparse.count < 0 || (size_t)sparse.count > accessor.count)
        Fail(self + "/count", std::to_string(sparse.count) + " sparse values for an accessor of " +
                                  std::to_string(accessor.count) + " elements");
    const size_t count = (size_t)sparse.count;
    const int indexType = sparse.indices.componentType;
    if (indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
        Fail(self + "/indices/componentType",
             ComponentTypeName(indexType) + " where sparse indices need UNSIGNED_BYTE, UNSIGNED_SHORT or UNSIGNED_INT");
    const size_t indexSize = ComponentSize(indexType);
    // Both lists must be there in full before anything is made.
    auto part = [&](const char* name, int view, int offset, size_t size) {
        const std::string where = self + "/" + name;
        const BufferBytes bytes = ViewBytes(document, buffers, view, where + "/bufferView");
        // The same fit check in division form: 10 two-byte indices from offset 4 need (size - 4) /
        // 2 ≥ 10, so the view must hold at least 24 bytes.
        if (offset < 0 || (size_t)offset > bytes.size || count > (bytes.size - (size_t)offset) / size)
            Fail(where, std::to_string(count) + " " + name + " of " + std::to_string(size) + " bytes from byte " +
                            std::to_string(offset) + " do not fit in the " + Bytes(bytes.size) + " bufferViews/" +
                            std::to_string(view));
        return bytes.data + offset;
    };
    const unsigned char* indices = part("indices", sparse.indices.bufferView, sparse.indices.byteOffset, indexSize);
    const unsigned char* values = part("values", sparse.values.bufferView, sparse.values.byteOffset, elementSize);

    // The charge comes before the allocation, so an oversized accessor fails without the memory
    // being taken.
    buffers.Charge(ByteCount(accessor.count, elementSize), "/accessors/" + std::to_string(index));
    std::vector<unsigned char>& out = buffers.Decoded().sparse[index];
    out.resize(accessor.count * elementSize);
    // Over the zero block nothing needs copying: resize has already filled the vector with zeros.
    if (stored.stride != 0)
        for (size_t e = 0; e < accessor.count; ++e)
            memcpy(out.data() + e * elementSize, stored.base + e * stored.stride, elementSize);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t element = UnsignedAt(indices + i * indexSize, indexSize);
        if (element >= accessor.count)
            Fail(self + "/indices", "index " + std::to_string(element) + " (entry " + std::to_string(i) +
                                        ") is past the accessor's " + std::to_string(accessor.count) + " elements");
        // With duplicate indices the later entry overwrites the earlier one; the indices need not
        // be sorted here.
        memcpy(out.data() + (size_t)element * elementSize, values + i * elementSize, elementSize);
    }
    return out;
}

}  // namespace

// Saturates at UINT64_MAX instead of wrapping, so Charge refuses the amount and reports it as more
// than 2^64 bytes.
uint64_t ByteCount(uint64_t count, uint64_t size) {
    if (size != 0 && count > UINT64_MAX / size) return UINT64_MAX;
    return count * size;
}

// Accepts only integers from 0 to 2^53, the range in which a double holds every integer exactly. A
// missing key, a non-object, a non-number, a fraction, a negative number or NaN gives false, and
// out is left as it was.
bool WholeNumber(const tinygltf::Value& object, const char* key, uint64_t& out) {
    if (!object.IsObject() || !object.Has(key)) return false;
    const tinygltf::Value& value = object.Get(key);
    if (!value.IsNumber()) return false;
    const double number = value.GetNumberAsDouble();
    if (!(number >= 0 && number <= 9007199254740992.0) || number != std::floor(number)) return false;
    out = (uint64_t)number;
    return true;
}

// For example, 1 MiB of buffers allows 64 MiB + 64 MiB = 128 MiB of decoded bytes in all.
uint64_t DecodeLimit(uint64_t bufferBytes) { return ByteCount(bufferBytes, 64) + (uint64_t(64) << 20); }

DocumentBuffers::DocumentBuffers() : decoded_(std::make_shared<DecodedGeometry>()) {}

DocumentBuffers::DocumentBuffers(std::vector<BufferBytes> buffers)
    : buffers_(std::move(buffers)), decoded_(std::make_shared<DecodedGeometry>()) {}

// The state lives behind the shared pointer decoded_, which lets a const method add to it.
void DocumentBuffers::Charge(uint64_t bytes, const std::string& pointer) const {
    DecodedGeometry& decoded = *decoded_;
    // The limit is worked out at the first charge. It is never 0 afterwards, since DecodeLimit
    // always adds 64 MiB, so 0 can mark "not yet".
    if (decoded.limit == 0) {
        for (const BufferBytes& buffer : buffers_) decoded.bufferBytes += buffer.size;
        decoded.limit = DecodeLimit(decoded.bufferBytes);
    }
    // Comparing against the remaining budget cannot underflow, because charged never passes the
    // limit.
    if (bytes > decoded.limit - decoded.charged)
        Fail(pointer, (bytes == UINT64_MAX ? std::string("more than 2^64 bytes") : std::to_string(bytes) + " bytes") +
                          " to decode, more than a file with " + std::to_string(decoded.bufferBytes) +
                          " bytes of buffers may give (64 times as much plus 64 MiB, in all)");
    decoded.charged += bytes;
}

DocumentBuffers BuffersOf(const tinygltf::Model& document) {
    std::vector<BufferBytes> buffers;
    // Only pointers are kept: the document's buffer data must outlive the result.
    for (const tinygltf::Buffer& buffer : document.buffers) buffers.push_back({buffer.data.data(), buffer.data.size()});
    return DocumentBuffers(std::move(buffers));
}

BufferBytes ViewBytes(const tinygltf::Model& document, const DocumentBuffers& buffers, int index,
                      const std::string& where) {
    if (index < 0) Fail(where, "names no buffer view");
    if ((size_t)index >= document.bufferViews.size())
        Fail(where, "buffer view " + std::to_string(index) + " does not exist");
    const tinygltf::BufferView& view = document.bufferViews[index];
    const std::string pointer = "/bufferViews/" + std::to_string(index);
    // A meshopt-compressed view returns its decoded bytes before any buffer checks.
    auto compressed = view.extensions.find("EXT_meshopt_compression");
    if (compressed != view.extensions.end()) {
        const std::vector<unsigned char>& bytes = MeshoptViewBytes(buffers, index, compressed->second);
        return {bytes.data(), bytes.size()};
    }
    if (view.buffer < 0 || (size_t)view.buffer >= buffers.size())
        Fail(pointer + "/buffer", "buffer " + std::to_string(view.buffer) + " does not exist");
    const BufferBytes& data = buffers[view.buffer];
    // A buffer with neither a uri nor bytes cannot back a plain view, and is reported as such
    // instead of as an out-of-range view.
    if (data.size == 0 && view.byteLength > 0 && (size_t)view.buffer < document.buffers.size() &&
        document.buffers[view.buffer].uri.empty())
        Fail(pointer, "buffer " + std::to_string(view.buffer) +
                          " holds no bytes of its own (it has no uri), and this view is not compressed");
    // The subtraction form avoids overflowing byteOffset + byteLength; with a 100-byte buffer,
    // offset 90 and length 20 gives 20 > 10, which is refused.
    if (view.byteOffset > data.size || view.byteLength > data.size - view.byteOffset)
        Fail(pointer, "bytes " + std::to_string(view.byteOffset) + " to " +
                          std::to_string(view.byteOffset + view.byteLength) + " lie outside the " +
                          Bytes(data.size) + " buffer");
    return {data.data + view.byteOffset, view.byteLength};
}

double AccessorValues::ConvertedFloat(size_t element, int component) const {
    const unsigned char* p = At(element, component);
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? p[0] / 255.0 : p[0];
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
        const double v = (int8_t)p[0];
        // The max maps -128 to -1.0, since -128 / 127 would fall below it.
        return normalized ? std::max(v / 127.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        const double v = qev::GetU16(p);
        return normalized ? v / 65535.0 : v;
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
        const double v = (int16_t)qev::GetU16(p);
        return normalized ? std::max(v / 32767.0, -1.0) : v;
    }
    default: return Unsigned(element, component);
    }
}

AccessorValues OpenAccessor(const tinygltf::Model& document, const DocumentBuffers& buffers, int index, const std::string& where,
                            std::initializer_list<int> types, std::initializer_list<int> componentTypes) {
    if (index < 0) Fail(where, "names no accessor");
    if ((size_t)index >= document.accessors.size())
        Fail(where, "accessor " + std::to_string(index) + " does not exist");
    const tinygltf::Accessor& accessor = document.accessors[index];
    const std::string self = "/accessors/" + std::to_string(index);
    if (std::find(types.begin(), types.end(), accessor.type) == types.end())
        Fail(self, TypeName(accessor.type) + " where " + where + " needs " + OneOf(types, TypeName));
    if (std::find(componentTypes.begin(), componentTypes.end(), accessor.componentType) == componentTypes.end())
        Fail(self, ComponentTypeName(accessor.componentType) + " where " + where + " needs " +
                       OneOf(componentTypes, ComponentTypeName));

    AccessorValues values;
    values.count = accessor.count;
    values.components = ComponentCount(accessor.type);
    values.componentType = accessor.componentType;
    values.normalized = accessor.normalized;
    values.componentSize_ = ComponentSize(accessor.componentType);
    // An empty accessor returns with no bytes looked up, which also keeps StoredElements from
    // seeing a count of 0.
    if (values.count == 0) return values;
    const size_t elementSize = values.componentSize_ * (size_t)values.components;
    Elements elements = StoredElements(document, buffers, index, elementSize);
    if (accessor.sparse.isSparse) {
        const std::vector<unsigned char>& dense = SparseElements(document, buffers, index, elements, elementSize);
        // The dense copy is packed, so its stride is the element size.
        elements = {dense.data(), elementSize};
    }
    values.base_ = elements.base;
    values.stride_ = elements.stride;
    return values;
}

}  // namespace qevgltf
