// The parameter map on the lists loaded in the work store: the builder's
// inputs read from lists 1, 3, 5 and 12, list 22 stored, and the listing.
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "control/section.h"
#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/layout/parameter_map.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "platform/format.h"
#include "refine/conditions.h"
#include "refine/parmap.h"

using zix::control::listing;
using zix::control::reportError;
using zix::lists::dskfls;
using zix::lists::lsqsto;
using zix::lists::lsqstore;
using zix::lists::lstctl;
using zix::lists::lstdsc;
using zix::platform::formatText;
using zix::platform::formatRecords;
using zix::platform::FVal;
using zix::platform::Word;

namespace zix::refine {

namespace {

namespace at = lists::l5::atom;

// A text word's first two characters without trailing blanks.
std::string twoChars(Word w) {
    // Species of list 3 and of the atoms both pass through here, so a one-letter symbol padded
    // with a blank comes out as one character in both and the builder's exact string comparison
    // can match them.
    std::string s = w.text().substr(0, 2);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The record of atom a (from 1) of the loaded list 5.
lists::WordView atomRecord(int a) { return lsqstore.view(lstdsc.atrec + lstdsc.atlen * (a - 1)); }

std::string atomLabel(const lists::WordView& r) { return at::label(r); }

// The atoms of the loaded list 5 as the builder sees them.
std::vector<MapAtom> loadedAtoms() {
    std::vector<MapAtom> atoms;
    // The order of list 5 is kept, because mkl22 and mapListing find atom a at index a - 1 of this
    // vector.
    for (int a = 1; a <= lstdsc.natom; ++a) {
        const lists::WordView r = atomRecord(a);
        MapAtom m;
        m.label = atomLabel(r);
        m.species = twoChars(r.word(at::kSymbol.word));
        m.xyz = {r.get(at::kX), r.get(at::kY), r.get(at::kZ)};
        // Index 8 is slot 9, b33. With a zero there setblk leaves slots 5 to 9 without a block,
        // whatever the card flags.
        m.anisotropic = r.get(at::kParams[8]) != 0.0f;
        atoms.push_back(m);
    }
    return atoms;
}

// Called only after a failed build. The block numbers in the first message come from the partly
// finished map, which mkl22 fills in before it compares the two blocks.
void reportMapError(const MapResult& r) {
    switch (r.error) {
        case kOverallBlocks:
            reportError(formatText("(2X,'dummy overall temp. factor block (',I2,') different from scale block (',I2,')')",
                               {r.map.overallBBlock, r.map.scaleBlock}));
            break;
        case kEquivalenceConflict:
            reportError(formatText("(2X,'card ',I2,' error: equivalenced parameter',' in different blocks or fixed')",
                               {r.card}));
            break;
        default: reportError(formatText("(2X,'card ',I2,' error: atom unknown')", {r.card})); break;
    }
    dskfls();
}

// Two-character pieces of an 8-character label, the items of "4A2".
void labelItems(const std::string& label, std::vector<std::string>& texts) {
    std::string l = label;
    // Padding to eight characters yields exactly four pieces for a shorter label. An empty label
    // gives four blank pieces, which keeps the columns of later parameters in place.
    l.resize(8, ' ');
    for (int k = 0; k < 4; ++k) texts.push_back(l.substr(static_cast<size_t>(2 * k), 2));
}

void emit(std::vector<std::string>& lines, std::string_view fmt, std::span<const FVal> items) {
    std::vector<std::string> records;
    // One format can give several records, since each "/" starts a new one, so the whole batch is
    // appended.
    formatRecords(fmt, items, records);
    lines.insert(lines.end(), records.begin(), records.end());
}

}  // namespace

std::vector<std::string> mapListing(const ParameterMap& map, const std::vector<MapAtom>& atoms,
                                    const std::array<double, 2>& overall,
                                    const std::vector<std::array<double, kParamSlots>>& params,
                                    const std::vector<double>& serials) {
    // Indexed by slot - 1. Slot 4 reads "11" here and is changed to "b(" below when the followed
    // atom is isotropic.
    static constexpr const char* kCodes[] = {"x ", "y ", "z ", "11", "12", "13", "22", "23", "33", "oc"};
    std::vector<std::string> lines;
    const int n = map.atomCount();
    emit(lines,
         "(/,' number of atom(s) :',I6,/,' format : parameters',/,'          no. of block',/,'          weight',/,"
         "'          atom equivalent',/,'          parameter equivalent',/)",
         std::vector<FVal>{n});
    emit(lines, "(3X,' scale',4X,' ob(iso)',/)", {});
    emit(lines, "(1X,10F10.5)", std::vector<FVal>{overall[0], overall[1]});
    emit(lines, "(I8,10I10)", std::vector<FVal>{map.scaleBlock, map.overallBBlock});
    emit(lines,
         "(/,1X,' name',2X,' type',1X,' serial',4X,' x',8X,' y',8X,'z ',4X,'b(iso)/(11)',2X,' b(12)',4X,' b(13)',4X,"
         "' b(22)',4X,' b(23)',4X,' b(33)',3X,' occ',/)",
         {});
    for (int a = 1; a <= n; ++a) {
        const AtomParams& ap = map.atom(a);
        const MapAtom& m = atoms.at(static_cast<size_t>(a - 1));
        std::vector<std::string> texts;
        labelItems(m.label, texts);
        std::string species = m.species;
        species.resize(2, ' ');
        texts.push_back(species);
        // The order must match the format: four label pieces and the species for the five A2
        // fields, then the serial for F7.0, then the ten parameters for F10.5.
        std::vector<FVal> items(texts.begin(), texts.end());
        items.emplace_back(serials.at(static_cast<size_t>(a - 1)));
        for (double v : params.at(static_cast<size_t>(a - 1))) items.emplace_back(v);
        emit(lines, "(1X,4A2,2X,A2,F7.0,11F10.5)", items);

        std::vector<FVal> blocks, weights;
        for (const ParamEntry& p : ap.slots) {
            blocks.emplace_back(p.block);
            // Weights are stored as thousandths: 1000 prints as 1.00, -1000 as -1.00 and 2000 as
            // 2.00.
            weights.emplace_back(p.weight / 1000.0);
        }
        emit(lines, "(20X,10I10)", blocks);
        emit(lines, "(20X,10F10.2)", weights);

        std::vector<std::string> names, codes;
        for (const ParamEntry& p : ap.slots) {
            // An independent parameter has equivAtom 0 and prints blanks. The upper bound keeps a
            // number beyond the map from being used as an index into atoms.
            const bool tied = p.equivAtom >= 1 && p.equivAtom <= n;
            labelItems(tied ? atoms.at(static_cast<size_t>(p.equivAtom - 1)).label : "", names);
            std::string code = "  ";
            if (tied && p.equivSlot >= 1 && p.equivSlot <= kParamSlots) {
                code = kCodes[p.equivSlot - 1];
                // The test looks at the atom being followed, not at the follower, because the code
                // names the followed atom's parameter.
                if (p.equivSlot == 4 && !atoms.at(static_cast<size_t>(p.equivAtom - 1)).anisotropic) code = "b(";
            }
            codes.push_back(code);
        }
        emit(lines, "(24X,10(2X,4A2))", std::vector<FVal>(names.begin(), names.end()));
        emit(lines, "(22X,10(4X,A2,4X))", std::vector<FVal>(codes.begin(), codes.end()));
    }
    return lines;
}

int parmap(int& status) {
    (void)status;
    MapInput in;
    in.cards = loadedCards();
    in.atoms = loadedAtoms();
    for (int k = 0; k < lstdsc.nsp; ++k)
        in.species.push_back(twoChars(lsqstore(lstdsc.sprec + lstdsc.splen * k)));
    // The nine words are taken row by row; the distance test for "ride" cards uses elements 0, 4
    // and 8 as the diagonal and 1, 2 and 5 as the cross terms.
    for (int k = 0; k < 9; ++k) in.metric[static_cast<size_t>(k)] = lsqstore(lstdsc.g + k).r();

    const MapResult r = mkl22(in);
    if (r.error != kMapBuilt) {
        reportMapError(r);
        return -1;
    }
    const int f = lstctl.lsqnxt;
    const int length = parameterMapLength(r.map.atomCount());
    // The map is laid out in the free words from f on, so its last word is f + length - 1: with f
    // = 1001 and length = 500 that is 1500, which fits a limit of 1500 but not 1499. The sum is
    // formed in long long so that it cannot overflow an int. The test must come before
    // writeParameterMap, which writes straight into the store.
    if (static_cast<long long>(f) + length - 1 > lstctl.lsqlim) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "parameter map: %d atoms need the work store up to word %lld, its limit is %d",
                      r.map.atomCount(), static_cast<long long>(f) + length - 1, lstctl.lsqlim);
        reportError(buf);
        return -1;
    }
    writeParameterMap(r.map, lsqstore.view(f));
    return lsqsto(22, length) == 0 ? 0 : -1;
}

