// Bone influences of a vertex, between the QEV form (own bone index, three
// slots, three integer percentages with the fourth implied) and glTF's four
// joints with float weights.
#ifndef QEV_GLTF_VERTEX_INFLUENCES_H
#define QEV_GLTF_VERTEX_INFLUENCES_H

#include <cstdint>
#include <vector>

#include "model.h"

namespace qevgltf {

struct JointWeights {
    uint16_t joints[4];
    float weights[4];
};

// Joint j + 1 is bone j and joint 0 the skeleton's root. Repeated references
// are merged, references naming no bone and weights of 0 or less are dropped,
// and the weights are scaled to sum to 1 (up to float rounding, which the
// largest absorbs). A vertex left with nothing has weight 1 on the root.
JointWeights GltfInfluences(const msVertex& vertex, int32_t boneCount);

// The QEV bone fields that joints and weights written by GltfInfluences stand
// for: the joints naming a bone with a weight above 0, in their order, as the
// own bone index and the three slots (-1 where none), each weight as a whole
// percentage (the fourth is implied). Joint 0, the root, names no bone.
void QevInfluencesFromGltf(const JointWeights& influences, msVertex& vertex);

// Whether QevInfluencesFromGltf(influences), influences being what
// GltfInfluences made of the vertex, gives the vertex's bone fields back
// exactly: then JOINTS_0 and WEIGHTS_0 alone carry them.
bool GltfInfluencesGiveBack(const JointWeights& influences, const msVertex& vertex);

struct Influence {
    int32_t bone;
    double weight;
};

// Sets the vertex's bone fields from influences of any number (weights of 0
// or less and weights that are not finite are dropped): the same bone merged,
// the four largest kept, their weights turned into whole percentages that sum
// to 100 by largest remainder (core/largest_remainder.h). Returns the number
// of influences that did not fit (0 if none).
size_t SetQevInfluences(std::vector<Influence> influences, msVertex& vertex);

}  // namespace qevgltf

#endif
