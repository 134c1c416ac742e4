// Hydrogen generation: directives, connectivity, hybridization checks.
// The automatic hybridization and the placement are in hydrogen_place.cpp.
#include "refine/hydrogen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "control/dirline.h"
#include "platform/format.h"
#include "refine/atomsel.h"
#include "refine/hydrogen_work.h"

using zix::platform::formatText;

namespace zix::refine {
namespace {

bool isDelimiter(char c) { return c == ' ' || c == ','; }

// The next field of a line delimited by blanks or commas, from pos (0-based);
// pos moves behind it.
std::string nextField(const std::string& line, size_t& pos) {
    while (pos < line.size() && isDelimiter(line[pos])) ++pos;
    // Runs of delimiters count as one, so "a,,b" gives "a" and then "b". An empty result therefore
    // means that the line is used up, not that a field was left blank.
    std::string f;
    while (pos < line.size() && !isDelimiter(line[pos])) f += line[pos++];
    return f;
}

// The first number of the rest of a line into v (0 when there is none);
// false for a field that is no number in range.
bool firstNumber(const std::string& line, size_t pos, double& v) {
    // The position is passed by value, so the caller's place in the line does not move.
    const std::string f = nextField(line, pos);
    v = 0.0;
    return f.empty() || control::directiveNumber(f, v);
}

}  // namespace

// The sign is dropped and the serial wraps at 100000: -7 gives h(7) and 100003 gives h(3).
std::string hydrogenLabel(int serial) { return "h(" + std::to_string(std::abs(serial) % 100000) + ")"; }

// Codes start at 0, meaning undecided, and are set by code lines such as "33" applied to an atom
// list. That list stands either on the code line itself or on an "at" line before it. Any refused
// line returns at once with status -1, before the final pass over the codes; badLine is filled
// only when a number was at fault.
HydrogenDirectives readHydrogenDirectives(const std::vector<std::string>& lines, const std::vector<HydrogenAtom>& atoms,
                                          const std::vector<std::string>& species) {
    HydrogenDirectives out;
    const size_t n = atoms.size();
    out.codes.assign(n, 0);
    std::vector<SelectableAtom> sel(n);
    for (size_t i = 0; i < n; ++i) sel[i] = {atoms[i].label, atoms[i].species};
    std::vector<char> selected(n, 0);
    bool listGiven = false;
    HydrogenParams& p = out.params;
    for (const std::string& raw : lines) {
        // This test sees the line before it is put in lower case; an "END" is caught by the "en"
        // keyword further down.
        if (raw.compare(0, 3, "end") == 0) break;
        std::string line = raw;
        for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t pos = 0;
        const std::string field = nextField(line, pos);
        if (field.empty()) continue;
        const std::string key = field.substr(0, 2);
        static const char* const codeKeys[] = {"33", "32", "31", "30", "22", "21", "20", "11", "10", "40"};
        const bool isCode = std::find(std::begin(codeKeys), std::end(codeKeys), key) != std::end(codeKeys);
        // An atom list that names no atom (or is no atom list) ends the
        // directives with no generation.
        auto select = [&]() {
            // selatm gets a position counted from 1. Its result replaces the whole selection, so a
            // second "at" line before a code line discards the first list.
            AtomSelection s = selatm(0, line, static_cast<int>(pos) + 1, sel, species);
            if (s.status != 0) return false;
            selected = s.selected;
            return true;
        };
        if (key == "at") {
            if (!select()) {
                out.status = -1;
                return out;
            }
            listGiven = true;
            p.manual = true;
        } else if (isCode) {
            p.manual = true;
            // A list from an "at" line serves one code line only. The flag is cleared below, so
            // the next code line must bring its own atoms or follow a new "at".
            if (!listGiven && !select()) {
                out.status = -1;
                return out;
            }
            listGiven = false;
            const int code = std::stoi(key);
            for (size_t i = 0; i < n; ++i) {
                if (!selected[i]) continue;
                // Hydrogens caught by the atom list are passed over, since they cannot carry
                // hydrogens themselves.
                if (atoms[i].species != "h") out.codes[i] = code;
                selected[i] = 0;
            }
        } else if (key == "sn" || key == "b[" || key == "di") {
            double v = 0.0;
            if (!firstNumber(line, pos, v)) {
                out.status = -1;
                out.badLine = raw;
                return out;
            }
            // The serial is stored negated as a mark that the user gave it: "sn 12" becomes -12,
            // which generateHydrogens turns back to 12. A missing, zero or negative number leaves
            // a value that is not below zero, and the proposed serial is used instead.
            if (key == "sn") p.firstSerial = -std::trunc(v);
            else (key == "b[" ? p.b : p.distance) = v;
        } else if (key == "na") {
            std::string name = nextField(line, pos);
            p.name = name.substr(0, std::min<size_t>(2, name.size()));
        } else if (key == "au") {
            // Codes already given stay in force; only the atoms without one return to the
            // automatic choice. A later "at" or code line switches back to manual.
            p.manual = false;
        } else if (key == "en") {
            break;
        }
        // "no" and unknown keywords: nothing.
    }
    // Code 99 takes an atom out of the generation. In manual mode it falls to every atom left
    // without a code; in automatic mode an oxygen without a code gets it too, so oxygens receive
    // hydrogens only when named. The other undecided atoms keep 0.
    for (size_t i = 0; i < n; ++i) {
        if (atoms[i].species == "h")
            out.codes[i] = 99;
        else if (out.codes[i] == 0 && (p.manual || atoms[i].species == "o"))
            out.codes[i] = 99;
    }
    return out;
}

// ------------------------------------------------------------ connectivity

namespace {

// Inserts v into an ordered neighbour list: a positive number before the
// first entry that is not negative and not smaller, a negative one before the
// first negative entry that is not larger. At most kMaxNeighbours are kept.
void insertNeighbour(std::vector<int>& list, int v) {
    // A full list drops the new neighbour silently, so the order of the bond table decides which
    // ones are kept.
    if (static_cast<int>(list.size()) >= kMaxNeighbours) return;
    size_t at = list.size();
    for (size_t k = 0; k < list.size(); ++k) {
        const int e = list[k];
        // With {3, -2, -6}, 2 goes to the front and -4 goes between -2 and -6, while 5 finds no
        // place and goes to the end. An equal number is inserted again, not merged.
        if ((v >= 0 && e >= 0 && e >= v) || (v < 0 && e < 0 && e <= v)) {
            at = k;
            break;
        }
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), v);
}

// Each component reduced to [-0.5, 0.5] by whole cells; the whole cells taken off go to shift.
Vec3 reduce(const Vec3& d, Vec3* shift = nullptr) {
    Vec3 r = d;
    for (size_t i = 0; i < 3; ++i) {
        // The result is d minus the shift: 0.7 gives -0.3 with shift 1. For d = xa - img, adding
        // the shift to img therefore moves the image to the cell where it lies next to xa.
        const double s = std::round(r[i]);
        r[i] -= s;
        if (shift) (*shift)[i] = s;
    }
    return r;
}

// Calls fn(image) for every symmetry image of x: each operator (with its
// inverse of a centrosymmetric group), each lattice translation; the
// identity of an acentric group is left out when withIdentity is false.
template <class Fn>
void forEachImage(const phasing::NeighbourFrame& f, const Vec3& x, bool withIdentity, Fn fn) {
    for (size_t op = 0; op < f.ops.size(); ++op)
        for (int pass = 0; pass < f.passes; ++pass) {
            if (!withIdentity && f.passes == 1 && op == 0) continue;
            const double sign = pass == 0 ? 1.0 : -1.0;
            const Vec3 r = crystal::rowmv3(f.ops[op].r, x);
            for (int l = 0; l < f.lattice.count; ++l) {
                Vec3 img{};
                // The inversion acts on the rotated and translated point together; the lattice
                // translation is added afterwards with its own sign.
                for (size_t i = 0; i < 3; ++i) img[i] = sign * (r[i] + f.ops[op].t[i]) + f.lattice.t[static_cast<size_t>(l)][i];
                fn(img);
            }
        }
}

}  // namespace

