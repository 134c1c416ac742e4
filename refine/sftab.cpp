// The structure-factor table: the reflections of list 6 as a CIF
// reflection loop in <structure>.hcf.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "control/runctl.h"
#include "control/section.h"
#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/layout/reflections.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "platform/format.h"
#include "refine/lsqsf_input.h"
#include "refine/report_files.h"
#include "refine/reports.h"

using zix::control::directiveError;
using zix::control::fnames;
using zix::control::kUnitCif;
using zix::control::listing;
using zix::control::runctl;
using zix::lists::dirget;
using zix::lists::dskrd;
using zix::lists::getl2;
using zix::lists::listPresent;
using zix::lists::lsql1;
using zix::lists::lsql5;
using zix::lists::lsqstore;
using zix::lists::lstdsc;
using zix::lists::opnl6;
using zix::lists::rdl6;
using zix::lists::startWorkStore;
using zix::platform::formatText;
using zix::platform::Word;

namespace zix::refine {

namespace {

// Nearest integer, half away from zero.
int nintws(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

std::vector<std::string> hcfLines(const std::string& structure, const std::vector<std::string>& crystal,
                                  const std::vector<HcfReflection>& rows, double scale, double k, double cutoff) {
    // Dividing by k brings Fo to the scale of Fc. With scale 1 and k = 2, f is 10 and q is 5, so
    // Fo = 20 and Fc = 10 both print as 100. A zero k leaves Fo with the plain factor f.
    const double f = 10.0 * scale, q = k != 0.0 ? f / k : f;
    // A CIF data block needs a name after "data_", so an empty one gets a substitute.
    const std::string name = structure.empty() ? std::string("structure") : structure;
    std::vector<std::string> out = {
        "data_" + name,
        "# Structure-factor table of " + name + ": the reflections of the refinement.",
        "# F_meas, F_sigma: f Fo/k, f sigma(Fo)/k (on the scale of F_calc; k = " + headerNumber(k) + ")",
        "# F_calc: f |Fc|; f = " + headerNumber(f) + " (10: the 10F convention of this table)",
        formatText("('# phase_calc in degrees; observed_status o for Fo >',F5.1,' sigma(Fo), else <')", {std::fabs(cutoff)})};
    out.insert(out.end(), crystal.begin(), crystal.end());
    // The eight item names must stay in the order of the eight values written for each row below,
    // because a CIF loop assigns values to items by position alone.
    for (const char* l : {" ", "loop_", "_refln_index_h", "_refln_index_k", "_refln_index_l", "_refln_F_meas ",
                          "_refln_F_sigma", "_refln_F_calc", "_refln_phase_calc", "_refln_observed_status", ""})
        out.push_back(l);
    // The status is decided on the unscaled Fo and sigma. The comparison is strict: with cutoff 4
    // and sigma 2, Fo = 8 gets "<" and 8.1 gets "o". A negative cutoff acts by its absolute value.
    for (const HcfReflection& r : rows)
        out.push_back(formatText("(3I4,4F10.4,5X,A)", {nintws(r.h), nintws(r.k), nintws(r.l), q * r.fo, q * r.sigma, f * r.fc,
                                                   r.phase, r.fo > std::fabs(cutoff) * r.sigma ? " o " : " < "}));
    return out;
}

int sftabSettings(const std::vector<std::string>& directives, double& scale, std::string& bad) {
    scale = 1.0;
    for (const std::string& raw : directives) {
        std::string line = raw;
        // Only the copy is changed, so bad can return the directive as it was given.
        for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c == '\t' ? ' ' : c)));
        std::istringstream in(line);
        std::string key;
        // A blank line has no keyword and is rejected as a bad directive.
        if (!(in >> key)) {
            bad = raw;
            return -1;
        }
        // Keywords count by their first four letters: "scale" becomes "scal", while "ending"
        // becomes "endi" and does not pass for "end".
        std::string k4 = key.size() < 3 ? key : key.substr(0, std::min<std::size_t>(key.size(), 4));
        // Lines after "end" are not looked at; a list without it simply runs out and also returns
        // 0.
        if (k4 == "end") return 0;
        if (k4 == "scal") {
            // The number is required, and when the directive is repeated the last one holds.
            if (!(in >> scale)) {
                bad = raw;
                return -1;
            }
        } else if (k4 != "colu" && k4 != "line" && k4 != "spac" && k4 != "skip" && k4 != "ws" && k4 != "asci" &&
                   k4 != "lase" && k4 != "list" && k4 != "cif") {
            bad = raw;
            return -1;
        }
    }
    return 0;
}

