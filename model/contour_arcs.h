// The smoothing of a traced contour line: each stretch between two points
// becomes six chords of the circle through it and the next point where the
// line turns gently, and stays straight where it turns sharply or hardly
// at all. A kernel over section coordinates.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace zix::model {

using SectionPoint = std::array<double, 2>;  // u, v: fractions of the in-plane axes

// The pen's way along a line: it starts at `start` and draws a chord to
// each point of `to` in turn. Empty `to`: nothing is drawn.
struct PenPath {
    SectionPoint start{};
    std::vector<SectionPoint> to;
};
// The chords of a traced line; mode 1 an open line, 2 a closed one (its
// list ends with its second point repeated).
PenPath contourArcs(std::span<const SectionPoint> points, int mode);

}  // namespace zix::model
