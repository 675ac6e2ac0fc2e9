/*
 * Writes a GltfLayout's document straight out as glTF JSON text through a ByteSink. JsonWriter
 * gathers the text into 64 KiB pieces and places commas by the nesting it tracks. DocumentWriter
 * writes the asset, scene, scenes, nodes, meshes and skin, then the accessors, views and buffer,
 * and finds each index by walking the layout in the same order each time. With embedBuffer, the
 * buffer's bytes go from WriteBin through Base64Sink into a data URI inside the same JSON text.
 */
#include "gltf_json.h"

#include <charconv>
#include <string>

#include "name_text.h"

namespace qevgltf {
namespace {

// JSON text gathered into a piece and handed on when full; commas between
// items are placed by the nesting it keeps.
class JsonWriter {
public:
    // Room is reserved for a full piece and a little more, since a flush happens only after an
    // item has crossed kPieceSize.
    explicit JsonWriter(ByteSink& out) : out_(out) { text_.reserve(kPieceSize + 256); }
    // Anything still gathered is handed on when the writer goes away.
    ~JsonWriter() { Flush(); }

    void BeginObject() { Open('{'); }
    void BeginArray() { Open('['); }
    // Closes the innermost open container with its matching bracket; a container must be open.
    // first_ becomes false, so the next item gets a comma.
    void End() {
        text_ += open_.back() ? '}' : ']';
        open_.pop_back();
        first_ = false;
        MaybeFlush();
    }
    // The next member of the open object, its value to follow.
    JsonWriter& Key(const char* key) {
        Separate();
        text_ += '"';
        text_ += key;
        text_ += "\":";
        first_ = true;  // the value takes no comma
        return *this;
    }
    void String(const std::string& value) {
        Separate();
        text_ += '"';
        for (unsigned char c : value) {
            if (c == '"' || c == '\\') {
                text_ += '\\';
                text_ += (char)c;
            } else if (c < 0x20) {
                static const char kHex[] = "0123456789abcdef";
                text_ += "\\u00";
                text_ += kHex[c >> 4];
                text_ += kHex[c & 0xF];
            } else {
                text_ += (char)c;
            }
        }
        text_ += '"';
        MaybeFlush();
    }
    void Integer(uint64_t value) {
        char digits[24];
        // to_chars writes the digits with no terminator; 24 chars hold any 64-bit value, which has
        // at most 20 digits.
        const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
        Separate();
        text_.append(digits, end);
    }
    // Finite values only (the layout makes no other).
    void Number(double value) {
        char digits[32];
        // Without a format, to_chars gives the shortest text that reads back as the same double.
        const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
        Separate();
        text_.append(digits, end);
    }
    void Numbers(const double* values, int count) {
        BeginArray();
        for (int k = 0; k < count; ++k) Number(values[k]);
        End();
    }
    // Text already in its JSON form, or the inside of a string being written.
    void Raw(const char* text, size_t size) {
        // Adds no comma and leaves first_ alone, so the caller has to have placed any separator,
        // as Key does before a raw string.
        text_.append(text, size);
        MaybeFlush();
    }
    void Flush() {
        // Hands on the gathered piece, even an empty one, and starts a new piece.
        out_.Append(reinterpret_cast<const unsigned char*>(text_.data()), text_.size());
        text_.clear();
    }

private:
    static constexpr size_t kPieceSize = 64 * 1024;
    // The stack gets true for '{' and false for '['; first_ is set so that the first item inside
    // takes no comma.
    void Open(char bracket) {
        Separate();
        text_ += bracket;
        open_.push_back(bracket == '{');
        first_ = true;
    }
    void Separate() {
        // A comma goes before every item except the first one in a container and the value right
        // after a key.
        if (!first_) text_ += ',';
        first_ = false;
    }
    void MaybeFlush() {
        if (text_.size() >= kPieceSize) Flush();
    }