void sftab(std::string& name, const std::vector<std::string>& directives, bool read, int& status) {
    // The name is set before anything can fail, so the caller has it after an error too.
    name = structureFileName(fnames.bin, "hcf");
    double scale = 1.0;
    std::string bad;
    status = 0;
    // A bad directive ends the job here, before the model pass and before a file is opened.
    if (read && sftabSettings(directives, scale, bad) != 0) {
        directiveError(bad, status);
        return;
    }
    // Fc and phase of the model in hand for every reflection: list 6 holds
    // them only for the reflections the refinement used, and those of the
    // last cycle's model.
    const ModelPass pass = modelPassOverAllReflections();
    // The crystal, the overall scale of list 5 and the cut-off of list 6.
    getl2();
    // The work store is started afresh and list 1 loaded before loadedCrystalItems, which takes
    // the cell from there.
    startWorkStore();
    lsql1();
    const std::vector<std::string> crystal = loadedCrystalItems();
    double k = 1.0;
    if (listPresent(5) && lsql5() == 0) k = lsqstore.view(lstdsc.l5first).get(lists::l5::kScale);
    // The negated test also catches a NaN, which k <= 0.0 would let through.
    if (!(k > 0.0)) k = 1.0;  // a list 5 never scaled
    int count = 0;
    opnl6(0, count);
    double cutoff = 0.0;
    {
        int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
        dirget(6, times, first, last, hdrlen, length);
        std::array<Word, lists::l6::kCutoff.word> w{};
        // The header is read only if it is long enough to contain the cut-off word. Otherwise the
        // cut-off stays 0, and a reflection with positive Fo and finite sigma counts as observed.
        if (first > 0 && hdrlen >= lists::l6::kCutoff.word) {
            dskrd(first, w, lists::l6::kCutoff.word);
            cutoff = w[lists::l6::kCutoff.word - 1].r();
        }
    }
    std::vector<HcfReflection> rows;
    std::array<Word, lists::l6::read::kLength> rec{};
    const lists::WordView r(rec);
    int flag = 0;
    // Each read refills rec, and r is a view of that same buffer, so the values must be copied
    // into a row before the next read.
    while (rdl6(rec, flag) == 0)
        rows.push_back({static_cast<double>(r.get(lists::l6::read::kIndex[0])), static_cast<double>(r.get(lists::l6::read::kIndex[1])),
                        static_cast<double>(r.get(lists::l6::read::kIndex[2])), r.get(lists::l6::read::kFo),
                        r.get(lists::l6::read::kSigma), r.get(lists::l6::read::kFc), r.get(lists::l6::read::kPhase)});
    // The pass results are matched by position, so the count and then the indices of each row must
    // agree. The size test comes first and keeps refl[i] within range.
    bool same = pass.ok && pass.in.refl.size() == rows.size();
    for (std::size_t i = 0; same && i < rows.size(); ++i) {
        const LsqReflection& p = pass.in.refl[i];
        same = p.h == nintws(rows[i].h) && p.k == nintws(rows[i].k) && p.l == nintws(rows[i].l);
    }
    // The replacement is all or nothing: after a single mismatch the rows keep the Fc and phase of
    // list 6, so values of two passes are not mixed in one table.
    if (same)
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i].fc = pass.res.fc[i];
            rows[i].phase = pass.res.phase[i];
        }
    const int ios = writeTextFile(kUnitCif, name, hcfLines(runctl.strname, crystal, rows, scale, k, cutoff));
    if (ios != 0) {
        listing("(' publ error:',I5)", {ios});
        status = ios;
    }
}

}  // namespace zix::refine
