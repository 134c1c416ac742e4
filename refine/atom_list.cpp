// The atom list of list 5 read from the work store and written back.
#include "refine/atom_list.h"

#include <algorithm>
#include <cmath>

#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/layout/content.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "lists/workstore.h"
#include "platform/text.h"

using zix::lists::dskfls;
using zix::lists::getl2;
using zix::lists::lsqsto;
using zix::lists::lsqstore;
using zix::lists::lstctl;
using zix::lists::lstdsc;
using zix::lists::spaceGroup;
using zix::platform::trimmed;
using zix::platform::Word;

namespace zix::refine {
namespace {

namespace l5 = lists::l5;
namespace at = lists::l5::atom;

// Column-stored 3 x 3 matrix at work-store index p, row after row.
Mat3 matrixAt(int p) {
    // Element (i, k) sits at p + i + 3k, so the first row of m comes from words p, p + 3 and p +
    // 6. The transposition matters for the axes matrix, which is not symmetric in general.
    Mat3 m{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) m[static_cast<size_t>(3 * i + k)] = lsqstore(p + i + 3 * k).r();
    return m;
}

}  // namespace

// Works from the addresses in lstdsc, so the lists must already be loaded. The values are copied
// out, which lets the caller go on using them after the work store changes.
AtomList readAtomList(bool withContent) {
    AtomList out;
    for (int k = 0; k < 3; ++k) {
        // Lengths are taken as they stand; the three angles behind them are stored in radians and
        // leave here in degrees.
        out.cell[static_cast<size_t>(k)] = lsqstore(lstdsc.cell + k).r();
        out.cell[static_cast<size_t>(k) + 3] = lsqstore(lstdsc.cell + 3 + k).r() * 57.29577951308232;
    }
    getl2();
    out.frame = phasing::neighbourFrame(out.cell, spaceGroup());
    out.g = matrixAt(lstdsc.g);
    // The frame was built from the cell; giving it the stored metric makes frame.g and g agree to
    // the last digit.
    out.frame.g = out.g;
    out.gstar = matrixAt(lstdsc.gs);
    out.recipAxes = lists::Mat33::fromRows(matrixAt(lstdsc.f));
    const int f = lstdsc.l5first;
    // Kept word for word because storeAtomList writes this header back and refuses one of another
    // length.
    for (int w = 1; w <= l5::kHeaderLength; ++w) out.header.push_back(lsqstore(f + w - 1));
    for (int k = 0; k < lstdsc.natom; ++k) {
        const int r = lstdsc.atrec + k * lstdsc.atlen;
        const lists::WordView rec = lsqstore.view(r);
        ListAtom a;
        a.species = trimmed(rec.get(at::kSymbol).substr(0, 2));
        a.label = trimmed(at::label(rec));
        a.serial = rec.get(at::kSerial);
        a.x = {rec.get(at::kX), rec.get(at::kY), rec.get(at::kZ)};
        for (int j = 0; j < 3; ++j) a.esd[static_cast<size_t>(j)] = rec.get(at::kEsd[j]);
        for (int j = 0; j < 6; ++j) a.u[static_cast<size_t>(j)] = rec.get(at::kParams[3 + j]);
        a.occupancy = rec.get(at::kOccupancy);
        // Store indices count from 1 and the vector w from 0, hence r - 1. The copy takes kLength
        // words whatever the stride atlen is, the length atomRecord expects.
        a.record.assign(lsqstore.w.begin() + (r - 1), lsqstore.w.begin() + (r - 1 + at::kLength));
        out.atoms.push_back(std::move(a));
    }
    const lists::WordView list = lsqstore.view(f);
    out.bondTable = list.get(l5::kBondFlag) == 1.0f;
    if (out.bondTable) {
        // The bond table follows the last atom record directly: a count, then the triples,
        // numbered from 1.
        const int base = lstdsc.atrec + lstdsc.natom * lstdsc.atlen;
        const lists::WordView b = lsqstore.view(base);
        const int c = b.get(l5::bonds::kCount);
        for (int k = 1; k <= c; ++k)
            out.bonds.push_back({b.get(l5::bonds::entry(k, 0)), b.get(l5::bonds::entry(k, 1)), b.get(l5::bonds::entry(k, 2))});
    }
    if (withContent) {
        // The three vectors grow together, so one index names the same species in each.
        for (int k = 0; k < lstdsc.nsp; ++k) {
            const lists::WordView s = lsqstore.view(lstdsc.sprec + k * lstdsc.splen);
            out.species.push_back(trimmed(s.get(lists::l3::sp::kSymbol).substr(0, 2)));
            out.covalentRadius.push_back(s.get(lists::l3::sp::kCovalentRadius));
            out.atomicNumber.push_back(s.get(lists::l3::sp::kAtomicNumber));
        }
    }
    return out;
}

// Fields not set here keep their loaded words. That includes the e.s.d.s: a change to a.esd does
// not reach the record.
std::vector<Word> atomRecord(const ListAtom& a) {
    std::vector<Word> rec = a.record;
    // An atom made by the program has no loaded record and starts from default words.
    if (rec.size() != static_cast<size_t>(at::kLength)) rec.assign(at::kLength, Word{});
    const lists::WordView r{std::span<Word>(rec)};
    std::string sym = a.species.substr(0, std::min<size_t>(2, a.species.size()));
    // The symbol field takes four characters, so "c" is written as c and three blanks.
    sym.resize(4, ' ');
    r.set(at::kSymbol, sym);
    r.set(at::kSerial, a.serial);
    r.set(at::kX, a.x[0]);
    r.set(at::kY, a.x[1]);
    r.set(at::kZ, a.x[2]);
    for (int j = 0; j < 6; ++j) r.set(at::kParams[3 + j], a.u[static_cast<size_t>(j)]);
    r.set(at::kOccupancy, a.occupancy);
    at::setLabel(r, a.label);
    return rec;
}

int storeAtomList(const AtomList& list, const std::vector<ListAtom>& atoms,
                  const std::vector<crystal::BondTriple>& bonds) {
    const int at0 = lstctl.lsqnxt;
    // The sum is the index just after the last word: header, atoms, one count word, bonds. It is
    // tested before anything is written, so a refusal leaves the store untouched.
    const long long need = at0 + l5::kHeaderLength + static_cast<long long>(at::kLength) * atoms.size() + 1 +
                           static_cast<long long>(l5::bonds::kEntryLength) * bonds.size();
    if (need > lstctl.lsqlim || list.header.size() != static_cast<size_t>(l5::kHeaderLength)) return -1;
    int p = at0;
    for (const Word& w : list.header) lsqstore(p++) = w;
    for (const ListAtom& a : atoms)
        for (const Word& w : atomRecord(a)) lsqstore(p++) = w;
    const lists::WordView l = lsqstore.view(at0);
    // The copied header still describes the loaded list, so these three words must be set after
    // the copy. The flag is 1 even without bonds; the count word is then 0, and readAtomList reads
    // an empty table.
    l.set(l5::kAtomCount, static_cast<double>(atoms.size()));
    l.set(l5::kBondFlag, 1.0);
    l.set(l5::kBondWidth, l5::bonds::kEntryLength);
    lsqstore(p++) = Word::ofInt(static_cast<int>(bonds.size()));
    for (const crystal::BondTriple& b : bonds) {
        lsqstore(p++) = Word::ofInt(b.first);
        lsqstore(p++) = Word::ofInt(b.second);
        lsqstore(p++) = Word::ofInt(b.code);
    }
    const int st = lsqsto(5, p - at0);
    if (st == 0) dskfls();
    return st;
}

}  // namespace zix::refine
