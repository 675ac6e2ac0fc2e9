/*
 * Checks the shape of a parsed glTF document's JSON and turns a loader's refusal text into a fixed
 * cause. Check walks the lists in a fixed order: first the top-level lists, then buffers, buffer
 * views, accessors, mesh primitives, nodes, scenes and skins. It throws a Fault at the first
 * problem, carrying a JSON pointer to where it lies; CheckJsonStructure catches it and writes
 * "<pointer>: <message>". The helpers keep no state: each reads only the object given and root's
 * list sizes.
 */
#include "json_structure.h"

#include <cstdint>

namespace qevgltf {

namespace {

using nlohmann::json;

// Thrown by every helper and caught only in CheckJsonStructure; an empty pointer stands for the
// document's root.
struct Fault {
    std::string pointer, message;
};

// Makes a key fit to be one step of a JSON pointer: "~" becomes "~0" and "/" becomes "~1", so
// "a/b~" gives "a~1b~0".
std::string Escaped(const std::string& key) {
    std::string out;
    for (char c : key) out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
    return out;
}

// The elements of the list at key in parent (absent: none); each an object.
void ObjectList(const json& parent, const char* key, const std::string& pointer) {
    if (!parent.contains(key)) return;
    const json& list = parent[key];
    // A bad element is reported at its own place, such as "/nodes/3", not at the list.
    if (!list.is_array()) throw Fault{pointer, "not a list"};
    for (size_t i = 0; i < list.size(); ++i)
        if (!list[i].is_object()) throw Fault{pointer + "/" + std::to_string(i), "not a JSON object"};
}

void Required(const json& object, const std::string& pointer, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        if (!object.contains(key)) throw Fault{pointer, "no " + std::string(key) + ", which glTF requires here"};
}

// The values at keys, where present, are whole numbers (0, 1, 2, ...): a
// parser would read "zero" or 1.5 as some number the file never gave.
void WholeNumbers(const json& object, const std::string& pointer, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (!object.contains(key)) continue;
        const json& value = object[key];
        // Both signed and unsigned integers count as integers here; a signed one must also be at
        // least zero. So -1 is refused, and so is 1.5, which is held as a float.
        if (!value.is_number_integer() || (!value.is_number_unsigned() && value.get<int64_t>() < 0))
            throw Fault{pointer + "/" + key, "not a whole number"};
    }
}

// A missing list, or a value that is not a list, counts as empty, so any index into it fails as
// not existing.
size_t Size(const json& root, const char* list) {
    return root.contains(list) && root[list].is_array() ? root[list].size() : 0;
}

// value (at pointer) names an element of root's list.
void CheckIndex(const json& root, const json& value, const std::string& at, const char* list, const char* what) {
    // With three nodes, an index of 4 gives "node 4 does not exist" and -1 gives "-1 names no
    // node". The negative case is handled first, so the cast to unsigned below only sees values of
    // zero or more.
    if (!value.is_number_integer()) throw Fault{at, "not an index"};
    const int64_t index = value.get<int64_t>();
    if (index < 0) throw Fault{at, std::to_string(index) + " names no " + what};
    if ((uint64_t)index >= Size(root, list))
        throw Fault{at, std::string(what) + " " + std::to_string(index) + " does not exist"};
}

// The value at key, where present, names an element of root's list.
void Index(const json& root, const json& object, const char* key, const std::string& pointer, const char* list,
           const char* what) {
    if (object.contains(key)) CheckIndex(root, object[key], pointer + "/" + Escaped(key), list, what);
}

// The value at key, where present, is a list of such names.
void IndexList(const json& root, const json& object, const char* key, const std::string& pointer, const char* list,
               const char* what) {
    if (!object.contains(key)) return;
    const json& values = object[key];
    const std::string at = pointer + "/" + key;
    if (!values.is_array()) throw Fault{at, "not a list"};
    for (size_t i = 0; i < values.size(); ++i) CheckIndex(root, values[i], at + "/" + std::to_string(i), list, what);
}

void Check(const json& root) {
    // "asset" is the only top-level property that must be present.
    if (!root.contains("asset") || !root["asset"].is_object()) throw Fault{"/asset", "missing, or not a JSON object"};
    // This runs before the loops below, so they may treat each element of these lists as an
    // object.
    for (const char* list : {"accessors", "bufferViews", "buffers", "meshes", "nodes", "scenes", "skins", "images",
                             "textures", "materials", "samplers", "animations", "cameras"})
        ObjectList(root, list, "/" + std::string(list));
    if (root.contains("scene")) Index(root, root, "scene", "", "scenes", "scene");

    // Stands in for any absent list so its loop runs zero times; the lambda returns a reference to
    // it, which stays valid for the rest of Check.
    const json none = json::array();
    auto list = [&](const char* key) -> const json& { return root.contains(key) ? root[key] : none; };
    for (size_t i = 0; i < list("buffers").size(); ++i) {
        const std::string at = "/buffers/" + std::to_string(i);
        Required(list("buffers")[i], at, {"byteLength"});
        WholeNumbers(list("buffers")[i], at, {"byteLength"});
    }
    for (size_t i = 0; i < list("bufferViews").size(); ++i) {
        const std::string at = "/bufferViews/" + std::to_string(i);
        Required(list("bufferViews")[i], at, {"buffer", "byteLength"});
        Index(root, list("bufferViews")[i], "buffer", at, "buffers", "buffer");
        WholeNumbers(list("bufferViews")[i], at, {"byteOffset", "byteLength", "byteStride", "target"});
    }
    for (size_t i = 0; i < list("accessors").size(); ++i) {
        const std::string at = "/accessors/" + std::to_string(i);
        Required(list("accessors")[i], at, {"componentType", "count", "type"});
        Index(root, list("accessors")[i], "bufferView", at, "bufferViews", "buffer view");
        WholeNumbers(list("accessors")[i], at, {"byteOffset", "componentType", "count"});
        // Required above has already made sure "type" exists, so this reads a present key.
        if (!list("accessors")[i]["type"].is_string()) throw Fault{at + "/type", "not a type name"};
    }
    for (size_t m = 0; m < list("meshes").size(); ++m) {
        const json& mesh = list("meshes")[m];
        const std::string at = "/meshes/" + std::to_string(m);
        Required(mesh, at, {"primitives"});
        ObjectList(mesh, "primitives", at + "/primitives");
        // Required and ObjectList above have already made sure "primitives" is present and is a
        // list of objects.
        for (size_t p = 0; p < mesh["primitives"].size(); ++p) {
            const json& primitive = mesh["primitives"][p];
            const std::string here = at + "/primitives/" + std::to_string(p);
            Required(primitive, here, {"attributes"});
            if (!primitive["attributes"].is_object()) throw Fault{here + "/attributes", "not a JSON object"};
            // Every attribute, whatever its name, must name an accessor.
            for (auto attribute = primitive["attributes"].begin(); attribute != primitive["attributes"].end(); ++attribute)
                Index(root, primitive["attributes"], attribute.key().c_str(), here + "/attributes", "accessors",
                      "accessor");
            Index(root, primitive, "indices", here, "accessors", "accessor");
            WholeNumbers(primitive, here, {"mode"});
            Index(root, primitive, "material", here, "materials", "material");
        }
    }
    for (size_t n = 0; n < list("nodes").size(); ++n) {
        const json& node = list("nodes")[n];
        const std::string at = "/nodes/" + std::to_string(n);
        Index(root, node, "mesh", at, "meshes", "mesh");
        Index(root, node, "skin", at, "skins", "skin");
        IndexList(root, node, "children", at, "nodes", "node");
    }
    // Only each scene's "nodes" list is checked.
    for (size_t s = 0; s < list("scenes").size(); ++s)
        IndexList(root, list("scenes")[s], "nodes", "/scenes/" + std::to_string(s), "nodes", "node");
    for (size_t s = 0; s < list("skins").size(); ++s) {
        const std::string at = "/skins/" + std::to_string(s);
        Required(list("skins")[s], at, {"joints"});
        IndexList(root, list("skins")[s], "joints", at, "nodes", "node");
        Index(root, list("skins")[s], "inverseBindMatrices", at, "accessors", "accessor");
    }
}

}  // namespace

// error is written only on failure and left as it was on success.
bool CheckJsonStructure(const nlohmann::json& json, std::string& error) {
    try {
        Check(json);
    } catch (const Fault& fault) {
        error = (fault.pointer.empty() ? "/" : fault.pointer) + ": " + fault.message;
        return false;
    }
    return true;
}

// Phrases are tried in order and the first match wins. A text holding both "not found" and "type"
// gives the missing-property cause. Text that matches nothing gets the general cause.
std::string LoaderRefusalCause(const std::string& loaderError) {
    auto has = [&](const char* text) { return loaderError.find(text) != std::string::npos; };
    if (has("is missing") || has("not found")) return "a property glTF requires is missing";
    if (has("out of bounds") || has("exceeds") || has("Invalid `byteLength'")) return "an index or size lies outside what it names";
    if (has("not a") || has("type") || has("must be")) return "a property has a value glTF does not allow there";
    if (has("decode")) return "a data: URI does not decode";
    return "its structure breaks glTF 2.0's rules";
}

}  // namespace qevgltf
