/*
 * Measures distances, angles and torsion angles between picked model entries and lists the
 * neighbours of a single pick. distclk chooses by the number of picks: two give a distance, one
 * starts a search in which searchNeighbours gathers all entries as sites, neighbourList selects
 * and sorts them, and the result goes into the shared nbrlist. The browser then steps through that
 * list on the status line. setNeighbourSearchWords has to be called before distclk to change the
 * kind of search, because its words stay in force until they are set again or the block is reset.
 */
#include "model/measure.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "control/blocks.h"
#include "control/textsvc.h"
#include "lists/peak_list.h"
#include "model/packmodel.h"
#include "model/picks.h"
#include "model/select.h"
#include "model/strokes.h"
#include "model/view.h"
#include "platform/format.h"
#include "screen/menus.h"
#include "screen/menutab.h"
#include "screen/screen.h"
#include "screen/xwin.h"

namespace zix::model {

// The result of the last search together with the words that steer the next one. Neighbours are
// stored from index 1, since 0 stands for the picked atom's own line in the browser.
NeighbourList nbrlist;

namespace {

// The variable exists for its initialiser, which registers the reset at program start; nothing
// reads it.
[[maybe_unused]] const bool kResetRegistered =
    control::registerBlockReset(control::BlockOwner::model, [] { nbrlist = NeighbourList{}; });

constexpr double kCosLimit = 0.999999;
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const Vec3& a) { return std::sqrt(dot(a, a)); }
double limitedAcos(double c) { return std::acos(std::clamp(c, -kCosLimit, kCosLimit)) * kDegrees; }

std::string labelOf(int entry) {
    std::string l(molat.label[entry].begin(), molat.label[entry].end());
    return l.substr(0, static_cast<size_t>(control::lentrim(l, 8)));
}

// The label without parentheses, trimmed.
std::string bareLabel(int entry) {
    std::string l = labelOf(entry);
    int len = static_cast<int>(l.size());
    return lblstr(l, len);
}

// The fractional position of every entry: the model's Cartesian positions
// are the crystal frame turned by the view orientation and shifted, so the
// position of entry j follows from its offset to the source atom `ref`,
// which stands at its own table position.
std::vector<Vec3> entryFractions(int ref) {
    const ViewOrientation vo = viewOrientation();
    const Mat3 v = vo.set ? vo.v : Mat3{1, 0, 0, 0, 1, 0, 0, 0, 1};
    const Vec3 f0{lists::pktab.x[ref], lists::pktab.y[ref], lists::pktab.z[ref]};
    std::vector<Vec3> frac(static_cast<size_t>(molat.natoms) + 1);
    for (int j = 1; j <= molat.natoms; ++j) {
        // Taking the difference to the source atom cancels the shift, mtxv3 undoes the view turn,
        // and deorth converts the rest to fractions. The entry ref and row ref of the peak table
        // must therefore be the same atom.
        const Vec3 d = mxv3(molcel.deorth, mtxv3(v, sub(molat.xyz[j], molat.xyz[ref])));
        frac[static_cast<size_t>(j)] = {f0[0] + d[0], f0[1] + d[1], f0[2] + d[2]};
    }
    return frac;
}

// The neighbour browser: the picked atom's own line (index 0) and one line
// per neighbour, stepped through with the Up and Down buttons of menu 17.
void browseNeighbours(int picked, int start) {
    const int m = nbrlist.count;
    auto line = [&](int a) {
        if (a == 0) {
            // Coordinates, occupancy and height come from the source atom's row, so a picked
            // symmetry copy shows the position of its source and not its own.
            const int s = nbrlist.centre;
            const std::string l = labelOf(picked);
            int len = static_cast<int>(l.size());
            std::string bare = lblstr(l, len);
            bare.resize(8, ' ');
            const bool peak = !l.empty() && molat.label[picked][0] == ' ';
            const auto& t = lists::pktab;
            return platform::formatText(
                peak ? "(' Peak # ',A8,'(x,y,z,Occ,Height)=(',3(F6.3,','),F5.3,',',I5,')')"
                     : "(' Atom ',A8,'(x,y,z,Occ,Height)=(',3(F6.3,','),F5.3,',',I5,')')",
                {bare, t.x[s], t.y[s], t.z[s], t.occ[s], static_cast<int>(std::floor(t.height[s] + 0.5))});
        }
        const Neighbour& nb = nbrlist.nb[static_cast<size_t>(a)];
        return platform::formatText("(I3,' /',I3,') Dist. ',A,'- ',A,'=',F7.4)",
                                    {a, m, bareLabel(picked), bareLabel(nb.srcatom), nb.dist});
    };
    // The current menu is remembered because the browser replaces it with its own and has to put
    // it back on leaving.
    const int keepMenu = screen::menutab.current;
    screen::setCurrentMenu(17);
    screen::menubar();
    int a = start;
    for (;;) {
        setModelStatus(line(a));
        screen::statline();
        int x = 0, y = 0, k = 0;
        screen::evwait(x, y, k);
        // Buttons 1 and 2 step, 3 leaves, and anything else beeps and waits again without changing
        // the line.
        if (k < 1 || k > 3) {
            screen::beep(100, 100);
            continue;
        }
        if (k == 1) {
            if (--a < start) a = m;
        } else if (k == 2) {
            if (++a > m) a = start;
        } else {
            break;
        }
    }
    screen::menuend();
    screen::setCurrentMenu(keepMenu);
    screen::menubar();
    setModelStatus("Click on wanted atom(s) ...");
}

// The neighbours of picked entry a into nbrlist.
void searchNeighbours(int a, double factor) {
    const int ref = molat.srcatom[a];
    const std::vector<Vec3> frac = entryFractions(ref);
    std::vector<NeighbourSite> sites(static_cast<size_t>(molat.natoms));
    for (int j = 1; j <= molat.natoms; ++j) {
        NeighbourSite& s = sites[static_cast<size_t>(j - 1)];
        s.cart = molat.xyz[j];
        s.frac = frac[static_cast<size_t>(j)];
        s.srcatom = molat.srcatom[j];
        // The sign of the display radius is dropped, so an atom with a negative radius still
        // counts with its full size.
        s.radius = std::fabs(molat.disprad[j]);
        s.atomicNumber = entryAtomicNumber(j);
    }
    NeighbourRule rule;
    rule.factor = factor;
    // In the neighbour rule a filter of 0 admits every element and a negative one switches the
    // hydrogen bridge test off, so a negative pick filter is raised to 0 here.
    if (nbrlist.hbridge != 0) rule.hbridgeFilter = std::max(picks.pickfilter, 0);
    const NeighbourResult r = neighbourList(sites, a - 1, rule);
    nbrlist.centre = ref;
    nbrlist.centreFrac = frac[static_cast<size_t>(a)];
    nbrlist.count = static_cast<int>(r.list.size());
    // Shifts from the zero-based result to the list that starts at 1.
    for (size_t k = 0; k < r.list.size(); ++k) nbrlist.nb[k + 1] = r.list[k];
    if (r.truncated) {
        int answer = 0;
        const std::string text = "Only the 600 nearest neighbours are listed !";
        screen::msgbox("WARNING !", 9, text, static_cast<int>(text.size()), 0, answer);
    }
}

}  // namespace

