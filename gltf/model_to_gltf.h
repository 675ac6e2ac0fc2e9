// The model as glTF 2.0: one mesh and one node per QEV mesh block, in file
// order; geostate meshes in a scene of their own; the bones as one skin whose
// joints are a root node and every bone as its direct child. What glTF's own
// attributes cannot hold exactly travels in custom attributes and extras
// (gltf_conventions.h), so that GltfToModel gives back the same model.
#ifndef QEV_MODEL_TO_GLTF_H
#define QEV_MODEL_TO_GLTF_H

#include <ostream>
#include <string>
#include <vector>

#include "model.h"

// The binary form (.glb), made once in memory. False with a one-line reason on failure.
bool ModelToGlb(const msModel& model, std::vector<unsigned char>& glb, std::string& error);

// What a page that shows the glb lists of it, numbered and named as the glb
// has it (names in UTF-8, "" where the glTF item has none).
struct GlbListing {
    struct Mesh {
        std::string name;
        size_t mesh;          // the glTF mesh
        bool geostate;        // else a block; a block's geostates follow it
        uint32_t number;      // a geostate's number within its block
        size_t vertices;      // a block's QEV vertices
        size_t triangles;
    };
    struct Bone {
        std::string name;
        size_t node;   // its glTF node
        size_t joint;  // its joint in the skin
    };
    std::vector<Mesh> meshes;
    std::vector<Bone> bones;
};

// The glb and its listing, from one layout of the model.
bool ModelToGlb(const msModel& model, std::vector<unsigned char>& glb, GlbListing& listing, std::string& error);

// Either form (the .gltf with its buffer as a base64 data URI) straight into
// a stream (a file being written), without a copy of the file in memory.
bool WriteModelAsGltf(const msModel& model, bool binary, std::ostream& out, std::string& error);

#endif
