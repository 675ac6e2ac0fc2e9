// What a glTF viewer shows of a file, worked out in the tests on their own,
// with none of qev's reader: the default scene's nodes and their transforms,
// skinning with jointWorld x inverseBindMatrix, instancing, the winding that
// a mirroring transform turns round. The reader is compared with this.
#ifndef QEV_GLTF_SHOWN_GEOMETRY_H
#define QEV_GLTF_SHOWN_GEOMETRY_H

#include <array>
#include <map>
#include <string>
#include <vector>

#include "model.h"

namespace gltftest {

using Point = std::array<double, 3>;
// Bone name (UTF-8) -> percentage of the vertex's weight.
using BoneShares = std::map<std::string, double>;

struct ShownCorner {
    Point position;
    BoneShares bones;
};

// A triangle as shown, its corners in counter-clockwise order seen from its front.
struct ShownTriangle {
    ShownCorner corners[3];
};

struct ShownMesh {
    std::vector<ShownTriangle> triangles;
};

struct ShownOptions {
    // A posed skin in its bind pose, placed by what holds its skeleton.
    bool bindPose = false;
    // Joints of this name are no bone (qev's helper root).
    std::string helperRoot = "qev_root";
};

// The meshes a viewer shows of a .glb (triangle lists, with or without
// indices), one per mesh node (per instance, with instancing) in the order of
// the file's nodes. Bones are the joints' node names; a rigid mesh under a
// joint follows that joint alone.
std::vector<ShownMesh> ShownMeshes(const std::vector<unsigned char>& glb, const ShownOptions& options = {});

// Where each joint stands in the world, by its node's name.
std::map<std::string, Point> ShownJointPlaces(const std::vector<unsigned char>& glb);

// Compares a model with what is shown: mesh by mesh and triangle by
// triangle, each corner within 1e-5 of its place, corners in the same turn
// (a triangle's front kept), bone names and percentages within 1 point.
// Bone names of the model are taken as bytes to compare with boneName(bytes).
// Returns "" when they agree, else the first difference.
std::string CompareWithShown(const msModel& model, const std::vector<ShownMesh>& shown,
                             std::string (*boneName)(const std::string& bytes));

}  // namespace gltftest

#endif
