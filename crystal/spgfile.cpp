// The space-group data base Korvane.spg and list 14 (see spgfile.h).
#include "crystal/spgfile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "control/section.h"
#include "crystal/refl6.h"
#include "lists/layout/cell.h"
#include "lists/layout/limits.h"
#include "lists/layout/list_header.h"
#include "lists/layout/ranges.h"
#include "lists/layout/symmetry.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "lists/workstore.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/units.h"

using zix::control::reportError;
using zix::control::runctl;
using zix::control::supfil;
using zix::lists::emptyWorkStore;
using zix::lists::fetchList;
using zix::lists::listPresent;
using zix::lists::lsqctl;
using zix::lists::lsqhdr;
using zix::lists::lsql1;
using zix::lists::lsql2;
using zix::lists::lsqsto;
using zix::lists::lsqstore;
using zix::lists::lstctl;
using zix::lists::lstrd;
using zix::lists::releaseStore;
using zix::lists::setWorkStoreNext;
using zix::lists::spaceGroup;
using zix::lists::store;
using zix::platform::formatText;
using zix::platform::FVal;
using zix::platform::backspaceUnit;
using zix::platform::closeUnit;
using zix::platform::opnseq;
using zix::platform::readFormatted;
using zix::platform::trimmed;
using zix::platform::writeFormatted;

