// Reading glTF accessors from a file that may be broken: every index, type,
// component type and byte range is checked before a value is read, and a
// fault is reported with the JSON pointer of the place that named it.
#ifndef QEV_GLTF_ACCESSOR_READER_H
#define QEV_GLTF_ACCESSOR_READER_H

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <tiny_gltf.h>

#include "little_endian.h"

namespace qevgltf {

// The member key of a JSON value from the file, or a null value where it is
// no object or has no such member (tinygltf's Get asserts an object).
inline const tinygltf::Value& Member(const tinygltf::Value& object, const char* key) {
    static const tinygltf::Value kNone;
    return object.Has(key) ? object.Get(key) : kNone;
}

// A fault in the file: where (a JSON pointer) and what. Thrown only inside
// this library; GltfToModel turns it into its error line.
struct GltfFault {
    std::string pointer;
    std::string message;
};

[[noreturn]] void Fail(const std::string& pointer, const std::string& message);

// The bytes of one buffer: its own data, or for a .glb read from its file
// the BIN chunk as mapped from the file, so that it is never copied.
struct BufferBytes {
    const unsigned char* data = nullptr;
    size_t size = 0;
};

struct DecodedGeometry;

// The buffers of a document, and what is decoded from them while it is read
// (zeros and sparse values of accessors, compressed views and primitives):
// decoded once, on first use, kept until the last copy goes, and bounded in
// all by the size of the buffers (see DecodeLimit).
class DocumentBuffers {
public:
    DocumentBuffers();
    explicit DocumentBuffers(std::vector<BufferBytes> buffers);
    size_t size() const { return buffers_.size(); }
    const BufferBytes& operator[](size_t index) const { return buffers_[index]; }
    BufferBytes& operator[](size_t index) { return buffers_[index]; }
    std::vector<BufferBytes>::const_iterator begin() const { return buffers_.begin(); }
    std::vector<BufferBytes>::const_iterator end() const { return buffers_.end(); }

    DecodedGeometry& Decoded() const { return *decoded_; }
    // Accounts for bytes about to be decoded, named at pointer; fails before
    // they are made when everything decoded so far and them would pass the limit.
    void Charge(uint64_t bytes, const std::string& pointer) const;

private:
    std::vector<BufferBytes> buffers_;
    std::shared_ptr<DecodedGeometry> decoded_;
};

// What a file of this many bytes of buffers may decode to in all: 64 times
// as much, plus 64 MiB for files that are mostly JSON.
uint64_t DecodeLimit(uint64_t bufferBytes);

// Every buffer of the document as tinygltf holds it.
DocumentBuffers BuffersOf(const tinygltf::Model& document);

// The bytes of a buffer view, named at where: its buffer's range, or what its
// compression decodes to; fails unless all of it is there.
BufferBytes ViewBytes(const tinygltf::Model& document, const DocumentBuffers& buffers, int view,
                      const std::string& where);

// An unsigned integer of size 1, 2 or 4 bytes, little-endian.
inline uint32_t UnsignedAt(const unsigned char* p, size_t size) {
    return size == 1 ? p[0] : size == 2 ? qev::GetU16(p) : qev::GetU32(p);
}

class AccessorValues {
public:
    size_t count = 0;
    int components = 0;
    int componentType = 0;
    bool normalized = false;

    // The value as glTF means it: normalised integers scaled to [0, 1] or [-1, 1].
    double Float(size_t element, int component) const {
        if (componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) return FloatComponent(element, component);
        return ConvertedFloat(element, component);
    }
    // Integer components as they are stored.
    uint32_t Unsigned(size_t element, int component) const { return UnsignedAt(At(element, component), componentSize_); }
    // A FLOAT component, read as stored.
    float FloatComponent(size_t element, int component) const {
        const uint32_t bits = Word(At(element, component));
        float value;
        memcpy(&value, &bits, sizeof(value));
        return value;
    }
    // Two UNSIGNED_SHORT components from `component` on as one 32-bit word,
    // the first its low half: the form qev gives 32-bit values in glTF.
    uint32_t WordOfShorts(size_t element, int component) const { return Word(At(element, component)); }

private:
    friend AccessorValues OpenAccessor(const tinygltf::Model&, const DocumentBuffers&, int, const std::string&,
                                       std::initializer_list<int>, std::initializer_list<int>);
    const unsigned char* At(size_t element, int component) const {
        return base_ + element * stride_ + (size_t)component * componentSize_;
    }
    static uint32_t Word(const unsigned char* p) { return qev::GetU32(p); }
    double ConvertedFloat(size_t element, int component) const;
    const unsigned char* base_ = nullptr;
    size_t stride_ = 0;
    size_t componentSize_ = 0;
};

// The accessor with this index, named at where; fails unless its type is one of
// types and its component type one of componentTypes, and every element lies
// inside its buffer view and the view inside its buffer. An accessor without a
// buffer view holds zeros; sparse values are applied on top; the views of
// EXT_meshopt_compression and the primitives of KHR_draco_mesh_compression
// are decoded.
AccessorValues OpenAccessor(const tinygltf::Model& document, const DocumentBuffers& buffers, int index, const std::string& where,
                            std::initializer_list<int> types, std::initializer_list<int> componentTypes);

}  // namespace qevgltf

#endif
