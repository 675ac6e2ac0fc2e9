/*
 * Turns a model into glTF through one GltfLayout and a family of ByteSink targets: one only counts
 * bytes, one writes to a stream, and one appends to a vector. WriteGlb produces the binary form.
 * It writes the JSON twice, first into the counting sink so the header can carry the JSON length,
 * then into the real sink, followed by the BIN chunk. The in-memory ModelToGlb overloads go
 * through GlbBytes; one of them also fills a GlbListing from the same layout, and WriteModelAsGltf
 * streams either form.
 */
#include "model_to_gltf.h"

#include "glb_container.h"
#include "gltf_json.h"
#include "gltf_layout.h"

namespace {

using qevgltf::ByteSink;

// Throws the bytes away and keeps only their total, so WriteGlb can learn the JSON's length
// without holding the JSON.
class CountingSink : public ByteSink {
public:
    void Append(const unsigned char*, size_t size) override { count_ += size; }
    uint64_t Count() const { return count_; }

private:
    uint64_t count_ = 0;
};

class StreamSink : public ByteSink {
public:
    explicit StreamSink(std::ostream& stream) : stream_(stream) {}
    void Append(const unsigned char* bytes, size_t size) override {
        stream_.write(reinterpret_cast<const char*>(bytes), (std::streamsize)size);
    }

private:
    std::ostream& stream_;
};

class VectorSink : public ByteSink {
public:
    explicit VectorSink(std::vector<unsigned char>& bytes) : bytes_(bytes) {}
    void Append(const unsigned char* bytes, size_t size) override { bytes_.insert(bytes_.end(), bytes, bytes + size); }

private:
    std::vector<unsigned char>& bytes_;
};

// The glb, its parts made as they go out: the JSON is written once to count
// it (the header gives its length first) and once into the file; the BIN
// chunk's bytes are made a piece at a time.
bool WriteGlb(const qevgltf::GltfLayout& layout, ByteSink& out, std::vector<unsigned char>* reserve,
              std::string& error) {
    CountingSink counted;
    qevgltf::WriteGltfJson(layout, false, counted);
    // The JSON chunk is padded up to a multiple of 4: a JSON of 13 bytes gives padded 16, filled
    // with three spaces further down.
    const uint64_t jsonLength = counted.Count(), padded = (jsonLength + 3) & ~(uint64_t)3;
    const uint64_t binLength = layout.BinLength();
    unsigned char head[qevgltf::kGlbHeaderSize + qevgltf::kGlbChunkHeaderSize];
    // GlbHead can refuse the lengths; it then returns false before anything reaches out, so the
    // sink is left untouched.
    if (!qevgltf::GlbHead(padded, binLength, head, error)) return false;
    // Only a vector target is given reserve, with the whole file's size; the BIN chunk header is
    // counted only when a BIN chunk will be written.
    if (reserve) reserve->reserve(sizeof(head) + padded + (binLength ? qevgltf::kGlbChunkHeaderSize + binLength : 0));
    out.Append(head, sizeof(head));
    qevgltf::WriteGltfJson(layout, false, out);
    static const unsigned char kSpaces[4] = {' ', ' ', ' ', ' '};
    // padded - jsonLength is 0 to 3, so it never reads past the four spaces.
    out.Append(kSpaces, padded - jsonLength);
    if (binLength > 0) {
        unsigned char binHead[qevgltf::kGlbChunkHeaderSize];
        qevgltf::BinChunkHead((uint32_t)binLength, binHead);
        out.Append(binHead, sizeof(binHead));
        layout.WriteBin(out);
    }
    return true;
}

// The whole glb in memory.
bool GlbBytes(const qevgltf::GltfLayout& layout, std::vector<unsigned char>& glb, std::string& error) {
    glb.clear();
    VectorSink sink(glb);
    return WriteGlb(layout, sink, &glb, error);
}

}  // namespace

bool ModelToGlb(const msModel& model, std::vector<unsigned char>& glb, std::string& error) {
    return GlbBytes(qevgltf::GltfLayout(model), glb, error);
}

bool ModelToGlb(const msModel& model, std::vector<unsigned char>& glb, GlbListing& listing, std::string& error) {
    const qevgltf::GltfLayout layout(model);
    listing = GlbListing();
    const std::vector<qevgltf::MeshPlan>& plans = layout.Meshes();
    for (size_t m = 0; m < plans.size(); ++m) {
        const qevgltf::MeshPlan& plan = plans[m];
        // A block's entry gives its QEV vertex count; a geostate's entry gives 0, since only
        // blocks carry their vertices.
        listing.meshes.push_back({qevgltf::GltfMeshName(plan), m, !plan.carryVertices, plan.geostate,
                                  plan.carryVertices ? plan.mesh->vertices.size() : 0, plan.mesh->triangles.size()});
    }
    for (size_t b = 0; b < layout.Bones().size(); ++b) {
        const size_t node = qevgltf::BoneNode(b);
        // The bone's node index is also given as its joint.
        listing.bones.push_back({qevgltf::GltfBoneName(layout, b), node, node});
    }
    return GlbBytes(layout, glb, error);
}

bool WriteModelAsGltf(const msModel& model, bool binary, std::ostream& out, std::string& error) {
    const qevgltf::GltfLayout layout(model);
    StreamSink sink(out);
    if (binary) {
        if (!WriteGlb(layout, sink, nullptr, error)) return false;
    } else {
        // Readers take a buffer's byteLength as 32 bits, as a glb's chunk.
        if (layout.BinLength() > 0xF0000000u) {
            error = "the model is too large for one glTF buffer";
            return false;
        }
        qevgltf::WriteGltfJson(layout, true, sink);
    }
    // The stream's state is checked once, at the end, and this covers every write of either form.
    if (!out) {
        error = "the glTF could not be written";
        return false;
    }
    return true;
}
