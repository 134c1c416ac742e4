/*
 * Gathers the structure summary as text lines, appended in reading order. GenInfo formats most
 * lines from the shared stores; two existing reports that write to the listing go through
 * captureReport, which points the listing unit at a scratch file and reads that file back. The
 * reflection work or the reset of the residual is done before the first line is written.
 * Reflection ranges, Wilson B and phase sets appear only when list 6 is present.
 */
#include "model/geninfo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "control/msgout.h"
#include "control/runctl.h"
#include "crystal/refl6.h"
#include "crystal/spgfile.h"
#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "platform/format.h"
#include "platform/units.h"
#include "platform/word.h"
#include "screen/xwin.h"

namespace zix::model {

namespace {

using platform::FVal;
using platform::formatText;

constexpr int kCaptureUnit = control::kUnitScratch1;
constexpr int kMaxSets = 1000;

// The capture file of the reports that the summary reuses, closed with
// this object.
class CaptureFile {
public:
    // A return of 0 means the unit is open; ios carries the code out for the caller's message.
    // Only a unit opened here is closed again.
    explicit CaptureFile(int& ios) { open_ = platform::opnseq(kCaptureUnit, "", 80, 0, 1, 1, ios) == 0; }
    ~CaptureFile() {
        if (open_) platform::closeUnit(kCaptureUnit);
    }
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;
    bool open() const { return open_; }
    // Runs the report on the file and appends what it wrote to the lines.
    void capture(void (*report)(), std::vector<std::string>& lines) const {
        if (open_) captureReport(kCaptureUnit, report, lines);
    }

private:
    bool open_ = false;
};

// The listing unit pointed elsewhere for as long as this lives.
class ListingRedirect {
public:
    // The member is initialised before the body runs, so it holds the old unit by the time the new
    // one is set.
    explicit ListingRedirect(int unit) : saved_(control::runctl.lstunit) { control::setListingUnit(unit); }
    ~ListingRedirect() { control::setListingUnit(saved_); }
    ListingRedirect(const ListingRedirect&) = delete;
    ListingRedirect& operator=(const ListingRedirect&) = delete;

private:
    int saved_;
};

// One format can yield several records, and each becomes a line of its own.
void add(std::vector<std::string>& lines, std::string_view fmt, std::initializer_list<FVal> items) {
    for (std::string& r : platform::formatRecords(fmt, items)) lines.push_back(std::move(r));
}

// The expression of one coordinate of an operator: its translation when
// above 0.001, then the signed letters.
std::string coordinate(const int row[3], double translation, int sign) {
    std::string e;
    if (translation > 0.001) e = formatText("(f5.3)", {translation});
    static const char letters[] = "xyz";
    for (int c = 0; c < 3; ++c) {
        // The sign turns only the rotation part; the translation stays as stored. Row {1, -1, 0}
        // with 0.5 gives 0.500+x-y, and 0.500-x+y with sign -1.
        const int v = sign * row[c];
        if (v == 0) continue;
        if (v < 0)
            e += '-';
        else if (!e.empty())
            e += '+';
        e += letters[c];
    }
    return e;
}

std::string rightAligned(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// The symbol of species k in the cell-content table: the drawing layer's
// item while it has one, else the cell content's own.
std::string speciesSymbol(int k) {
    // The drawing table counts from 0 and the cell content from 1, hence the shift by one on this
    // line alone.
    if (k >= 1 && k <= screen::chr2tab.count) return screen::chr2tab.item[static_cast<size_t>(k - 1)];
    std::string s = lists::celcon.sym[static_cast<size_t>(k)];
    s.resize(2, ' ');
    return s;
}

void cellContent(std::vector<std::string>& lines) {
    const auto& cc = lists::celcon;
    const bool electron = control::runctl.radiation == 2;
    lines.emplace_back("");
    add(lines, "(' Unit cell contents:')", {});
    if (electron)
        add(lines, "(4X,'Atom',6X,'Symbol',3X,'Number in cell',3X,'Atomic number',3X,'Radius',3X,'Z-eff.')", {});
    else
        add(lines, "(4X,'Atom',6X,'Symbol',3X,'Number in cell',3X,'Atomic number',3X,'Radius')", {});
    const int n = std::clamp(cc.nsp, 0, lists::CellContent::kMaxSpecies);
    for (int k = 1; k <= n; ++k) {
        const size_t s = static_cast<size_t>(k);
        std::string name = cc.name[s];
        // Padding to 12 keeps the three substr calls in range and gives each A4 field its four
        // characters.
        name.resize(12, ' ');
        const std::string a = name.substr(0, 4), b = name.substr(4, 4), c = name.substr(8, 4);
        if (electron)
            add(lines, "(2X,3A4,2X,A2,I13,I16,5X,F9.3,F9.3)",
                {a, b, c, speciesSymbol(k), cc.ncell[s], cc.atnum[s], static_cast<double>(cc.rad[s]),
                 static_cast<double>(cc.order[s])});
        else
            add(lines, "(2X,3A4,2X,A2,I13,I16,5X,F9.3)",
                {a, b, c, speciesSymbol(k), cc.ncell[s], cc.atnum[s], static_cast<double>(cc.rad[s])});
    }
    lines.emplace_back("");
}

// The figures of merit of the stored sets, in the order of their ranking.
void phaseSets(std::vector<std::string>& lines) {
    std::vector<platform::Word> a1(kMaxSets), a2(kMaxSets);
    int ns = 0;
    // A nonzero return leaves the lines untouched, without even a heading.
    if (lists::opnl16(a1, a2, ns) != 0) return;
    add(lines, "('                        Figures of Merit')", {});
    add(lines, "('   Set  (trial)',1X,'  mabs  alcomb R(x,y)',' cphase  cfom',3X,'nund')", {});
    const size_t m = static_cast<size_t>(std::max(lists::rflrd.l16.m, 0));
    std::vector<platform::Word> fom(11);
    std::vector<float> weights(m);
    std::vector<int> phases(m);
    for (int k = 1; k <= ns; ++k) {
        // a2 gives the storage slot of the set ranked k. A slot outside 1..ns falls back on k, so
        // a bad entry still names a set in range: with ns = 5, an entry of 9 at rank 3 reads set
        // 3.
        int slot = static_cast<int>(std::lround(a2[static_cast<size_t>(k - 1)].r()));
        if (slot < 1 || slot > ns) slot = k;
        // The buffers are reused from set to set. A failed read ends the table there, keeping the
        // rows already added.
        if (lists::rdset(slot, fom, weights, phases) != 0) return;
        add(lines, "(I6,'  (',I5,')',5F7.3,I6)",
            {k, static_cast<int>(std::lround(fom[9].r())), static_cast<double>(fom[0].r()),
             static_cast<double>(fom[1].r()), static_cast<double>(fom[2].r()), static_cast<double>(fom[3].r()),
             static_cast<double>(fom[4].r()), static_cast<int>(std::lround(fom[5].r()))});
    }
}

}  // namespace

void captureReport(int unit, void (*report)(), std::vector<std::string>& lines) {
    // The end-of-file mark after the rewind drops the previous report's text; without it, a report
    // that writes nothing would bring the earlier one back. If either step fails, the report is
    // not run at all.
    if (platform::rewindUnit(unit) != 0 || platform::endFileHere(unit) != 0) return;
    {
        // The inner block ends the redirect before the file is read back.
        const ListingRedirect to(unit);
        report();
    }
    platform::flushUnit(unit);
    if (platform::rewindUnit(unit) != 0) return;
    std::string line;
    while (platform::rdline(unit, line) == 0) lines.push_back(line);
}

std::vector<std::string> symmetryOperatorLines(const lists::SpaceGroup& group) {
    std::vector<std::string> out;
    const int n = std::clamp(group.nsym, 0, lists::kMaxOps);
    const int halves = group.centric ? 2 : 1;
    int number = 0;
    for (int half = 0; half < halves; ++half) {
        const int sign = half == 0 ? 1 : -1;
        for (int op = 0; op < n; ++op) {
            // The 1h) is a Hollerith constant that prints the closing parenthesis after the
            // number.
            std::string line = formatText("(i3,1h))", {++number});
            for (int i = 0; i < 3; ++i) {
                line += rightAligned(coordinate(group.rot[op][i], group.trn[op][i], sign), 11);
                line += i < 2 ? ", " : " ";
            }
            out.push_back(line);
        }
    }
    return out;
}

bool GenInfo(std::vector<std::string>& lines) {
    lines.clear();
    const bool reflections = lists::listPresent(6);
    if (reflections) {
        lists::startWorkStore();
        crystal::lsql6();
    } else {
        control::setLastResidual(0.0);
    }

    int ios = 0;
    const CaptureFile capture(ios);
    if (!capture.open()) {
        const std::string text = formatText("(' *** open error GenInfo ***  code =',I5)", {ios});
        control::msgout(0, text, static_cast<int>(text.size()), 0);
    }

    const auto& cell = lists::fouprm;
    add(lines, "(' Cell Parameters:')", {});
    add(lines, "('     a = ',F9.3,'     b = ',F9.3,'     c = ',F9.3)", {cell.cell[0], cell.cell[1], cell.cell[2]});
    add(lines, "(' alpha = ',F9.3,'  beta = ',F9.3,' gamma = ',F9.3)",
        {cell.angdeg[0], cell.angdeg[1], cell.angdeg[2]});
    lines.emplace_back("");

    const lists::SpaceGroup& group = lists::spaceGroup();
    // The symbol is a fixed-size field, so its length is given rather than sought by a terminator.
    std::string symbol(group.symbol, sizeof group.symbol);
    symbol[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(symbol[0])));
    add(lines,
        group.centric ? "(' Space Group Symbol : ',A16,' (centrosymmetric)')"
                      : "(' Space Group Symbol : ',A16,' (noncentrosymmetric)')",
        {symbol});
    for (std::string& l : symmetryOperatorLines(group)) lines.push_back(std::move(l));

    capture.capture(&crystal::prtl14, lines);
    cellContent(lines);

    if (reflections) {
        capture.capture(&crystal::rngprt, lines);
        lines.emplace_back("");
        add(lines, "('Wilson Thermal Factor B(iso) = ',F7.3)", {static_cast<double>(lists::rflrun.bover)});
        lines.emplace_back("");
        if (lists::listPresent(16)) phaseSets(lines);
        lines.emplace_back("");
    }
    // lastr is a fraction: 0.045 prints as 4.50%.
    add(lines, "(' R Factor =',F6.2,'% using ',I3,' atoms')", {100.0 * control::runctl.lastr, lists::pktab.npk});
    return true;
}

}  // namespace zix::model
