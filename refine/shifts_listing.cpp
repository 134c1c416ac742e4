/*
 * Prints what a shift step produced and changes none of it. The parameter rows come first, even
 * for a step that failed. A singular matrix, and after it too few reflections, then ends the
 * listing early with an error. Otherwise the ratio figures, the atom table and the modified atoms
 * follow as the verbosity allows. All three ways out pass through the B(equiv) alarm, which goes
 * to msgout and not to the listing.
 */
#include "refine/shifts_listing.h"

#include <string>
#include <vector>

#include "control/msgout.h"
#include "control/runctl.h"
#include "control/section.h"
#include "platform/format.h"

using zix::control::listing;
using zix::control::msgout;
using zix::control::padded;
using zix::platform::formatText;
using zix::platform::formatRecords;
using zix::platform::FVal;

namespace zix::refine {
namespace {

// A text as n two-character words, the items of an "nA2" field.
std::vector<std::string> twoCharacterWords(const std::string& s, int n) {
    // Padding first keeps substr from starting past the end of a short text, which would throw.
    // "C1" with n = 4 gives "C1" and three blank words.
    const std::string t = padded(s, static_cast<size_t>(2 * n));
    std::vector<std::string> w;
    for (int i = 0; i < n; ++i) w.push_back(t.substr(static_cast<size_t>(2 * i), 2));
    return w;
}

void alarmMessage(const ShiftResult& r) {
    if (r.alarmCount == 0) return;
    std::vector<std::string> labels;
    for (const std::string& l : r.alarmLabels) {
        const std::vector<std::string> w = twoCharacterWords(l, 4);
        // Each label is joined again into one text, since the message format takes a whole label
        // per A item.
        labels.push_back(formatText("(4a2)", {w[0], w[1], w[2], w[3]}));
    }
    std::vector<FVal> items;
    // The count is capped together with the choice of format: 7 atoms print as "at least 5", 3
    // atoms as "3".
    items.emplace_back(r.alarmCount > 5 ? 5 : r.alarmCount);
    items.emplace_back(r.alarm);
    for (const std::string& l : labels) items.emplace_back(l);
    std::vector<std::string> rec;
    formatRecords(r.alarmCount > 5 ? "('at least',I2,' atoms have b(equiv) > ',F6.1,' : ',5A)"
                              : "(I2,' atoms have b(equiv) > ',F6.1,' : ',5A) ",
             std::span<const FVal>(items), rec);
    // Only the first record is sent, so the message stays a single line.
    const std::string msg = rec.empty() ? std::string() : rec.front();
    msgout(0, msg, static_cast<int>(msg.size()), 1);
}

}  // namespace

std::string sngmsg(int row, const std::array<std::string, 2>& labels) {
    // Each label is padded to 8 on its own, so the second starts at w[4] however short the first
    // is.
    const std::vector<std::string> w = twoCharacterWords(padded(labels[0], 8) + padded(labels[1], 8), 8);
    return formatText("(' singularity - relative parameter',I5,' --> ',8A2)",
                  {row, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]});
}

