/*
 * Edits the model in the window: it makes a picked six-ring regular, completes partial rings, and
 * adds one atom to a chain or two to a tetrahedron. Picks become source atoms of the unexpanded
 * model, and the geometry is then worked out twice, from the peak table for the stored fractions
 * and from the displayed positions for the screen. The routines that add atoms test shape and free
 * space before they leave a packed model, then write through one shared routine that keeps store,
 * peak table, atom list and bond tables in step. Atom, bond and species numbers count from 1.
 */
#include "model/build.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "control/msgout.h"
#include "control/textsvc.h"
#include "crystal/speclib.h"
#include "lists/crystal_lists.h"
#include "lists/peak_list.h"
#include "model/bondedit.h"
#include "model/buildgeom.h"
#include "model/packmodel.h"
#include "model/picks.h"
#include "model/select.h"
#include "model/thermal.h"
#include "model/view.h"
#include "refine/model_edit.h"
#include "screen/dlglevel.h"
#include "screen/menus.h"
#include "screen/screen.h"
#include "screen/valuedlg.h"
#include "screen/window.h"

namespace zix::model {

namespace {

const std::string kWrongSelection = " Sorry ....   Wrong selection !";

void warn(const std::string& text) { control::msgout(0, text, static_cast<int>(text.size()), 2); }

// A packed model holds more atoms than the unexpanded count. addModelAtoms sets both counters to
// the same value, so the model still reads as unexpanded after atoms are added.
bool packed() { return molat.natoms > molsym.natoms0; }

// The source atoms of the picks, or none when two picks share one.
std::optional<std::vector<int>> sourceAtoms(std::span<const int> picks) {
    std::vector<int> out;
    for (int p : picks) {
        // Frame points are stored above natoms, so a pick on one of them is refused here, as is
        // zero or a negative entry.
        if (p < 1 || p > molat.natoms) return std::nullopt;
        const int s = molat.srcatom[static_cast<size_t>(p)];
        // If entries 3 and 45 both stem from atom 3, the second one is found in the list and all
        // picks are refused. The result keeps the pick order, because callers use position k for
        // pick k.
        if (s < 1 || s > molsym.natoms0 || std::find(out.begin(), out.end(), s) != out.end()) return std::nullopt;
        out.push_back(s);
    }
    return out;
}

// Back to the unexpanded model when the model is packed.
void unpack() {
    if (!packed()) return;
    // Source atom numbers stay valid across this step but packed entry numbers do not, so callers
    // keep the former and take molat.natoms for new atom numbers only afterwards.
    molrest(molsym.natoms0);
    setPackingWord(0);
}

// The Cartesian position (crystal frame) of a peak-table row.
Vec3 tablePosition(int row) {
    const auto r = static_cast<size_t>(row);
    // The table holds fractions of the cell, and orth turns them into lengths. Results computed
    // from these positions go back through deorth before they are stored.
    return mxv3(molcel.orth, {lists::pktab.x[r], lists::pktab.y[r], lists::pktab.z[r]});
}

// Bonds of the unexpanded model between the atoms, as pairs of their
// indices: the model's own table (the frame's bonds left out), or in a
// packed model the saved bonds of the unexpanded one.
std::vector<std::array<int, 2>> bondsAmong(std::span<const int> atoms) {
    std::vector<std::array<int, 2>> out;
    auto index = [&](int a) {
        const auto it = std::find(atoms.begin(), atoms.end(), a);
        return it == atoms.end() ? -1 : static_cast<int>(it - atoms.begin());
    };
    const bool saved = packed();
    // The frame's bonds are copied at the end of the working list, hence the subtraction: with 22
    // bonds, 12 of them the frame's, entries 1 to 10 are read.
    const int count = saved ? bondsv.nsbond : molbnd.nbond - molbnd.nubond;
    for (int k = 1; k <= count; ++k) {
        const auto u = static_cast<size_t>(k);
        const int i = index(saved ? bondsv.sbond1[u] : molbnd.bond1[u]);
        const int j = index(saved ? bondsv.sbond2[u] : molbnd.bond2[u]);
        // Both ends must be in the list. The pair holds 0-based positions in atoms, which is the
        // numbering ringRoles expects, not atom numbers.
        if (i >= 0 && j >= 0 && i != j) out.push_back({i, j});
    }
    return out;
}

std::string upper(std::string s) {
    // toupper is undefined for negative values other than EOF, so a char goes through unsigned
    // char first.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string labelText(int entry) {
    const auto& l = molat.label[static_cast<size_t>(entry)];
    return std::string(l.begin(), l.end());
}

// The species index of a new atom made from `entry`: the last species of
// the cell content whose symbol begins the entry's label, 1 when none does.
int speciesOfLabel(int entry) {
    const std::string label = upper(labelText(entry));
    int k = 1;
    for (int s = 1; s <= std::min(lists::celcon.nsp, lists::CellContent::kMaxSpecies); ++s) {
        std::string sym = upper(lists::celcon.sym[static_cast<size_t>(s)].substr(0, 2));
        while (!sym.empty() && sym.back() == ' ') sym.pop_back();
        // There is no break, so a later match replaces an earlier one. With C as species 1 and CL
        // as species 2, the label "Cl1" matches both and gives 2, while "C1" matches only the
        // first. The blank padding is stripped above because "C " would not match "C1".
        if (!sym.empty() && label.compare(0, sym.size(), sym) == 0) k = s;
    }
    return k;
}

// One more than the largest label number of the model's atoms.
int nextLabelNumber() {
    int most = 0;
    // Entries above natoms are frame points and are not read. A model without atoms gives 1.
    for (int i = 1; i <= molat.natoms; ++i) most = std::max(most, labelNumber(molat.label[static_cast<size_t>(i)]));
    return most + 1;
}

// 1 / (number of operators that map the position onto itself).
double siteOccupancy(const Vec3& frac) {
    crystal::spcini();
    int site[144] = {};
    const double atom[11] = {frac[0], frac[1], frac[2], 0, 0, 0, 0, 0, 0, 0, 0};
    double result[11] = {};
    int codes[10] = {};
    crystal::sitsym(site, atom, result, codes, std::string(8, ' '), 0, 0, 1);
    // Two operators that keep the point give 0.5. The lower bound of 1 turns a count of zero into
    // full occupancy instead of a division by zero.
    return 1.0 / std::max(1, codes[9]);
}

// A new atom of the model as the builders make it.
struct NewAtom {
    Vec3 xyz{};        // view frame
    Vec3 frac{};       // fractional
    int from = 0;      // entry whose display radius, colour and bond radius it takes
    int genop = 1;
    std::string label; // 8 characters
    int code = 0;      // species code of its table row
    int species = 1;   // species index in the atom list
    double height = 0.0, occupancy = 1.0;
    double b = 0.0;      // B shown in the window
    double listB = 0.0;  // B of its atom-list record
};

// Whether w new atoms and t new bonds fit in the unexpanded model; the
// refusal is reported.
bool roomFor(int w, int t) {
    // The counts are those of the unexpanded model even while it is packed, so a caller can ask
    // before it unpacks and a refusal leaves the display as it was.
    const int n = molsym.natoms0;
    const int own = packed() ? bondsv.nsbond : molbnd.nbond - molbnd.nubond;
    if (n + w > lists::kMaxPeaks) {
        warn(" No room for new atoms: the atom table holds 500 atoms.");
        return false;
    }
    if (n + molat.nadd + w > kMaxEntries) {
        warn(" No room for new atoms: the model window holds 9800 entries.");
        return false;
    }
    // The working list, the frame's bonds at the top of the table and the
    // terminator between them.
    if (own + t > molbnd.bondlim - 2 * molbnd.nubond - 1) {
        // The frame's bonds take room twice, as copies in the working list and at the top of the
        // table. With bondlim 1000 and 12 frame bonds the limit is 975: 975 + 12 + 1 + 12 fills
        // the table exactly.
        warn(" No room for new bonds: the bond table is full.");
        return false;
    }
    return true;
}

// Moves the frame points up by w entries and the references to them.
void makeRoomBeforeFrame(int w) {
    const int n = molat.natoms;
    // Runs from the top down, since source and target ranges overlap when w is smaller than nadd
    // and an upward loop would overwrite entries not yet moved. It needs the old natoms, so the
    // counter is raised only later.
    for (int i = n + molat.nadd; i > n; --i) {
        const auto from = static_cast<size_t>(i), to = static_cast<size_t>(i + w);
        molat.xyz[to] = molat.xyz[from];
        molat.label[to] = molat.label[from];
        molat.disprad[to] = molat.disprad[from];
        molat.bondrad[to] = molat.bondrad[from];
        molat.colour[to] = molat.colour[from];
        molat.srcatom[to] = molat.srcatom[from];
        molat.genop[to] = molat.genop[from];
        molat.scrpos[to] = molat.scrpos[from];
        molat.ballrad[to] = molat.ballrad[from];
        molat.hiddenByView[to] = molat.hiddenByView[from];
    }
    // Atoms keep their numbers and only references above n, the frame points, move. Both the
    // working list and the frame's own slots at the top of the table need this.
    auto shift = [&](int& a) {
        if (a > n) a += w;
    };
    for (int k = 1; k <= molbnd.nbond; ++k) {
        shift(molbnd.bond1[static_cast<size_t>(k)]);
        shift(molbnd.bond2[static_cast<size_t>(k)]);
    }
    for (int s = molbnd.bondlim - molbnd.nubond + 1; s <= molbnd.bondlim; ++s) {
        shift(molbnd.bond1[static_cast<size_t>(s)]);
        shift(molbnd.bond2[static_cast<size_t>(s)]);
    }
}

// Inserts the bonds after the model's own (before the copies of the frame's).
void insertOwnBonds(const std::vector<std::array<int, 2>>& bonds) {
    const int t = static_cast<int>(bonds.size());
    const int own = molbnd.nbond - molbnd.nubond;
    // Shifts the frame copies up by t, last one first. With 10 own bonds, 12 frame bonds and t =
    // 2, entries 11 to 22 move to 13 to 24 and the new bonds take 11 and 12.
    for (int k = molbnd.nbond; k > own; --k) {
        molbnd.bond1[static_cast<size_t>(k + t)] = molbnd.bond1[static_cast<size_t>(k)];
        molbnd.bond2[static_cast<size_t>(k + t)] = molbnd.bond2[static_cast<size_t>(k)];
    }
    for (int k = 0; k < t; ++k) {
        molbnd.bond1[static_cast<size_t>(own + 1 + k)] = bonds[static_cast<size_t>(k)][0];
        molbnd.bond2[static_cast<size_t>(own + 1 + k)] = bonds[static_cast<size_t>(k)][1];
    }
    molbnd.nbond += t;
    // The saved list mirrors the own bonds without the frame's. bondsAmong and roomFor read it
    // when the model is packed, so it must include the new bonds.
    bondsv.nsbond = own + t;
    for (int k = 1; k <= own + t; ++k) {
        bondsv.sbond1[static_cast<size_t>(k)] = molbnd.bond1[static_cast<size_t>(k)];
        bondsv.sbond2[static_cast<size_t>(k)] = molbnd.bond2[static_cast<size_t>(k)];
    }
}

// Adds the atoms as n+1, n+2, ... of the unexpanded model (store, peak table
// and atom list) with the bonds (model atom numbers), and stores the atom
// list. The caller has checked the room (roomFor) and unpacked the model.
// false when the atom list could not be loaded (nothing changed).
bool addModelAtoms(const std::vector<NewAtom>& atoms, const std::vector<std::array<int, 2>>& bonds) {
    int status = 0;
    // Loading the atom list is the step that can fail, so it comes before the first change to the
    // store or the tables.
    refine::getmod(status);
    if (status != 0) return false;
    const int n = molat.natoms, w = static_cast<int>(atoms.size());
    // Must come before insertOwnBonds: the new bonds already name atoms n+1 and up, and the shift
    // would mistake those numbers for frame points.
    makeRoomBeforeFrame(w);
    for (int k = 0; k < w; ++k) {
        const NewAtom& a = atoms[static_cast<size_t>(k)];
        const int i = n + 1 + k;
        // from has to be an atom, not a frame point, because entries above n have just moved. The
        // builders pass source atoms, which are at most n.
        const auto u = static_cast<size_t>(i), f = static_cast<size_t>(a.from);
        molat.xyz[u] = a.xyz;
        // Store and peak table get the upper-case label padded to 8 characters, while the atom
        // list below gets a.label as the builder made it.
        std::string label = upper(a.label);
        label.resize(8, ' ');
        std::copy(label.begin(), label.end(), molat.label[u].begin());
        molat.disprad[u] = molat.disprad[f];
        molat.bondrad[u] = molat.bondrad[f];
        molat.colour[u] = molat.colour[f];
        // A new atom is its own source, so sourceAtoms accepts it in the next pick.
        molat.srcatom[u] = i;
        molat.genop[u] = a.genop;
        molat.scrpos[u] = {};
        molat.ballrad[u] = 0.0;
        molat.hiddenByView[u] = 0;
        molwrk.editcode[u] = 0;
        setupAtomThermal(i, false, {}, a.b);
        lists::setPeakEntry(i, static_cast<float>(a.frac[0]), static_cast<float>(a.frac[1]), static_cast<float>(a.frac[2]),
                            static_cast<float>(a.height), static_cast<float>(a.occupancy), a.code);
        lists::setPeakB(i, static_cast<float>(a.b));
        lists::setPeakLabel(i, label);
        refine::atmedt(0, 1, a.label, a.species, {a.frac[0], a.frac[1], a.frac[2], a.height, a.occupancy, a.listB});
    }
    // Raising only natoms would make packed() true and send the next action through unpack, which
    // restores the smaller count.
    molat.natoms = n + w;
    molsym.natoms0 = n + w;
    lists::setPeakCount(n + w);
    insertOwnBonds(bonds);
    // Resets the order to the identity over atoms and frame points together, as the frame entries
    // have new numbers.
    for (int i = 1; i <= molat.natoms + molat.nadd; ++i) molat.order[static_cast<size_t>(i)] = i;
    putcon();
    refine::atmedt(0, 100, "", 0, {});
    refine::putmod();
    molview.modchg = 1;
    return true;
}

// The bond-length dialog of the ring actions: OK gives the length.
std::optional<double> askBondLength(int x1, int y1, int x2, const std::string& title, const std::string& label) {
    const int T = screen::dlglev.titleh[2], b = screen::dlglev.border[2], L = screen::ctltab.lineh;
    // The dialog starts at 1.39. Any result other than 1 yields no value, and ringreg then returns
    // without touching the model; the second menurdr call is made in both cases.
    double value = 1.39;
    int result = 0;
    screen::menurdr(0);
    screen::valdlg(x1, y1, x2, y1 + T + 2 * b + 5 * L, title, static_cast<int>(title.size()), label,
                   static_cast<int>(label.size()), 1.3, 1.6, value, 0.001, 0.01, result);
    screen::menurdr(1);
    if (result != 1) return std::nullopt;
    return value;
}

// The two passes of the ring fit, or none when the six make no ring.
std::optional<std::array<Vec3, 6>> fitTwice(const std::array<Vec3, 6>& p, double b, Vec3* normal) {
    // One pass may give sides slightly too short: if the first atom lies h off the fitted plane,
    // the hexagon's side is sqrt(b*b - h*h), for b = 1.39 and h = 0.1 about 1.386. The atoms are
    // then coplanar, so the second pass gives side b.
    const RingFit first = ringFitPass(p, b);
    if (!first.ok) return std::nullopt;
    const RingFit second = ringFitPass(first.xyz, b);
    if (!second.ok) return std::nullopt;
    if (normal != nullptr) *normal = second.normal;
    return second.xyz;
}

}  // namespace

int labelNumber(const std::array<char, 8>& label) {
    int last = 7;
    while (last >= 0 && (label[static_cast<size_t>(last)] == ' ' || label[static_cast<size_t>(last)] == '\0')) --last;
    int first = 1;
    while (first < last && !std::isdigit(static_cast<unsigned char>(label[static_cast<size_t>(first)]))) ++first;
    // For "C(12)" last stops at the closing parenthesis, index 4, and first at index 2, so the
    // range read is "12". A blank label leaves last at -1 and gives 0, as does "C()".
    if (first >= last) return 0;
    std::string digits(label.begin() + first, label.begin() + last);
    return static_cast<int>(control::rdreal(digits, static_cast<int>(digits.size())));
}

bool regularizeRing(std::span<const int> picks, double b) {
    // Any count but six leaves sources empty, and the checks below then fall through to the common
    // refusal.
    const auto sources = picks.size() == 6 ? sourceAtoms(picks) : std::nullopt;
    std::optional<std::array<Vec3, 6>> cart, view;
    if (sources) {
        std::array<Vec3, 6> q{};
        for (size_t k = 0; k < 6; ++k) q[k] = tablePosition((*sources)[k]);
        cart = fitTwice(q, b, nullptr);
    }
    Vec3 normal{};
    // The table positions are fitted first, so picks that make no ring are refused while a packed
    // model is still packed. The view fit has to wait until the source atoms' own entries are back
    // in the store.
    if (cart) {
        // The unexpanded model holds the source atoms' own positions.
        unpack();
        std::array<Vec3, 6> p{};
        for (size_t k = 0; k < 6; ++k) p[k] = molat.xyz[static_cast<size_t>((*sources)[k])];
        view = fitTwice(p, b, &normal);
    }
    if (!view) {
        setModelStatus(kWrongSelection);
        return false;
    }
    // Nothing is written until both fits have succeeded. Results stay in pick order, so index k is
    // the same atom in view, cart and sources.
    for (size_t k = 0; k < 6; ++k) {
        const int s = (*sources)[k];
        molat.xyz[static_cast<size_t>(s)] = (*view)[k];
        const Vec3 f = mxv3(molcel.deorth, (*cart)[k]);
        lists::setPeakSite(s, static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2]));
        molwrk.editcode[static_cast<size_t>(s)] = 6;
    }
    // The rotation words keep the last turn of the fit.
    molbnd.rotang = 60.0;
    molbnd.rotaxis = 4.0;
    // The normal of the view fit replaces the selected axis, and a selector that rounds to a value
    // outside 1 to 10 changes no axis.
    const long sel = std::lround(molbnd.axsel);
    if (sel >= 1 && sel <= 10) molbnd.axtab[static_cast<size_t>(sel)] = normal;
    molview.modchg = 1;
    return true;
}

