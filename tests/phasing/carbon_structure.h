// A test structure for the recycling kernels: carbon atoms at random
// positions in P 21 21 21, its reflections and their amplitudes.
#pragma once

#include <cstdint>
#include <vector>

#include "phasing/magic.h"
#include "phasing/recsf.h"
#include "tests/phasing/group_of.h"

namespace zix::testing {

struct CarbonStructure {
    phasing::RecsfInput in;               // the true atoms, the reflections with Fo = |Fc|
    std::vector<phasing::SfAtom> truth;
};

// natoms carbon atoms (B from 2 to 3, or fixedB when not negative) in a
// primitive orthogonal group (P 21 21 21 by default) in a 9 x b x 13 A
// cell; the reflections h, k, l = 0..hmax without the axial absences of
// the screw axes along a, b and c; E from the generator as well.
inline CarbonStructure carbonStructure(int natoms, int hmax, std::int32_t seed, double fixedB = -1.0,
                                       const char* symbol = "p 21 21 21", double b = 11.0) {
    using namespace phasing;
    CarbonStructure p;
    RecsfInput& in = p.in;
    in.group = groupOf(symbol);
    in.cell = {9.0, b, 13.0, 90, 90, 90};
    SfSpecies c;
    c.a = {2.31, 1.02, 1.5886, 0.865};
    c.b = {20.8439, 10.2075, 0.5687, 51.6512};
    c.c = 0.2156;
    c.ncell = in.group.nsym * (in.group.centric ? 2 : 1) * natoms;
    c.atnum = 6;
    in.species = {c};
    auto next = [&seed] {
        double r = 0;
        randu(seed, seed, r);
        return r;
    };
    for (int t = 0; t < natoms; ++t) {
        SfAtom a;
        a.site.x = next();
        a.site.y = next();
        a.site.z = next();
        a.b = fixedB >= 0.0 ? fixedB : 2.0 + next();
        a.species = 1;
        p.truth.push_back(a);
    }
    in.atoms = p.truth;
    for (int h = 0; h <= hmax; ++h)
        for (int k = 0; k <= hmax; ++k)
            for (int l = 0; l <= hmax; ++l) {
                if (h + k + l == 0) continue;
                if ((h == 0 && k == 0 && l % 4) || (h == 0 && l == 0 && k % 2) || (k == 0 && l == 0 && h % 2)) continue;
                SfReflection r;
                r.h = h;
                r.k = k;
                r.l = l;
                const double sh = h / in.cell[0], sk = k / in.cell[1], sl = l / in.cell[2];
                r.s2 = 0.25 * (sh * sh + sk * sk + sl * sl);
                r.e = 1.0 + next();
                in.refl.push_back(r);
            }
    const RecsfResult f = recsfKernel(in);
    for (size_t j = 0; j < in.refl.size(); ++j) in.refl[j].fo = f.fc[j];
    return p;
}

}  // namespace zix::testing
