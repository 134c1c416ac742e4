/*
 * Fills the model tables from the structure file, finds the bonds and turns the model to its first
 * view. cellgeo stores the cell geometry and calls molload, which first fills the peak table from
 * the atom list or the peak list and then converts its rows to Cartesian entries. bondcon or
 * bonddst next builds the bond table from those entries and sets the rotation that viewini
 * applies, so they run after molload and before viewini. Atoms, peaks, bonds and species are
 * counted from 1 in the shared tables, while the local vectors of symbols and bond atoms count
 * from 0. Corrections made during loading go back to the atom list in one pass for each kind.
 */
#include "model/load.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <unordered_map>

#include "control/msgout.h"
#include "control/plat.h"
#include "control/runctl.h"
#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/workstore.h"
#include "model/cell.h"
#include "model/draw.h"
#include "model/fit.h"
#include "model/ellipsoid.h"
#include "model/thermal.h"
#include "model/transforms.h"
#include "model/view.h"
#include "refine/atom_list.h"
#include "refine/model_edit.h"
#include "screen/dlglevel.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/window.h"

namespace zix::model {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The cast to unsigned char is needed because toupper is undefined for the negative values a plain
// char can hold.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
// Strips blanks and NUL characters from the end only; a leading blank stays and would defeat the
// prefix match of labels in molload.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// Entries 1..natoms are atoms, and the nadd points of the cell frame follow them directly.
int entryCount() { return molat.natoms + molat.nadd; }

// The species symbols of the cell content, upper case and trimmed.
std::vector<std::string> speciesSymbols() {
    std::vector<std::string> out;
    // The count is clamped so that a bad species number cannot run past the symbol table. Symbols
    // are stored from 1 but returned from 0, so index k in the result is species k + 1.
    const int n = std::clamp(lists::celcon.nsp, 0, lists::CellContent::kMaxSpecies);
    for (int k = 1; k <= n; ++k) out.push_back(upper(trimmed(lists::celcon.sym[static_cast<size_t>(k)].substr(0, 2))));
    return out;
}

// The symbols joined by "+" for the drawing layer (C+H+N+O).
void sendSpeciesText(const std::vector<std::string>& symbols) {
    if (!screen::windowOpen() || symbols.empty()) return;
    std::string text;
    for (size_t k = 0; k < symbols.size(); ++k) {
        std::string s = symbols[k];
        // Each symbol is blank padded to two characters, which keeps the text at a fixed pitch of
        // three: C, H and N give "C +H +N ".
        s.resize(2, ' ');
        text += (k == 0 ? "" : "+") + s;
    }
    int x[1] = {0}, y[1] = {0};
    int op = 16;
    control::grcmd(x, y, static_cast<int>(symbols.size()), op, text, static_cast<int>(text.size()), 0, 0);
}

void warn(const std::string& text) { control::msgout(0, text, static_cast<int>(text.size()), 2); }

// One row of the model as it is read from the structure file.
struct LoadedRow {
    bool anisotropic = false;
    std::array<double, 6> bij{};  // the list's b11 b12 b13 b22 b23 b33
    double b = 0.0;               // isotropic B
    bool ghost = false;           // element code of no species
};

// The atom list into the peak table (rows 1..n), with the list's bonds as
// the connectivity list.
std::vector<LoadedRow> loadAtomList(const std::vector<std::string>& symbols, bool& ok) {
    // ok stays false until the whole list is in the peak table. A failed fetch returns no rows,
    // and molload then neither writes anything back nor finds row data to use.
    std::vector<LoadedRow> rows;
    ok = false;
    lists::startWorkStore();
    if (lists::lsql1() != 0 || lists::lsql2() != 0 || lists::lsql5() != 0) return rows;
    const refine::AtomList list = refine::readAtomList(false);
    int n = static_cast<int>(list.atoms.size());
    if (n > lists::kMaxPeaks) {
        warn(" The model window shows the first 500 atoms of the atom list.");
        n = lists::kMaxPeaks;
    }
    // One element more than the atoms, so that row i here matches row i of the peak table; element
    // 0 is unused.
    rows.resize(static_cast<size_t>(n) + 1);
    for (int i = 1; i <= n; ++i) {
        const refine::ListAtom& a = list.atoms[static_cast<size_t>(i - 1)];
        const std::string element = upper(a.species);
        // The code is 100 times the species number, so an atom of the third species gets 300. An
        // element missing from the cell content keeps 0, which marks the row as a ghost and later
        // makes bondcon pass over its listed bonds.
        int code = 0;
        for (size_t k = 0; k < symbols.size(); ++k)
            if (symbols[k] == element) code = 100 * static_cast<int>(k + 1);
        const lists::ConstWordView rec{std::span<const platform::Word>(a.record)};
        // A record shorter than an atom record has no height word to read, so its height becomes
        // 0.
        const double height = a.record.size() >= static_cast<size_t>(lists::l5::atom::kLength)
                                  ? rec.get(lists::l5::atom::kHeight)
                                  : 0.0;
        lists::setPeakEntry(i, static_cast<float>(a.x[0]), static_cast<float>(a.x[1]), static_cast<float>(a.x[2]),
                            static_cast<float>(height), static_cast<float>(a.occupancy), code);
        lists::setPeakLabel(i, upper(a.label));
        LoadedRow& r = rows[static_cast<size_t>(i)];
        r.ghost = code == 0;
        // The sixth coefficient, b33, tells the two kinds of atom apart: above 1e-6 the row is
        // anisotropic. The first word is therefore b11 for such an atom and the isotropic B
        // otherwise, and both fields are filled from the same array.
        r.anisotropic = a.u[5] > 1e-6;
        r.bij = a.u;
        r.b = a.u[0];
        lists::setPeakB(i, static_cast<float>(a.u[0]));
    }
    lists::setPeakCount(n);
    const lists::ConstWordView header{std::span<const platform::Word>(list.header)};
    // Row 0 of the B values holds the overall B of the list header, in the peak table and in
    // molther alike.
    lists::setPeakB(0, header.get(lists::l5::kOverallB));
    molther.bval[0] = header.get(lists::l5::kOverallB);
    if (list.bondTable) {
        const int nb = std::min<int>(static_cast<int>(list.bonds.size()), lists::Connectivity::kMaxBonds);
        lists::setBondCount(nb);
        for (int k = 1; k <= nb; ++k) {
            const auto& t = list.bonds[static_cast<size_t>(k - 1)];
            // Bond code 0 is stored as 1, the same replacement that bondcon makes; other codes,
            // including the -1 that bondcon skips, pass unchanged.
            lists::setBond(k, t.first, t.second, t.code == 0 ? 1 : t.code);
        }
    } else {
        // A count of -1 stands for no connectivity list, and the loop over the bonds in bondcon
        // then does not run.
        lists::setBondCount(-1);
    }
    ok = true;
    return rows;
}

// The peak list into the peak table; every peak isotropic.
std::vector<LoadedRow> loadPeakList() {
    std::vector<LoadedRow> rows;
    int n = 0, p = 1, bonds = 0;
    // A failed fetch counts as an empty list, so the peak count is set to 0 and no rows of an
    // earlier model are shown.
    if (lists::getl15(n, p, bonds) != 0) n = 0;
    lists::setPeakCount(n);
    // A list without bonds leaves no bonds of an earlier model behind.
    if (bonds != 1) lists::setBondCount(-1);
    rows.resize(static_cast<size_t>(n) + 1);
    // Only B is taken over here; the anisotropic and ghost marks keep their false defaults, so the
    // species of a peak is decided by its label in molload.
    for (int i = 1; i <= n; ++i) rows[static_cast<size_t>(i)].b = lists::pktab.b[static_cast<size_t>(i)];
    molther.bval[0] = lists::pktab.b[0];
    return rows;
}

// Moves the peak table's centroid into the cell by whole cells; true when
// anything moved.
bool centreInCell(int n) {
    // Without this return an empty table would divide by zero below.
    if (n <= 0) return false;
    std::array<double, 3> c{};
    for (int i = 1; i <= n; ++i) {
        c[0] += lists::pktab.x[i];
        c[1] += lists::pktab.y[i];
        c[2] += lists::pktab.z[i];
    }
    std::array<int, 3> shift{};
    for (int k = 0; k < 3; ++k) {
        c[k] /= n;
        // Steps by one cell until the centroid lies within -1..1. A mean x of 2.3 goes to 1.3 and
        // 0.3, giving shift -2, while a mean of -0.4 already passes and stays. All rows get the
        // same shift, so distances within the model do not change.
        while (std::fabs(c[k]) > 1.0) {
            const int s = c[k] >= 1.0 ? -1 : 1;
            shift[k] += s;
            c[k] += s;
        }
    }
    if (shift == std::array<int, 3>{}) return false;
    for (int i = 1; i <= n; ++i)
        lists::setPeakSite(i, lists::pktab.x[i] + shift[0], lists::pktab.y[i] + shift[1], lists::pktab.z[i] + shift[2]);
    return true;
}

// The shifted coordinates written back into the atom list.
void writeBackSites(int n) {
    // The order matters: getmod first, then one atmedt per row, the closing atmedt with code 100,
    // and putmod last. When getmod reports a status other than 0 nothing is edited, and the shift
    // exists in the peak table alone.
    int status = 0;
    refine::getmod(status);
    if (status != 0) return;
    for (int i = 1; i <= n; ++i)
        refine::atmedt(i, 6, "", 0,
                       {lists::pktab.x[i], lists::pktab.y[i], lists::pktab.z[i], 0.0, 0.0, 0.0});
    refine::atmedt(0, 100, "", 0, {});
    refine::putmod();
}

// The atoms whose coefficients failed, isotropic in the atom list.
void writeBackFailed(const std::vector<int>& failed) {
    // Follows the same call order as writeBackSites, but edits just the listed atoms and passes
    // their B from molther as the sixth value. It must therefore run after setupAtomThermal has
    // handled them.
    int status = 0;
    refine::getmod(status);
    if (status != 0) return;
    for (int i : failed) refine::atmedt(i, 3, "", 0, {0.0, 0.0, 0.0, 0.0, 0.0, molther.bval[i]});
    refine::atmedt(0, 100, "", 0, {});
    refine::putmod();
}

void reportFailedAtom(int i) {
    screen::busycur(0);
    std::string label(molat.label[i].begin(), molat.label[i].end());
    // The label is brought to exactly eight characters, so the message text keeps its spacing
    // whatever the label length.
    label.resize(8, ' ');
    const std::string text = "Problems with anisotropic thermal parameters of atom " + label + ": set to isotropic.";
    const std::string title = "W A R N I N G ...";
    int answer = 0;
    screen::msgbox(title, static_cast<int>(title.size()), text, static_cast<int>(text.size()), 1, answer);
}

// Drawing defaults of every entry.
void drawingDefaults() {
    // Covers the frame points as well as the atoms. Only a colour of 0 and a radius of practically
    // zero are replaced, so a negative radius survives, and fitEntries relies on that sign to
    // leave the atom out.
    for (int i = 1; i <= entryCount(); ++i) {
        molat.order[i] = i;
        if (molat.colour[i] == 0) molat.colour[i] = 4;
        if (std::fabs(molat.disprad[i]) < 1e-5) molat.disprad[i] = 0.22;
    }
}

void setInitialTurn() {
    // The first principal axis of the model decides the turn. Its axis vector goes into slot 1 of
    // axtab and axsel is set to 1, which is how viewini finds it again.
    const InitialTurn t = initialTurn({molcel.eigvec[0], molcel.eigvec[1], molcel.eigvec[2]});
    molbnd.rotang = t.angle;
    molbnd.rotaxis = 4.0;
    molbnd.axsel = 1.0;
    molbnd.axtab[1] = t.axis;
}

// Room for automatic bonds: the user bonds at the top of the table, the
// terminator below them and their copies behind the automatic ones.
int automaticRoom() { return std::max(0, molbnd.bondlim - 2 * molbnd.nubond - 1); }

void tableFullMessage() { warn(" The bond table is full: the model shows only part of its bonds."); }

// The automatic bonds kept as the model's own, then the user bonds copied
// behind them into the working list.
void finishBonds(bool save) {
    // Saving comes before the user bonds are appended, so bondsv holds the model's own bonds and
    // no user bonds.
    if (save) {
        bondsv.nsbond = molbnd.nbond;
        for (int k = 1; k <= molbnd.nbond; ++k) {
            bondsv.sbond1[k] = molbnd.bond1[k];
            bondsv.sbond2[k] = molbnd.bond2[k];
        }
    }
    appendUserBonds();
}

// The entries as the fit and the turn search see them.
std::vector<ViewEntry> fitEntries() {
    std::vector<ViewEntry> out;
    for (int i = 1; i <= entryCount(); ++i) {
        // Frame points count just while the frame is shown, and an atom with a negative radius is
        // left out, so neither influences the turn when it is not wanted.
        const bool fit = i > molat.natoms ? molview.frameon > 0 : molat.disprad[i] >= 0.0;
        if (fit) out.push_back({molat.xyz[i], molat.disprad[i], true, false});
    }
    return out;
}

// M turned by the angle about z, composed into the view and applied.
void turnAboutZ(double angle, Mat3& m) {
    // The angle and axis are also recorded in molbnd. The turn goes into the stored view through
    // rotcomp and onto the coordinates through xfmall; doing one without the other would let the
    // two drift apart. molbox follows because the extent changes with the turn.
    molbnd.rotang = angle;
    molbnd.rotaxis = 3.0;
    m = rotmat(kIdentity, angle, 3.0, {});
    rotcomp(m);
    xfmall(m, 1);
    molbox();
}

}  // namespace

