// Entry of the "hydrogen" command: reads the directives, loads the crystal
// and the atom list, runs the generation and stores the new list 5.
#include <cmath>
#include <string>
#include <vector>

#include "control/section.h"
#include "platform/format.h"
#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/liststore.h"
#include "lists/workstore.h"
#include "platform/text.h"
#include "refine/atom_list.h"
#include "refine/directive_text.h"
#include "refine/entries.h"
#include "refine/hydrogen.h"

using zix::control::listing;
using zix::control::reportError;
using zix::control::reportWarning;
using zix::lists::emptyWorkStore;
using zix::lists::listPresent;
using zix::lists::lsql1;
using zix::lists::lsql2;
using zix::lists::lsql3;
using zix::lists::lsql5;
using zix::lists::makeAtomListFromPeaks;
using zix::lists::startWorkStore;
using zix::platform::Word;
using zix::platform::formatText;

namespace zix::refine {
namespace {

// Writes the notes of a generation: listing records and warning messages.
void printNotes(const std::vector<refine::HydrogenNote>& notes) {
    for (const refine::HydrogenNote& n : notes) {
        if (n.message) {
            std::string t = n.text;
            for (char& c : t)
                if (c == '\n') c = ' ';
            reportWarning(t);
            continue;
        }
        size_t from = 0;
        while (true) {
            const size_t nl = n.text.find('\n', from);
            listing("(A)", {n.text.substr(from, nl == std::string::npos ? std::string::npos : nl - from)});
            if (nl == std::string::npos) break;
            from = nl + 1;
        }
    }
}

// Bonding radius of an atom: the covalent radius of its species times 1.1,
// times 1.3 above atomic number 17; 0 for a species not in the content.
double bondingRadius(const refine::AtomList& list, const std::string& species) {
    for (size_t k = 0; k < list.species.size(); ++k)
        if (list.species[k] == species)
            return list.covalentRadius[k] * (list.atomicNumber[k] > 17.0 ? 1.3 : 1.1);
    return 0.0;
}

// The generation of `genhyd`; true when it was refused because the model
// holds more atoms than a generation takes.
bool runGeneration(const std::vector<std::string>& lines, int& status) {
    status = 0;
    startWorkStore();
    if (lsql1() != 0 || lsql2() != 0 || lsql3() != 0 || lsql5() != 0) {
        status = -1;
        return false;
    }
    AtomList list = readAtomList(true);
    if (static_cast<int>(list.atoms.size()) >= kHydrogenAtomLimit) {
        reportWarning(" Not enoght room to add H-atoms");
        // The limit named, as an error: nothing that was asked for is added.
        reportError(formatText("(' The hydrogen generation takes fewer than',I4,' atoms; list 5 holds',I6)",
                               {kHydrogenAtomLimit, static_cast<int>(list.atoms.size())}));
        status = 1;
        return true;
    }
    if (!list.bondTable || list.bonds.empty()) {
        listing("(A)", {" Missing connectivity in List 5"});
        status = 1;
        return false;
    }
    for (crystal::BondTriple& b : list.bonds)
        if (b.code == 0) b.code = 1;
    std::vector<HydrogenAtom> atoms;
    std::vector<double> radius;
    for (const ListAtom& a : list.atoms) {
        atoms.push_back({a.species, a.serial, a.x, a.u, a.occupancy, a.label});
        radius.push_back(bondingRadius(list, a.species));
    }
    HydrogenDirectives dir = readHydrogenDirectives(lines, atoms, list.species);
    if (dir.status < 0) {
        reportError(dir.badLine.empty() ? std::string(" An atom list of the hydrogen directives names no atom")
                                        : " Error in directive : " + platform::trimmed(dir.badLine),
                    status);
        return false;
    }
    HydrogenCrystal crystal{list.frame, list.gstar};
    HydrogenResult res = generateHydrogens(crystal, atoms, list.bonds, radius, dir.codes, dir.params);
    printNotes(res.notes);
    status = res.status;
    if (status < 0) return false;
    std::vector<ListAtom> out;
    for (size_t k = 0; k < res.atoms.size(); ++k) {
        const HydrogenAtom& h = res.atoms[k];
        ListAtom a;
        if (res.source[k] >= 0) a = list.atoms[static_cast<size_t>(res.source[k])];
        a.species = h.species;
        a.label = h.label;
        a.serial = h.serial;
        a.x = h.x;
        a.u = h.u;
        a.occupancy = h.occupancy;
        if (res.source[k] >= 0) {
            const int code = res.codes[static_cast<size_t>(res.source[k])];
            a.record.resize(lists::l5::atom::kLength);
            lists::WordView(std::span<Word>(a.record)).set(lists::l5::atom::kHybrid, static_cast<double>(code));
        }
        out.push_back(std::move(a));
    }
    if (storeAtomList(list, out, res.bonds) != 0) status = -1;
    return false;
}

}  // namespace

// `genhyd`: the generation on the directive lines (the last one "end").
void genhyd(const std::vector<std::string>& lines, int& status) {
    runGeneration(lines, status);
}

void hydrogen(int& status) {
    status = 0;
    const std::vector<std::string> lines = refine::directiveText();
    if (!listPresent(5)) {
        emptyWorkStore();
        if (makeAtomListFromPeaks() != 0) {
            status = -1;
            return;
        }
    }
    // A command that cannot add what it asks for does not end ok.
    if (runGeneration(lines, status)) status = -1;
}

}  // namespace zix::refine
