// What a user may choose about reading a glTF file; the defaults read it as a
// viewer shows it. Scale and flip are not here: they change the model between
// reading and writing, whatever the formats (model_adjust.h).
#ifndef QEV_GLTF_READ_OPTIONS_H
#define QEV_GLTF_READ_OPTIONS_H

struct GltfReadOptions {
    // A skeleton posed away from its bind pose: the bind pose, placed by the
    // transform above the skeleton, instead of the pose shown.
    bool bindPose = false;
    // Instancing may make a model past 256 times the file's size.
    bool allowLarge = false;
    // Files from other tools: glTF vertices of the same position, bone fields
    // and extra values become one QEV vertex (tools split vertices at seams and
    // hard edges, which QEV keeps per corner).
    bool weld = true;
};

#endif