int loadParameterMap() {
    lists::startWorkStore();
    // The loads run from left to right and the first failure skips the rest, so parmap runs only
    // with all five lists in the store.
    if (lists::lsql1() != 0 || lists::lsql2() != 0 || lists::lsql3() != 0 || lists::lsql5() != 0 || lists::lsql12() != 0)
        return -1;
    int st = 0;
    // The condition covers both calls. lsql22 is reached only when parmap succeeded, so an older
    // stored map is not fetched after a failed build.
    return parmap(st) != 0 || lists::lsql22() != 0 ? -1 : 0;
}

ParameterMap loadedParameterMap() {
    if (lstdsc.l22first <= 0) throw std::out_of_range("parameter map: list 22 is not loaded");
    // The view starts at the first word of list 22. The entry offset and length come from the
    // list's own header but the atom count from list 5, so both loaded lists must belong to the
    // same model.
    return readParameterMap(lists::ConstWordView(std::span<const Word>(lsqstore.from(lstdsc.l22first))),
                            lstdsc.natom);
}

void updateLoadedParameterMap(const ParameterMap& map) {
    if (lstdsc.l22first <= 0) throw std::out_of_range("parameter map: list 22 is not loaded");
    // All words of each atom entry are rewritten, blocks, weights and followed parameters
    // included. Pass a map that began as loadedParameterMap(), with the same number of atoms, or
    // those words change too and entries may land beyond the list.
    writeAtomEntries(map, lsqstore.view(lstdsc.l22first));
}

void prpmap() {
    const ParameterMap map = loadedParameterMap();
    const std::vector<MapAtom> atoms = loadedAtoms();
    std::vector<std::array<double, kParamSlots>> params;
    std::vector<double> serials;
    // The same natom sizes the map, the atoms, params and serials, so the checked a - 1 lookups in
    // mapListing stay in range.
    for (int a = 1; a <= lstdsc.natom; ++a) {
        const lists::WordView r = atomRecord(a);
        std::array<double, kParamSlots> p{};
        for (int s = 0; s < kParamSlots; ++s) p[static_cast<size_t>(s)] = r.get(at::kParams[s]);
        params.push_back(p);
        serials.push_back(r.get(at::kSerial));
    }
    const std::array<double, 2> overall = {lsqstore(lstdsc.ovr).r(), lsqstore(lstdsc.ovr + 1).r()};
    // Each line is passed as data to an "(A)" format, so parentheses or quotes in a label are not
    // read as format text.
    for (const std::string& line : mapListing(map, atoms, overall, params, serials)) listing("(A)", {line});
}

}  // namespace zix::refine
