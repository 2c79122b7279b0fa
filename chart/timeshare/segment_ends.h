#pragma once
// Segment lists for one solid-pen lines call. A flat stretch of a line (an
// indicator at zero all day, an average that holds still) is a run of
// horizontal segments each leaving out its end pixel, with dots where two
// minutes share a column: one segment over the run inks the same pixels
// with one stroke.

#include <cstddef>
#include <vector>

#include "ui/types.h"

// Adds a-b to `ends` (pairs of end points). A horizontal segment going
// right takes in a dot just before it at its start (its first pixel is the
// dot's) and lengthens a last segment that ends there going right along
// the same row. Only for a solid pen: a dashed one restarts its pattern
// each segment.
inline void add_SolidSegment(std::vector<plat::Point>& ends, plat::Point a, plat::Point b) {
    if (a.y == b.y && a.x < b.x) {
        std::size_t n = ends.size();
        if (n >= 2 && ends[n - 2] == a && ends[n - 1] == a) {
            ends.resize(n - 2);
            n -= 2;
        }
        if (n >= 2) {
            const plat::Point& from = ends[n - 2];
            plat::Point& to = ends[n - 1];
            if (to == a && from.y == a.y && from.x < a.x) {
                to = b;
                return;
            }
        }
    }
    ends.push_back(a);
    ends.push_back(b);
}
