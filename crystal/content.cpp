// Cell content, scattering factors and fragments: see content.h.
#include "crystal/content.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "control/dirline.h"
#include "control/numeric.h"
#include "control/runctl.h"
#include "control/section.h"
#include "crystal/datsec.h"
#include "crystal/rdrefl.h"
#include "crystal/spacegroup.h"
#include "crystal/speclib.h"
#include "lists/crystal_lists.h"
#include "lists/layout/content.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "platform/format.h"
#include "platform/units.h"

using zix::control::besideJob;
using zix::control::DirInts;
using zix::control::dirnum;
using zix::control::DirReals;
using zix::control::DirectiveLine;
using zix::control::kUnitAux;
using zix::control::lnorm;
using zix::control::locase;
using zix::control::nxword;
using zix::control::padded;
using zix::control::reportError;
using zix::control::sortri;
using zix::lists::celcon;
using zix::lists::dskfls;
using zix::lists::FetchedList;
using zix::lists::fetchList;
using zix::lists::fouprm;
using zix::lists::getl3;
using zix::lists::kMaxPeaks;
using zix::lists::lststo;
using zix::lists::pktab;
using zix::lists::setStoreNext;
using zix::platform::formatText;
using zix::platform::closeUnit;
using zix::platform::opnseq;
using zix::platform::rdline;
using zix::platform::trimmedFileName;
using zix::platform::Word;

namespace zix::crystal {

namespace l3 = lists::l3;


namespace {

// Working length of the line buffers, the same 80 characters to which DirectiveLine::text is
// padded.
constexpr int kLen = 80;

// One atom line "El x y z [occ]" whose symbol word was taken off: 0, or -1.
int readAtomLine(std::string& line, const std::string& word, int& natom) {
    DirReals r{};
    DirInts iv{};
    int cnt = 0, st = 0;
    dirnum(line, kLen, r, iv, cnt, st);
    // Three coordinates are required and a fourth number is the occupancy; more numbers, or
    // something that is no number, refuse the line.
    if (st < 0 || cnt < 3 || cnt > 4) return -1;
    if (natom >= kMaxPeaks) return -1;
    // The count goes up only after all checks, so a refused line leaves natom and the peak table
    // as they were. Atoms are numbered from 1.
    ++natom;
    const size_t a = static_cast<size_t>(natom);
    // The symbol is held as exactly two characters, so a one-letter element gets a trailing blank.
    datcom.fragsym[a] = padded(word, 2);
    lists::setPeakSite(natom, static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]));
    // Without an occupancy the site multiplicity decides it (setFragmentOccupancies), once
    // the cell and the space group are known.
    const double occ = cnt == 4 ? r[3] : -1.0;
    lists::setPeakOccupancy(natom, static_cast<float>(occ));
    lists::setPeakHeight(natom, static_cast<float>(occ));
    lists::setPeakCode(natom, 0);
    return 0;
}

// Atoms of all fragments lie one after another in the peak table, so this sum is the number of the
// last atom in use. With fragments of 6 and 4 atoms the next atom is number 11.
int fragmentAtoms() {
    int n = 0;
    for (int f = 1; f <= DataCom::kMaxFrag; ++f) n += datcom.fragn[static_cast<size_t>(f)];
    return n;
}

}  // namespace

// Fills in the atoms that readAtomLine marked with -1. The space-group set-up calls come before
// the loop because sitsym is then run for each marked atom.
void setFragmentOccupancies(int first, int last) {
    reloadSiteLibrary();
    spcini();
    for (int a = first; a <= last; ++a) {
        const size_t i = static_cast<size_t>(a);
        // Zero or more is a value given by the user and is kept. Atoms already filled in are
        // skipped too, so a range may be passed again.
        if (pktab.occ[i] >= 0.0f) continue;
        int site[144] = {}, codes[10] = {};
        double atom[11] = {pktab.x[i], pktab.y[i], pktab.z[i]}, result[11] = {};
        sitsym(site, atom, result, codes, "", 0, 0, 1);
        lists::setPeakOccupancy(a, static_cast<float>(result[10]));
        // Height follows occupancy here as in readAtomLine, so it is set again from the value just
        // stored.
        lists::setPeakHeight(a, pktab.occ[i]);
    }
}

// The most atoms of one kind that a cell content may name.
constexpr double kLargestContentCount = 1.0e6;

