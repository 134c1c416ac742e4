// E values: the expected intensities of unobserved reflections per Wilson
// shell and the scaling of E^2 to a mean of 1.
//
// Unobserved reflections of a shell are taken to be the weakest fraction r
// of Wilson's distribution of z = E^2: acentric p(z) = e^-z, centric
// p(z) = (2 pi z)^-1/2 e^(-z/2). Below the cut zmax the conditional moments
// follow from the regularized incomplete gamma function P(a, x):
//   acentric: z is gamma(1) distributed, x = zmax,
//             <z> = P(2, x) / P(1, x), <z^2> = 2 P(3, x) / P(1, x);
//   centric:  z / 2 is gamma(1/2) distributed, so x = zmax / 2 (not zmax),
//             <z> = P(3/2, x) / P(1/2, x), <z^2> = 3 P(5/2, x) / P(1/2, x).
#include <algorithm>
#include <cmath>

#include "control/runctl.h"
#include "lists/symmetry.h"
#include "platform/format.h"
#include "relations/normal.h"
#include "relations/statfun.h"

using zix::control::runctl;
using zix::lists::spaceGroup;
using zix::platform::writeFormatted;

namespace zix::relations {

UnobsShell unobservedShell(int centric, double no, double nu) {
    UnobsShell u;
    const double nt = no + nu;
    if (!(no > 0.0) || !(nt > 0.0)) return u;
    const double r = nu / nt;
    const double q = nt / no;
    if (q <= 1.05) return u;
    double a0 = 0.0, g = 2.0, x = 0.0;
    int ier = 0;
    if (centric) {
        double y = 0.0;
        inverseErf(r, y, ier);
        u.zmax = 2.0 * y * y;
        a0 = -0.5;
        g = 3.0;
        x = u.zmax / 2.0;
    } else {
        u.zmax = std::log(q);
        x = u.zmax;
    }
    double p1 = 0.0, p2 = 0.0, p3 = 0.0;
    regularizedGammaP(a0 + 1.0, x, p1, ier);
    regularizedGammaP(a0 + 2.0, x, p2, ier);
    regularizedGammaP(a0 + 3.0, x, p3, ier);
    if (!(p1 > 0.0) || !(p1 < 1.0)) return u;
    u.zmed = p2 / p1;
    const double rr = (1.0 - p2) / (1.0 - p1);
    const double share = (nu * u.zmed) / (no * rr);
    u.wfac = 1.0 + share;
    u.sigma = std::sqrt(std::max(g * p3 / p1 - u.zmed * u.zmed, 0.0));
    return u;
}

void unobsh(std::array<double, kMaxShells + 2>& no, std::array<double, kMaxShells + 2>& nu,
            std::array<double, kMaxShells + 2>& w, std::array<double, kMaxShells + 2>& nt) {
    NrmCom& c = nrmcom;
    static const char* legend[6] = {
        "no    = number of observed reflections               ",
        "nu    = number of unobserved reflections             ",
        "nt    = no+nu                                        ",
        "zmax  = maximum value of z for unobserved reflections",
        "zmed  = average value of z for unobserved reflections",
        "sigma = standard deviation                           ",
    };
    writeFormatted(runctl.lstunit, "(/,' shell   no   nu   nu/nt    zmax    zmed   sigma ','            ','legenda:',/)", {});
    const int n = std::clamp(c.nshell, 1, kMaxShells);
    for (int k = 1; k <= n; ++k) {
        const size_t ks = static_cast<size_t>(k);
        c.zmed[ks] = 0.0;
        c.sigk[ks] = 0.0;
    }
    for (int k = 1; k <= n; ++k) {
        const size_t ks = static_cast<size_t>(k);
        const double t = no[ks] + nu[ks];
        const double r = t > 0.0 ? nu[ks] / t : 0.0;
        const UnobsShell u = unobservedShell(spaceGroup().centric, no[ks], nu[ks]);
        if (u.zmed > 0.0) {
            w[ks] *= u.wfac;
            c.zmed[ks] = u.zmed;
            c.sigk[ks] = u.sigma;
        }
        const int ino = static_cast<int>(std::lround(no[ks])), inu = static_cast<int>(std::lround(nu[ks]));
        if (k <= 6)
            writeFormatted(runctl.lstunit, "(' ',3I5,4F8.3,'            ',A53)",
                 {k, ino, inu, r, u.zmax, u.zmed, u.sigma, legend[k - 1]});
        else
            writeFormatted(runctl.lstunit, "(' ',3I5,4F8.3)", {k, ino, inu, r, u.zmax, u.zmed, u.sigma});
        nt[ks] = t;
    }
}

void escale(int wildone) {
    (void)wildone;
    NrmCom& c = nrmcom;
    double sm = 0.0, se = 0.0;
    forEachWorkRecord(true, [&](WorkRec& rec, int e) {
        const int m = workMultiplicity(rec, e);
        double e2 = 0.0;
        if (workWord(rec, e, 13).r() >= 0.0f) {
            const double s2 = workWord(rec, e, 5).r();
            e2 = c.scale * std::exp(c.bover * s2) * workWord(rec, e, 9).r();
        } else {
            const int k = std::clamp(static_cast<int>(workWord(rec, e, 8).r()), 1, kMaxShells);
            const size_t ks = static_cast<size_t>(k);
            if (c.zmed[ks] == 0.0) c.zmed[ks] = 0.5 * c.zmin[ks];
            e2 = c.zmed[ks];
        }
        workWord(rec, e, 8).setr(e2);
        sm += m;
        se += m * static_cast<double>(workWord(rec, e, 8).r());
    });
    const double mean = sm > 0.0 ? se / sm : 1.0;
    const double f = mean > 0.0 ? 1.0 / mean : 1.0;
    forEachWorkRecord(true, [&](WorkRec& rec, int e) {
        workWord(rec, e, 8).setr(f * workWord(rec, e, 8).r());
    });
    c.rfac = f;
    if (!(c.partfl == -1 && c.wildone != 0)) c.scale = f;
}

}  // namespace zix::relations
