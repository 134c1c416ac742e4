// Thermal tensors on the model store: the set-up of each atom of the
// unexpanded model when it is loaded, and the tensor of an entry in the
// view frame for drawing.
#pragma once

#include <array>
#include <vector>

#include "model/store.h"

namespace zix::model {

// What the refinement conditions of the session follow: an atom whose
// anisotropic coefficients failed stands isotropic from now on. Batch (and
// until the session installs its table): nothing to follow.
struct ThermalServices {
    void (*madeIsotropic)(int atom);
};
void installThermalServices(const ThermalServices* services);
// The installed table's reaction to atom i made isotropic.
void madeIsotropic(int atom);

// Sets up atom i of the unexpanded model: isotropic of displacement b, or
// anisotropic of the list's coefficients b11, b12, b13, b22, b23, b33 (kept
// unchanged beside the tensor for the write-back). The stored matrix is U^-1
// alone, the probability factor stays out of it. Returns true when the
// coefficients failed (the atom then stands as the sphere of its equivalent
// B, its problem flag is set and the installed thermal services hear of it).
bool setupAtomThermal(int i, bool anisotropic, const std::array<double, 6>& bij, double b);

// U^-1 of entry a in the view frame V: its source atom's tensor, turned by
// the Cartesian form of the entry's operator first for a symmetry copy.
Mat3 entryTensorInView(int a, const Mat3& v);
// The unit principal directions of entry a in the view frame, as columns.
Mat3 entryAxesInView(int a, const Mat3& v);

// The list coefficients b11, b12, b13, b22, b23, b33 of atoms 1..natoms0
// for the write-back (index 0 unused): zero for an isotropic atom (or one
// whose coefficients failed), the list's own coefficients for an
// anisotropic atom, or those of its U^-1 when it has none kept. The
// probability factor plays no part.
std::vector<std::array<double, 6>> ellset();

}  // namespace zix::model
