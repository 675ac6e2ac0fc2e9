// glTF 2.0 into the model: files qev wrote come back exactly (their extras and
// custom attributes restore what glTF's own attributes cannot hold); files from
// other tools follow the rules below.
//
// - What a viewer shows of the default scene (`scene`, else scene 0), with no
//   animation: other scenes are left out with a warning, but for qev's own
//   geostate scene. Triangle lists, strips and fans; points and lines are refused.
// - One QEV mesh per node with a mesh, in the order of the file's node list.
//   A rigid mesh takes its node's world transform into positions and normals
//   (a mirroring one has its triangles' corners turned round, so the front
//   stays the front); under a joint node it is bound 100% to that joint's bone.
//   A skinned mesh is placed by its joints (jointWorld x inverseBindMatrix):
//   the pose shown, or with GltfReadOptions::bindPose the bind pose, placed by the
//   transform above the skeleton. A mesh of more than 65,536 vertices is split
//   into "<name>", "<name>.1", ...
// - Bones from the skins' joints, merged by name, standing where their joints
//   stand; at most four influences per vertex, the largest. qev's own root
//   joint is no bone.
// - Names are bytes in the names' code page (name_text.h); '?' stands for
//   what it cannot hold.
// - Materials, textures, animations, cameras, lights and morph targets are
//   left out with one warning.
#ifndef QEV_GLTF_TO_MODEL_H
#define QEV_GLTF_TO_MODEL_H

#include <string>
#include <vector>

#include "gltf_read_options.h"
#include "model.h"

// Reads a .glb or .gltf held in memory (told apart by the glb magic) into model,
// which should be empty. baseDir is where a .gltf's external buffers are found;
// with an empty baseDir no file is read (everything must be in bytes).
// On failure returns false with one line naming the problem and where it is (a
// JSON pointer) and leaves model unchanged; warnings are one line each.
bool GltfToModel(const std::vector<unsigned char>& bytes, const std::string& baseDir, const GltfReadOptions& options,
                 msModel& model, std::vector<std::string>& warnings, std::string& error);

// The same from a file: a .glb's BIN chunk is read where the file is mapped,
// neither copied into a buffer nor held in memory twice.
bool GltfFileToModel(const std::string& path, const GltfReadOptions& options, msModel& model,
                     std::vector<std::string>& warnings, std::string& error);

#endif