// Neighbour entries have three forms. A positive one is an atom number counted from 1; a small
// negative one is an image named by the bond table but not yet located; one at or below
// -kImageBase points into c.images. The passes below turn the second form into the third, so atom
// numbers must stay below kImageBase. The atom list is changed as well: hydrogens to be replaced
// become "qh".
Connectivity contab(const HydrogenCrystal& crystal, std::vector<HydrogenAtom>& atoms,
                    const std::vector<crystal::BondTriple>& bonds, const std::vector<double>& radius,
                    const std::vector<int>& codes) {
    Connectivity c;
    const int n = static_cast<int>(atoms.size());
    c.nbr.assign(static_cast<size_t>(n), {});
    c.oldH.assign(static_cast<size_t>(n), {});
    auto valid = [n](int a) { return a >= 1 && a <= n; };
    for (const crystal::BondTriple& b : bonds) {
        if (b.code < 0) continue;
        const int a = std::abs(b.first), s = std::abs(b.second);
        if (!valid(a) || !valid(s)) continue;
        // A negative number on either side marks the bond as one to a symmetry image, and both
        // atoms then record it as such.
        const bool image = b.first < 0 || b.second < 0;
        insertNeighbour(c.nbr[static_cast<size_t>(a - 1)], image ? -s : s);
        insertNeighbour(c.nbr[static_cast<size_t>(s - 1)], image ? -a : a);
    }

    // Symmetry-image neighbours within the bonding radii.
    const phasing::NeighbourFrame& f = crystal.frame;
    const Mat3& g = f.g;
    for (int ia = 0; ia < n; ++ia) {
        if (atoms[static_cast<size_t>(ia)].species == "h") continue;
        const Vec3 xa = atoms[static_cast<size_t>(ia)].x.array();
        for (int ib = 0; ib < n; ++ib) {
            const HydrogenAtom& b = atoms[static_cast<size_t>(ib)];
            if (b.species == "h") continue;
            const double rab = radius[static_cast<size_t>(ia)] + radius[static_cast<size_t>(ib)];
            // Starting the list with the atom itself rejects the identity, which forEachImage
            // still delivers for a centrosymmetric group. It also makes an atom on a special
            // position count once, not once per operator.
            std::vector<Vec3> earlier{b.x.array()};
            forEachImage(f, b.x.array(), false, [&](const Vec3& img) {
                for (const Vec3& e : earlier) {
                    const Vec3 d = reduce(crystal::vsub(img, e));
                    // The limit is a squared distance, so images closer than about 0.32 count as
                    // the same, whole-cell shifts aside.
                    if (crystal::qform(g, d, d) < 0.1) return;
                }
                earlier.push_back(img);
                Vec3 shift{};
                const Vec3 d = reduce(crystal::vsub(xa, img), &shift);
                const double d2 = crystal::qform(g, d, d);
                if ((d2 < 0.001 && ia == ib) || std::sqrt(d2) > rab) return;
                HydrogenAtom rec = b;
                // The image is stored in the cell beside atom ia, so later geometry can use plain
                // differences. With xa at 0.95 and the image at 0.05, the shift is 1 and 1.05 is
                // stored.
                for (size_t i = 0; i < 3; ++i) rec.x[static_cast<int>(i)] = img[i] + shift[i];
                c.images.push_back(rec);
                const int entry = -(kImageBase + static_cast<int>(c.images.size()) - 1);
                std::vector<int>& list = c.nbr[static_cast<size_t>(ia)];
                // A located image first takes the place of a bond-table entry still waiting for
                // that atom, so the bond is not counted twice. Further images of the same atom
                // find no such entry and are appended while there is room.
                auto it = std::find(list.begin(), list.end(), -(ib + 1));
                if (it != list.end())
                    *it = entry;
                else if (static_cast<int>(list.size()) < kMaxNeighbours)
                    list.push_back(entry);
            });
        }
    }
    // An image named in the bond table and not met within the radii: the
    // nearest image of that atom.
    for (int ia = 0; ia < n; ++ia) {
        for (int& e : c.nbr[static_cast<size_t>(ia)]) {
            // Direct neighbours and images already located are passed over. Bonds to hydrogen
            // images are resolved here, because the radius search leaves hydrogens out.
            if (e >= 0 || e <= -kImageBase) continue;
            const HydrogenAtom& b = atoms[static_cast<size_t>(-e - 1)];
            const Vec3 xa = atoms[static_cast<size_t>(ia)].x.array();
            double best = 1e30;
            Vec3 bestX = b.x.array();
            forEachImage(f, b.x.array(), true, [&](const Vec3& img) {
                Vec3 shift{};
                const Vec3 d = reduce(crystal::vsub(xa, img), &shift);
                const double d2 = crystal::qform(g, d, d);
                // An atom bonded to its own image would otherwise find itself at distance zero as
                // the nearest one.
                if ((d2 < 0.001 && ia == -e - 1) || d2 >= best) return;
                best = d2;
                for (size_t i = 0; i < 3; ++i) bestX[i] = img[i] + shift[i];
            });
            HydrogenAtom rec = b;
            rec.x = lists::Fractional(bestX);
            c.images.push_back(rec);
            e = -(kImageBase + static_cast<int>(c.images.size()) - 1);
        }
    }

    // Existing hydrogens of the atoms that may get new ones.
    for (int ia = 0; ia < n; ++ia) {
        std::vector<int>& list = c.nbr[static_cast<size_t>(ia)];
        const int code = codes[static_cast<size_t>(ia)];
        // Atoms with codes above 96 keep their hydrogens in the neighbour list. Code 0 passes,
        // since such an atom may still get hydrogens automatically.
        if (list.empty() || code < 0 || code > 96) continue;
        std::vector<int> kept;
        for (int e : list) {
            HydrogenAtom* h = e > 0 ? &atoms[static_cast<size_t>(e - 1)]
                                    : &c.images[static_cast<size_t>(-e - kImageBase)];
            // "qh" is accepted too, because an earlier parent may already have marked the same
            // hydrogen.
            if (h->species == "h" || h->species == "qh") {
                h->species = "qh";
                // Only a hydrogen of the atom list goes into oldH; for an image, the mark is set
                // on the copy in c.images alone.
                if (e > 0) {
                    c.nbr[static_cast<size_t>(e - 1)].clear();
                    c.oldH[static_cast<size_t>(ia)].push_back(e);
                }
            } else {
                kept.push_back(e);
            }
        }
        // With the old hydrogens gone, hybchk counts only the other neighbours, and the new
        // hydrogens fill the places of the old.
        list = kept;
    }
    // This must follow the marking above: "qh" atoms no longer count, so their serials can be used
    // again. If h 1 to 4 exist and 3 and 4 are to be replaced, 3 is proposed; without remaining
    // hydrogens it is 1.
    double top = 0.0;
    for (const HydrogenAtom& a : atoms)
        if (a.species == "h") top = std::max(top, a.serial);
    c.proposedSerial = top + 1.0;
    return c;
}