// Takes pairs of element symbol and number off the line until it ends or eight pairs are stored,
// the size of nums and syms. Each turn removes the symbol, reads the number, then removes the
// number as a word. On an error count is -1, and the pairs already stored are not to be used.
void condir(std::string& line, std::string& word, int nums[8], std::string syms[8], int& count) {
    count = 0;
    int rem = 0, nw = 0;
    while (true) {
        nxword(line, kLen, rem, word, kLen, nw);
        if (nw <= 0) return;
        // A symbol with nothing behind it has no number, which makes the whole line an error.
        if (rem < 0) {
            count = -1;
            return;
        }
        syms[count] = padded(word, 2);
        DirReals r{};
        DirInts iv{};
        int cnt = 0, st = 1;
        dirnum(line, kLen, r, iv, cnt, st);
        // A count no cell can hold is refused before anything multiplies it.
        if (st < 0 || cnt < 1 || r[0] < 0.0 || r[0] > kLargestContentCount) {
            count = -1;
            return;
        }
        // The integer part is taken, so a count of 6.7 is stored as 6.
        nums[count] = iv[0];
        ++count;
        nxword(line, kLen, rem, word, kLen, nw);
        if (rem < 0 || count >= 8) return;
    }
}

// Reads one element symbol and up to nine values into a new table entry. The result is the number
// of values read, 9 for a full set, 0 when a continuation line is lacking, or -1 when there is no
// symbol, nothing after it, or no free entry.
void sfcdir(std::string& line, std::string& word, std::span<const DirectiveLine> lines, size_t& next, int& result) {
    int rem = 0, nw = 0;
    nxword(line, kLen, rem, word, kLen, nw);
    if (nw <= 0 || rem < 0) {
        result = -1;
        return;
    }
    if (datcom.nsfac >= DataCom::kMaxEntries) {
        result = -1;
        return;
    }
    // The entry is claimed before its values are read, so it stays in the table even when the list
    // turns out short; values not read are 0.
    const int e = ++datcom.nsfac;
    datcom.sfsym[static_cast<size_t>(e)] = padded(word, 2);
    datcom.sfval[static_cast<size_t>(e)].fill(0.0);
    int n = 0;
    while (n < 9) {
        nxword(line, kLen, rem, word, kLen, nw);
        if (nw <= 0) break;
        // A word starting with "=" continues the list on the next directive line. Advancing next
        // here keeps the caller from taking that line as a directive of its own.
        if (word[0] == '=') {
            if (next >= lines.size()) {
                result = 0;
                return;
            }
            line = lines[next++].text;
            int sig = 0;
            lnorm(line, kLen, sig);
            continue;
        }
        DirReals r{};
        DirInts iv{};
        int cnt = 0, st = 1;
        dirnum(word, kLen, r, iv, cnt, st);
        if (st < 0 || cnt < 1) break;
        datcom.sfval[static_cast<size_t>(e)][static_cast<size_t>(n++)] = r[0];
    }
    result = n;
}

// Reads atom lines until a directive follows (status 0), the lines run out (status 1) or a line is
// wrong (status -1). Each way out records the fragment's atom count first, since fragmentAtoms
// relies on it to place the next fragment.
void frgdir(std::string& line, int rem, std::string& word, std::string& copy, std::span<const DirectiveLine> lines,
            size_t& next, int& status) {
    status = 0;
    int natom = fragmentAtoms();
    const int f = datcom.nfrag;
    const int start = natom;
    auto record = [&]() { datcom.fragn[static_cast<size_t>(f)] = natom - start; };
    // Something left on the frag line itself is taken as the first atom; otherwise reading starts
    // with the next line.
    bool fromFragLine = rem >= 0;
    while (true) {
        if (!fromFragLine) {
            if (next >= lines.size()) {
                record();
                status = 1;
                return;
            }
            // nxword and locase change line and word, so the untouched line is kept in copy to be
            // handed back if it proves to be a directive.
            copy = lines[next++].text;
            line = copy;
            int sig = 0;
            lnorm(line, kLen, sig);
            if (sig < 0) continue;
        }
        fromFragLine = false;
        int r2 = 0, nw = 0;
        nxword(line, kLen, r2, word, kLen, nw);
        locase(word, kLen);
        // Element symbols have at most two letters, so a longer first word cannot begin an atom
        // line.
        if (nw > 2) {
            // The next directive (or the "frag" line itself when its own
            // first word is one): it goes back to the directive loop.
            record();
            line = copy;
            --next;
            status = 0;
            return;
        }
        if (r2 < 0 || readAtomLine(line, word, natom) != 0) {
            record();
            status = -1;
            return;
        }
    }
}