    ByteSink& out_;
    std::string text_;
    std::vector<bool> open_;  // per open container: an object
    bool first_ = true;
};

// Bytes as base64 text into the JSON, three at a time across pieces.
class Base64Sink : public ByteSink {
public:
    explicit Base64Sink(JsonWriter& json) : json_(json) {}
    // Up to three bytes are held between calls, so a stream split at any point still gives the
    // same text.
    void Append(const unsigned char* bytes, size_t size) override {
        for (size_t n = 0; n < size; ++n) {
            held_[heldCount_++] = bytes[n];
            if (heldCount_ == 3) Emit(3);
        }
    }
    // Must follow the last Append: it writes the one or two bytes still held, with '=' padding.
    void Finish() {
        if (heldCount_) Emit(heldCount_);
    }

private:
    void Emit(int count) {
        static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        // For the two bytes 'M', 'a', the triple is 0x4D6100. Its 6-bit groups are 19, 22, 4 and
        // 0, and because the count is 2 the quad is "TWE=".
        const uint32_t triple = (uint32_t)held_[0] << 16 | (count > 1 ? (uint32_t)held_[1] << 8 : 0) |
                                (count > 2 ? (uint32_t)held_[2] : 0);
        const char quad[4] = {kAlphabet[triple >> 18], kAlphabet[(triple >> 12) & 63],
                              count > 1 ? kAlphabet[(triple >> 6) & 63] : '=', count > 2 ? kAlphabet[triple & 63] : '='};
        json_.Raw(quad, 4);
        heldCount_ = 0;
    }

    JsonWriter& json_;
    unsigned char held_[3] = {};
    int heldCount_ = 0;
};

// 1 to 4 components map to SCALAR through VEC4, and any other count, as for the inverse bind
// matrices, gives MAT4.
const char* TypeName(int components) {
    switch (components) {
    case 1: return "SCALAR";
    case 2: return "VEC2";
    case 3: return "VEC3";
    case 4: return "VEC4";
    default: return "MAT4";
    }
}

// Writes the document's parts in turn, each walking the layout the same way,
// so the numbers of views, accessors and nodes agree between them.
class DocumentWriter {
public:
    DocumentWriter(const GltfLayout& layout, JsonWriter& json) : layout_(layout), json_(json) {}

    // Accessors, views and the buffer are written only when the buffer has bytes, which matches a
    // layout of length 0 having no buffer. The final Flush hands on the last piece.
    void Write(bool embedBuffer) {
        json_.BeginObject();
        json_.Key("asset").BeginObject();
        json_.Key("version").String("2.0");
        json_.Key("generator").String("qev convert");
        json_.End();
        json_.Key("scene").Integer(0);
        Scenes();
        Nodes();
        Meshes();
        if (layout_.Skinned()) Skin();
        if (layout_.BinLength() > 0) {
            Accessors();
            BufferViews();
            Buffer(embedBuffer);
        }
        json_.End();
        json_.Flush();
    }

private:
    // Nodes: the skeleton's root, then its bones, then one per glTF mesh.
    size_t MeshNode(size_t mesh) const { return (layout_.Skinned() ? 1 + layout_.Bones().size() : 0) + mesh; }

    // The model's scene, and the geostates' where there are any; the
    // skeleton in both.
    void Scenes() {
        const std::vector<MeshPlan>& plans = layout_.Meshes();
        bool anyGeostate = false;
        // A plan that doesn't carry vertices is a geostate.
        for (const MeshPlan& plan : plans) anyGeostate = anyGeostate || !plan.carryVertices;
        json_.Key("scenes").BeginArray();
        for (bool geostates : {false, true}) {
            // The geostate scene is written only when at least one geostate exists.
            if (geostates && !anyGeostate) break;
            json_.BeginObject();
            json_.Key("name").String(geostates ? "geostates" : "model");
            // "nodes" is left out when there is no node to list; the root, node 0, goes last.
            if (!plans.empty() || layout_.Skinned()) {
                json_.Key("nodes").BeginArray();
                for (size_t m = 0; m < plans.size(); ++m)
                    if (plans[m].carryVertices != geostates) json_.Integer(MeshNode(m));
                if (layout_.Skinned()) json_.Integer(0);
                json_.End();
            }
            json_.End();
        }
        json_.End();
    }

    void Nodes() {
        const std::vector<MeshPlan>& plans = layout_.Meshes();
        // The node order here must match MeshNode: the root, then each bone, then one node per
        // plan, so plan m is node MeshNode(m).
        if (plans.empty() && !layout_.Skinned()) return;
        json_.Key("nodes").BeginArray();
        if (layout_.Skinned()) {
            json_.BeginObject();
            json_.Key("name").String(kRootNodeName);
            json_.Key("children").BeginArray();
            for (size_t b = 0; b < layout_.Bones().size(); ++b) json_.Integer(BoneNode(b));
            json_.End();
            json_.Key("extras").BeginObject();
            json_.Key(kNodeKindKey).String("root");
            json_.End();
            json_.End();
            for (size_t b = 0; b < layout_.Bones().size(); ++b) BoneNodeItem(b);
        }
        for (size_t m = 0; m < plans.size(); ++m) {
            json_.BeginObject();
            Name(GltfMeshName(plans[m]));
            json_.Key("mesh").Integer(m);
            if (layout_.Skinned()) json_.Key("skin").Integer(0);
            json_.End();
        }
        json_.End();
    }

