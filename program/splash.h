// The start-up picture: the small ball model of Korvane.zeo drawn over the
// whole window when the program starts without arguments.
#pragma once

#include <string>
#include <vector>

#include "model/startpic.h"

namespace zix::program {

// Reads the start-up model: the atom count on the first line, then one
// line per atom (label, x, y, z, bond radius, display radius, colour; the
// label may be up to 8 characters long). status 0, the I/O status when the
// file does not open, or -1 when its lines cannot be read.
std::vector<model::BallAtom> readStartupModel(const std::string& path, int& status);

}  // namespace zix::program