void listShifts(const ShiftResult& r, const std::vector<ShiftAtom>& atoms, int verbosity, int used, int refined) {
    if (verbosity > 1) {
        listing("(' form the new coordinate list',5X,'version  1a',5X,'created  01/4/85,',/,/)");
        listing("(132('-'),/,11X,'blk',14X,'num.par',10X,'num.par.b',10X,'name',11X,'par',16X,'shift.cal.',5X,"
                "'e.s.d.',6X,'ratio',/,132('-'),/)");
    }
    for (const ShiftRow& row : r.rows) {
        if (verbosity > 1) {
            const std::vector<std::string> n = twoCharacterWords(row.name, 4), p = twoCharacterWords(row.slotName, 4);
            // The items must follow the format one for one: three integers, eight A2 words, three
            // reals.
            listing("(10X,I3,16X,I4,12X,I4,15X,4A2,5X,4A2,10X,F10.5,3X,F10.5,2X,F10.5)",
                    {row.block, row.number, row.within, n[0], n[1], n[2], n[3], p[0], p[1], p[2], p[3], row.shift,
                     row.esd, row.ratio});
            if (row.blockEnd) listing("(1X,131(' '))");
        }
    }
    // Tested before tooFew: when both are set, only the singularity is reported. No ratios or atom
    // table follow either error.
    if (r.singular) {
        zix::control::reportError(sngmsg(r.singularRow, parlab(r.singularParam, atoms)));
        alarmMessage(r);
        return;
    }
    if (r.tooFew) {
        zix::control::reportError(formatText("(' too few reflections:',I7,' used for',I6,' parameters')", {used, refined}));
        alarmMessage(r);
        return;
    }
    // Verbosity 0 still prints these figures and a negative one drops them. The errors above and
    // the alarm below do not depend on it.
    if (verbosity >= 0) {
        listing("(' minimum (shift/e.s.d.) =',F7.2,/,' maximum (shift/e.s.d.) =',F7.2,/,"
                "' mean    (shift/e.s.d.) =',F7.2)",
                {r.minRatio, r.maxRatio, r.meanRatio});
        listing("(' sum of the squares of the (shift/e.s.d.) =',F7.2)", {r.sumSquares});
    }
    if (verbosity > 0) {
        listing("(5X,' format : ',5X,'new coordinate',/,20X,'applied shift',/,20X,'calculated e.s.d.',/,/)");
        listing("(/,I3,'  overall parameter(s)',/)", {2});
        listing("(3X,' scale',4X,' ob(iso)',/)");
        // Three lines in the order of the legend: new value, applied shift, e.s.d., each with the
        // scale first and the overall B second.
        listing("(1X,10F10.5)", {r.overall[0], r.overall[1]});
        listing("(1X,10F10.5)", {r.overallShift[0], r.overallShift[1]});
        listing("(1X,10F10.5)", {r.overallEsd[0], r.overallEsd[1]});
        listing("(/,' correction to isotropic temperature factor = ',F9.5,/)", {r.deltaB});
        listing("(1X,' name',2X,' type',1X,' serial',4X,' x',8X,' y',8X,' z',4X,'b(iso)/(11)',2X,' b(12)',4X,"
                "' b(13)',4X,' b(22)',4X,' b(23)',4X,' b(33)',3X,' occ',/)");
        // r.applied runs parallel to atoms, so it needs an entry for each of them.
        for (size_t a = 0; a < atoms.size(); ++a) {
            const ShiftAtom& at = atoms[a];
            const std::vector<std::string> name = twoCharacterWords(at.label, 4);
            const std::string symbol = padded(at.symbol, 2);
            std::vector<FVal> head = {name[0], name[1], name[2], name[3], symbol, at.serial};
            for (float v : at.p) head.emplace_back(v);
            listing("(1X,4A2,2X,A2,F7.0,10F10.5)", head);
            std::vector<FVal> sh, es;
            for (float v : r.applied[a]) sh.emplace_back(v);
            for (float v : at.esd) es.emplace_back(v);
            // 20X equals the width of the name, type and serial above (1+8+2+2+7), which puts
            // shifts and e.s.d.s under their parameters.
            listing("(20X,10F10.5)", sh);
            listing("(20X,10F10.5)", es);
            listing("(1X,131(' '))");
        }
        for (size_t i = 0; i < r.modified.size(); ++i) {
            const ModifiedAtom& m = r.modified[i];
            // m.atom counts from 1.
            const ShiftAtom& at = atoms[static_cast<size_t>(m.atom - 1)];
            // The heading is printed once, with the code of the first modified atom.
            if (i == 0) listing("(/,I5,' warning! the following atoms are modified:',/)", {m.code});
            const std::vector<std::string> name = twoCharacterWords(at.label, 4);
            const std::string symbol = padded(at.symbol, 2);
            std::vector<FVal> line = {name[0], name[1], name[2], name[3], symbol, at.serial};
            // Nine values carry a one-character mark each and the tenth has none. F9.5 plus A1
            // keeps the ten-column spacing of the atom table.
            for (size_t s = 0; s < 9; ++s) {
                line.emplace_back(at.p[s]);
                line.emplace_back(m.marks[s]);
            }
            line.emplace_back(at.p[9]);
            listing("(1X,4A2,2X,A2,F7.0,9(F9.5,A1),F9.5)", line);
        }
    }
    // Outside the verbosity tests: the average appears whenever the step has set it.
    if (r.meanBequivSet) listing("(' average value of B(equiv) =',F10.3)", {r.meanBequiv});
    alarmMessage(r);
}

}  // namespace zix::refine
