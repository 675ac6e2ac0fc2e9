// The shape of a glTF document's JSON, checked before tinygltf parses it, so
// that a broken file is refused in qev's words with the place it breaks
// (a JSON pointer) rather than with the parser's text: the top-level lists
// are lists of objects, each object has the properties glTF requires, and
// every index into another list names an element of it.
#ifndef QEV_GLTF_JSON_STRUCTURE_H
#define QEV_GLTF_JSON_STRUCTURE_H

#include <string>

#include <nlohmann/json.hpp>

namespace qevgltf {

// False with "<pointer>: <what is wrong>" in error at the first fault.
bool CheckJsonStructure(const nlohmann::json& json, std::string& error);

// The cause, in qev's words, of a refusal by tinygltf that the check above did
// not foresee, never its raw text.
std::string LoaderRefusalCause(const std::string& loaderError);

}  // namespace qevgltf

#endif