void appendUserBonds() {
    // Copies in ascending order from the top nubond places and makes no check of its own, so the
    // caller must have kept nbond within automaticRoom.
    for (int s = molbnd.bondlim - molbnd.nubond + 1; s <= molbnd.bondlim; ++s) {
        ++molbnd.nbond;
        molbnd.bond1[molbnd.nbond] = molbnd.bond1[s];
        molbnd.bond2[molbnd.nbond] = molbnd.bond2[s];
    }
}

InitialTurn initialTurn(const Vec3& e) {
    InitialTurn t;
    const double len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    // This vector is perpendicular to both e and z, so the turn about it moves e within the plane
    // it spans with z. For e = (1, 0, 1) the axis is (0, -1, 0) and the angle 45 degrees; with e_z
    // = -1 the angle is -45.
    t.axis = {e[1], -e[0], 0.0};
    // A zero vector has no direction: the angle stays 0 and the division by the length is avoided.
    if (len == 0.0) return t;
    // The limit of 1 keeps rounding from pushing the ratio outside the range of asin, which would
    // give NaN.
    const double s = std::min(1.0, std::sqrt(e[0] * e[0] + e[1] * e[1]) / len);
    t.angle = std::copysign(std::asin(s) * 180.0 / kPi, e[2]);
    return t;
}

