// The data section: directives, crystal lists, reflections, lists 7 and 6.
#include "crystal/datsec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "control/dirline.h"
#include "control/msgout.h"
#include "control/runctl.h"
#include "control/section.h"
#include "crystal/content.h"
#include "crystal/mkl7.h"
#include "crystal/rdrefl.h"
#include "crystal/refl6.h"
#include "crystal/spacegroup.h"
#include "crystal/spgfile.h"
#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "lists/workstore.h"
#include "lists/xenfile.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/units.h"

using zix::control::BlockOwner;
using zix::control::commandLines;
using zix::control::directiveError;
using zix::control::DirectiveLine;
using zix::control::directiveLines;
using zix::control::DirInts;
using zix::control::dirnum;
using zix::control::DirReals;
using zix::control::kUnitInput;
using zix::control::kUnitRefl;
using zix::control::listing;
using zix::control::lnorm;
using zix::control::locase;
using zix::control::nxword;
using zix::control::padded;
using zix::control::registerBlockReset;
using zix::control::reportError;
using zix::control::runctl;
using zix::control::sectionBanner;
using zix::control::setRadiation;
using zix::control::setReflectionUnit;
using zix::control::stprog;
using zix::lists::celcon;
using zix::lists::dskfls;
using zix::lists::fouprm;
using zix::lists::getl1;
using zix::lists::getl3;
using zix::lists::putl15;
using zix::lists::putl1;
using zix::lists::putl2;
using zix::lists::putl3;
using zix::lists::rflrun;
using zix::lists::setSpaceGroup;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;
using zix::lists::startWorkStore;
using zix::platform::formatText;
using zix::platform::FVal;
using zix::platform::closeUnit;
using zix::platform::opndir;
using zix::platform::trimmed;
using zix::platform::writeFormatted;

