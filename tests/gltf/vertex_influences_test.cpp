// Influences of any number (a glTF file's joint sets) to the QEV bone fields:
// merged by bone, the four largest kept, their weights as whole percentages
// summing to 100 by largest remainder. The expected values were worked out
// apart from qev, in double arithmetic by hand and in a short script.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "vertex_influences.h"

namespace {

using qevgltf::Influence;

struct InfluenceCase {
    const char* name;
    std::vector<Influence> influences;
    int32_t boneIndex;
    std::array<int32_t, 3> slots;
    std::array<int32_t, 3> percentages;
    size_t dropped;
};

class InfluencesToPercentages : public ::testing::TestWithParam<InfluenceCase> {};

TEST_P(InfluencesToPercentages, KeepTheFourLargestAndSumTo100) {
    const InfluenceCase& c = GetParam();
    msVertex vertex;
    // Fields set beforehand must not leak into the result.
    vertex.boneIndex = 9;
    vertex.ex.boneIndices[2] = 9;
    vertex.ex.boneWeights[2] = 9;
    EXPECT_EQ(qevgltf::SetQevInfluences(c.influences, vertex), c.dropped);
    EXPECT_EQ(vertex.boneIndex, c.boneIndex);
    EXPECT_EQ((std::array<int32_t, 3>{vertex.ex.boneIndices[0], vertex.ex.boneIndices[1], vertex.ex.boneIndices[2]}),
              c.slots);
    EXPECT_EQ((std::array<int32_t, 3>{vertex.ex.boneWeights[0], vertex.ex.boneWeights[1], vertex.ex.boneWeights[2]}),
              c.percentages);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kFloatMax = std::numeric_limits<float>::max();

// Rows: name, influences {bone, weight}, own bone, three slots, three
// percentages (the fourth is implied), influences dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, InfluencesToPercentages,
    ::testing::Values(
        // 33.3 three times: the one missing point goes to the first of the tie.
        InfluenceCase{"ThirdsTieGoesToTheFirst", {{0, 1}, {1, 1}, {2, 1}}, 0, {1, 2, -1}, {34, 33, 33}, 0},
        InfluenceCase{"QuartersAreExact", {{0, .25}, {1, .25}, {2, .25}, {3, .25}}, 0, {1, 2, 3}, {25, 25, 25}, 0},
        // 50, 16.7 three times: two points, to the lower two of the tie.
        InfluenceCase{"TwoTiedPointsGoToTheLowerSlots", {{0, 3}, {1, 1}, {2, 1}, {3, 1}}, 0, {1, 2, 3}, {50, 17, 17}, 0},
        // 28.57 three times and 14.29: two points among three equal fractions.
        InfluenceCase{"TwoOfThreeTiedFractions", {{0, 1}, {1, 1}, {2, 1}, {3, .5}}, 0, {1, 2, 3}, {29, 29, 28}, 0},
        // 42.86, 28.57, 28.57: the largest fraction first, then the lower of the tie.
        InfluenceCase{"LargestFractionBeforeTheTie", {{0, 3}, {1, 2}, {2, 2}}, 0, {1, 2, -1}, {43, 29, 28}, 0},
        // Six bones: the four largest (33.3, 27.8, 22.2, 16.7) kept.
        InfluenceCase{"FourLargestKept", {{0, 6}, {1, 5}, {2, 4}, {3, 3}, {4, 2}, {5, 1}}, 0, {1, 2, 3}, {33, 28, 22}, 2},
        InfluenceCase{"LargestWeightFirstEqualOnesInOrder", {{5, 1}, {3, 1}, {7, 2}}, 7, {5, 3, -1}, {50, 25, 25}, 0},
        InfluenceCase{"SameBoneMerged", {{2, .25}, {1, .5}, {2, .25}}, 2, {1, -1, -1}, {50, 50, 0}, 0},
        InfluenceCase{"TenthsThatDoNotSumToOne", {{0, .1}, {1, .2}, {2, .7}}, 2, {1, 0, -1}, {70, 20, 10}, 0},
        // 57.14, 28.57, 14.29: the point goes to the middle one.
        InfluenceCase{"Sevenths", {{0, 1.0 / 7}, {1, 2.0 / 7}, {2, 4.0 / 7}}, 2, {1, 0, -1}, {57, 29, 14}, 0},
        InfluenceCase{"TinyWeights", {{0, 1e-300}, {1, 3e-300}}, 1, {0, -1, -1}, {75, 25, 0}, 0},
        InfluenceCase{"SubnormalWeights", {{0, 5e-324}, {1, 5e-324}}, 0, {1, -1, -1}, {50, 50, 0}, 0},
        InfluenceCase{"LargestFloats", {{0, kFloatMax}, {1, kFloatMax}, {2, 1}}, 0, {1, 2, -1}, {50, 50, 0}, 0},
        InfluenceCase{"HugeBesideOne", {{0, 1e30}, {1, 1}}, 0, {1, -1, -1}, {100, 0, 0}, 0},
        InfluenceCase{"JustAroundOneHalf", {{0, 0.49999999999999994}, {1, 0.5000000000000001}}, 1, {0, -1, -1},
                      {50, 50, 0}, 0},
        InfluenceCase{"NotFiniteNegativeAndNoBoneDropped",
                      {{0, kNaN}, {1, kInf}, {2, -0.5}, {-1, 0.5}, {4, 0.5}}, 4, {-1, -1, -1}, {100, 0, 0}, 0},
        InfluenceCase{"NothingLeft", {{0, 0.0}, {1, -1.0}}, -1, {-1, -1, -1}, {0, 0, 0}, 0},
        InfluenceCase{"None", {}, -1, {-1, -1, -1}, {0, 0, 0}, 0}),
    [](const ::testing::TestParamInfo<InfluenceCase>& row) { return std::string(row.param.name); });

}  // namespace