BondSearch distanceBonds(std::span<const BondAtom> atoms, int room) {
    BondSearch out;
    const int n = static_cast<int>(atoms.size());
    // No room with at least two atoms is reported as full, even though no distance has been tested
    // yet.
    if (n < 2 || room <= 0) {
        out.full = room <= 0 && n >= 2;
        return out;
    }
    // The longest bond possible sets the cell size of a spatial hash; the
    // candidates of each atom are then tested in ascending order.
    double maxDisp = 0.0;
    for (const auto& a : atoms)
        if (!a.peak) maxDisp = std::max(maxDisp, a.disprad);
    // The largest distance the rule below can accept: two atoms of the largest radius, or 2.05,
    // plus the tolerance of 0.41. With cells of this size a bonded partner lies at most one cell
    // away along each axis, so 27 cells are enough. A wider tolerance below must be repeated here.
    const double reach = std::max(2.05, 6.0 * maxDisp) + 0.41;
    auto cellOf = [&](const Vec3& p) {
        return std::array<long long, 3>{static_cast<long long>(std::floor(p[0] / reach)),
                                        static_cast<long long>(std::floor(p[1] / reach)),
                                        static_cast<long long>(std::floor(p[2] / reach))};
    };
    auto key = [](const std::array<long long, 3>& c) {
        // Each cell index takes 21 bits after an offset of 2^20 that makes negative indices
        // positive: -1 becomes 1048575. Indices beyond that range wrap round, which can add far
        // atoms to a cell, but the distance test rejects them.
        const auto part = [](long long v) { return static_cast<unsigned long long>(v + (1LL << 20)) & 0x1FFFFFull; };
        return part(c[0]) | (part(c[1]) << 21) | (part(c[2]) << 42);
    };
    std::unordered_map<unsigned long long, std::vector<int>> cells;
    // Peaks are kept out of the table, so they cannot appear as the second atom either.
    for (int i = 0; i < n; ++i)
        if (!atoms[static_cast<size_t>(i)].peak) cells[key(cellOf(atoms[static_cast<size_t>(i)].xyz))].push_back(i);
    std::vector<int> near;
    for (int i = 0; i < n - 1; ++i) {
        const BondAtom& a = atoms[static_cast<size_t>(i)];
        if (a.peak) continue;
        near.clear();
        const auto c = cellOf(a.xyz);
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy)
                for (long long dz = -1; dz <= 1; ++dz) {
                    const auto it = cells.find(key({c[0] + dx, c[1] + dy, c[2] + dz}));
                    if (it == cells.end()) continue;
                    // Taking only later atoms yields each pair once and never pairs an atom with
                    // itself.
                    for (int j : it->second)
                        if (j > i) near.push_back(j);
                }
        // The cells deliver candidates grouped by position. Sorting restores ascending order,
        // which fixes the order of the bond table and which bonds survive when the room runs out.
        std::sort(near.begin(), near.end());
        for (int j : near) {
            const BondAtom& b = atoms[static_cast<size_t>(j)];
            // The stored radii are a third of the covalent radius, hence the factor 3. Two atoms
            // of radius 0.77 give r = 1.54 and accept 1.19 to 1.95. Only the bond radius of the
            // first atom selects the fixed 2.05, which accepts 1.70 to 2.46.
            const double r = a.bondrad < 1e-5 ? 2.05 : 3.0 * (a.disprad + b.disprad);
            const double dx = a.xyz[0] - b.xyz[0], dy = a.xyz[1] - b.xyz[1], dz = a.xyz[2] - b.xyz[2];
            const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (d < r - 0.35 || d > r + 0.41) continue;
            // Tested after the distance, so full means that a real bond was left out; a table
            // filled exactly to the last place is not reported.
            if (static_cast<int>(out.pairs.size()) >= room) {
                out.full = true;
                return out;
            }
            out.pairs.push_back({i + 1, j + 1});
        }
    }
    return out;
}

