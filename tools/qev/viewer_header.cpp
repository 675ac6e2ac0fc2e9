/*
 * Turns the GlbListing into the header's "meshes" and "bones" arrays, replacing any already there.
 * Meshes are taken in listing order, and a geostate entry is nested under the block listed just
 * before it, so the listing must put each block ahead of its geostates.
 */
#include "viewer_header.h"

#include <string>

namespace qevtool {

namespace {

using nlohmann::json;

std::string NameOr(const std::string& name, const std::string& fallback) { return name.empty() ? fallback : name; }

}  // namespace

void DescribeGlbForViewer(const GlbListing& listing, nlohmann::json& header) {
    json meshes = json::array();
    for (const GlbListing::Mesh& mesh : listing.meshes) {
        const std::string name = NameOr(mesh.name, "mesh " + std::to_string(mesh.mesh));
        // Example: a listing of A, then A's geostate G, then B gives meshes [A {geostates: [G]},
        // B]. A geostate with no block before it is listed as a mesh of its own, with vertices and
        // an empty geostates array.
        if (mesh.geostate && !meshes.empty()) {
            meshes.back()["geostates"].push_back(
                {{"name", name}, {"mesh", mesh.mesh}, {"geostate", mesh.number}, {"triangles", mesh.triangles}});
            continue;
        }
        meshes.push_back({{"name", name}, {"mesh", mesh.mesh}, {"vertices", mesh.vertices},
                          {"triangles", mesh.triangles}, {"geostates", json::array()}});
    }
    json bones = json::array();
    for (const GlbListing::Bone& bone : listing.bones)
        bones.push_back({{"name", NameOr(bone.name, "node " + std::to_string(bone.node))}, {"node", bone.node},
                         {"joint", bone.joint}});
    // Moved in, so keys the header already had under these names are overwritten.
    header["meshes"] = std::move(meshes);
    header["bones"] = std::move(bones);
}

}  // namespace qevtool
