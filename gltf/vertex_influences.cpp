/*
 * Converts a vertex's bone influences between QEV's form and glTF's four joints with float
 * weights, and also builds QEV's form from any number of weighted influences. GltfInfluences
 * writes bone j as joint j + 1, so joint 0 is the root. QevInfluencesFromGltf reads joints back,
 * and GltfInfluencesGiveBack runs that reading to test whether the round trip is exact.
 * SetQevInfluences merges, keeps the four largest and rounds them through PercentagesOfWeights.
 */
#include "vertex_influences.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "largest_remainder.h"

namespace qevgltf {
namespace {

// Whole percentages of at most four weights (positive, finite), summing to 100
// by largest remainder.
void PercentagesOfWeights(const double* weights, int count, int32_t* percentages) {
    double total = 0;
    for (int n = 0; n < count; ++n) total += weights[n];
    for (int n = 0; n < count; ++n) percentages[n] = 0;
    // A zero total, or a sum that overflowed to infinity, leaves every percentage at 0 instead of
    // dividing by it.
    if (!(total > 0) || !std::isfinite(total)) return;
    double scaled[4], rounded[4];
    for (int n = 0; n < count; ++n) scaled[n] = weights[n] / total * 100.0;
    // For example, weights 1, 1, 1 scale to 33.33 each and come back as 33, 33 and 34 in some
    // order, summing to 100.
    qev::RoundByLargestRemainder(scaled, count, 100.0, rounded);
    for (int n = 0; n < count; ++n) percentages[n] = (int32_t)rounded[n];
}

}  // namespace

JointWeights GltfInfluences(const msVertex& vertex, int32_t boneCount) {
    const int32_t references[4] = {vertex.boneIndex, vertex.ex.boneIndices[0], vertex.ex.boneIndices[1],
                                   vertex.ex.boneIndices[2]};
    // The fourth percentage is the remainder of 100: stored 50, 30 and 0 imply 20. The int64 sum
    // cannot overflow for any int32 values.
    const int64_t given = (int64_t)vertex.ex.boneWeights[0] + vertex.ex.boneWeights[1] + vertex.ex.boneWeights[2];
    const int64_t percentages[4] = {vertex.ex.boneWeights[0], vertex.ex.boneWeights[1], vertex.ex.boneWeights[2],
                                    100 - given};
    JointWeights result = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    int64_t kept[4] = {0, 0, 0, 0};
    int used = 0;
    int64_t total = 0;
    for (int n = 0; n < 4; ++n) {
        // A bone outside 0..boneCount-1 drops, and so does a percentage of 0 or less, including a
        // negative implied fourth when the stored three exceed 100.
        if (references[n] < 0 || references[n] >= boneCount || percentages[n] <= 0) continue;
        const uint16_t joint = (uint16_t)(references[n] + 1);
        int slot = 0;
        while (slot < used && result.joints[slot] != joint) ++slot;
        // A repeated bone shares one slot and its percentages add, so bone 2 at 60 and again at 40
        // becomes joint 3 at 100.
        if (slot == used) result.joints[used++] = joint;
        kept[slot] += percentages[n];
        total += percentages[n];
    }
    if (used == 0) {
        result.weights[0] = 1.0f;
        return result;
    }
    // The usual vertex's percentages sum to 100: its quotients come from a
    // table of the same divisions made once.
    static const std::array<float, 101> kHundredths = [] {
        std::array<float, 101> table{};
        for (int p = 0; p <= 100; ++p) table[p] = (float)((double)p / 100.0);
        return table;
    }();
    int largest = 0;
    for (int n = 0; n < used; ++n) {
        // When the kept percentages sum to 100, each one is at most 100, so the table index stays
        // in range. Otherwise weights are divided by the total: 30 and 30 give 0.5 each.
        result.weights[n] = total == 100 ? kHundredths[kept[n]] : (float)((double)kept[n] / (double)total);
        if (kept[n] > kept[largest]) largest = n;
    }
    double others = 0;
    for (int n = 0; n < used; ++n)
        if (n != largest) others += result.weights[n];
    // The largest weight becomes 1 minus the others, summed in double, so the floats sum to 1 up
    // to this single rounding. On ties, the first slot counts as largest.
    result.weights[largest] = (float)(1.0 - others);
    return result;
}

void QevInfluencesFromGltf(const JointWeights& influences, msVertex& vertex) {
    int32_t references[4] = {-1, -1, -1, -1}, percentages[4] = {0, 0, 0, 0};
    int used = 0;
    for (int n = 0; n < 4; ++n) {
        // Joint 0 and weights that are not above 0 (NaN included) name no bone. The rest fill
        // references and percentages in their order.
        if (influences.joints[n] == 0 || !(influences.weights[n] > 0)) continue;
        references[used] = (int32_t)influences.joints[n] - 1;
        // Nearest, half up; a weight no percentage can hold (another tool's)
        // stops at int32's largest. The value is above 0.5 here, so the cast's
        // truncation is the floor (without SSE4.1, std::floor is a call).
        percentages[used++] = (int32_t)std::min((double)influences.weights[n] * 100.0 + 0.5, 2147483647.0);
    }
    // Unused slots keep -1 and 0. A fourth percentage is never stored, because QEV implies it.
    vertex.boneIndex = references[0];
    for (int slot = 0; slot < 3; ++slot) {
        vertex.ex.boneIndices[slot] = references[slot + 1];
        vertex.ex.boneWeights[slot] = percentages[slot];
    }
}

bool GltfInfluencesGiveBack(const JointWeights& influences, const msVertex& vertex) {
    msVertex back;
    // Rebuilds into a fresh vertex, so every field compared is one QevInfluencesFromGltf sets.
    QevInfluencesFromGltf(influences, back);
    if (back.boneIndex != vertex.boneIndex) return false;
    for (int slot = 0; slot < 3; ++slot)
        if (back.ex.boneIndices[slot] != vertex.ex.boneIndices[slot] ||
            back.ex.boneWeights[slot] != vertex.ex.boneWeights[slot])
            return false;
    return true;
}

size_t SetQevInfluences(std::vector<Influence> influences, msVertex& vertex) {
    std::vector<Influence> merged;
    for (const Influence& influence : influences) {
        // As the importer does: a weight that is not finite counts as 0.
        if (!(influence.weight > 0) || !std::isfinite(influence.weight) || influence.bone < 0) continue;
        auto same = std::find_if(merged.begin(), merged.end(),
                                 [&](const Influence& m) { return m.bone == influence.bone; });
        // Weights of the same bone add: bone 5 at 0.3 and 0.2 becomes one influence of 0.5.
        if (same == merged.end()) merged.push_back(influence);
        else same->weight += influence.weight;
    }
    // Largest first, with ties kept in input order. That order decides which influences survive
    // the cut to four and which bone becomes the own index.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
    const size_t dropped = merged.size() > 4 ? merged.size() - 4 : 0;
    if (merged.size() > 4) merged.resize(4);

    // Cleared first, so an empty or fully dropped list leaves the vertex bound to no bone.
    vertex.boneIndex = -1;
    for (int slot = 0; slot < 3; ++slot) {
        vertex.ex.boneIndices[slot] = -1;
        vertex.ex.boneWeights[slot] = 0;
    }
    if (merged.empty()) return dropped;
    double weights[4];
    int32_t points[4];
    for (size_t n = 0; n < merged.size(); ++n) weights[n] = merged[n].weight;
    PercentagesOfWeights(weights, (int)merged.size(), points);
    vertex.boneIndex = merged[0].bone;
    for (size_t n = 1; n < merged.size(); ++n) vertex.ex.boneIndices[n - 1] = merged[n].bone;
    // boneWeights[n] belongs to the n-th kept bone, whose index sits one slot earlier (the own
    // index for n = 0). The fourth bone's percentage stays implied.
    for (size_t n = 0; n < 3 && n < merged.size(); ++n) vertex.ex.boneWeights[n] = points[n];
    return dropped;
}

}  // namespace qevgltf