    // A bone's node at its pose, with its exact values as marks.
    void BoneNodeItem(size_t b) {
        // Translation is left out when it is all zeros, and rotation when it is the identity (0,
        // 0, 0, 1). The marks hold the exact bits of the model bone's own position and rotation.
        const BonePlan& bone = layout_.Bones()[b];
        const msBone& source = layout_.Model().bones[b];
        json_.BeginObject();
        Name(BoneName(b));
        if (bone.translation[0] != 0 || bone.translation[1] != 0 || bone.translation[2] != 0)
            json_.Key("translation"), json_.Numbers(bone.translation, 3);
        if (bone.rotation[0] != 0 || bone.rotation[1] != 0 || bone.rotation[2] != 0 || bone.rotation[3] != 1)
            json_.Key("rotation"), json_.Numbers(bone.rotation.data(), 4);
        json_.Key("extras").BeginObject();
        json_.Key(kNodeKindKey).String("bone");
        json_.Key(kNodePositionKey).String(FloatBitsText(source.position));
        json_.Key(kNodeRotationKey).String(FloatBitsText(source.rotation));
        json_.End();
        json_.End();
    }

    // A bone's node name; the skin's marks repeat it.
    std::string BoneName(size_t b) const { return GltfBoneName(layout_, b); }

    void Meshes() {
        const std::vector<MeshPlan>& plans = layout_.Meshes();
        if (plans.empty()) return;
        // Accessors are numbered across all meshes in view order, the same walk Accessors makes.
        // When skinned, numbering starts at 1 because accessor 0 holds the inverse bind matrices.
        size_t accessor = layout_.Skinned() ? 1 : 0;
        ViewPlan views[kMostMeshViews];
        json_.Key("meshes").BeginArray();
        for (const MeshPlan& plan : plans) {
            json_.BeginObject();
            Name(GltfMeshName(plan));
            json_.Key("primitives").BeginArray();
            json_.BeginObject();
            // Mode 0 is points and mode 4 is triangles; points have no indices.
            json_.Key("mode").Integer(plan.points ? 0 : 4);
            json_.Key("attributes").BeginObject();
            const int viewCount = layout_.MeshViews(plan, views);
            size_t indices = 0;
            for (int v = 0; v < viewCount; ++v) {
                for (int a = 0; a < views[v].accessorCount; ++a, ++accessor) {
                    const AccessorPlan& item = views[v].accessors[a];
                    // An accessor plan without an attribute name is the index accessor; its number
                    // is kept for "indices" rather than written as an attribute.
                    if (!item.attribute) {
                        indices = accessor;
                        continue;
                    }
                    std::string name = item.attribute;
                    // A split attribute gets its part as a suffix, e.g. name_0 and name_1.
                    if (item.part >= 0) name += "_" + std::to_string(item.part);
                    json_.Key(name.c_str()).Integer(accessor);
                }
            }
            json_.End();
            if (!plan.points) json_.Key("indices").Integer(indices);
            json_.End();
            json_.End();
            MeshMarks(plan);
            json_.End();
        }
        json_.End();
    }

    // glTF has no empty name: an item without one has none.
    void Name(const std::string& name) {
        // An empty name writes no "name" key.
        if (!name.empty()) json_.Key("name").String(name);
    }

    // What the mesh was in the QEV model, for the way back and the viewer.
    void MeshMarks(const MeshPlan& plan) {
        // The marks sit under kExtrasKey. They give a block's vertex count, or a geostate's number
        // and own name; both give the block's number and the triangle count.
        json_.Key("extras").BeginObject();
        json_.Key(kExtrasKey).BeginObject();
        json_.Key("kind").String(plan.carryVertices ? "block" : "geostate");
        json_.Key("block").Integer(plan.block);
        if (plan.carryVertices) {
            json_.Key("vertices").Integer(plan.mesh->vertices.size());
        } else {
            json_.Key("geostate").Integer(plan.geostate);
        }
        json_.Key("triangles").Integer(plan.mesh->triangles.size());
        if (!plan.carryVertices) json_.Key("name").String(qevmodel::NameToUtf8(plan.mesh->name));
        json_.End();
        json_.End();
    }