std::array<double, 6> cellget() {
    // The fetch has to come first, because the edges and angles below are read from what it leaves
    // in fouprm.
    lists::getl1();
    std::array<double, 6> cell{};
    for (int k = 0; k < 3; ++k) {
        cell[static_cast<size_t>(k)] = lists::fouprm.cell[static_cast<size_t>(k)];
        cell[static_cast<size_t>(k) + 3] = lists::fouprm.angdeg[static_cast<size_t>(k)];
    }
    molview.title = control::padded(control::runctl.title, 80);
    // The margin is 3 Angstrom expressed as a fraction of the edge, at most half a cell: an edge
    // of 12 gives 0.25, an edge of 5 gives 0.5. An edge of 0 also gives 0.5 instead of a division
    // by zero.
    for (int k = 0; k < 3; ++k) molsym.margin[k] = cell[k] > 0.0 ? std::min(3.0 / cell[k], 0.5) : 0.5;
    molsym.ncells = {1, 1, 1};
    return cell;
}

bool cellgeo() {
    const CellGeometry g = cellGeometry(cellget());
    // On this return the stored geometry is untouched, but cellget has already replaced the title,
    // the margins and the cell counts.
    if (!g.ok) return false;
    // Must precede molload, which converts the coordinates with the stored orthogonalisation
    // matrix.
    storeCellGeometry(g);
    if (lists::listPresent(2)) lists::getl2();
    loadPackingSymmetry();
    molload(1);
    return true;
}