// The same atom lines as in frgdir, but read from a file to its end. No directive can follow here,
// so a longer first word does not end the list; its first two characters become the symbol.
void frgfil(std::string& line, int rem, std::string& word, std::string& copy, int& status) {
    status = 0;
    const std::string name = besideJob(trimmedFileName(line));
    int natom = fragmentAtoms();
    const int f = datcom.nfrag;
    const int start = natom;
    int ios = 0;
    if (opnseq(kUnitAux, name, kLen, 0, 2, 1, ios) != 0) {
        const std::string t = formatText("(' Open error, code =',I5,' file is ',A)", {ios, name});
        reportError(t);
        status = -1;
        return;
    }
    int nline = 0;
    while (true) {
        std::string text;
        const int st = rdline(kUnitAux, text);
        if (st < 0) break;
        // Counted before the blank-line test, so the number in an error message is the true line
        // number in the file.
        ++nline;
        bool bad = st > 0;
        if (!bad) {
            line = padded(text, kLen);
            int sig = 0;
            lnorm(line, kLen, sig);
            copy = line;
            if (sig < 0) continue;
            int r2 = 0, nw = 0;
            nxword(line, kLen, r2, word, kLen, nw);
            locase(word, kLen);
            bad = (r2 < 0 && nw <= 2) || readAtomLine(line, word, natom) != 0;
        }
        if (bad) {
            // The code shown is the reader's own status when reading failed, and 0 when the line
            // was read but is not a valid atom line.
            const std::string t = formatText("(' Read error, code =',I5,' line number ',I5,'  File is ',A)",
                                         {st > 0 ? st : 0, nline, name});
            reportError(t);
            closeUnit(kUnitAux);
            status = -1;
            return;
        }
    }
    closeUnit(kUnitAux);
    datcom.fragn[static_cast<size_t>(f)] = natom - start;
    // Missing occupancies are worked out at once, whereas frgdir leaves the -1 marks in place. The
    // cell and space group must therefore be known when the file is read.
    setFragmentOccupancies(start + 1, natom);
    line = padded("continue ", kLen);
}

// Puts the values given by directives into the species records of list 3: two per anomalous entry,
// one for each wavelength, and nine per scattering-factor entry. anidx and sfidx name the species
// record to change, so they must be set before this runs.
void l3anom() {
    const FetchedList got = fetchList(3);
    const lists::WordView list = got.view();
    const int off = list.count(l3::kRecordOffset);
    const int len = list.count(l3::kRecordLength);
    auto rec = [&](int sp) { return list.at(l3::recordWord(off, len, sp)); };
    for (int e = 1; e <= datcom.nanom; ++e) {
        const lists::WordView r = rec(datcom.anidx[static_cast<size_t>(e)]);
        r.set(l3::sp::kWave1, datcom.anval[static_cast<size_t>(e)][0]);
        r.set(l3::sp::kWave2, datcom.anval[static_cast<size_t>(e)][1]);
    }
    for (int e = 1; e <= datcom.nsfac; ++e) {
        const lists::WordView r = rec(datcom.sfidx[static_cast<size_t>(e)]);
        const auto& v = datcom.sfval[static_cast<size_t>(e)];
        // The ninth value read by sfcdir is the constant term; the first eight are the
        // coefficients.
        r.set(l3::sp::kConstant, v[8]);
        for (int j = 0; j < 8; ++j) r.set(l3::sp::kCoefficients[j], v[static_cast<size_t>(j)]);
    }
    // The list was changed in place and its length is the same, so it is stored again from its
    // fetched position.
    setStoreNext(got.first);
    lststo(3, got.length());
    dskfls();
}