void ringreg(std::span<const int> picks) {
    if (picks.size() != 6) {
        setModelStatus(kWrongSelection);
        return;
    }
    const auto b = askBondLength(150, 150, 400, "Set expected bond length ...", "Bond length:");
    if (!b) return;
    regularizeRing(picks, *b);
}

void ringreg() { ringreg(pickedEntries()); }

void ringcomp(int ringCase, std::span<const int> picks, double b, int& result) {
    // Stands for every early return below; only a lack of room changes it to 2, and only a
    // finished edit to 0.
    result = 1;
    const auto sources = sourceAtoms(picks);
    if (!sources || static_cast<int>(sources->size()) != ringCasePicks(ringCase)) return;
    const std::vector<std::array<int, 2>> bonds = bondsAmong(*sources);
    std::vector<Vec3> cart;
    for (int s : *sources) cart.push_back(tablePosition(s));
    const RingRoles roles = ringRoles(ringCase, static_cast<int>(sources->size()), bonds, cart);
    if (!roles.ok) return;
    std::vector<Vec3> givenCart;
    for (int g : roles.given) givenCart.push_back(cart[static_cast<size_t>(g)]);
    const std::vector<Vec3> addedCart = ringVertices(ringCase, givenCart, b);
    if (addedCart.empty()) return;
    const int w = static_cast<int>(addedCart.size());
    const std::vector<std::array<int, 2>> newBonds = ringNewBonds(ringCase);
    // All tests on the crystal-frame geometry are done by now, and the model is still packed if it
    // was.
    if (!roomFor(w, static_cast<int>(newBonds.size()))) {
        result = 2;
        return;
    }
    unpack();
    std::vector<Vec3> givenView;
    for (int g : roles.given) givenView.push_back(molat.xyz[static_cast<size_t>((*sources)[static_cast<size_t>(g)])]);
    // The same roles and case are used in both frames, so element j is the same ring corner in
    // addedView and addedCart.
    const std::vector<Vec3> addedView = ringVertices(ringCase, givenView, b);
    if (static_cast<int>(addedView.size()) != w) return;

    const int n = molat.natoms;
    const int first = (*sources)[0];
    const int k = speciesOfLabel(first);
    std::vector<NewAtom> atoms;
    for (int j = 0; j < w; ++j) {
        NewAtom a;
        a.xyz = addedView[static_cast<size_t>(j)];
        a.frac = mxv3(molcel.deorth, addedCart[static_cast<size_t>(j)]);
        a.from = first;
        // The number follows the atom's place in the model: with n = 20 the first new atom is
        // numbered 21. The other builders continue from the largest label number instead.
        a.label = lists::mklabel(n + 1 + j, k);
        a.code = lists::pktab.code[static_cast<size_t>(first)];
        a.species = k;
        a.height = lists::pktab.height[static_cast<size_t>(first)];
        a.occupancy = lists::pktab.occ[static_cast<size_t>(first)];
        a.b = molther.bval[static_cast<size_t>(first)];
        a.listB = a.b;
        atoms.push_back(a);
    }
    std::vector<std::array<int, 2>> modelBonds;
    // A reference from 0 up names a given atom by role, and a negative one a new atom: with n =
    // 20, -1 becomes 21 and -3 becomes 23.
    auto atomOf = [&](int ref) { return ref >= 0 ? (*sources)[static_cast<size_t>(roles.given[static_cast<size_t>(ref)])] : n - ref; };
    for (const auto& nb : newBonds) modelBonds.push_back({atomOf(nb[0]), atomOf(nb[1])});
    if (!addModelAtoms(atoms, modelBonds)) return;
    result = 0;
}

