// The binary glTF container: one JSON chunk and an optional binary chunk. The
// page's header reads the JSON of the glb qev made for it.
#ifndef QEV_TOOL_GLB_CONTAINER_H
#define QEV_TOOL_GLB_CONTAINER_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Checks the container (magic, version 2, lengths, a JSON chunk first) and
// parses its JSON. On failure a one-line reason.
bool ReadGlbJson(const std::vector<unsigned char>& glb, nlohmann::json& json, std::string& error);

#endif
