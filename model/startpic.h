// The start-up picture: a small ball model drawn once over the whole
// window in the "Simple" style.
#pragma once

#include <span>
#include <string>

namespace zix::model {

// One atom of a ball model given in Cartesian coordinates.
struct BallAtom {
    std::string label;  // up to 8 characters
    double x = 0.0, y = 0.0, z = 0.0;  // Angstrom
    double bondrad = 0.0;
    double disprad = 0.0;
    int colour = 0;     // palette index
};

// Puts the atoms into the model store, builds the bonds by distance
// keeping the rotation settings, widens the bounding box by each display
// radius, and draws the model once in the "Simple" style at the start-up
// perspective over the whole window; the plot style returns to 0.
void showBallModel(std::span<const BallAtom> atoms);

}  // namespace zix::model