// ------------------------------------------------------------ hybridization check

int hybchk(HydrogenWork& w) {
    // The tens digit of a code is the sp hybridization and the units digit the number of bonds
    // left for hydrogens. Codes ending in 0 are completed here from the neighbour count; codes
    // such as 33 or 21 that already name a number pass unchanged. The first error ends the check,
    // with the codes before it already updated.
    for (size_t i = 0; i < w.atoms.size(); ++i) {
        const int nb = static_cast<int>(w.conn.nbr[i].size());
        int& c = w.codes[i];
        const HydrogenAtom& a = w.atoms[i];
        const std::string sp = speciesWord(a.species);
        const int serial = static_cast<int>(std::lround(a.serial));
        if (nb == 0 && c > 0 && c < 97) {
            const std::string t = formatText("('  Atom ',A2,I3,' Program can not add','  hydrogens to a no bonded atom')",
                                         {sp, serial});
            w.listing(t);
            w.message(t);
            return -1;
        }
        // Code 40 hands the atom back to the automatic choice, except an oxygen, which gets none.
        // This must come before the digits are split, or 40 would be read as a hybridization of
        // its own.
        if (c == 40) c = a.species == "o" ? 99 : 0;
        const int h = c / 10, u = c % 10;
        if (u == 0 && c > 0 && c <= 97) {
            // An sp3 atom has 4 bonds, sp2 3 and sp 2. Code 30 with one neighbour leaves 3 and
            // becomes 33; with four neighbours it becomes 99.
            const int t = h + 1 - nb;
            if (t < 0) {
                w.message(formatText("(' Error: Atom ',A2,I3,' has',I2,' bonds, sp',I1,' hybridization is not allowed ')",
                                 {sp, serial, nb, h}));
                // The result is -2 or lower, which keeps it apart from the -1 of an atom without
                // bonds: code 30 with five neighbours gives -2.
                return t - 1;
            }
            if (t == 0) {
                c = 99;
                w.message(formatText(
                    "(' Warning : Atom ',A2,I3,' has',I2,' bonds, sp',I1,' hybridization does not allow other bonds')",
                    {sp, serial, nb, h}));
            } else {
                c += t;
            }
        }
    }
    return 0;
}