// Gives each species its mean scattering factor over the reflections, as a measure of its
// effective scattering power. Reflections are sorted into shells of sin²θ/λ², the factor is worked
// out once per shell at its mean, and shells are weighted by their share of reflections. Without
// reflections the stored values are 0.
void l3elec() {
    const int nsp = celcon.nsp;
    std::vector<double> zeff(static_cast<size_t>(nsp) + 1, 0.0);
    const int nr = rflin.nrec;
    const int r1 = nr < 101 ? 100 : nr;
    // The number of shells grows with the logarithm of the number of reflections: 100 or fewer
    // give 5, 5000 give 19, and 30 is the limit.
    const int nsh = std::clamp(static_cast<int>(8.0 * std::log10(0.05 * r1 + 0.5)), 1, 30);
    std::vector<int> cnt(static_cast<size_t>(nsh) + 1, 0);
    std::vector<double> sum(static_cast<size_t>(nsh) + 1, 0.0);
    // Avoids a division by zero when no maximum has been set.
    const double s2m = rflin.s2max > 0.0 ? rflin.s2max : 1.0;
    ScrBlock blk{};
    const int nblk = (nr + kScrPerBlock - 1) / kScrPerBlock;
    for (int b = 1; b <= nblk; ++b) {
        readScratchBlock(b, blk);
        // The second condition ends the loop inside the last block, which may be only partly
        // filled.
        for (int s = 0; s < kScrPerBlock && (b - 1) * kScrPerBlock + s < nr; ++s) {
            const Word* w = &blk[static_cast<size_t>(6 * s)];
            const double s2 = sthlSquared(fouprm.s2c.data(), w[0].i(), w[1].i(), w[2].i());
            // Shells count from 1. With 5 shells and a maximum of 0.5, a value of 0.25 gives 3.5
            // and so shell 3; the maximum itself would give 6 and is put into shell 5.
            const int sh = std::min(static_cast<int>(s2 * nsh / s2m + 1.0), nsh);
            cnt[static_cast<size_t>(sh)] += 1;
            sum[static_cast<size_t>(sh)] += s2;
        }
    }
    for (int sh = 1; sh <= nsh && nr > 0; ++sh) {
        if (cnt[static_cast<size_t>(sh)] == 0) continue;
        // Shells of 300 and 700 reflections with factors 20 and 10 give 0.3 * 20 + 0.7 * 10 = 13.
        const double w = static_cast<double>(cnt[static_cast<size_t>(sh)]) / nr;
        const double s2 = sum[static_cast<size_t>(sh)] / cnt[static_cast<size_t>(sh)];
        for (int sp = 1; sp <= nsp; ++sp) {
            double f = 0.0;
            for (int i = 0; i < 4; ++i) {
                const double bs = celcon.b[static_cast<size_t>(sp)][static_cast<size_t>(i)] * s2;
                // Beyond an exponent of 60 the term is below 1e-26 of its amplitude and is left
                // out. The sum covers the four exponential terms, without the constant.
                if (bs <= 60.0) f += celcon.a[static_cast<size_t>(sp)][static_cast<size_t>(i)] * std::exp(-bs);
            }
            zeff[static_cast<size_t>(sp)] += w * f;
        }
    }
    const FetchedList got = fetchList(3);
    const lists::WordView list = got.view();
    const int off = list.count(l3::kRecordOffset);
    const int len = list.count(l3::kRecordLength);
    for (int sp = 1; sp <= nsp; ++sp) {
        list.at(l3::recordWord(off, len, sp)).set(l3::sp::kOrder, zeff[static_cast<size_t>(sp)]);
        // The value in memory is set along with the one in the list, so that the two agree.
        lists::setSpeciesOrder(sp, static_cast<float>(zeff[static_cast<size_t>(sp)]));
    }
    setStoreNext(got.first);
    lststo(3, got.length());
    dskfls();
}

// Puts the species records of list 3 in the order sortri gives for the size of their order value,
// then stores the list and loads it again. Species numbers change here, so indices taken earlier,
// such as sfidx and anidx, no longer need match.
void srtcon() {
    const FetchedList got = fetchList(3);
    const lists::WordView list = got.view();
    const int nsp = list.count(l3::kSpeciesCount);
    const int off = list.count(l3::kRecordOffset);
    const int len = list.count(l3::kRecordLength);
    std::vector<float> key(static_cast<size_t>(nsp));
    std::vector<int> idx(static_cast<size_t>(nsp));
    // A full copy of the records is needed because they are rewritten in place, and a record could
    // be overwritten before it is moved.
    std::vector<Word> old(static_cast<size_t>(nsp * len));
    for (int sp = 0; sp < nsp; ++sp) {
        const lists::WordView rec = list.at(l3::recordWord(off, len, sp + 1));
        // The sign is ignored for sorting only; the record keeps its signed value.
        key[static_cast<size_t>(sp)] = std::fabs(rec.get(l3::sp::kOrder));
        idx[static_cast<size_t>(sp)] = sp;
        for (int j = 0; j < len; ++j) old[static_cast<size_t>(sp * len + j)] = rec.word(j + 1);
    }
    sortri(key.data(), idx.data(), nsp);
    for (int sp = 0; sp < nsp; ++sp) {
        const lists::WordView rec = list.at(l3::recordWord(off, len, sp + 1));
        // After sorting, idx holds for each new place the old number of the record, counted from
        // 0. If idx[0] is 2, the third old record becomes the first.
        for (int j = 0; j < len; ++j) rec.word(j + 1) = old[static_cast<size_t>(idx[static_cast<size_t>(sp)] * len + j)];
        rec.set(l3::sp::kConstant, 0.0);
    }
    setStoreNext(got.first);
    lststo(3, got.length());
    dskfls();
    // Loads the list again so that the species data in memory follow the new order.
    getl3();
}

}  // namespace zix::crystal