    // The joints are 0 through the bone count, the root first and then each bone in node order.
    // inverseBindMatrices is always accessor 0.
    void Skin() {
        json_.Key("skins").BeginArray();
        json_.BeginObject();
        json_.Key("name").String("qev_skeleton");
        json_.Key("skeleton").Integer(0);
        json_.Key("joints").BeginArray();
        for (size_t j = 0; j <= layout_.Bones().size(); ++j) json_.Integer(j);
        json_.End();
        json_.Key("inverseBindMatrices").Integer(0);
        // The bones' names as written, in joint order: a tool that renames or
        // reorders bones leaves this list, so the change shows on the way back.
        json_.Key("extras").BeginObject();
        json_.Key(kExtrasKey).BeginObject();
        json_.Key("bones").BeginArray();
        for (size_t b = 0; b < layout_.Bones().size(); ++b) json_.String(BoneName(b));
        json_.End();
        json_.End();
        json_.End();
        json_.End();
        json_.End();
    }

    void Accessors() {
        json_.Key("accessors").BeginArray();
        size_t view = 0;
        // The view number counts ForEachView calls, so it matches the index BufferViews gives the
        // same view.
        layout_.ForEachView([&](const ViewPlan& plan, const MeshPlan* mesh) {
            for (int a = 0; a < plan.accessorCount; ++a) {
                const AccessorPlan& item = plan.accessors[a];
                json_.BeginObject();
                json_.Key("bufferView").Integer(view);
                // byteOffset is left out when it is 0. Bounds come from the mesh plan and are
                // written only for the accessor marked with them.
                if (item.offset) json_.Key("byteOffset").Integer(item.offset);
                json_.Key("componentType").Integer(item.componentType);
                json_.Key("count").Integer(plan.count);
                json_.Key("type").String(TypeName(item.components));
                if (item.bounds) {
                    const double minimum[3] = {mesh->minimum[0], mesh->minimum[1], mesh->minimum[2]};
                    const double maximum[3] = {mesh->maximum[0], mesh->maximum[1], mesh->maximum[2]};
                    json_.Key("min"), json_.Numbers(minimum, 3);
                    json_.Key("max"), json_.Numbers(maximum, 3);
                }
                json_.End();
            }
            ++view;
        });
        json_.End();
    }

    void BufferViews() {
        json_.Key("bufferViews").BeginArray();
        size_t offset = 0;
        layout_.ForEachView([&](const ViewPlan& plan, const MeshPlan*) {
            // Each view's offset is rounded up to a multiple of 4, as the layout aligned it: after
            // a view ending at 18, the next view starts at 20.
            offset = (offset + 3) & ~(size_t)3;
            json_.BeginObject();
            json_.Key("buffer").Integer(0);
            if (offset) json_.Key("byteOffset").Integer(offset);
            json_.Key("byteLength").Integer(plan.length);
            // A zero stride or zero target is left out of the JSON.
            if (plan.stride) json_.Key("byteStride").Integer(plan.stride);
            if (plan.target) json_.Key("target").Integer(plan.target);
            json_.End();
            offset += plan.length;
        });
        json_.End();
    }

    void Buffer(bool embed) {
        json_.Key("buffers").BeginArray();
        json_.BeginObject();
        json_.Key("byteLength").Integer(layout_.BinLength());
        if (embed) {
            // sizeof - 1 drops the terminator. The opening quote and data URI prefix are written
            // raw, then the base64 text as WriteBin makes the bytes, then the closing quote.
            static const char kStart[] = "\"data:application/octet-stream;base64,";
            json_.Key("uri");
            json_.Raw(kStart, sizeof(kStart) - 1);
            Base64Sink base64(json_);
            layout_.WriteBin(base64);
            base64.Finish();
            json_.Raw("\"", 1);
        }
        json_.End();
        json_.End();
    }

    const GltfLayout& layout_;
    JsonWriter& json_;
};

}  // namespace

std::string GltfMeshName(const MeshPlan& plan) {
    // A block keeps its own name; a geostate takes its block's name plus its number, such as "hull
    // geostate 2".
    if (plan.carryVertices) return qevmodel::NameToUtf8(plan.mesh->name);
    return qevmodel::NameToUtf8(plan.vertices->name) + " geostate " + std::to_string(plan.geostate);
}

std::string GltfBoneName(const GltfLayout& layout, size_t bone) {
    // The bone's model name is turned into UTF-8 text.
    return qevmodel::NameToUtf8(layout.Model().bones[bone].name);
}

void WriteGltfJson(const GltfLayout& layout, bool embedBuffer, ByteSink& out) {
    // The writer lives for this call, so every piece has reached out by the time it returns.
    JsonWriter json(out);
    DocumentWriter(layout, json).Write(embedBuffer);
}

}  // namespace qevgltf
