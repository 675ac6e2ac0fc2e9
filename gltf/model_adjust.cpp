/*
 * Applies a ModelAdjustment in place: every mesh vertex and bone position is multiplied by the
 * scale and rounded back through qevgltf::ToFloat, and each triangle corner's texture v becomes 1
 * - v.
 */
#include "model_adjust.h"

#include "gltf_conventions.h"

void AdjustModel(msModel& model, const ModelAdjustment& adjustment) {
    if (adjustment.scale != 1.0) {
        for (msMesh& mesh : model.meshes)
            for (msVertex& vertex : mesh.vertices)
                for (float& p : vertex.position) p = qevgltf::ToFloat(p * adjustment.scale);
        for (msBone& bone : model.bones)
            for (float& p : bone.position) p = qevgltf::ToFloat(p * adjustment.scale);
    }
    if (adjustment.flipV) {
        for (msMesh& mesh : model.meshes)
            for (msTriangle& triangle : mesh.triangles)
                for (auto& uv : triangle.ex.texCoords) uv[1] = (float)(1.0 - (double)uv[1]);
    }
}