// The steps share one HydrogenWork and depend on their order: contab finds the neighbours and sets
// old hydrogens aside, hybchk completes the codes from the neighbour counts, and hybaut and hplace
// then work on the checked codes. Atoms and codes are taken by value, so the caller's lists stay
// as they were.
HydrogenResult generateHydrogens(const HydrogenCrystal& crystal, std::vector<HydrogenAtom> atoms,
                                 const std::vector<crystal::BondTriple>& bonds, const std::vector<double>& radius,
                                 std::vector<int> codes, HydrogenParams params) {
    HydrogenWork w{crystal, std::move(atoms), {}, std::move(codes), params, {}};
    // contab and hybchk index the codes by atom, so a short list is filled up with 0, the
    // automatic choice.
    w.codes.resize(w.atoms.size(), 0);
    const std::string rule = formatText("(' ',78('-'))", {});
    w.listing(rule);
    w.listing("");
    w.listing(" Generation Procedure of Hydrogen Atom(s)");
    w.conn = contab(crystal, w.atoms, bonds, radius, w.codes);
    if (params.firstSerial < 0.0)
        w.params.firstSerial = -params.firstSerial;
    else
        w.params.firstSerial = w.conn.proposedSerial;
    HydrogenResult out;
    out.status = hybchk(w);
    // A refused check skips the placement, but the codes and notes gathered so far are still
    // returned with the negative status.
    if (out.status >= 0) {
        hybaut(w);
        hplace(w, out);
    }
    w.listing(rule);
    out.codes = w.codes;
    out.notes = std::move(w.notes);
    return out;
}

}  // namespace zix::refine
