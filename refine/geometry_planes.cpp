// Planes and lines of the geometry section: planes through atoms, the
// least-squares plane and line, the projection plot, the mid-point, and the
// angles and distances between atoms, lines and planes.
#include <algorithm>
#include <cmath>

#include "control/runctl.h"
#include "refine/geometry_section.h"

using zix::platform::formatText;
using zix::control::padded;

namespace zix::refine {
namespace {

// Turns the current atom, line and plane groups into planes, lines, a printed projection, a mean
// point, angles and distances, appending the results to the listing. The directive interpreter
// fills the groups and checks most of the counts before it calls in here, so several methods index
// them directly. Plane normals are held as reciprocal components, so a plain dot product with
// fractional coordinates gives a length, while direct vectors need the metric m_.g. New planes go
// through savePlane, which lets a later directive recall them by name.
constexpr double kDeg = 57.29578;

Vec3 scaled(const Vec3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }

}  // namespace

// Needs at least three atoms, which directives() checks. The normal is the cross product of the
// two edges meeting at atoms[1], scaled to unit length with m_.gstar, so d is the plane's distance
// from the origin. When the atoms are collinear it returns before writing, and directives() reads
// the unchanged listing length as failure.
void GeometryRun::p3p(const std::string& name) {
    const Vec3 n0 = crystal::vcross(m_.g, crystal::vsub(atoms[0].x, atoms[1].x), crystal::vsub(atoms[2].x, atoms[1].x));
    const double len = std::sqrt(crystal::qform(m_.gstar, n0, n0));
    if (len < 1e-9) return;  // three atoms on a line define no plane
    write("(/,' the plane through the atoms:')", {});
    lablst(atoms, atoms.size());
    write("(' ... is (in the form a*x+b*y+c*z=d):')", {});
    const Vec3 n = scaled(n0, 1.0 / len);
    PlaneRecord p;
    p.name = name;
    p.p = {n[0], n[1], n[2], crystal::vdot(n, atoms[1].x)};
    savePlane(p, true);
}

// Uses the first two line atoms and the first atom. Multiplying the line vector by m_.g turns it
// into reciprocal components; dividing by its direct length then gives a unit normal, and d
// follows from requiring the atom to lie on the plane.
void GeometryRun::pnr(const std::string& name) {
    write("(/,' plane normal the line:')", {});
    lablst(lineAtoms, 2);
    write("(' ...and through the atom:')", {});
    lablst(atoms, 1);
    write("(' ... is (in the form a*x+b*y+c*z=d):')", {});
    const Vec3 v = crystal::vsub(lineAtoms[0].x, lineAtoms[1].x);
    const double len = std::sqrt(crystal::qform(m_.g, v, v));
    PlaneRecord p;
    p.name = name;
    if (len > 0.0) {
        const Vec3 n = scaled(crystal::rowmv3(m_.g, v), 1.0 / len);
        p.p = {n[0], n[1], n[2], crystal::vdot(n, atoms[0].x)};
    }
    savePlane(p, true);
}

// The fit works on coordinates relative to the centroid. The first eigenvector serves as the
// normal, and d is its product with the centroid, through which the plane passes.
void GeometryRun::pqm(const std::string& name) {
    if (atoms.size() <= 3) {
        write("(/,5X,'***** please enter some more atom ',/)", {});
        return;
    }
    write("(/,' the l.s. plane through the atoms:')", {});
    lablst(atoms, atoms.size());
    std::vector<Vec3> x, esd;
    for (const GroupAtom& a : atoms) {
        x.push_back(a.x);
        esd.push_back(a.esd);
    }
    const PlaneFit fit = plnfit(x, esd, m_.g);
    const Vec3& e1 = fit.eigen.e[0];
    PlaneRecord p;
    p.name = name;
    p.p = {e1[0], e1[1], e1[2], crystal::vdot(e1, fit.centroid)};
    p.esd = planeEsd(x, esd, m_.g);
    const double sg2 = prjvar(m_.gstar, fit.centroidVariance, e1);
    write("(' ... is',' ( in the form a*x+b*y+c*z=d):')", {});
    geodmp(p);
    write("(/,' dist. from best plane and e.s.d.:')", {});
    for (size_t k = 0; k < atoms.size(); ++k) {
        const double d = crystal::vdot(e1, fit.y[k]);
        const Vec3& s = atoms[k].esd;
        // The variance of a distance is the atom's variance projected on the normal plus that of
        // the centroid, because both ends of the distance are uncertain.
        double var = prjvar(m_.gstar, {s[0] * s[0], s[1] * s[1], s[2] * s[2]}, e1) + sg2;
        // A slightly negative sum is set to zero so that the square root below does not give NaN.
        if (var < 0.0 && var > -0.1) var = 0.0;
        const std::string l = padded(atoms[k].label, 8);
        write("(1X,4A2,2F10.5)", {l.substr(0, 2), l.substr(2, 2), l.substr(4, 2), l.substr(6, 2), d, std::sqrt(var)});
    }
    // The plane was already printed ahead of the distances, so it is stored here without printing
    // it again.
    savePlane(p, false);
}

// Draws the atoms as numbers in a frame of asterisks. A number is the atom's 1-based place in the
// label list printed first. Component 0 of z is the height off the plane and is not drawn;
// components 1 and 2 span the page.
void GeometryRun::prz() {
    if (atoms.size() <= 3) {
        write("(/,5X,'***** please enter some more atom ',/)", {});
        return;
    }
    write("(' plot projection onto l.s. plane:')", {});
    lablst(atoms, atoms.size());
    std::vector<Vec3> x;
    for (const GroupAtom& a : atoms) x.push_back(a.x);
    const PlaneFit fit = plnfit(x, {}, m_.g);
    struct Point {
        Vec3 z;
        int k;
    };
    std::vector<Point> pts;
    Vec3 lo{100000, 100000, 100000}, hi{-100000, -100000, -100000};
    for (size_t k = 0; k < atoms.size(); ++k) {
        Vec3 z{};
        for (size_t i = 0; i < 3; ++i) {
            z[i] = crystal::vdot(fit.eigen.e[i], fit.y[k]);
            lo[i] = std::min(lo[i], z[i]);
            hi[i] = std::max(hi[i], z[i]);
        }
        pts.push_back({z, static_cast<int>(k) + 1});
    }
    size_t vert = 2, horiz = 1;
    const double range2 = hi[1] - lo[1];
    // Swaps the axes when the second component would need a scale below 7.874 columns per angstrom
    // to fit 115 columns, that is, when its range exceeds about 14.6. A range of 20 gives 5.75, so
    // it then runs down the page.
    if (range2 > 0.0 && 115.0 / range2 < 7.874) std::swap(vert, horiz);
    const double big = std::max(hi[1] - lo[1], hi[2] - lo[2]);
    // s is in columns per angstrom. Taking the larger of the two ranges keeps the horizontal
    // extent within 115 columns whichever way the axes were assigned; the cap also covers atoms
    // that coincide in projection.
    const double s = big > 0.0 ? std::min(115.0 / big, 9.8425198) : 9.8425198;
    // Printing runs down the page, so the highest points must come first; the line count below
    // cannot step back.
    std::stable_sort(pts.begin(), pts.end(), [&](const Point& a, const Point& b) { return a.z[vert] > b.z[vert]; });
    write("(' scale :',F6.2,' cms/a',/,/,1X,130('*'))", {0.254 * s});
    const std::string frame = formatText("(' *',128X,'*')", {});
    listing.push_back(frame);
    listing.push_back(frame);
    const double margin = (115.0 - s * (hi[horiz] - lo[horiz])) / 2.0 + 1.5;
    int written = 0;
    for (const Point& p : pts) {
        // Rows per angstrom are 0.6 of the columns. With s = 9.8425, a point 1 A below the top
        // lies at row 5.9, so 6 frame lines are written; a next point at row 6.2 gives trunc(0.7)
        // = 0 and shares that line.
        const int l = static_cast<int>(std::trunc((hi[vert] - p.z[vert]) * 6.0 * s * 0.1 - written + 0.5));
        for (int q = 0; q < l; ++q) listing.push_back(frame);
        if (l > 0) written += l;
        const int c = static_cast<int>(std::trunc((p.z[horiz] - lo[horiz]) * s + margin));
        // The leading "+" is Fortran carriage control for overprinting: the record stays on the
        // current line, which is why written does not count it.
        std::string rec = "+*" + std::string(static_cast<size_t>(std::max(0, c)), ' ');
        rec += formatText("(I3)", {p.k});
        listing.push_back(rec);
        listing.push_back(formatText("('+*',128X,'*')", {}));
    }
    listing.push_back(frame);
    listing.push_back(frame);
    write("(1X,130('*'),/)", {});
}

// The direction is the last eigenvector in direct components, so points follow as centroid plus
// tau times u. The second figure printed with an atom's distance is a constant 0.0, not a computed
// e.s.d.
void GeometryRun::rqm() {
    if (atoms.size() <= 2) {
        write("(5X,'***** please enter some more atom           ',/)", {});
        return;
    }
    write("(/,' the l.s. line through the atom(s):')", {});
    lablst(atoms, atoms.size());
    std::vector<Vec3> x;
    for (const GroupAtom& a : atoms) x.push_back(a.x);
    const PlaneFit fit = plnfit(x, {}, m_.g);
    const Vec3& u = fit.eigen.v[2];
    write("(/,5X,' unit vector components of the best line',/,5X,'  (in the form x(i)=xg(i)+u(i)*tau )',/)", {});
    write("(5X,'(g) =  ',3F10.5,/,5X,'unit =   ',3F10.5,/)",
          {fit.centroid[0], fit.centroid[1], fit.centroid[2], u[0], u[1], u[2]});
    const Vec3 gu = crystal::rowmv3(m_.g, u);
    for (size_t k = 0; k < atoms.size(); ++k) {
        const Vec3& y = fit.y[k];
        const double t = crystal::vdot(gu, y);
        // Pythagoras: the squared length of y less its squared projection on the unit direction.
        // Rounding can make this slightly negative for an atom on the line, hence the floor at
        // zero.
        const double h = std::sqrt(std::max(0.0, crystal::qform(m_.g, y, y) - t * t));
        const std::string l = padded(atoms[k].label, 8);
        write("(5X,4A2,2F10.5)", {l.substr(0, 2), l.substr(2, 2), l.substr(4, 2), l.substr(6, 2), h, 0.0});
    }
}

void GeometryRun::pm() {
    write("(/,' the coordinates of p.m. through the atoms:')", {});
    lablst(atoms, atoms.size());
    write("(' ...is :')", {});
    Vec3 g{};
    for (const GroupAtom& a : atoms)
        for (size_t i = 0; i < 3; ++i) g[i] += a.x[i] / static_cast<double>(atoms.size());
    write("(' pm  ',3F10.4,/)", {g[0], g[1], g[2]});
}

// Reads four line atoms as two pairs. The order within a pair sets its direction, so exchanging
// the two atoms of one pair turns 60 degrees into 120. A pair without length yields 0 degrees.
void GeometryRun::all() {
    write("(/,' the angle between the two lines:')", {});
    lablst(lineAtoms, 2);
    lablst(std::vector<GroupAtom>(lineAtoms.begin() + 2, lineAtoms.begin() + 4), 2);
    const Vec3 u = crystal::vsub(lineAtoms[0].x, lineAtoms[1].x), w = crystal::vsub(lineAtoms[2].x, lineAtoms[3].x);
    const double lu = std::sqrt(crystal::qform(m_.g, u, u)), lw = std::sqrt(crystal::qform(m_.g, w, w));
    const double c = lu > 0 && lw > 0 ? std::clamp(crystal::qform(m_.g, u, w) / (lu * lw), -1.0, 1.0) : 1.0;
    write("(' ... is (in degrees)  =',F7.2)", {std::acos(c) * kDeg});
}

// The arcsine is used because the angle to the plane is 90 degrees less the angle to its normal.
// The result is signed by the side the line vector points to. Dividing by the normal's length
// allows plane coefficients that are not normalised.
void GeometryRun::arp() {
    write("(/,' the angle between the line:')", {});
    lablst(lineAtoms, 2);
    write("(' ...and the plane:')", {});
    geodmp(planes[0]);
    const Vec3 u = crystal::vsub(lineAtoms[0].x, lineAtoms[1].x);
    const Vec3 n{planes[0].p[0], planes[0].p[1], planes[0].p[2]};
    const double den = std::sqrt(crystal::qform(m_.gstar, n, n)) * std::sqrt(crystal::qform(m_.g, u, u));
    const double s = den > 0 ? std::clamp(crystal::vdot(n, u) / den, -1.0, 1.0) : 0.0;
    write("(' ... is (in degrees)  =',F7.2)", {std::asin(s) * kDeg});
}

void GeometryRun::app() {
    write("(/,' the angle between the two planes:')", {});
    geodmp(planes[0]);
    geodmp(planes[1]);
    // Cartesian normals: n = a a* + b b* + c c*, and their e.s.d.s alike.
    auto cart = [&](const std::array<double, 4>& w) {
        Vec3 r{};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i)
                r[static_cast<size_t>(i)] += w[static_cast<size_t>(k)] * m_.recipAxes(k, i);
        return r;
    };
    const TorsionAngle a = planeAngle(cart(planes[0].p), cart(planes[0].esd), cart(planes[1].p), cart(planes[1].esd), gen_);
    write("(' ... is (in degrees)  =',F7.2,'(',F7.2,')')", {a.tau, a.sigma});
}

