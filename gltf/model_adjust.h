// The changes a user may ask of a conversion, applied to the model between
// reading and writing, whatever the formats on either side: the readers and
// writers themselves carry every value unchanged.
#ifndef QEV_GLTF_MODEL_ADJUST_H
#define QEV_GLTF_MODEL_ADJUST_H

#include "model.h"

struct ModelAdjustment {
    // Uniform factor on vertex and bone positions.
    double scale = 1.0;
    // Texture coordinate v becomes 1 - v (for tools that put the origin at the other edge).
    bool flipV = false;
};

// Scales vertex and bone positions and flips v, as asked; with the defaults
// nothing is touched, so every value stays bit for bit.
void AdjustModel(msModel& model, const ModelAdjustment& adjustment);

#endif
