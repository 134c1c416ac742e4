// Entry of the "fourier" command (interim): the E-map of the best stored
// set, its peaks and their interpretation, then the recycling.
#include "phasing/entries.h"

#include <cmath>

#include "control/runctl.h"
#include "control/section.h"
#include "crystal/speclib.h"
#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "phasing/fourier_slab.h"
#include "phasing/peak_find.h"
#include "phasing/recycle.h"

namespace zix {

namespace {

using namespace zix::phasing;

PeakCrystal crystalOfGroup() {
    const SpaceGroup& g = spaceGroup();
    PeakCrystal c;
    c.a = fouprm.cell[0];
    c.b = fouprm.cell[1];
    c.c = fouprm.cell[2];
    c.alpha = fouprm.angdeg[0];
    c.beta = fouprm.angdeg[1];
    c.gamma = fouprm.angdeg[2];
    for (int op = 0; op < g.nsym; ++op) {
        std::array<double, 9> r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[static_cast<size_t>(3 * i + j)] = g.rot[op][i][j];
        c.rotations.push_back(r);
        c.translations.push_back({g.trn[op][0], g.trn[op][1], g.trn[op][2]});
    }
    c.centrosymmetric = g.centric == 1;
    c.lattice = latticeIndex(g.lattice);
    return c;
}

int previousWorking = 0;

int searchMap(const std::vector<std::int32_t>& rows, int cycle, double fraction) {
    PeakFindInput in;
    in.search.map = IntegerMap{rows.data(), mapwork.grid.nx, mapwork.grid.ny, mapwork.grid.nz};
    in.search.crystal = crystalOfGroup();
    in.search.cycle = cycle;
    in.search.breakRequested = [] { return brkpol() == 1; };
    double atoms = 0.0;
    for (int s = 1; s <= celcon.nsp; ++s)
        if (celcon.atnum[static_cast<size_t>(s)] > 1 || runctl.radiation != 0) atoms += celcon.ncell[static_cast<size_t>(s)];
    in.atomsInCell = atoms;
    in.keep.fraction = fraction;
    in.keep.subCycle = rcyc.subCycle;
    in.keep.cycle = cycle;
    in.keep.previous = previousWorking;
    in.keep.recyclingStateSet = rcyc.state != 0;
    in.keep.recyclingCount = rcyc.rec;
    in.keep.rFactor = rcyc.r;
    in.multiplicity = [](const Peak& p) {
        int site[144] = {};
        double atom[11] = {p.x, p.y, p.z};
        double result[11] = {};
        int codes[10] = {};
        sitsym(site, atom, result, codes, "", 0, 0, 1);
        return std::max(codes[9], 1);
    };
    const PeakFindResult res = pkfind(in);
    if (res.status != 0) return res.status;
    previousWorking = res.working;
    pktab.npk = res.stored;
    for (int i = 1; i <= res.stored; ++i) {
        const Peak& p = res.peaks[static_cast<size_t>(i - 1)];
        const size_t u = static_cast<size_t>(i);
        pktab.x[u] = p.x;
        pktab.y[u] = p.y;
        pktab.z[u] = p.z;
        pktab.height[u] = p.height;
        pktab.occ[u] = p.occupancy;
        pktab.code[u] = 0;
        pktab.b[u] = pktab.b[0];
    }
    return putl15(pktab.npk, 0);
}

// Interpretation of the peaks; its codes become species codes.
void interpretPeaks(PeakCodes& codes, int mode) {
    codes.fill(0);
    pkint(codes, mode, rcdir.printLevel);
    if (codes[1] == kNeglectedPeak) codes[1] = 100;
    const int n = celcon.nsp;
    for (int i = 1; i <= pktab.npk; ++i) {
        int r = codes[static_cast<size_t>(i)];
        int sign = 1, frag = 0;
        if (r < 0) {
            sign = -1;
            r = -r;
            if (r / 100 > n) {
                r = 0;
                sign = 0;
            }
        } else {
            frag = r % 100;
        }
        const int k = n - r / 100 + 1;
        codes[static_cast<size_t>(i)] = sign * k;
        pktab.code[static_cast<size_t>(i)] = k > n ? 0 : sign * (100 * k + frag);
    }
}

int transform() {
    const SlabMap m = fft3d(mapwork.coefficients, mapwork.grid, static_cast<float>(mapwork.scale));
    if (m.status != 0) return -1;
    mapwork.rows = m.rows;
    return 0;
}

}  // namespace

void fourier(int& status) {
    status = 0;
    listing("(' ',78('+'),/,/,19X,'***  fast fourier transform section   ***',/)");
    getl1();
    getl2();
    if (getl3() != 0) {
        status = -1;
        return;
    }
    spcdat.init = -1;
    spcini();
    int n7 = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
    opnl7(n7, nref, nzro, p25, p26);
    float b = rflrun.scale < 0.0f ? 3.0f : rflrun.bover;
    if (b < 0.0f) b = 0.1f;
    for (float& v : pktab.b) v = b;
    rcyc.r = 1.0;
    rcyc.prevR = 9999.9;
    rcyc.modelR = 1.0;
    rcyc.state = 0;
    rcyc.subCycle = 0;
    rcyc.fraction = 0.0;
    rcyc.mapExists = 0;
    rcyc.rtable = {};
    rcyc.atomCount = 0;
    previousWorking = 0;
    deleteListFromDirectory(30);
    deleteListFromDirectory(15);

    int count = 0;
    recycl(count, 1, status);
    if (status != 0) {
        if (status > 0) status = 0;
        return;
    }
    if (transform() != 0 || searchMap(mapwork.rows, 1, 0.66) != 0) {
        status = -1;
        return;
    }
    PeakCodes codes{};
    interpretPeaks(codes, 2);
    putl15(pktab.npk, 1);

    MapSteps steps;
    steps.transformAndSearch = [](int cycle, double fraction) {
        if (transform() != 0) return -1;
        return searchMap(mapwork.rows, cycle, fraction);
    };
    steps.searchSimMap = [](double fraction) { return searchMap(mapwork.rows, 1, fraction); };
    steps.outputSection = [](int mode, PeakCodes& c) { interpretPeaks(c, mode); };
    steps.storePeaks = [] { putl15(pktab.npk, 1); };
    recyclingRun(100, count, steps, codes, status);
}

}  // namespace zix