void molload(int mode) {
    molbnd.pi = 4.0 * std::atan(1.0);
    // automaticRoom and appendUserBonds count down from this limit, so a load has to come before
    // any bond search.
    molbnd.bondlim = kBondLimit;
    plotopt.probab = 0.5;
    // List 3 is fetched before speciesSymbols reads the cell content; the other modes work with
    // the cell content already in store.
    if (mode == 1 && lists::listPresent(3)) lists::getl3();
    const std::vector<std::string> symbols = speciesSymbols();
    // The drawing layer learns the species at every load while the window is open.
    sendSpeciesText(symbols);

    std::vector<LoadedRow> rows;
    bool fromAtoms = false;
    if (mode == 1) {
        if (lists::listPresent(5)) {
            rows = loadAtomList(symbols, fromAtoms);
        } else if (lists::listPresent(15)) {
            rows = loadPeakList();
        } else {
            lists::setPeakCount(0);
            lists::setBondCount(-1);
        }
    }
    // Every mode takes the count from the peak table, so a mode other than 1 rebuilds whatever
    // rows are there, bounded by both table sizes.
    const int n = std::clamp(lists::pktab.npk, 0, std::min(lists::kMaxPeaks, kMaxEntries));
    // Missing rows are filled with defaults that are not ghosts, so the indexing below is valid
    // for every mode.
    if (rows.size() < static_cast<size_t>(n) + 1) rows.resize(static_cast<size_t>(n) + 1);

    for (int i = 1; i <= n; ++i) {
        molwrk.editcode[i] = 0;
        molwrk.probflag[i] = 0;
    }
    // The centring runs whichever list was read and must stay the left operand. Writing back
    // applies to the atom list alone. Both come before the conversion to Cartesian coordinates,
    // which uses the shifted sites.
    if (centreInCell(n) && fromAtoms) writeBackSites(n);
    plotopt.probfac = probfac(plotopt.probab);

    const int ghost = screen::drawingColour(screen::kGhostAtoms);
    for (int i = 1; i <= n; ++i) {
        molat.xyz[i] = mxv3(molcel.orth, {lists::pktab.x[i], lists::pktab.y[i], lists::pktab.z[i]});
        std::string label = upper(lists::pklab.lab[static_cast<size_t>(i)]);
        label.resize(8, ' ');
        std::copy(label.begin(), label.end(), molat.label[i].begin());
        // An entry that matches no symbol keeps the ghost colour but takes the radius of species
        // 1.
        int species = 1;
        int colour = ghost;
        const std::string shown = trimmed(label);
        // The label must begin with the symbol, and the loop does not stop at a match, so the last
        // fitting species in the list decides: with C before CL, CL(3) matches both and ends as
        // CL. A ghost row skips the search even if its label would fit.
        if (!rows[static_cast<size_t>(i)].ghost)
            for (size_t s = 0; s < symbols.size(); ++s)
                if (!symbols[s].empty() && shown.compare(0, symbols[s].size(), symbols[s]) == 0) {
                    species = static_cast<int>(s + 1);
                    colour = screen::drawingColour(screen::kSpeciesColour + static_cast<int>(s));
                }
        const double rad = species <= lists::celcon.nsp ? lists::celcon.rad[static_cast<size_t>(species)] : 0.0;
        // One radius gives two scales: 0.77 becomes 0.257 for display and 1.54 for bonding.
        // distanceBonds multiplies the display value by 3 again, so this divisor and that factor
        // belong together.
        molat.disprad[i] = rad / 3.0;
        molat.bondrad[i] = 2.0 * rad;
        molat.colour[i] = colour;
        molat.srcatom[i] = i;
        molat.genop[i] = 1;
    }
    molat.natoms = n;
    // The frame points of an earlier model are dropped here; cellfrm further down supplies the new
    // ones behind the atoms.
    molat.nadd = 0;

    if (mode == 1) {
        std::vector<int> failed;
        for (int i = 1; i <= n; ++i) {
            const LoadedRow& r = rows[static_cast<size_t>(i)];
            // A true result means that the coefficients could not be used. Failures are collected
            // first so that the user sees all messages before the atom list is edited once.
            if (setupAtomThermal(i, r.anisotropic, r.bij, r.b)) failed.push_back(i);
        }
        for (int i : failed) reportFailedAtom(i);
        if (!failed.empty() && fromAtoms) writeBackFailed(failed);
    }
    cellfrm();
    // The size of the unexpanded model, which later code uses to go back after packing.
    molsym.natoms0 = molat.natoms;
}

