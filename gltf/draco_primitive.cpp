// Primitives compressed with KHR_draco_mesh_compression: the Draco data of
// the primitive's buffer view decoded with Debian's Draco, each attribute the
// extension names written out as its glTF accessor says (count, type and
// component type), and the triangles as the indices accessor says.
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "decoded_geometry.h"

#ifdef QEV_HAVE_DRACO
#include <draco/compression/decode.h>
#endif

namespace qevgltf {
namespace {

const char kDraco[] = "KHR_draco_mesh_compression";

// The extension's map of attribute names to Draco ids, or null.
const tinygltf::Value& NamedAttributes(const tinygltf::Value& extension) { return Member(extension, "attributes"); }

std::string PrimitivePointer(const DracoSource& source) {
    return "/meshes/" + std::to_string(source.mesh) + "/primitives/" + std::to_string(source.primitive);
}

// An accessor a primitive's Draco data fills.
struct DracoTarget {
    int accessor;
    std::string name;  // the attribute's, empty for the indices
};

// The accessors the primitive's Draco data fills: the attributes the
// extension names (named: its attribute map), and its indices.
std::vector<DracoTarget> DracoTargetsOf(const tinygltf::Primitive& primitive, const tinygltf::Value& named) {
    std::vector<DracoTarget> targets;
    for (const auto& attribute : primitive.attributes)
        if (named.IsObject() && named.Has(attribute.first)) targets.push_back({attribute.second, attribute.first});
    if (primitive.indices >= 0) targets.push_back({primitive.indices, ""});
    return targets;
}

// Which accessors each Draco primitive fills: the attributes its extension
// names, and its indices. An accessor two primitives of different Draco data
// would fill is marked (mesh -2) and refused when read.
void IndexDracoPrimitives(const tinygltf::Model& document, DecodedGeometry& decoded) {
    decoded.dracoIndexed = true;
    auto dracoView = [&](const DracoSource& s) {
        const tinygltf::Value& extension = document.meshes[s.mesh].primitives[s.primitive].extensions.at(kDraco);
        uint64_t view = UINT64_MAX;
        WholeNumber(extension, "bufferView", view);
        return view;
    };
    auto claim = [&](int accessor, DracoSource source) {
        auto placed = decoded.dracoSources.emplace(accessor, source);
        if (!placed.second && placed.first->second.mesh >= 0 && dracoView(placed.first->second) != dracoView(source))
            placed.first->second.mesh = -2;
    };
    for (size_t m = 0; m < document.meshes.size(); ++m) {
        const std::vector<tinygltf::Primitive>& primitives = document.meshes[m].primitives;
        for (size_t p = 0; p < primitives.size(); ++p) {
            auto extension = primitives[p].extensions.find(kDraco);
            if (extension == primitives[p].extensions.end()) continue;
            const DracoSource source{(int)m, (int)p};
            for (const DracoTarget& target : DracoTargetsOf(primitives[p], NamedAttributes(extension->second)))
                claim(target.accessor, source);
        }
    }
}

#ifdef QEV_HAVE_DRACO
// One point's value of the attribute in the accessor's component type.
template <typename T>
bool PutValue(const draco::PointAttribute& attribute, draco::PointIndex point, int components, unsigned char* out) {
    T values[16];
    if (!attribute.ConvertValue<T>(attribute.mapped_index(point), (int8_t)components, values)) return false;
    memcpy(out, values, sizeof(T) * components);
    return true;
}

bool PutPointValue(const draco::PointAttribute& attribute, draco::PointIndex point, int componentType,
                   int components, unsigned char* out) {
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: return PutValue<int8_t>(attribute, point, components, out);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return PutValue<uint8_t>(attribute, point, components, out);
    case TINYGLTF_COMPONENT_TYPE_SHORT: return PutValue<int16_t>(attribute, point, components, out);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return PutValue<uint16_t>(attribute, point, components, out);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return PutValue<uint32_t>(attribute, point, components, out);
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return PutValue<float>(attribute, point, components, out);
    default: return false;
    }
}

// The accessors this primitive's Draco data fills, each checked to exist,
// and what they will hold accounted for before anything is decoded. An
// accessor that another primitive of the same data claimed first is left to
// that one: it is filled once and charged once, and bytes already handed out
// for it are never replaced.
std::vector<DracoTarget> OwnDracoTargets(const tinygltf::Model& document, const DocumentBuffers& buffers,
                                         const DracoSource& source, const tinygltf::Value& named) {
    const tinygltf::Primitive& primitive = document.meshes[source.mesh].primitives[source.primitive];
    const std::map<int, DracoSource>& claims = buffers.Decoded().dracoSources;
    std::vector<DracoTarget> own;
    for (const DracoTarget& target : DracoTargetsOf(primitive, named)) {
        if (target.accessor < 0 || (size_t)target.accessor >= document.accessors.size())
            Fail(PrimitivePointer(source) + (target.name.empty() ? "/indices" : "/attributes/" + target.name),
                 "accessor " + std::to_string(target.accessor) + " does not exist");
        const auto claim = claims.find(target.accessor);
        if (claim == claims.end() || claim->second.mesh != source.mesh || claim->second.primitive != source.primitive)
            continue;
        const tinygltf::Accessor& accessor = document.accessors[target.accessor];
        buffers.Charge(ByteCount(accessor.count, ComponentSize(accessor.componentType) * ComponentCount(accessor.type)),
                       "/accessors/" + std::to_string(target.accessor));
        own.push_back(target);
    }
    return own;
}

// The Draco data as a mesh, refused at pointer when it does not decode.
std::unique_ptr<draco::Mesh> DecodeDracoMesh(const BufferBytes& bytes, const std::string& pointer) {
    std::unique_ptr<draco::Mesh> mesh;
    try {
        draco::DecoderBuffer input;
        input.Init(reinterpret_cast<const char*>(bytes.data), bytes.size);
        draco::Decoder decoder;
        auto result = decoder.DecodeMeshFromBuffer(&input);
        if (result.ok()) mesh = std::move(result).value();
    } catch (const std::bad_alloc&) {
        Fail(pointer, "the Draco data asks for more memory than there is");
    }
    if (!mesh) Fail(pointer, "the Draco data is damaged, or not a triangle mesh: it does not decode");
    return mesh;
}

// The bytes of the indices accessor (self its pointer): the mesh's triangles'
// corners in the accessor's component type.
std::vector<unsigned char> DracoIndexBytes(const draco::Mesh& mesh, const tinygltf::Accessor& accessor,
                                           const std::string& self, const DracoSource& source) {
    const size_t componentSize = ComponentSize(accessor.componentType);
    const size_t corners = (size_t)mesh.num_faces() * 3;
    if (accessor.count != corners)
        Fail(self, std::to_string(accessor.count) + " indices where the Draco data of " +
                       PrimitivePointer(source).substr(1) + " holds " + std::to_string(corners / 3) + " triangles");
    if (componentSize == 0 || ComponentCount(accessor.type) != 1 ||
        accessor.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT)
        Fail(self, TypeName(accessor.type) + " of " + ComponentTypeName(accessor.componentType) +
                       " where Draco-compressed indices need SCALAR of an unsigned integer type");
    std::vector<unsigned char> out(corners * componentSize);
    for (draco::FaceIndex f(0); f < mesh.num_faces(); ++f)
        for (int k = 0; k < 3; ++k) {
            const uint32_t value = mesh.face(f)[k].value();
            if (componentSize < 4 && value >> (8 * componentSize))
                Fail(self, "Draco index " + std::to_string(value) + " does not fit " +
                               ComponentTypeName(accessor.componentType));
            memcpy(out.data() + (f.value() * 3 + k) * componentSize, &value, componentSize);
        }
    return out;
}

// The bytes of an attribute's accessor (self its pointer): every point's
// value of the Draco attribute the extension names for it (named, at
// pointer), in the accessor's type and component type.
std::vector<unsigned char> DracoAttributeBytes(const draco::Mesh& mesh, const tinygltf::Accessor& accessor,
                                               const std::string& self, const tinygltf::Value& named,
                                               const std::string& name, const std::string& pointer,
                                               const DracoSource& source) {
    const std::string where = pointer + "/attributes/" + name;
    uint64_t id = 0;
    if (!WholeNumber(named, name.c_str(), id)) Fail(where, "not a Draco attribute id");
    const draco::PointAttribute* attribute = id > UINT32_MAX ? nullptr : mesh.GetAttributeByUniqueId((uint32_t)id);
    if (!attribute) Fail(where, "the Draco data has no attribute " + std::to_string(id));
    // Draco reads a stored true/false as C++'s bool, which any byte but 0 and
    // 1 makes undefined; glTF's accessors hold no such values anyway.
    if (attribute->data_type() == draco::DT_BOOL || attribute->data_type() == draco::DT_INVALID ||
        attribute->data_type() >= draco::DT_TYPES_COUNT)
        Fail(where, "Draco attribute " + std::to_string(id) + " holds no numbers a glTF accessor can hold");
    if (accessor.count != mesh.num_points())
        Fail(self, std::to_string(accessor.count) + " elements where the Draco data of " +
                       PrimitivePointer(source).substr(1) + " holds " + std::to_string(mesh.num_points()) + " points");
    const size_t componentSize = ComponentSize(accessor.componentType);
    const int components = ComponentCount(accessor.type);
    if (componentSize == 0 || components < 1 || components > 16)
        Fail(self, "a " + TypeName(accessor.type) + " of " + ComponentTypeName(accessor.componentType) +
                       " cannot hold a Draco attribute");
    const size_t elementSize = componentSize * components;
    std::vector<unsigned char> out(accessor.count * elementSize);
    for (draco::PointIndex point(0); point < mesh.num_points(); ++point)
        if (!PutPointValue(*attribute, point, accessor.componentType, components, out.data() + point.value() * elementSize))
            Fail(self, "point " + std::to_string(point.value()) + " of Draco attribute " + std::to_string(id) +
                           " does not fit " + ComponentTypeName(accessor.componentType));
    return out;
}
#endif

// Decodes the primitive's Draco data into every accessor it fills.
void DecodeDracoPrimitive(const tinygltf::Model& document, const DocumentBuffers& buffers, const DracoSource& source) {
    const tinygltf::Primitive& primitive = document.meshes[source.mesh].primitives[source.primitive];
    const std::string pointer = PrimitivePointer(source) + "/extensions/" + kDraco;
#ifndef QEV_HAVE_DRACO
    (void)primitive, (void)buffers;
    Fail(pointer, std::string("this build of qev cannot decode ") + kDraco + " (it was built without Draco)");
#else
    const tinygltf::Value& extension = primitive.extensions.at(kDraco);
    uint64_t viewIndex = 0;
    if (!WholeNumber(extension, "bufferView", viewIndex)) Fail(pointer + "/bufferView", "missing, or not a buffer view index");
    const BufferBytes bytes =
        ViewBytes(document, buffers, viewIndex > INT_MAX ? INT_MAX : (int)viewIndex, pointer + "/bufferView");
    const tinygltf::Value& named = NamedAttributes(extension);
    const std::vector<DracoTarget> targets = OwnDracoTargets(document, buffers, source, named);
    const std::unique_ptr<draco::Mesh> mesh = DecodeDracoMesh(bytes, pointer);
    DecodedGeometry& decoded = buffers.Decoded();
    for (const DracoTarget& target : targets) {
        const tinygltf::Accessor& accessor = document.accessors[target.accessor];
        const std::string self = "/accessors/" + std::to_string(target.accessor);
        decoded.draco[target.accessor] =
            target.name.empty() ? DracoIndexBytes(*mesh, accessor, self, source)
                                : DracoAttributeBytes(*mesh, accessor, self, named, target.name, pointer, source);
    }
#endif
}

}  // namespace

const std::vector<unsigned char>* DracoAccessorBytes(const tinygltf::Model& document, const DocumentBuffers& buffers,
                                                     int accessor) {
    DecodedGeometry& decoded = buffers.Decoded();
    if (!decoded.dracoIndexed) IndexDracoPrimitives(document, decoded);
    auto source = decoded.dracoSources.find(accessor);
    if (source == decoded.dracoSources.end()) return nullptr;
    if (source->second.mesh < 0)
        Fail("/accessors/" + std::to_string(accessor), "named by two Draco-compressed primitives of different data");
    auto done = decoded.draco.find(accessor);
    if (done == decoded.draco.end()) {
        DecodeDracoPrimitive(document, buffers, source->second);
        done = decoded.draco.find(accessor);
    }
    return &done->second;
}

}  // namespace qevgltf
