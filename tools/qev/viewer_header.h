// The viewer page's header JSON: what the panel lists, from the listing of
// the glb the page shows (made with it from the model, never read back from
// the glb), so that each row names the glTF mesh or node it toggles.
//
//   meshes: [{name, mesh, vertices, triangles, geostates: [{name, mesh, geostate, triangles}]}]
//   bones:  [{name, node, joint}]      joint: index in skins[0].joints
//
// A block's geostates are listed under it; an item without a name is called
// "mesh N" or "node N" by its glTF number.
#ifndef QEV_TOOL_VIEWER_HEADER_H
#define QEV_TOOL_VIEWER_HEADER_H

#include <nlohmann/json.hpp>

#include "model_to_gltf.h"

namespace qevtool {

// Adds "meshes" and "bones" to header.
void DescribeGlbForViewer(const GlbListing& listing, nlohmann::json& header);

}  // namespace qevtool

#endif