void setNeighbourSearchWords(int polyhedra, int hbridge) {
    nbrlist.polyhedra = polyhedra;
    nbrlist.hbridge = hbridge;
}

NeighbourResult neighbourList(std::span<const NeighbourSite> sites, int centre, const NeighbourRule& rule) {
    NeighbourResult r;
    // centre counts from 0 here, unlike the entry numbers of the model, and must be a valid index.
    const NeighbourSite& c = sites[static_cast<size_t>(centre)];
    const bool hbridge = rule.hbridgeFilter >= 0;
    int nearest = -1;
    double nearestDist = 0.0;
    for (size_t j = 0; j < sites.size(); ++j) {
        const NeighbourSite& s = sites[j];
        // The centre itself is no neighbour, and a site with a radius of 5 or more is ignored even
        // as the nearest one.
        if (static_cast<int>(j) == centre || s.radius >= 5.0) continue;
        const double d = norm(sub(s.cart, c.cart));
        bool isNeighbour = false;
        bool candidate = true;
        if (hbridge) {
            // Only the chosen element counts, with both ends of the range 2.0 to 3.5 included.
            candidate = rule.hbridgeFilter == 0 || s.atomicNumber == rule.hbridgeFilter;
            isNeighbour = candidate && d >= 2.0 && d <= 3.5;
            // Only a site closer than the range stands in for a missing neighbour.
            candidate = candidate && d < 2.0;
        } else {
            // The factor 3 turns display radii back into covalent radii. Two atoms of radius 0.77
            // with factor 1.5 are neighbours up to 1.5 * 1.54 = 2.31.
            isNeighbour = d <= rule.factor * 3.0 * (c.radius + s.radius);
        }
        if (isNeighbour) {
            r.list.push_back({s.srcatom, d, s.frac});
        } else if (candidate && (nearest < 0 || d < nearestDist)) {
            nearest = static_cast<int>(j);
            nearestDist = d;
        }
    }
    // The nearest candidate is used only when no site met the rule, and nearestOnly tells the
    // caller so.
    if (r.list.empty() && nearest >= 0) {
        const NeighbourSite& s = sites[static_cast<size_t>(nearest)];
        r.list.push_back({s.srcatom, nearestDist, s.frac});
        r.nearestOnly = true;
    }
    // Sorting must come before the cut so that the nearest sites are the ones kept. The stable
    // sort leaves equal distances in site order, which makes the list repeatable.
    std::stable_sort(r.list.begin(), r.list.end(), [](const Neighbour& a, const Neighbour& b) { return a.dist < b.dist; });
    if (static_cast<int>(r.list.size()) > rule.limit) {
        r.list.resize(static_cast<size_t>(rule.limit));
        r.truncated = true;
    }
    return r;
}