void bondcon(int mode) {
    setInitialTurn();
    drawingDefaults();
    // Mode 2 leaves the bond table as it is; just the turn and the drawing defaults have been
    // renewed.
    if (mode == 2) return;
    molbnd.nbond = 0;
    const int room = automaticRoom();
    const int n = molat.natoms;
    for (int k = 1; k <= lists::connls.count; ++k) {
        const auto e = lists::connls.e[static_cast<size_t>(k)];
        if (e[2] == -1) continue;
        if (e[2] == 0) lists::setBond(k, e[0], e[1], 1);
        const int a1 = e[0], a2 = e[1];
        // The list may name atoms beyond those loaded, for instance when the atom list was cut to
        // the table size; such bonds are passed over.
        if (a1 <= 0 || a2 <= 0 || a1 > n || a2 > n) continue;
        if (lists::pktab.code[a1] == 0 || lists::pktab.code[a2] == 0) continue;
        // Checked before the bond is stored. Leaving the loop still reaches finishBonds, so the
        // user bonds are kept when the table is full.
        if (molbnd.nbond >= room) {
            tableFullMessage();
            break;
        }
        ++molbnd.nbond;
        molbnd.bond1[molbnd.nbond] = a1;
        molbnd.bond2[molbnd.nbond] = a2;
    }
    finishBonds(true);
}