// Distances are measured from lineAtoms[1] and split along the unit direction: an offset of length
// 5 with projection 3 lies 4 from the line. If both line atoms coincide, u stays zero and the
// result is the distance to that point.
void GeometryRun::dra() {
    write("(/,' the distances of the atoms:')", {});
    lablst(atoms, atoms.size());
    write("(' ...from the line:')", {});
    lablst(lineAtoms, 2);
    write("(' ...are the following:')", {});
    Vec3 u = crystal::vsub(lineAtoms[0].x, lineAtoms[1].x);
    const double lu = std::sqrt(crystal::qform(m_.g, u, u));
    if (lu > 0) u = scaled(u, 1.0 / lu);
    const Vec3 gu = crystal::rowmv3(m_.g, u);
    for (const GroupAtom& a : atoms) {
        const Vec3 w = crystal::vsub(a.x, lineAtoms[1].x);
        const double t = crystal::vdot(gu, w);
        const double h = std::sqrt(std::fabs(crystal::qform(m_.g, w, w) - t * t));
        const std::string l = padded(a.label, 8);
        write("(5X,4A2,F10.4)", {l.substr(0, 2), l.substr(2, 2), l.substr(4, 2), l.substr(6, 2), h});
    }
}

// Distances are signed, positive on the side the normal points to. Dividing by r makes the scale
// of the equation irrelevant: doubling a, b, c and d doubles both numerator and r.
void GeometryRun::dpa() {
    write("(/,' the distances of the atoms:')", {});
    lablst(atoms, atoms.size());
    write("(' ...from the plane:')", {});
    geodmp(planes[0]);
    write("(' ...are the following:')", {});
    const Vec3 n{planes[0].p[0], planes[0].p[1], planes[0].p[2]};
    const double r = std::sqrt(crystal::qform(m_.gstar, n, n));
    for (const GroupAtom& a : atoms) {
        const double d = r > 0 ? (crystal::vdot(n, a.x) - planes[0].p[3]) / r : 0.0;
        const std::string l = padded(a.label, 8);
        write("(5X,4A2,F10.4)", {l.substr(0, 2), l.substr(2, 2), l.substr(4, 2), l.substr(6, 2), d});
    }
}

}  // namespace zix::refine
