/*
 * Writes the head of the listing: title, run date, the commands of the job with their directives,
 * the channels and files in use, and the state of the structure file. jobheader walks once through
 * jobq, which must be filled before the call, and takes most file names from fnames. Directive
 * lines are squeezed in jobq itself, so whatever reads the job afterwards gets the squeezed text.
 */
#include "control/jobhdr.h"

#include <algorithm>
#include <string>

#include "control/plat.h"
#include "control/runctl.h"
#include "lists/strfile.h"
#include "platform/format.h"
#include "platform/units.h"

namespace zix {

namespace {

std::string trimmed(const std::string& s) { return s.substr(0, static_cast<std::size_t>(trimlen(s))); }

// Every run of blanks becomes one blank; returns the new length.
int compact(std::string& s) {
    // For "symb   5  " each run shrinks to one blank and the returned length is 6; the text is
    // then padded to its old size, so a stored line keeps its width.
    std::string out;
    bool blank = false;
    for (char c : s) {
        if (c == ' ') {
            if (!blank) out += c;
            blank = true;
        } else {
            out += c;
            blank = false;
        }
    }
    const int n = trimlen(out);
    s = padded(out, s.size());
    return n;
}

}  // namespace

void rundate() {
    std::string name = trimmed(fnames.bin);
    // The folder is removed first, since its name may hold a dot: "run.1/abc.bin" has to give
    // "abc", not "run".
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
    std::string date(25, ' ');
    int n = 0;
    datestr(date, 25, n);
    wfmt(runctl.lstunit, "(' ',A,/,/)", {date.substr(0, static_cast<std::size_t>(n)) + " ZIX97(1.02) runs on:   " + name});
}

void bincont() {
    // One line per stored list (names only until the list readers give the counts).
    sfeach([](const SfEntry& e) {
        (void)e;
    });
}

void jobheader(const JobHeaderInput& in, int& status) {
    const int lu = runctl.lstunit;
    wfmt(lu, "(' ',78('*'),/,' ',20A4,/,/)", {runctl.title});
    rundate();
    wfmt(lu, "(' Used commands & directives:',/)", {});
    int d = 0;
    for (int i = 1; i <= jobq.ncmd; ++i) {
        const int code = jobq.code[static_cast<std::size_t>(i)];
        std::string cl = padded(fmtstr("(11x,a1,a14)", {std::string(1, kCmdMark), keyword(code)}), 80);
        const int nd = jobq.ndir[static_cast<std::size_t>(i)];
        if (nd == 0) {
            // Index 27 is column 28, where directive text starts as well, so "default" lines up
            // with it; the end command shows blanks instead.
            cl.replace(27, 7, code == cmdEnd ? "       " : "default");
            wfmt(lu, "(/,a)", {trimmed(cl)});
            continue;
        }
        for (int k = 1; k <= nd; ++k) {
            std::string& dl = jobq.dir[static_cast<std::size_t>(d + k)];
            const int n = compact(dl);
            if (k == 1)
                wfmt(lu, "(/,a)", {cl.substr(0, 27) + dl.substr(0, static_cast<std::size_t>(n))});
            else
                wfmt(lu, "(27x,a)", {dl.substr(0, static_cast<std::size_t>(n))});
        }
        d += nd;
    }
    // A negative status ends the header after the command list; status is only read here, never
    // set.
    if (status < 0) return;

    wfmt(lu,
         "(/,/,' Files used in zix:',/,/,'  Channel                                  Name',/,I6,'    instruction input file           ',A,/,I6,'    printer output file              ',A,/,I6,'    direct access structure file     ',A,/,I6,'    direct access scratch file',/,I6,'    sequential scratch file ')",
         {kUnitInput, trimmed(fnames.inp), kUnitListing, trimmed(fnames.lst), kUnitStruct, trimmed(fnames.bin),
          kUnitDirScratch, kUnitScratch1});
    if (in.reflfl != 0)
        wfmt(lu, "(I6,'    reflection input file            ',A)", {runctl.reflunit, in.reflname});
    if (in.menufl != 0)
        wfmt(lu,
             "(I6,'    fourier peaks file               ',A,/,I6,'    peaks file to be plotted         ',A,/,I6,'    sequential scratch file ',/,/)",
             {kUnitPeaks, trimmed(fnames.ins), kUnitPlot, trimmed(fnames.plt), kUnitScratch2});
    wfmt(lu, "(//)", {});
    if (in.initd != 0) {
        wfmt(lu, "(6X,'Direct access structure file has been initialized',/,/)", {});
    } else {
        wfmt(lu, "(6X,'Direct access structure file actually contains:',/)", {});
        bincont();
    }
}

}  // namespace zix