void bonddst(int mode) {
    if (mode != 99) setInitialTurn();
    drawingDefaults();
    molbnd.nbond = 0;
    const int n = molat.natoms;
    // The number of distinct pairs, used for the progress display alone: 5 atoms give 10.
    const int total = n * (n - 1) / 2;
    if (mode != 3) control::stprog("Building bond table", 19, 0, total);
    // drawingDefaults has run by now, so an atom without a radius enters with a display radius of
    // 0.22 while its bond radius is still 0. That zero is what selects the fixed distance in
    // distanceBonds.
    std::vector<BondAtom> atoms(static_cast<size_t>(std::max(n, 0)));
    for (int i = 1; i <= n; ++i)
        atoms[static_cast<size_t>(i - 1)] = {molat.xyz[i], molat.disprad[i], molat.bondrad[i], molat.label[i][0] == 'Q'};
    const BondSearch found = distanceBonds(atoms, automaticRoom());
    for (const auto& p : found.pairs) {
        ++molbnd.nbond;
        molbnd.bond1[molbnd.nbond] = p[0];
        molbnd.bond2[molbnd.nbond] = p[1];
    }
    if (mode != 3) control::stprog(" ", 1, total, total);
    if (found.full) tableFullMessage();
    finishBonds(mode == 1);
    if (mode != 3) screen::clrfoot();
}

void viewini(Mat3& m, int along, int code) {
    const long sel = std::lround(molbnd.axsel);
    // A selector outside 1..10 gives a zero vector instead of reading past the axis table.
    const Vec3 vector = sel >= 1 && sel <= 10 ? molbnd.axtab[sel] : Vec3{};
    m = rotmat(kIdentity, molbnd.rotang, molbnd.rotaxis, vector);
    rotcomp(m);
    xfmall(m, 1);
    molbox();
    winscl(4);
    if (along == 1) {
        // Picks the cell axis to lay along x; a code other than 4, 5 or 6 keeps the axis chosen
        // before.
        if (code == 4) molview.alongk = 2;
        if (code == 5) molview.alongk = 3;
        if (code == 6) molview.alongk = 1;
        // The frame points give the cell axes; without them nothing turns.
        if (molat.nadd < 4) return;
        // The first three frame points are the axis ends and the fourth is the origin. With 20
        // atoms and code 4 the direction runs from entry 24 to entry 22, and only its x and y
        // parts enter the angle.
        const int k = molat.natoms + molview.alongk, o = molat.natoms + 4;
        const double angle = turnToX(molat.xyz[k][0] - molat.xyz[o][0], molat.xyz[k][1] - molat.xyz[o][1]);
        turnAboutZ(angle, m);
        winscl(1);
        return;
    }
    // Works on the coordinates as already turned above, so the first turn must have been applied
    // before this search.
    const double turn = bestTurnAboutZ(fitEntries(), molview.aspect);
    turnAboutZ(turn, m);
}

void viewset() {
    molbnd.bbox = kEmptyBox;
    const ViewOrientation v = viewOrientation();
    // The stored orientation is applied without rotcomp, since composing it into the view again
    // would count the same turn twice.
    if (v.set) xfmall(v.v, 1);
    molbox();
}

}  // namespace zix::model
