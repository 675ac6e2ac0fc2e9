// Largest-remainder rounding: values to whole numbers that add up to a given
// total, each within one of its value. The importer turns a vertex's file
// weights into the host's percentages with it and the glTF reader a vertex's
// joint weights; one rule, so that both hand out the points alike.
#ifndef QEV_LARGEST_REMAINDER_H
#define QEV_LARGEST_REMAINDER_H

#include <math.h>

namespace qev {

// Floors each of the `count` values (finite) into `rounded`, then gives the
// points missing to `total` one each to the values with the largest
// fractions, the lower index first on a tie. At most one point per value: a
// total beyond the floors' sum plus `count` (or below the floors' sum, which
// far outside the int32 range sums can make) is not reached. The results are
// whole doubles; the caller holds them to its integer type.
inline void RoundByLargestRemainder(const double* values, int count, double total, double* rounded) {
    double floorSum = 0;
    int upperCount = 0;
    for (int n = 0; n < count; ++n) {
        rounded[n] = floor(values[n]);
        floorSum += rounded[n];
        upperCount += values[n] - rounded[n] >= 0.5;
    }
    const double missing = total - floorSum;
    // Most often the values whose fraction is at least one half are exactly as
    // many as the missing points: they are then the largest fractions, so they
    // get the points, without the ranking below and its hard-to-predict branches.
    if (missing == (double)upperCount) {
        for (int n = 0; n < count; ++n) rounded[n] += values[n] - rounded[n] >= 0.5 ? 1.0 : 0.0;
        return;
    }
    int points = 0;
    while (points < count && missing >= points + 1.0) ++points;
    // A value gets a point when fewer than `points` values come before it:
    // those with a larger fraction, or an equal one at a lower index.
    for (int n = 0; n < count; ++n) {
        const double fraction = values[n] - floor(values[n]);
        int before = 0;
        for (int other = 0; other < count; ++other) {
            const double theirs = values[other] - floor(values[other]);
            if (theirs > fraction || (theirs == fraction && other < n)) ++before;
        }
        if (before < points) rounded[n] += 1.0;
    }
}

}  // namespace qev

#endif
