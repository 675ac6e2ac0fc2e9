#include "weight_percentages.h"

#include <math.h>

#include "largest_remainder.h"

namespace {

int32_t ClampToInt32(double value) {
    if (value <= -2147483648.0) return INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    return (int32_t)value;
}

}  // namespace

// Truncating each weight alone loses a point whenever p / 100 rounds to a float
// just below it (70 would come back as 69, and worse with every round trip).
// Instead the points go by largest remainder to the rounded total.
void WeightsToPercentages(const float weights[3], int32_t percentages[3]) {
    double scaled[3];
    for (int n = 0; n < 3; ++n) {
        // float * 100 needs at most 31 significant bits: the double product is exact.
        const double x = (double)weights[n] * 100.0;
        scaled[n] = isfinite(x) ? x : 0.0;
    }
    const double total = floor(scaled[0] + scaled[1] + scaled[2] + 0.5);
    double rounded[3];
    qev::RoundByLargestRemainder(scaled, 3, total, rounded);
    for (int n = 0; n < 3; ++n) percentages[n] = ClampToInt32(rounded[n]);
}