namespace zix::crystal {

namespace l14 = lists::l14;

namespace {

// The format has room for 12 + 100 numbers, but readRecord asks for 60: six limits, six counts and
// 48 numbers of conditions, which is nine whole conditions of five.
const char* const kRecordFormat = "(A10,2I5,6F5.1,1X,6F2.0,1X,20(3F3.0,2F5.1))";

// Reads one record: its name field, link, number and 60 numbers.
int readRecord(int unit, std::string& name, int& link, int& number, std::vector<double>& nums) {
    name.assign(10, ' ');
    nums.assign(60, 0.0);
    // The size of the span sets how many numbers are read; spgfnd takes a result of 0 as success.
    return readFormatted(unit, kRecordFormat, {name, link, number, std::span<double>(nums)});
}

}  // namespace

// out gets six limits, then for each limit a count followed by its conditions of five words.
// Counts of 1, 0, 2, 0, 0, 0 write 12 + 15 = 27 words but add 15 to count, since the caller adds
// the fixed 12 itself. With nine conditions out must hold 57 words, so two records fit in the 120
// of spgfnd.
void spgunp(const std::string& field, int length, std::span<double> out, std::span<const double> numbers, int& count,
            int prlevel) {
    // The six limits, then per limit its condition count and conditions.
    for (int i = 0; i < 6; ++i) out[i] = numbers[i] != 0.0 ? 1.0 / numbers[i] : 0.0;
    int in = 12, o = 6, conditions = 0;
    for (int lim = 0; lim < 6; ++lim) {
        int c = static_cast<int>(numbers[6 + lim]);
        // At in = 12 at most 48 / 5 = 9 conditions fit, and a negative count becomes 0. The
        // clamped value is what goes into out, so code that later walks out by its counts stays in
        // step with the words written.
        c = std::max(0, std::min(c, (60 - in) / 5));  // what the 60 numbers can hold
        out[o++] = c;
        for (int k = 0; k < c; ++k) {
            out[o++] = numbers[in];
            out[o++] = numbers[in + 1];
            out[o++] = numbers[in + 2];
            // The constant term is stored as a denominator: 4 becomes 0.25, and 0 stays 0 instead
            // of being divided by. The divisor after it is copied unchanged.
            out[o++] = numbers[in + 3] != 0.0 ? 1.0 / numbers[in + 3] : 0.0;
            out[o++] = numbers[in + 4];
            in += 5;
        }
        conditions += c;
    }
    count += 5 * conditions;
    if (prlevel > 0) {
        std::vector<double> shown(60, 0.0);
        for (int i = 0; i < 60 && i < static_cast<int>(out.size()); ++i) shown[i] = out[i];
        std::string f = field;
        f.resize(16, ' ');
        writeFormatted(runctl.lstunit, "(1X,A16,I5,6(/,1X,10F7.3))", {f, count, FVal::doubles(shown)});
    }
    (void)length;
}

// Scans the file from its start for an exact name match, then moves relative to the matched record
// to reach the second one. status is written only when the open fails, so a caller must set it
// beforehand; a plain miss shows as a return of 0 with count 0.
int spgfnd(const char symbol[16], std::span<double> words, int& count, int unit, int& status, int prlevel) {
    // Compact: no leading blanks, one blank after each run of characters.
    std::string sym;
    // Turns "  p  21/c" into "p 21/c". The blank kept after the last group does no harm, because
    // the string is padded with blanks to 16 anyway.
    for (int i = 0; i < 16; ++i) {
        const char c = symbol[i];
        if (c == ' ') {
            if (!sym.empty() && sym.back() != ' ') sym.push_back(' ');
        } else {
            sym.push_back(c);
        }
    }
    sym.resize(16, ' ');
    std::fill(words.begin(), words.end(), 9.9);
    count = 0;

    int iostat = 0;
    const std::string file = trimmed(supfil.spg.empty() ? std::string("Korvane.spg") : supfil.spg);
    if (opnseq(unit, file, 80, 300, 2, 1, iostat) != 0) {
        const std::string msg = formatText("(' Open error, code =',I5,' file is ',A)", {iostat, file});
        reportError(msg);
        status = -2;
        return 0;
    }
    std::string name;
    int link = 0, number = 0;
    std::vector<double> nums;
    while (readRecord(unit, name, link, number, nums) == 0) {
        std::string key = name;
        // Both sides are 16 characters wide for the comparison. The name field holds ten, so a
        // symbol with characters beyond the tenth finds no record.
        key.resize(16, ' ');
        if (trimmed(key) == "$$$$") break;
        if (key != sym) continue;
        const int found = number;
        count = 12;
        spgunp(name, 10, words, nums, count, prlevel);
        // The second (Patterson) record; the records skipped on the way
        // leave the link of the first alone.
        bool ok = true;
        int l2 = 0, n2 = 0;
        std::string name2;
        std::vector<double> nums2;
        // After the match the unit stands just behind that record. A link of 1 needs no move, and
        // 3 skips two records so that the read below takes the third. A link of 0 backspaces
        // twice, over the match and the record before it, and the read then takes that earlier
        // record; -1 backspaces three times.
        if (link > 1) {
            for (int k = 0; k < link - 1 && ok; ++k) ok = readRecord(unit, name2, l2, n2, nums2) == 0;
        } else if (link <= 0) {
            for (int k = 0; k < -link + 2 && ok; ++k) ok = backspaceUnit(unit) == 0;
        }
        if (ok && readRecord(unit, name2, l2, n2, nums2) == 0) {
            // The second record starts right behind the first: with two conditions in the first,
            // count is 22 and the second goes to words[22] onward. mkl14 finds this place again by
            // walking the counts.
            const int first = count;
            count += 12;
            spgunp(name2, 10, words.subspan(static_cast<size_t>(first)), nums2, count, prlevel);
            closeUnit(unit);
            return found;
        }
        // A second record that cannot be reached or read: not found, as for
        // any record that cannot be read.
        std::fill(words.begin(), words.end(), 9.9);
        break;
    }
    if (prlevel > 0) writeFormatted(runctl.lstunit, "(2X,'string not found')", {});
    count = 0;
    closeUnit(unit);
    return 0;
}

namespace {

// One limit table (Fourier or Patterson) at work-store index t, from the
// unpacked record at e (nullptr: defaults). Returns the words written and
// the number of limits that carry conditions; a1, a2 the axes A1 and A2.
int buildTable(int t, const double* e, int family, const double edge[3], int& withCond, int& a1, int& a2) {
    const lists::WordView table = lsqstore.view(t);
    double row[3][l14::row::kLength];
    // Default limits as fractions of the cell: 0 to 1/2 in x and y, 0 to 1 in z. Family 1 widens y
    // to 1, and families from 3 up halve z. An entry from the data base replaces all six below.
    for (int ax = 0; ax < 3; ++ax) {
        row[ax][0] = 0.0;
        row[ax][1] = ax == 2 ? 1.0 : 0.5;
        row[ax][2] = 0.3;
        row[ax][3] = 0.0;
        row[ax][4] = 0.0;
        row[ax][5] = 0.0;
    }
    if (family == 1) row[1][1] = 1.0;
    if (family >= 3) row[2][1] = 0.5;
    int next = l14::kFirstGroup;  // condition groups follow the three rows
    withCond = 0;
    if (e != nullptr) {
        // The limits come in pairs per axis, so e[3] is the upper limit of y: row 3 / 2 = 1, place
        // 3 % 2 = 1.
        for (int i = 0; i < 6; ++i) row[i / 2][i % 2] = e[i];
        int o = 6;
        for (int lim = 0; lim < 6; ++lim) {
            const int c = static_cast<int>(e[o]);
            if (c > 0) {
                // Words are numbered from 1, so next - 1 is the group's offset from the table
                // start; prtl14 adds the 1 back. An offset of 0 means that the limit has no
                // conditions.
                row[lim / 2][l14::row::kConditionAt[lim % 2].word - 1] = next - 1;
                const lists::WordView group = table.at(next);
                group.set(l14::cond::kCount, c);
                for (int k = 0; k < l14::cond::kLength * c; ++k) group.word(k + 2).setr(e[o + 1 + k]);
                next += 1 + l14::cond::kLength * c;
                ++withCond;
            }
            // This step stands outside the test because a limit without conditions still takes up
            // its count word.
            o += 1 + l14::cond::kLength * c;
        }
    }
    int upper[3];
    for (int ax = 0; ax < 3; ++ax) {
        // Grid divisions at about 0.3 per step, cut to a multiple of four: an edge of 10 gives 33,
        // then 32. An edge of 1.1 gives 3, then 0, which is why prtl14 tests for 0 before
        // dividing.
        int n = static_cast<int>(edge[ax] / 0.3);
        n -= n % 4;
        row[ax][l14::row::kStep.word - 1] = 1.0;
        row[ax][l14::row::kGrid.word - 1] = n;
        // From here the limits are in grid steps, so 0.5 on 32 divisions is stored as 16. A limit
        // of 1/3 stays fractional in the row; upper truncates it just for the choice of axes.
        row[ax][l14::row::kLower.word - 1] *= n;
        row[ax][l14::row::kUpper.word - 1] *= n;
        upper[ax] = static_cast<int>(row[ax][l14::row::kUpper.word - 1]);
        const lists::WordView r = table.at(l14::rowWord(ax + 1));
        for (int k = 0; k < l14::row::kLength; ++k) r.word(k + 1).setr(row[ax][k]);
    }
    // a1 is the axis with the smallest upper limit and a2 the larger of the other two; ties go to
    // the earlier axis. Uppers of 16, 16, 32 give x and z, returned as 1 and 3.
    a1 = 0;
    for (int ax = 1; ax < 3; ++ax)
        if (upper[ax] < upper[a1]) a1 = ax;
    a2 = -1;
    for (int ax = 0; ax < 3; ++ax)
        if (ax != a1 && (a2 < 0 || upper[ax] > upper[a2])) a2 = ax;
    ++a1;
    ++a2;
    return next - 1;
}

}  // namespace

// Works in the work store: lists 1 and 2 are loaded first, list 14 is built behind them and then
// stored. status is 0 on every path, including the early returns that store nothing.
void mkl14(int& status) {
    status = 0;
    emptyWorkStore();
    // Taken before the load, because lsql1 puts list 1 at the next free index and the cell is read
    // from there.
    const int f1 = lstctl.lsqnxt;
    if (lsql1() != 0) return;
    if (lsql2() != 0) return;
    const lists::WordView cell = lsqstore.view(f1);
    const double edge[3] = {cell.get(lists::l1::kCell[0]), cell.get(lists::l1::kCell[1]), cell.get(lists::l1::kCell[2])};
    const int family = spaceGroup().family;
    char symbol[16];
    const lists::WordView tail = lsqstore.view(lsqctl.opend);
    for (int i = 0; i < lists::l2::tail::kSymbol.count; ++i) symbol[i] = tail.get(lists::l2::tail::kSymbol[i])[0];
    std::vector<double> entry(kSpgWords, 9.9);
    int count = 0, st = 0;
    // A miss and a failed open both give 0 here, and both lead to the default tables below.
    const int number = spgfnd(symbol, entry, count, kSpgUnit, st);
    if (number > 0)
        writeFormatted(runctl.lstunit, "(/,' Space Group Number =',I5)", {number});
    else
        writeFormatted(runctl.lstunit, "(/,' Space Group Symbol not found in Zix Data Base')", {});

    // The list, built behind the loaded lists.
    const int L = lstctl.lsqnxt;
    // Checked before the first word is written. Each table needs at most 18 words of rows, six
    // counts and 45 words of conditions, so the two take up to 138 and the rest is for the header.
    if (L + 300 > lstctl.lsqlim) return;
    lsqhdr(14);
    const lists::WordView list = lsqstore.view(L);
    list.set(lists::head::kForm, 1.0);
    list.set(l14::kFourierOffset, l14::kHeaderLength);
    list.set(l14::kRowLength, l14::row::kLength);
    list.set(l14::kConditionLength, l14::cond::kLength);
    list.set(l14::kTwentyWord, 20.0);
    list.set(l14::kOneWord, 1.0);
    list.set(l14::kZero[0], 0.0);
    list.set(l14::kZero[1], 0.0);
    list.set(l14::kUnused, 0.0);
    list.set(l14::kGroupNumber, number);
    const double* first = number > 0 ? entry.data() : nullptr;
    // count covers both records, so the length of the first is found by walking its six counts: 12
    // words without conditions, 22 with two.
    int firstLen = 12;
    if (number > 0) {
        int o = 6;
        for (int lim = 0; lim < 6; ++lim) o += 1 + l14::cond::kLength * static_cast<int>(entry[o]);
        firstLen = o;
    }
    const double* second = number > 0 ? entry.data() + firstLen : nullptr;
    int condF = 0, condP = 0, f1a = 0, f2a = 0, p1a = 0, p2a = 0;
    const int tf = lists::storeIndex(L, l14::kHeaderLength + 1);
    const int nf = buildTable(tf, first, family, edge, condF, f1a, f2a);
    // The second table follows directly on the first, whose length depends on its conditions, so
    // the Fourier table has to be built first.
    const int tp = tf + nf;
    const int np = buildTable(tp, second, family, edge, condP, p1a, p2a);
    list.set(l14::kFourierConditions, condF);
    // The axis numbers 1, 2 and 3 add up to 6, so taking off the two chosen ones leaves the third.
    list.set(l14::kFourierThirdAxis, 6 - f1a - f2a);
    list.set(l14::kFourierA2, f2a);
    // Kept relative to the start of the list, since getl14 may load it at another index and adds
    // that index back.
    list.set(l14::kPattersonOffset, tp - L);
    list.set(l14::kPattersonThirdAxis, 6 - p1a - p2a);
    list.set(l14::kPattersonA2, p2a);
    lsqsto(14, l14::kHeaderLength + nf + np);
}

// Copies the list from the store to the work store. A return of 0 also covers a list that does not
// fit, and p is then left as it was.
int getl14(L14Ptrs& p) {
    if (!listPresent(14)) return 0;
    int times = 0, count = 0;
    lstrd(14, times, lstctl.strbas, count);
    count = count < 0 ? -count : count;
    const int at = lstctl.lsqnxt;
    if (at < 1 || at + count - 1 > lstctl.lsqlim) return 0;
    for (int i = 0; i < count; ++i) lsqstore(at + i) = store(lstctl.strbas + i);
    const lists::WordView list = lsqstore.view(at);
    p.first = at;
    p.fourier = at + list.count(l14::kFourierOffset);
    p.patterson = at + list.count(l14::kPattersonOffset);
    p.rowlen = l14::row::kLength;
    p.condlen = l14::cond::kLength;
    p.length = count;
    // Without this step the next list loaded would overwrite list 14 while p still points to it.
    setWorkStoreNext(at + count);
    return at;
}

void prtl14() {
    if (!listPresent(14)) {
        int st = 0;
        // The status is not looked at; if no list was stored, getl14 returns 0 and nothing is
        // printed.
        mkl14(st);
    }
    L14Ptrs p;
    const int at = getl14(p);
    if (at == 0) return;
    const lists::WordView list = lsqstore.view(at);
    const int number = list.count(l14::kGroupNumber);
    if (number < 1) {
        writeFormatted(runctl.lstunit, "(/,' Space Group Symbol not found in Zix Data Base')", {});
        return;
    }
    writeFormatted(runctl.lstunit, "(/,' Space Group Number =',I5)", {number});
    static const char* const axis[3] = {"x", "y", "z"};
    auto table = [&](int t, const char* head) {
        const lists::WordView tab = lsqstore.view(t);
        for (int ax = 0; ax < 3; ++ax) {
            const lists::WordView row = tab.at(l14::rowWord(ax + 1));
            // Undoes the scaling of buildTable: 16 on a grid of 32 prints as 0.500.
            const double n = row.get(l14::row::kGrid);
            const double lo = n != 0.0 ? row.get(l14::row::kLower) / n : 0.0;
            const double hi = n != 0.0 ? row.get(l14::row::kUpper) / n : 0.0;
            if (ax == 0)
                writeFormatted(runctl.lstunit, head, {lo, axis[ax], hi});
            else
                writeFormatted(runctl.lstunit, "(20X,F6.3,' <   ',A1,'   < ',F6.3)", {lo, axis[ax], hi});
        }
        if (list.get(l14::kFourierConditions) < 1.0) return;
        for (int ax = 0; ax < 3; ++ax)
            for (int b = 0; b < 2; ++b) {
                const int off = tab.at(l14::rowWord(ax + 1)).count(l14::row::kConditionAt[b]);
                if (off <= 0) continue;
                const lists::WordView group = tab.at(off + 1);
                const int c = group.count(l14::cond::kCount);
                const char* mm = b == 0 ? "min)" : "max)";
                writeFormatted(runctl.lstunit, "(I3,' condition on ',A1,'(',2A2)", {c, axis[ax], std::string_view(mm, 2),
                                                              std::string_view(mm + 2, 2)});
                for (int k = 0; k < c; ++k) {
                    // j runs from 1 to 5: the x, y and z coefficients, the constant term as a
                    // fraction, and the divisor of the whole bracket.
                    auto v = [&](int j) { return static_cast<double>(group.word(l14::conditionWord(k + 1, j)).r()); };
                    writeFormatted(runctl.lstunit,
                         "(1X,A1,'(',2A2,1X,A1,' [ (',F5.2,' * x )',' + (',F5.2,' * y )',' + (',F5.2,"
                         "' * z )',' +',F5.2,' ] /',F5.2)",
                         {axis[ax], std::string_view(mm, 2), std::string_view(mm + 2, 2), b == 0 ? ">" : "<", v(1),
                          v(2), v(3), v(4), v(5)});
                }
            }
    };
    table(p.fourier, "(/,' Fourier limits   : ',F6.3,' <   ',A1,'   < ',F6.3)");
    table(p.patterson, "(/,' Patterson limits : ',F6.3,' <   ',A1,'   < ',F6.3)");
}

void printList18() {
    namespace l18 = lists::l18;
    releaseStore();
    if (!listPresent(18)) return;
    const lists::WordView w = fetchList(18).view();
    const int u = runctl.lstunit;
    writeFormatted(u, "(/,' Max of equivalent indicies : ',3I4)",
         {w.get(l18::kMaxIndex[0]), w.get(l18::kMaxIndex[1]), w.get(l18::kMaxIndex[2])});
    writeFormatted(u, "(' General conditions :')", {});
    writeFormatted(u, "(26X,' observed',20X,' to be used',/,11X,2(10X,' min.',10X,' max.'))", {});
    static const char* const hkl[3] = {"h", "k", "l"};
    // Each name must be exactly 12 characters, as it is cut into six pieces of two for the 6A2
    // below. Columns from the fourth on index this table with c - 3, so it has to grow with
    // kColumns.
    static const char* const names[6] = {"    /fo/    ", "(sn(t)/l)**2", "    /fc/    ",
                                         "  [fo]/[fc] ", "[fo-fc]/[fo]", "  2theta    "};
    for (int c = 0; c < l18::kColumns; ++c) {
        // Observed minimum and maximum, then the range to be used.
        const lists::WordView col = w.at(l18::columnWord(c + 1));
        const double v[4] = {col.get(l18::col::kObservedMin), col.get(l18::col::kObservedMax),
                             col.get(l18::col::kUsedMin), col.get(l18::col::kUsedMax)};
        if (c < 3) {
            writeFormatted(u, "(7X,A2,4X,4(F12.0,3X))", {hkl[c], v[0], v[1], v[2], v[3]});
        } else {
            const std::string_view n(names[c - 3], 12);
            writeFormatted(u, "(1X,6A2,2X,4F15.5)", {n.substr(0, 2), n.substr(2, 2), n.substr(4, 2), n.substr(6, 2),
                                           n.substr(8, 2), n.substr(10, 2), v[0], v[1], v[2], v[3]});
        }
    }
}

// The list must be built first, because printList18 returns without output when list 18 is absent.
void rngprt() {
    mkl18();
    printList18();
}

}  // namespace zix::crystal
