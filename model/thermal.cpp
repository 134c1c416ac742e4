/*
 * Keeps the thermal tensors of the unexpanded atoms in the shared store and derives from them what
 * drawing and write-back need. setupAtomThermal must have filled an atom's slots before its
 * tensor, axes or coefficients are asked for. Symmetry copies have no tensor of their own: the
 * view functions go through the source atom and turn its data.
 */
#include "model/thermal.h"

#include <algorithm>
#include <cmath>

#include "model/ellipsoid.h"
#include "model/view.h"
#include "platform/seam.h"

namespace zix::model {

namespace {

// The direct metric G = orth^T orth, row by row.
std::array<double, 9> metric() {
    // The matrix is stored by columns, so o[3 * i] starts column i and each element is the dot
    // product of two cell axes.
    const Mat3& o = molcel.orth;
    std::array<double, 9> g{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            g[3 * i + j] = o[3 * i] * o[3 * j] + o[3 * i + 1] * o[3 * j + 1] + o[3 * i + 2] * o[3 * j + 2];
    return g;
}

// The Cartesian form orth R deorth of operator k (1-based).
Mat3 cartesianOperator(int k) {
    // Operator 1 counts as the identity, and so does a number outside the loaded range. genop is
    // 1-based while symrot starts at 0.
    if (k <= 1 || k > molsym.nsymop) return kIdentity;
    return mxm3(mxm3(molcel.orth, molsym.symrot[k - 1]), molcel.deorth);
}
}  // namespace

namespace {
void batchMadeIsotropic(int) {}
const ThermalServices kBatchThermal{batchMadeIsotropic};
platform::Seam<ThermalServices> g_thermal{kBatchThermal};
}  // namespace

void installThermalServices(const ThermalServices* services) { g_thermal.install(services); }

void madeIsotropic(int atom) { g_thermal().madeIsotropic(atom); }

bool setupAtomThermal(int i, bool anisotropic, const std::array<double, 6>& bij, double b) {
    AtomTensor t;
    if (!anisotropic) {
        // The negative sign marks the atom as isotropic, and ellset skips it by that sign.
        molther.bmark[i] = -b;
        molther.bval[i] = b;
        molther.bij[i] = {};
        t = isotropicTensor(b, molat.disprad[i]);
    } else {
        const double beq = equivalentB(bij, metric());
        molther.bmark[i] = beq;
        molther.bval[i] = beq;
        molther.bij[i] = bij;
        t = anisotropicTensor(bij, molcel.orth, beq, molat.disprad[i]);
    }
    molther.molaniso[i] = t.uinv;
    molther.eigvat[i] = t.axes;
    molwrk.probflag[i] = t.failed ? 1 : 0;
    // Called last, so that the service finds the atom's slots already filled.
    if (t.failed) madeIsotropic(i);
    return t.failed;
}

Mat3 entryTensorInView(int a, const Mat3& v) {
    const Mat3& t = molther.molaniso[molat.srcatom[a]];
    return congruence(v, congruence(cartesianOperator(molat.genop[a]), t));
}

Mat3 entryAxesInView(int a, const Mat3& v) {
    return mxm3(v, mxm3(cartesianOperator(molat.genop[a]), molther.eigvat[molat.srcatom[a]]));
}

std::vector<std::array<double, 6>> ellset() {
    const int n = molsym.natoms0;
    std::vector<std::array<double, 6>> out(static_cast<size_t>(std::max(n, 0)) + 1);
    for (int i = 1; i <= n; ++i) {
        // A failed atom keeps its equivalent B in bmark, so the sign alone would not exclude it
        // and the flag is tested too.
        if (molther.bmark[i] < 0.0 || molwrk.probflag[i] == 1) continue;
        const auto& own = molther.bij[i];
        const bool kept = own != std::array<double, 6>{};
        out[static_cast<size_t>(i)] = kept ? own : coefficientsOf(molther.molaniso[i], molcel.deorth);
    }
    return out;
}

}  // namespace zix::model