namespace zix::crystal {

DataCom datcom;

// Starting state of the data-section block.
[[maybe_unused]] const bool kResetRegistered = registerBlockReset(BlockOwner::crystal, [] {
    datcom = DataCom{};
});

namespace {

constexpr int kLen = 80;

// A cell that can exist: positive edges up to 10000 A, angles (degrees, or
// cosines when the first angle is below 1.5) whose cosines give a positive
// volume.
bool cellIsValid(const double c[6]) {
    for (int i = 0; i < 3; ++i)
        if (!(c[i] > 0.0) || !(c[i] <= 1.0e4)) return false;
    double cs[3];
    const bool degrees = c[3] - 1.5 >= 0.0;
    for (int i = 0; i < 3; ++i) {
        const double v = c[3 + i];
        if (degrees) {
            if (!(v > 0.0 && v < 180.0)) return false;
            cs[i] = std::cos(v * std::acos(-1.0) / 180.0);
        } else {
            if (!(v > -1.0 && v < 1.0)) return false;
            cs[i] = v;
        }
    }
    const double q = 1.0 - cs[0] * cs[0] - cs[1] * cs[1] - cs[2] * cs[2] + 2.0 * cs[0] * cs[1] * cs[2];
    return q > 1.0e-6;
}

int det3(const int m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The numbers of the rest of a directive: -1 a word that is not a number,
// else the count (0 for none).
int numbers(const std::string& rest, DirReals& r, DirInts& iv) {
    int cnt = 0, st = 0;
    dirnum(rest, kLen, r, iv, cnt, st);
    return st < 0 ? -1 : cnt;
}

// The directive loop's place: the lines, the one after the line read (the
// "sfac" and "frag" directives read on), whether reading stops, the status.
struct DirectiveScan {
    const std::vector<DirectiveLine>& dirs;
    size_t next = 0;
    bool stop = false;
    int& status;
    // Refuses a directive line: the error message, status -1.
    void refuse(const std::string& line) { directiveError(line, status); }
};

// One directive's reader; a refusal goes through DirectiveScan::refuse.
using DirectiveReader = void (*)(const DirectiveLine& dl, DirectiveScan& scan);

// A keyword (its first four characters) and its reader.
struct DirectiveEntry {
    const char* key;
    DirectiveReader read;
};

// "spac": the space-group symbol, checked and normalised.
void readSpaceGroupDirective(const DirectiveLine& dl, DirectiveScan& scan) {
    if (dl.rem < 2) return scan.refuse(dl.text);
    std::string sym = dl.rest;
    locase(sym, kLen);
    int mode = 1, st = 0;
    spgchk(sym, kLen, mode, st);
    if (st < 0) return scan.refuse(dl.text);
    sym = padded(sym, 16);
    char words[16];
    std::memcpy(words, sym.data(), 16);
    spgnrm(words);
    // A symbol of good syntax may still name no group ("p 5"): refuse
    // it on its own line rather than after the whole command.
    const int noshift[3] = {0, 0, 0};
    if (interpretSymbol(words, 0, noshift).status < 0) return scan.refuse(dl.text);
    std::memcpy(datcom.symbol, words, 16);
    datcom.spacfl = 1;
}

// "cont": the declared cell content.
void readContentDirective(const DirectiveLine& dl, DirectiveScan& scan) {
    std::string line = dl.rest;
    std::string word = dl.word;
    locase(line, kLen);
    int nums[8] = {};
    std::string syms[8];
    int count = 0;
    condir(line, word, nums, syms, count);
    if (count <= 0) return scan.refuse(dl.text);
    lists::setDeclaredContent(count, syms, nums);
    datcom.contfl = 1;
}

// "sfac": scattering factors of a species, read on over the following lines.
void readScatteringDirective(const DirectiveLine& dl, DirectiveScan& scan) {
    std::string line = dl.rest;
    std::string word = dl.word;
    locase(line, kLen);
    int result = 0;
    sfcdir(line, word, scan.dirs, scan.next, result);
    if (result == 0) {
        datcom.nsfac -= 1;  // the entry stays incomplete and is dropped
        scan.stop = true;
    } else if (result != 9) {
        scan.refuse(dl.text);
    }
}

// "anom": f' and f'' of a species.
void readAnomalousDirective(const DirectiveLine& dl, DirectiveScan& scan) {
    std::string line = dl.rest;
    std::string word = dl.word;
    int rem = dl.rem, nw = dl.nw;
    nxword(line, kLen, rem, word, kLen, nw);
    locase(word, kLen);
    DirReals r{};
    DirInts iv{};
    if (nw <= 0 || datcom.nanom >= DataCom::kMaxEntries || numbers(line, r, iv) != 2) return scan.refuse(dl.text);
    const size_t e = static_cast<size_t>(++datcom.nanom);
    datcom.ansym[e] = word.substr(0, 2);
    datcom.anval[e] = {r[0], r[1]};
}

// "wave": the wavelength, a number or "cu"/"mo".
void readWavelengthDirective(const DirectiveLine& dl, DirectiveScan& scan) {
    std::string w = dl.rest;
    locase(w, kLen);
    if (dl.rem < 2) return scan.refuse(dl.text);  // fewer than two characters after the keyword
    if (w.substr(0, 2) == "cu") {
        datcom.wave = 1.54178;
    } else if (w.substr(0, 2) == "mo") {
        datcom.wave = 0.71069;
    } else if (dl.numbersRead() && dl.count == 1 && dl.reals[0] > 0.0) {
        datcom.wave = dl.reals[0];
    } else {
        scan.refuse(dl.text);
    }
}

// "refl": the reflection file (or "follow") and an index transformation.
void readReflectionDirective(const DirectiveLine& dl, DirectiveScan& scan) {
    std::string line = dl.rest;
    int rem = dl.rem;
    // The file name is the whole next word, up to the line's end: an
    // absolute path is often longer than the 40 characters that
    // nxword moves, and its tail must not be read as a number.
    const size_t end = std::min(line.find(' '), static_cast<size_t>(kLen));
    const std::string word = line.substr(0, end);
    const int nw = static_cast<int>(end);
    line.replace(0, end, end, ' ');
    lnorm(line, kLen, rem);
    if (nw <= 0) return scan.refuse(dl.text);
    std::string lw = word.substr(0, 4);
    locase(lw, 4);
    datcom.reflname = word.substr(0, static_cast<size_t>(nw));
    datcom.reflunit = lw == "foll" ? -kUnitInput : kUnitRefl;
    datcom.transfl = 0;
    if (rem < 0) return;
    DirReals r{};
    DirInts iv{};
    const int cnt = numbers(line, r, iv);
    if (cnt < 9) return scan.refuse(dl.text);
    int m[3][3];
    for (int i = 0; i < 9; ++i) m[i / 3][i % 3] = iv[static_cast<size_t>(i)];
    // A singular transformation would fold distinct reflections together.
    if (det3(m) == 0) return scan.refuse(dl.text);
    std::memcpy(datcom.mtx, m, sizeof m);
    datcom.transfl = 1;
}

// "form": the reflection format.
void readFormatDirective(const DirectiveLine& dl, DirectiveScan& scan) {
    const std::string& copy = dl.text;
    const size_t p = copy.find('(');
    // A format the reader cannot walk (nested repeats that would
    // take hours included) is refused on its directive line.
    if (p == std::string::npos || platform::checkFormat(trimmed(copy.substr(p))) != 0) return scan.refuse(copy);
    datcom.reflfmt = trimmed(copy.substr(p));
}

// "frag": a known fragment, read on over the following lines.
void readFragmentDirective(const DirectiveLine& dl, DirectiveScan& scan) {
    if (datcom.nfrag >= DataCom::kMaxFrag) return scan.refuse(dl.text);
    openFragment(3);
    std::string line = dl.rest;
    std::string word = dl.word;
    int st = 0;
    std::string fcopy = dl.text;
    frgdir(line, dl.rem, word, fcopy, scan.dirs, scan.next, st);
    int total = 0;
    for (int f = 1; f <= DataCom::kMaxFrag; ++f) total += datcom.fragn[static_cast<size_t>(f)];
    if (st < 0 || total > DataCom::kMaxFragAtoms) return scan.refuse(st < 0 ? fcopy : dl.text);
    // With st 0 the line that ended the fragment is read next.
    if (st == 1) scan.stop = true;
}

// "cell": six cell figures that make a cell.
void readCellDirective(const DirectiveLine& dl, DirectiveScan& scan) {
    const DirReals& r = dl.reals;
    double c[6] = {r[0], r[1], r[2], r[3], r[4], r[5]};
    if (dl.count != 6 || !cellIsValid(c)) return scan.refuse(dl.text);
    putl1(c);
    datcom.cellfl = 1;
}

// "shif": an origin shift of three whole twenty-fourths that divide 24.
void readShiftDirective(const DirectiveLine& dl, DirectiveScan& scan) {
    const DirReals& r = dl.reals;
    const DirInts& iv = dl.ints;
    bool ok = dl.count == 3;
    for (int i = 0; i < 3 && ok; ++i) ok = r[static_cast<size_t>(i)] == iv[static_cast<size_t>(i)];
    bool divides = true;
    for (int i = 0; i < 3 && ok; ++i) {
        const int d = iv[static_cast<size_t>(i)];
        if (d != 0 && 24 % std::abs(d) != 0) divides = false;
    }
    if (ok && !divides) listing("(/,/,/,' origin shift components must be integral multiples',' of 1/24 ')", {});
    if (!ok || !divides) return scan.refuse(dl.text);
    datcom.shiftfl = 1;
    for (int i = 0; i < 3; ++i) datcom.shift[i] = iv[static_cast<size_t>(i)];
}

// "rhom": the largest s squared, 0 to 1.
void readRhoMaxDirective(const DirectiveLine& dl, DirectiveScan& scan) {
    if (dl.count != 1 || dl.reals[0] < 0.0 || dl.reals[0] > 1.0) return scan.refuse(dl.text);
    datcom.rhomax = dl.reals[0];
}

// "prin": the print level.
void readPrintDirective(const DirectiveLine& dl, DirectiveScan& scan) {
    if (dl.count != 1) return scan.refuse(dl.text);
    datcom.prtlev = dl.ints[0];
}

// "know": each reflection carries a known phase.
void readKnownDirective(const DirectiveLine& dl, DirectiveScan& scan) {
    if (dl.count != 0) return scan.refuse(dl.text);
    datcom.knownfl = 1;
}

// "reco": reflections per line, 1 to 12.
void readRecordsDirective(const DirectiveLine& dl, DirectiveScan& scan) {
    if (dl.count != 1 || dl.ints[0] < 1 || dl.ints[0] > 12) return scan.refuse(dl.text);
    datcom.reco = dl.ints[0];
}

// The directives whose rest is read as the directive needs.
constexpr DirectiveEntry kTextDirectives[] = {
    {"spac", readSpaceGroupDirective},
    {"cont", readContentDirective},
    {"sfac", readScatteringDirective},
    {"anom", readAnomalousDirective},
    {"wave", readWavelengthDirective},
    {"refl", readReflectionDirective},
    {"form", readFormatDirective},
    {"fosq", [](const DirectiveLine&, DirectiveScan&) { datcom.fsqsign = -1; }},
    {"gene", [](const DirectiveLine&, DirectiveScan&) { datcom.genefl = 0; }},
    {"frag", readFragmentDirective},
    {"nosi", [](const DirectiveLine&, DirectiveScan&) { datcom.sigfl = 0; }},
    {"elec",
     [](const DirectiveLine&, DirectiveScan&) {
         setRadiation(2);
         datcom.estrong = 1.0f;
     }},
};

// The directives whose rest must be numbers only.
constexpr DirectiveEntry kNumberDirectives[] = {
    {"cell", readCellDirective},     {"shif", readShiftDirective}, {"rhom", readRhoMaxDirective},
    {"prin", readPrintDirective},    {"know", readKnownDirective}, {"reco", readRecordsDirective},
};

// The reader of a keyword in a table, null when the table has none.
template <size_t N>
DirectiveReader readerOf(const DirectiveEntry (&table)[N], const std::string& key) {
    for (const DirectiveEntry& e : table)
        if (key == e.key) return e.read;
    return nullptr;
}

// Reads the command's directive lines into datcom up to the first refusal.
void readDataDirectives(int& status) {
    commandLines().markRead();
    const std::vector<DirectiveLine> dirs = directiveLines();
    DirectiveScan scan{dirs, 0, false, status};
    while (!scan.stop && status >= 0 && scan.next < dirs.size()) {
        const DirectiveLine& dl = dirs[scan.next++];
        const std::string key = dl.key();
        if (const DirectiveReader read = readerOf(kTextDirectives, key)) {
            read(dl, scan);
        } else if (!dl.numbersRead()) {
            scan.refuse(dl.text);
        } else if (const DirectiveReader readNumbers = readerOf(kNumberDirectives, key)) {
            readNumbers(dl, scan);
        } else {
            reportError(" Wrong directive in DATA modulus:   " + trimmed(dl.text), status);
        }
    }
}

// Clears the fragments: the first 200 peak-table entries and the ten atom counts.
void clearFragmentsAndPeaks() {
    for (int i = 1; i <= DataCom::kMaxFragAtoms; ++i) {
        lists::setPeakSite(i, 0.0f, 0.0f, 0.0f);
        lists::setPeakOccupancy(i, 1.0f);
        lists::setPeakCode(i, 0);
    }
    clearFragments();
}

// Lists the cell of list 1, or refuses a command without one.
void listCell(int& status) {
    if (datcom.cellfl == 0) {
        reportError(" No cell parameters supplied", status);
        return;
    }
    getl1();
    listing("(/,' Direct cell',9X,'a =',F8.3,8X,'b =',F8.3,8X,'c =',F8.3,/,17X,'alpha =',F8.3,5X,'beta =',F8.3,4X,"
        "'gamma =',F8.3)",
        {fouprm.cell[0], fouprm.cell[1], fouprm.cell[2], fouprm.angdeg[0], fouprm.angdeg[1], fouprm.angdeg[2]});
}

// Interprets the space group and stores list 2 (and list 14 with a cell).
void storeSpaceGroup(int& status) {
    if (datcom.spacfl == 0) {
        reportError(" No space group symbol supplied", status);
        return;
    }
    int st = 0;
    spglat(datcom.symbol, datcom.shiftfl, datcom.shift, st);
    if (st != 0) {
        reportError(" Space group symbol " + trimmed(std::string(datcom.symbol, 16)) + " not interpreted", status);
        return;
    }
    putl2();
    if (datcom.cellfl != 0) {
        int st14 = 0;
        mkl14(st14);
    }
}

// Stores the content as list 3 and reads it back.
void storeContent(int& status) {
    if (datcom.contfl == 0) {
        reportError(" No cell content supplied", status);
        return;
    }
    int st = 0;
    putl3(datcom.wave, st);
    if (st != 0 || getl3() != 0) status = -1;
}

// Refuses each species without scattering factors.
void checkScatteringFactors(int& status) {
    for (int sp = 1; sp <= celcon.nsp; ++sp) {
        const size_t s = static_cast<size_t>(sp);
        long sum = 0;
        for (int i = 0; i < 4; ++i) {
            sum += std::lround(100.0 * celcon.a[s][static_cast<size_t>(i)]);
            sum += std::lround(100.0 * celcon.b[s][static_cast<size_t>(i)]);
        }
        sum += std::lround(100.0 * celcon.c[s]);
        if (sum == 0)
            reportError(formatText("(' Scattering factors for ',A,' not available.',' Use SFAC directive.')",
                               {trimmed(celcon.name[s].substr(0, 12))}), status);
    }
}

// The content species of a symbol, compared without regard to case; 0 for none.
int contentSpecies(const std::string& sym) {
    std::string want = padded(sym, 2);
    locase(want, 2);
    for (int sp = 1; sp <= celcon.nsp; ++sp) {
        std::string have = padded(celcon.sym[static_cast<size_t>(sp)], 2).substr(0, 2);
        locase(have, 2);
        if (have == want) return sp;
    }
    return 0;
}

// Puts the species index of each "anom" and "sfac" symbol in place, refusing
// a symbol that is no content symbol.
void matchEntrySpecies(int& status) {
    for (int e = 1; e <= datcom.nanom; ++e) {
        const int sp = contentSpecies(datcom.ansym[static_cast<size_t>(e)]);
        if (sp == 0)
            reportError(formatText("('Atom type ',A2,' not expected.',' Check ANOMALOUS directive')",
                               {datcom.ansym[static_cast<size_t>(e)]}), status);
        datcom.anidx[static_cast<size_t>(e)] = sp;
    }
    for (int e = 1; e <= datcom.nsfac; ++e) {
        const int sp = contentSpecies(datcom.sfsym[static_cast<size_t>(e)]);
        if (sp == 0)
            reportError(formatText("('Atom type ',A2,' not expected.',' Check SFAC directive')",
                               {datcom.sfsym[static_cast<size_t>(e)]}), status);
        datcom.sfidx[static_cast<size_t>(e)] = sp;
    }
}

// Lists the content table and the scattering-factor constants.
void listContentTable(bool elec) {
    listing("(/,15X,'Unit cell contents and scattering factor constants',/)", {});
    std::vector<FVal> it;
    std::vector<std::string> keep;
    keep.reserve(static_cast<size_t>(4 * celcon.nsp));
    for (int sp = 1; sp <= celcon.nsp; ++sp) {
        const size_t s = static_cast<size_t>(sp);
        const std::string nm = padded(celcon.name[s], 12);
        for (int i = 0; i < 3; ++i) keep.push_back(nm.substr(static_cast<size_t>(4 * i), 4));
        std::string sy = padded(celcon.sym[s], 2);
        if (sy[0] >= 'a' && sy[0] <= 'z') sy[0] = static_cast<char>(sy[0] - 'a' + 'A');
        keep.push_back(sy);
    }
    for (int sp = 1; sp <= celcon.nsp; ++sp) {
        const size_t s = static_cast<size_t>(sp);
        const size_t b = static_cast<size_t>(4 * (sp - 1));
        for (int i = 0; i < 4; ++i) it.emplace_back(keep[b + static_cast<size_t>(i)]);
        it.emplace_back(celcon.ncell[s]);
        it.emplace_back(celcon.atnum[s]);
        if (elec) it.emplace_back(celcon.order[s]);
    }
    writeFormatted(runctl.lstunit,
         elec ? "(/,12X,'Atom',6X,'Symbol',3X,'Number in cell',3X,'Atomic number',3X,'Z-eff.',/,(10X,3A4,2X,A2,"
                "I13,I16,F14.3))"
              : "(/,12X,'Atom',6X,'Symbol',3X,'Number in cell',3X,'Atomic number',/,(10X,3A4,2X,A2,I13,I16))",
         std::span<const FVal>(it));
    std::vector<FVal> cf;
    std::vector<std::string> syms;
    syms.reserve(static_cast<size_t>(celcon.nsp));
    for (int sp = 1; sp <= celcon.nsp; ++sp) syms.push_back(padded(celcon.sym[static_cast<size_t>(sp)], 2));
    for (int sp = 1; sp <= celcon.nsp; ++sp) {
        const size_t s = static_cast<size_t>(sp);
        cf.emplace_back(syms[s - 1]);
        for (int i = 0; i < 4; ++i) {
            cf.emplace_back(celcon.a[s][static_cast<size_t>(i)]);
            cf.emplace_back(celcon.b[s][static_cast<size_t>(i)]);
        }
        cf.emplace_back(celcon.c[s]);
    }
    writeFormatted(runctl.lstunit,
         "(/,20X,'f = sum (  a(i) * exp(-b(i)*s2)  )  i=1,4 + c ',/,/,7X,'a(1)',4X,'b(1)',4X,'a(2)',4X,'b(2)',"
         "4X,'a(3)',4X,'b(3)',4X,'a(4)',4X,'b(4)',4X,' c',/,(' ',A2,9F8.3))",
         std::span<const FVal>(cf));
}

// Stores the normalisation factor of the content: sum(n z^3) / sum(n z^2)^1.5.
void storeContentNormalisation(bool elec) {
    double s2 = 0.0, s3 = 0.0;
    for (int sp = 1; sp <= celcon.nsp; ++sp) {
        const size_t s = static_cast<size_t>(sp);
        const double z = elec ? celcon.order[s] : celcon.atnum[s];
        s2 += celcon.ncell[s] * z * z;
        s3 += celcon.ncell[s] * z * z * z;
    }
    lists::setNormalisationFactor(s2 > 0.0 ? s3 / std::sqrt(s2 * s2 * s2) : 0.0);
}

// Lists the fragments, codes their atoms by species and stores list 15.
void storeFragments(int& status) {
    int total = 0;
    for (int f = 1; f <= datcom.nfrag; ++f) total += datcom.fragn[static_cast<size_t>(f)];
    setFragmentOccupancies(1, total);
    int a = 0;
    for (int f = 1; f <= datcom.nfrag; ++f) {
        const int n = datcom.fragn[static_cast<size_t>(f)];
        listing("(/,' fragment number          =',I3,/,' no. of atoms in fragment =',I3,/,5X,'type',7X,'x',9X,'y',9X,"
            "'z',7X,'occ.   number in cell')",
            {f, n});
        for (int i = 0; i < n; ++i) {
            ++a;
            const size_t s = static_cast<size_t>(a);
            const int sp = contentSpecies(datcom.fragsym[s]);
            if (sp == 0) {
                listing("(2X,A2,' type not present in the declared content')", {datcom.fragsym[s]});
                reportError(formatText("(2X,A2,' type not present in the declared content')", {datcom.fragsym[s]}), status);
                continue;
            }
            lists::setPeakCode(a, 100 * sp + 1);
        }
    }
    if (status < 0) return;
    lists::setPeakCount(a);
    if (putl15(a, 0) != 0) status = -1;
}

}  // namespace

void clearFragments() {
    for (size_t a = 1; a <= DataCom::kMaxFragAtoms; ++a) datcom.fragsym[a] = "  ";
    datcom.fragn.fill(0);
    datcom.fragkind.fill(0);
    datcom.nfrag = 0;
}

void openFragment(int kind) {
    ++datcom.nfrag;
    datcom.fragkind[static_cast<size_t>(datcom.nfrag)] = kind;
    datcom.fragn[static_cast<size_t>(datcom.nfrag)] = 0;
}

void datdir(std::string& fname, std::string& fmt, int& nper, int& status, int& seed, int& transfl, int mtx[3][3]) {
    status = 0;
    seed = 67543;
    clearFragmentsAndPeaks();
    readDataDirectives(status);
    if (status < 0) return;

    // 1. Per-line count with the sign of F squared, and the reflection unit.
    datcom.reco *= datcom.fsqsign;
    nper = datcom.reco;
    fname = datcom.reflname;
    fmt = datcom.reflfmt;
    transfl = datcom.transfl;
    std::memcpy(mtx, datcom.mtx, sizeof datcom.mtx);
    setReflectionUnit(datcom.reflunit);

    // 2. Cell. 3. Space group. 4. Content.
    listCell(status);
    storeSpaceGroup(status);
    storeContent(status);
    if (status < 0) return;

    // 5. Every species needs scattering factors.
    checkScatteringFactors(status);
    // 6.
    dskfls();
    // 7. The "anom" and "sfac" symbols must be content symbols.
    matchEntrySpecies(status);
    // 8.
    if (status < 0) return;
    if (datcom.nanom + datcom.nsfac > 0) {
        l3anom();
        getl3();
    }

    // 9. Radiation.
    const bool elec = runctl.radiation == 2;
    if (!elec) {
        listing("(/,27x,30H  X-ray scattering factors    )", {});
    } else {
        int nacc = 0, st = 0;
        rdrefl(fname, fmt, nacc, st, nper, transfl, mtx);
        if (st < 0) {
            status = -1;
            return;
        }
        listing("(/,27x,30HElectron scattering factors    )", {});
        l3elec();
        srtcon();
    }

    // 10. The content table.
    listContentTable(elec);
    // 11. Normalisation factor of the content.
    storeContentNormalisation(elec);
    // 12. Fragments.
    if (datcom.nfrag > 0) storeFragments(status);
}

void cellSummary(double& atoms, int& equiv, double& vol) {
    const double nl = static_cast<double>(spaceGroup().points());
    const int nops = std::max(spaceGroup().nsym, 1);
    atoms = celcon.ntot / ((spaceGroup().centric + 1) * nops * nl);
    lists::setNormalisationFactor(rflrun.snorm * std::sqrt(nl));
    equiv = rflrun.snorm > 0.0 ? static_cast<int>(std::lround(1.0 / (rflrun.snorm * rflrun.snorm))) : 0;
    double cs[3];
    for (int i = 0; i < 3; ++i) cs[i] = std::cos(fouprm.angdeg[static_cast<size_t>(i)] * std::acos(-1.0) / 180.0);
    vol = fouprm.cell[0] * fouprm.cell[1] * fouprm.cell[2] *
          std::sqrt(std::max(0.0, 1.0 - cs[0] * cs[0] - cs[1] * cs[1] - cs[2] * cs[2] + 2.0 * cs[0] * cs[1] * cs[2]));
}

void datsec(int& status) {
    status = 0;
    datcom = DataCom{};
    datcom.reflfmt = "(3i4,2f8.2)";
    setRadiation(0);
    // Run values for the later sections: list 7 is marked as never
    // normalized until the normalization stores the Wilson scale there.
    lists::startReflectionRun(500);

    startWorkStore();
    sectionBanner(
        "(/,/,/,A1,78('+'),/,/,' ZIX97 : Data routine                  ',26X,'Release  97.01',/,/,' ',20A4,/,' ',"
        "78('+'),/,/)");
    {
        // No operators until the symbol is interpreted.
        SpaceGroup g = spaceGroup();
        g.nsym = 0;
        setSpaceGroup(g);
    }
    rflin = ReflInput{};
    stprog(" Reading data ", 14, 0, 0);
    int ios = 0;
    if (opndir(kScrUnit, "", 0, kScrRecBytes, 1, ios) != 0) {
        reportError(formatText("(' Open error, code =',I5,' file is ',A)", {ios, "scratch"}), status);
        return;
    }

    std::string fname, fmt;
    int nper = 1, seed = 0, transfl = 0, mtx[3][3];
    datdir(fname, fmt, nper, status, seed, transfl, mtx);
    datcom.seed = seed;
    if (status < 0) {
        closeUnit(kScrUnit);
        return;
    }

    double atoms = 0.0, vol = 0.0;
    int equiv = 0;
    cellSummary(atoms, equiv, vol);
    listing("(/,19X,'Number of atoms in asymmetric unit = ',F8.2,/,11X,'Equivalent number of equal atoms in primitive cell "
        "=',I6,/,30X,'Cell volume =',F8.2,/,26X,'Volume per atom =',F8.2,/)",
        {atoms, equiv, vol, celcon.ntot > 0 ? vol / celcon.ntot : 0.0});

    if (datcom.reflunit == kUnitInput) {
        closeUnit(kScrUnit);
        return;
    }

    // Reflections to phase by default; 50 more with a single operator,
    // counted as for the atoms above (a centrosymmetric group's operators
    // halved), so P1 and P-1 alike.
    int n = static_cast<int>(4.5 * atoms + 100.5);
    if (std::max(spaceGroup().nsym, 1) == 1) n += 50;
    n = std::min(n, 1500);
    lists::setReflectionsToPhase(n + std::min(1500 - n, 100) / 2, static_cast<float>(datcom.knownfl));

    if (runctl.radiation != 2) {
        int nacc = 0;
        rdrefl(fname, fmt, nacc, status, nper, transfl, mtx);
        if (status < 0) {
            closeUnit(kScrUnit);
            return;
        }
    }
    mkl7(0, datcom.seed);
    mkl6();
    if (status >= 0) dskfls();
    closeUnit(kScrUnit);
}

}  // namespace zix::crystal
