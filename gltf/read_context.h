// What the parts of GltfToModel share while one file is read.
#ifndef QEV_GLTF_READ_CONTEXT_H
#define QEV_GLTF_READ_CONTEXT_H

#include <set>
#include <string>
#include <vector>

#include <tiny_gltf.h>

#include "accessor_reader.h"
#include "gltf_conventions.h"
#include "gltf_read_options.h"
#include "model.h"

namespace qevgltf {

// How a skin places its vertices: per joint, jointWorld x inverseBindMatrix.
struct SkinPose {
    std::vector<Matrix> jointMatrices;
    // Every joint has the same matrix (the file's pose is its bind pose, or
    // the bind pose was asked for): jointMatrices[0] places every vertex.
    bool uniform = true;
    // What lies above the skeleton: the place of vertices bound to nothing.
    Matrix placement = Identity();
};

struct ReadContext {
    ReadContext(const tinygltf::Model& d, const DocumentBuffers& b, const GltfReadOptions& o, msModel& m,
                std::vector<std::string>& w)
        : document(d), buffers(b), options(o), model(m), warnings(w) {}

    const tinygltf::Model& document;
    const DocumentBuffers& buffers;
    const GltfReadOptions& options;
    msModel& model;
    std::vector<std::string>& warnings;

    std::vector<int> parent;                      // per node, -1 at a root
    std::vector<Matrix> world;                    // per node, its world transform
    std::vector<int32_t> nodeBone;                // per node: the bone of a joint node, -1 otherwise
    std::vector<std::vector<int32_t>> jointBones;  // per skin and joint: the bone, or -1 for qev's root
    std::vector<SkinPose> skinPoses;              // per skin
    size_t overInfluenced = 0;                    // vertices with more than four influences

    // The bytes of the file's buffers: what instancing's output is bounded by.
    uint64_t InputSize() const;
    std::set<int> skippedMeshes;                  // meshes with primitives of points or lines, left out

    // The name as QEV bytes in the names' code page, with a warning when characters were replaced.
    std::string QevName(const std::string& utf8);
    // The bone of the nearest joint node at or above node, -1 if none.
    int32_t BoneAbove(int node) const;
};

// Refuses, before anything is made, a model past 256 times the file's buffers
// (a mesh drawn by many nodes or instances), unless the user allowed it: a
// small file must not fill the memory or the disk. meshNodes: every node
// whose mesh will be read.
void BoundModelSize(const ReadContext& context, const std::vector<int>& meshNodes);

// A mesh node of a file from another tool: one QEV mesh, or several when it
// has more vertices than a QEV mesh can index.
void ReadForeignMeshNode(ReadContext& context, int node);

// The four-component values of an attribute accessor, checked against the
// primitive's vertex count.
AccessorValues OpenAttribute(const ReadContext& context, const tinygltf::Primitive& primitive, const std::string& name,
                             const std::string& primitivePointer, size_t vertexCount,
                             std::initializer_list<int> types, std::initializer_list<int> componentTypes);

}  // namespace qevgltf

#endif