double bondAngle(const Vec3& p1, const Vec3& p2, const Vec3& p3) {
    // The angle stands at p2, so both vectors start there. p2 must not coincide with either end,
    // because both lengths are divisors.
    const Vec3 w1 = sub(p1, p2), w2 = sub(p3, p2);
    return limitedAcos(dot(w1, w2) / (norm(w1) * norm(w2)));
}

double torsionAngle(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4) {
    const Vec3 b1 = sub(p2, p1), b2 = sub(p3, p2), b3 = sub(p4, p3);
    const Vec3 c1 = cross(b1, b2), c2 = cross(b2, b3);
    const double n1 = norm(b1), n2 = norm(b2), n3 = norm(b3);
    const double t1 = limitedAcos(dot(b1, b2) / (n1 * n2)) / kDegrees;
    const double t2 = limitedAcos(dot(b2, b3) / (n2 * n3)) / kDegrees;
    // These products are the lengths of the two normals. The limit in limitedAcos keeps both sines
    // above zero, so three atoms in a straight line do not cause a division by zero.
    const double m1 = n1 * n2 * std::sin(t1), m2 = n2 * n3 * std::sin(t2);
    const double t = limitedAcos(dot(c1, c2) / (m1 * m2));
    // The sign comes from the side of the second plane on which b1 points. For (1,0,0), (0,0,0),
    // (0,0,1), (0,1,1) the normals are (0,1,0) and (-1,0,0), the cosine is 0 and b1 times c2 is 1,
    // so the result is +90.
    return dot(b1, c2) >= 0.0 ? t : -t;
}

void distclk(int& mode) {
    // A polyhedra search reaches further, 1.8 instead of 1.5 times the sum of the radii. Three or
    // more picks match none of the branches below and leave everything as it is.
    const double factor = nbrlist.polyhedra != 0 ? 1.8 : 1.5;
    bool packedHere = false;
    if (picks.npick == 0) {
        setModelStatus(platform::formatText("(' Sorry ....   no selection !')", {}));
    } else if (picks.npick == 2) {
        const int a = picks.picked[1], b = picks.picked[2];
        const double d = norm(sub(molat.xyz[a], molat.xyz[b]));
        setModelStatus(platform::formatText("(' Distance ',A,'- ',A,' = ',F7.4)", {labelOf(a), labelOf(b), d}));
        screen::statline();
    } else if (picks.npick == 1) {
        int a = picks.picked[1];
        // Packing brings in the symmetry copies, so that neighbours outside the unexpanded model
        // are found. A model that is already packed, or a polyhedra search, works on the entries
        // as they stand.
        if (molview.packed != 1 && nbrlist.polyhedra == 0) {
            int state = 0;
            molpack(state, 1);
            packedHere = true;
        }
        searchNeighbours(a, factor);
        // The browser waits for the user, so it runs just for a plain search with an open window.
        // Mode 1 starts it at the first neighbour and leaves out the atom's own line.
        if (nbrlist.polyhedra == 0 && nbrlist.hbridge == 0 && screen::windowOpen())
            browseNeighbours(a, mode == 1 ? 1 : 0);
    }
    // Back to the unexpanded model only when this search packed it.
    if (packedHere) molrest(molsym.natoms0);
}

void angclk() {
    // Exactly three picks are required, and the second one is the vertex, so the pick order
    // matters.
    if (picks.npick != 3) return;
    const int a = picks.picked[1], b = picks.picked[2], c = picks.picked[3];
    const double angle = bondAngle(molat.xyz[a], molat.xyz[b], molat.xyz[c]);
    setModelStatus(platform::formatText("(' Angle ',A,'- ',A,'- ',A,' = ',F6.1)",
                                   {bareLabel(a), bareLabel(b), bareLabel(c), angle}));
}

void torclk() {
    // More than four picks are accepted, but the first four in pick order define the angle, with
    // the second and third as its axis.
    if (picks.npick < 4) return;
    const int a = picks.picked[1], b = picks.picked[2], c = picks.picked[3], d = picks.picked[4];
    const double t = torsionAngle(molat.xyz[a], molat.xyz[b], molat.xyz[c], molat.xyz[d]);
    setModelStatus(platform::formatText("(' Torsion angle ',A,'- ',A,'- ',A,'- ',A,' =',F6.1)",
                                   {bareLabel(a), bareLabel(b), bareLabel(c), bareLabel(d), t}));
}

}  // namespace zix::model
