// The glTF document of a QEV model; model_to_gltf.cpp serialises it.
#ifndef QEV_GLTF_DOCUMENT_H
#define QEV_GLTF_DOCUMENT_H

#include <memory>

#include <tiny_gltf.h>

#include "gltf_options.h"
#include "model.h"

namespace gltfqev {

// Where the buffer's bytes go, in order.
class BinSink {
public:
    virtual ~BinSink() = default;
    virtual void Append(const unsigned char* bytes, size_t size) = 0;
};

struct GltfLayoutParts;

// A model's document laid out whole: nodes, meshes, skins, and accessors and
// views with their final offsets, so its JSON can be written first. The
// buffer's bytes are made only as WriteBin hands them on, a cache-sized piece
// at a time, from what the layout worked out once (each mesh's distinct
// corners, the vertices' influences): the buffer is never held whole and no
// corner is looked up twice. The model must outlive the layout.
class GltfLayout {
public:
    GltfLayout(const msModel& model, const GltfOptions& options);
    ~GltfLayout();
    GltfLayout(const GltfLayout&) = delete;
    GltfLayout& operator=(const GltfLayout&) = delete;

    // buffers[0] without its bytes; no buffer at all when BinLength() is 0.
    tinygltf::Model& Document();
    // A multiple of 4: the buffer's end is padded.
    size_t BinLength() const;
    void WriteBin(BinSink& sink) const;

private:
    std::unique_ptr<GltfLayoutParts> parts_;
};

// The document with its buffer's bytes in buffers[0].data.
void BuildGltfDocument(const msModel& model, const GltfOptions& options, tinygltf::Model& document);

}  // namespace gltfqev

#endif