void addatom(std::span<const int> picks, double b, int& result) {
    result = 1;
    if (picks.size() < 3) return;
    const auto sources = sourceAtoms(picks.first(3));
    if (!sources) return;
    const std::vector<std::array<int, 2>> bonds = bondsAmong(*sources);
    // A chain of three: the same arrangement as the first ring case.
    const RingRoles chain = ringRoles(1, 3, bonds, {});
    // Case 1 needs no positions, hence the empty list. Its second role is the atom with two bonds,
    // so m is the middle of the chain whatever the pick order.
    if (!chain.ok) return;
    const int e1 = (*sources)[static_cast<size_t>(chain.given[0])], m = (*sources)[static_cast<size_t>(chain.given[1])],
              e2 = (*sources)[static_cast<size_t>(chain.given[2])];
    const auto cart = bisectorAtom(tablePosition(e1), tablePosition(m), tablePosition(e2), b);
    if (!cart) {
        setModelStatus(kWrongSelection);
        return;
    }
    if (!roomFor(1, 1)) {
        result = 2;
        return;
    }
    unpack();
    const auto view = bisectorAtom(molat.xyz[static_cast<size_t>(e1)], molat.xyz[static_cast<size_t>(m)],
                                   molat.xyz[static_cast<size_t>(e2)], b);
    if (!view) {
        setModelStatus(kWrongSelection);
        return;
    }
    // Display values and species come from the first pick, while height and the B shown come from
    // the middle atom, to which the new one is bonded.
    const int first = (*sources)[0];
    NewAtom a;
    a.xyz = *view;
    a.frac = mxv3(molcel.deorth, *cart);
    a.from = first;
    a.species = speciesOfLabel(first);
    a.label = lists::mklabel(nextLabelNumber(), a.species);
    a.code = lists::pktab.code[static_cast<size_t>(first)];
    a.height = lists::pktab.height[static_cast<size_t>(m)];
    a.occupancy = siteOccupancy(a.frac);
    a.b = molther.bval[static_cast<size_t>(m)];
    a.listB = molther.bval[0];
    // The bond list is built before the call changes natoms, so natoms + 1 is the number the new
    // atom receives.
    if (!addModelAtoms({a}, {{m, molat.natoms + 1}})) return;
    result = 0;
}

