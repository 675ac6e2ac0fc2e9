// The buffer's bytes, made view by view from the layout's plans and handed
// on through one cache-sized piece of memory.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gltf_layout.h"
#include "little_endian.h"

namespace qevgltf {
namespace {

// Little-endian values written one after another.
inline void Put16(unsigned char*& at, uint16_t value) { qev::PutU16(at, value), at += 2; }
inline void Put32(unsigned char*& at, uint32_t value) { qev::PutU32(at, value), at += 4; }
inline void PutFloat(unsigned char*& at, float value) { qev::PutF32(at, value), at += 4; }

// Gathers small records into one piece and hands it on when full.
class PieceWriter {
public:
    explicit PieceWriter(ByteSink& sink) : sink_(sink), piece_(kPieceSize) {}

    // Room for size bytes (no more than a piece), written by the caller.
    unsigned char* Room(size_t size) {
        if (used_ + size > piece_.size()) Flush();
        unsigned char* at = piece_.data() + used_;
        used_ += size;
        return at;
    }
    // How many records of size bytes fit before the piece is full (after
    // handing a full piece on, at least one).
    size_t Fit(size_t size) {
        if (used_ + size > piece_.size()) Flush();
        return (piece_.size() - used_) / size;
    }
    void Append(const unsigned char* bytes, size_t size) {
        Flush();
        sink_.Append(bytes, size);
    }
    void Zeros(size_t size) {
        while (size--) *Room(1) = 0;
    }
    void Flush() {
        if (used_) sink_.Append(piece_.data(), used_);
        used_ = 0;
    }

private:
    static constexpr size_t kPieceSize = 64 * 1024;
    ByteSink& sink_;
    std::vector<unsigned char> piece_;
    size_t used_ = 0;
};

// One mesh's columns. What depends on the QEV vertex alone (its position,
// influences, bone fields, extra values) is made once per vertex into a table
// of records, its last entry standing for a corner that names no vertex, and
// then copied out per glTF vertex: a mesh has several glTF vertices per QEV
// vertex, and the small table stays in cache where the vertices do not.
class ColumnWriter {
public:
    explicit ColumnWriter(PieceWriter& out) : out_(out) {}

    void Use(const MeshPlan& plan) { plan_ = &plan; }

    void Write(BinColumn column) {
        switch (column) {
        case BinColumn::kIndices16: WriteIndices16(); break;
        case BinColumn::kIndices32: WriteWords(plan_->corners.indices); break;
        case BinColumn::kPosition: WriteShownPositions(); break;
        case BinColumn::kNormal: WriteUnitNormals(); break;
        case BinColumn::kTexCoord: WriteShownTexCoords(); break;
        case BinColumn::kQevVertex: WriteWords(plan_->corners.vertices); break;
        case BinColumn::kExactPosition: WriteExactPositions(); break;
        case BinColumn::kExactNormal: WriteExactNormals(); break;
        case BinColumn::kExactTexCoord: WriteExactTexCoords(); break;
        case BinColumn::kJoints: WriteJoints(); break;
        case BinColumn::kWeights: WriteWeights(); break;
        case BinColumn::kBones: WriteBoneFields(); break;
        case BinColumn::kPercentages: WritePercentages(); break;
        case BinColumn::kExtra: WriteExtraValues(); break;
        case BinColumn::kInverseBinds: break;  // not a mesh's
        }
    }

private:
    void WriteIndices16() {
        ForEach<2>(plan_->corners.indices, [](uint32_t index, unsigned char* at) { Put16(at, (uint16_t)index); });
    }

    // A list of 32-bit words, copied whole.
    void WriteWords(const std::vector<uint32_t>& words) {
        out_.Append(reinterpret_cast<const unsigned char*>(words.data()), words.size() * 4);
    }

    // What viewers show: positions, unit normals, texture coordinates (0 where not finite).
    void WriteShownPositions() {
        PerVertex<12>([&](const msVertex& vertex, size_t, unsigned char* at) {
            float shown[3];
            ShownPosition(vertex, shown);
            for (int k = 0; k < 3; ++k) PutFloat(at, shown[k]);
        });
    }
    void WriteUnitNormals() {
        ForEachValue<12>([&](const CornerValues& value, unsigned char* at) {
            float n[3], unit[3];
            memcpy(n, value.normal, sizeof(n));
            UnitNormal(n, unit);
            for (int k = 0; k < 3; ++k) PutFloat(at, unit[k]);
        });
    }
    void WriteShownTexCoords() {
        ForEachValue<8>([&](const CornerValues& value, unsigned char* at) {
            float uv[2];
            TexCoordOf(value.uv, uv);
            const bool finite = std::isfinite(uv[0]) && std::isfinite(uv[1]);
            for (int k = 0; k < 2; ++k) PutFloat(at, finite ? uv[k] : 0.0f);
        });
    }

    // The QEV values' own bits, for the way back.
    void WriteExactPositions() {
        PerVertex<12>([&](const msVertex& vertex, size_t, unsigned char* at) {
            for (int k = 0; k < 3; ++k) Put32(at, FloatBits(vertex.position[k]));
        });
    }
    void WriteExactNormals() {
        ForEachValue<12>([&](const CornerValues& value, unsigned char* at) {
            for (int k = 0; k < 3; ++k) Put32(at, value.normal[k]);
        });
    }
    void WriteExactTexCoords() {
        ForEachValue<8>([&](const CornerValues& value, unsigned char* at) {
            for (int k = 0; k < 2; ++k) Put32(at, value.uv[k]);
        });
    }

    // Skinning as glTF holds it, then the QEV bone fields and extra values as they are.
    void WriteJoints() {
        PerVertex<8>([&](const msVertex&, size_t v, unsigned char* at) {
            for (int k = 0; k < 4; ++k) Put16(at, (*plan_->influences)[v].joints[k]);
        });
    }
    void WriteWeights() {
        PerVertex<16>([&](const msVertex&, size_t v, unsigned char* at) {
            for (int k = 0; k < 4; ++k) PutFloat(at, (*plan_->influences)[v].weights[k]);
        });
    }
    void WriteBoneFields() {
        PerVertex<16>([&](const msVertex& vertex, size_t, unsigned char* at) {
            Put32(at, (uint32_t)vertex.boneIndex);
            for (int k = 0; k < 3; ++k) Put32(at, (uint32_t)vertex.ex.boneIndices[k]);
        });
    }
    void WritePercentages() {
        PerVertex<12>([&](const msVertex& vertex, size_t, unsigned char* at) {
            for (int k = 0; k < 3; ++k) Put32(at, (uint32_t)vertex.ex.boneWeights[k]);
        });
    }
    void WriteExtraValues() {
        PerVertex<8>([&](const msVertex& vertex, size_t, unsigned char* at) {
            for (int k = 0; k < 2; ++k) Put32(at, vertex.ex.extra[k]);
        });
    }

    // make(item, at) writes the item's record of Size bytes at `at`; records
    // go into the piece a run at a time, with no check per record.
    template <size_t Size, typename Item, typename Make>
    void ForEach(const std::vector<Item>& items, Make make) {
        for (size_t g = 0; g < items.size();) {
            const size_t end = std::min(items.size(), g + out_.Fit(Size));
            unsigned char* at = out_.Room((end - g) * Size);
            for (; g < end; ++g, at += Size) make(items[g], at);
        }
    }
    template <size_t Size, typename Make>
    void ForEachValue(Make make) {
        ForEach<Size>(plan_->corners.values, make);
    }

    // make(vertex, v, at) writes QEV vertex v's record of Size bytes; each
    // glTF vertex then takes its QEV vertex's record.
    template <size_t Size, typename Make>
    void PerVertex(Make make) {
        static const msVertex kNoVertex;
        const size_t vertexCount = plan_->vertices->vertices.size();
        records_.resize((vertexCount + 1) * Size);
        unsigned char* record = records_.data();
        size_t v = 0;
        for (const msVertex& vertex : plan_->vertices->vertices) {
            make(vertex, v, record + v * Size);
            ++v;
        }
        make(kNoVertex, vertexCount, record + vertexCount * Size);
        ForEach<Size>(plan_->corners.vertices, [&](uint32_t vertex, unsigned char* at) {
            memcpy(at, record + std::min<size_t>(vertex, vertexCount) * Size, Size);
        });
    }

    PieceWriter& out_;
    const MeshPlan* plan_ = nullptr;
    std::vector<unsigned char> records_;
};

}  // namespace

void GltfLayout::WriteBin(ByteSink& sink) const {
    PieceWriter out(sink);
    ColumnWriter columns(out);
    size_t written = 0;
    auto pad = [&] {
        out.Zeros((4 - written % 4) % 4);
        written += (4 - written % 4) % 4;
    };
    ForEachView([&](const ViewPlan& view, const MeshPlan* plan) {
        pad();
        written += view.length;
        if (!plan) {
            out.Append(inverseBinds_.data(), inverseBinds_.size());
            return;
        }
        columns.Use(*plan);
        columns.Write(view.column);
    });
    pad();
    out.Flush();
}

}  // namespace qevgltf