void addatom(double b, int& result) { addatom(pickedEntries(), b, result); }

void tetraBuild(int a, int p1, int p2, int& result) {
    result = 1;
    const std::array<int, 3> picked{a, p1, p2};
    const auto sources = sourceAtoms(picked);
    const std::string title = "      W A R N I N G . . ";
    // Only shows the message; result was set to 1 at the start and stays so. roomFor reports its
    // own refusals, so that path needs no call to this.
    auto refuse = [&] {
        const std::string text = "The three atoms do not define a tetrahedron !";
        int answer = 0;
        screen::msgbox(title, static_cast<int>(title.size()), text, static_cast<int>(text.size()), 1, answer);
    };
    if (!sources) {
        refuse();
        return;
    }
    const int sa = (*sources)[0];
    const std::array<int, 2> sp{(*sources)[1], (*sources)[2]};
    const auto cart = tetrahedronAtoms(tablePosition(sa), tablePosition(sp[0]), tablePosition(sp[1]));
    if (!cart) {
        refuse();
        return;
    }
    if (!roomFor(2, 2)) return;
    unpack();
    const auto view = tetrahedronAtoms(molat.xyz[static_cast<size_t>(sa)], molat.xyz[static_cast<size_t>(sp[0])],
                                       molat.xyz[static_cast<size_t>(sp[1])]);
    if (!view) {
        refuse();
        return;
    }
    int number = nextLabelNumber();
    const int n = molat.natoms;
    std::vector<NewAtom> atoms;
    for (size_t j = 0; j < 2; ++j) {
        // Each new atom is modelled on one of the two neighbours, the first on p1 and the second
        // on p2, and the two take consecutive label numbers.
        const int from = sp[j];
        NewAtom x;
        x.xyz = (*view)[j];
        x.frac = mxv3(molcel.deorth, (*cart)[j]);
        x.from = from;
        x.genop = molat.genop[static_cast<size_t>(from)];
        x.label = lists::mklabel(number++, speciesOfLabel(from));
        x.code = lists::pktab.code[static_cast<size_t>(from)];
        // The hundreds of the code give the species index, whatever the sign: 301 and -301 both
        // give 3.
        x.species = std::abs(x.code) / 100;
        x.height = lists::pktab.height[static_cast<size_t>(from)];
        x.occupancy = siteOccupancy(x.frac);
        x.b = molther.bval[static_cast<size_t>(from)];
        x.listB = molther.bval[0];
        atoms.push_back(x);
    }
    if (!addModelAtoms(atoms, {{sa, n + 1}, {sa, n + 2}})) return;
    result = 0;
}

}  // namespace zix::model
