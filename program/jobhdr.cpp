/*
 * Writes the opening part of a job's listing: title and date, the commands with their directives,
 * the files in use and what the structure file holds. writeJobHeader drives the rest and writes to
 * the listing unit in runctl. It takes the commands from the shared queue jobq, then checks the
 * support files and the release of the scattering-factor file. Unless the structure file was just
 * initialized, bincont ends the header by going through the stored lists. Failures come back as a
 * negative status, and some of them end the header early.
 */
#include "program/jobhdr.h"

#include <algorithm>
#include <string>
#include <vector>

#include "control/msgout.h"
#include "control/plat.h"
#include "program/cfgfile.h"
#include "control/runctl.h"
#include "control/section.h"
#include "lists/crystal_lists.h"
#include "lists/layout/conditions.h"
#include "lists/layout/peaks.h"
#include "lists/layout/weighting.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "lists/workstore.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/units.h"
#include "screen/window.h"

using zix::control::cmdEnd;
using zix::control::compactDirectiveLine;
using zix::control::datestr;
using zix::control::fnames;
using zix::control::jobq;
using zix::control::kCmdMark;
using zix::control::keyword;
using zix::control::kUnitAux;
using zix::control::kUnitDirScratch;
using zix::control::kUnitInput;
using zix::control::kUnitListing;
using zix::control::kUnitPeaks;
using zix::control::kUnitPlot;
using zix::control::kUnitScratch1;
using zix::control::kUnitScratch2;
using zix::control::kUnitStruct;
using zix::control::listingWithTitle;
using zix::control::padded;
using zix::control::reportError;
using zix::control::runctl;
using zix::control::supfil;
using zix::lists::celcon;
using zix::lists::FetchedList;
using zix::lists::fetchList;
using zix::lists::getinv;
using zix::lists::getl15;
using zix::lists::getl1;
using zix::lists::getl2;
using zix::lists::getl3;
using zix::lists::kStoreWords;
using zix::lists::listPresent;
using zix::lists::lsqctl;
using zix::lists::lsql12;
using zix::lists::lsql5;
using zix::lists::lstctl;
using zix::lists::lstdsc;
using zix::lists::opnl16;
using zix::lists::opnl7;
using zix::lists::rflrun;
using zix::lists::spaceGroup;
using zix::lists::startWorkStore;
using zix::lists::store;
using zix::platform::formatText;
using zix::platform::closeUnit;
using zix::platform::opnseq;
using zix::platform::rdline;
using zix::platform::trimmed;
using zix::platform::writeFormatted;
using zix::platform::Word;
using zix::screen::grfgeom;

namespace zix::program {

namespace {

// Release of the scattering-factor file this program reads: the first five
// characters of the file.
constexpr const char* kXenRelease = "12.96";


}  // namespace

// The run name is the structure file's name without directory and extension: "/data/abc.bin" gives
// "abc".
void rundate() {
    std::string name = trimmed(fnames.bin);
    const std::size_t slash = name.rfind('/');
    // The directory goes first, so that a "." in a directory name is not taken for the start of
    // the extension.
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
    std::string date(25, ' ');
    int n = 0;
    datestr(date, 25, n);
    // datestr gives the used length in n; only that part of the 25 character field is printed.
    writeFormatted(runctl.lstunit, "(' ',A,/,/)", {date.substr(0, static_cast<std::size_t>(n)) + " ZIX97(1.02) runs on:   " + name});
}

// Prints one line for each kind of list that is present and can be read. A list whose reader
// returns a nonzero code is passed over without a message, and the status of the job is not
// touched.
void bincont() {
    const int lu = runctl.lstunit;
    startWorkStore();
    // The text is put inside a quoted part of the format, so an apostrophe in it would have to be
    // doubled. A count of 4 prints 16 blanks, the number right-aligned in six columns and then the
    // text.
    auto count = [&](int n, const char* text) { writeFormatted(lu, std::string("(16X,I6,'") + text + "')", {n}); };

    if (listPresent(1)) {
        getl1();
        writeFormatted(lu, "(22X,' cell parameters ')", {});
    }
    // The presence test comes first and the reader runs only if it holds; the shared data is used
    // only after the reader has returned 0. The other lists follow the same pattern.
    if (listPresent(2) && getl2() == 0) count(spaceGroup().nsym, " symmetry operators ");
    if (listPresent(3) && getl3() == 0) count(celcon.nsp, " atomic species");
    if (listPresent(4)) {
        // Only the scheme number is needed of the weighting scheme.
        const FetchedList got = fetchList(4);
        // A list too short to contain the scheme word is skipped, so the view is not read past its
        // end.
        if (got.length() >= lists::l4::kScheme.word) count(got.view().count(lists::l4::kScheme), " weighting scheme");
    }
    if (listPresent(5) && lsql5() == 0) count(lstdsc.natom, " number of atoms");
    if (listPresent(7)) {
        int n = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
        // The values in rflrun are looked at only after this call, since they describe the
        // reflection list being opened.
        opnl7(n, nref, nzro, p25, p26);
        if (rflrun.partial != 0.0f) writeFormatted(lu, "(22X,' fragment information')", {});
        if (p25 > 0) writeFormatted(lu, "(22X,' pseudotranslational information')", {});
        // A negative scale marks reflections that are not normalized.
        count(n, rflrun.scale < 0.0f ? " not normalized reflections " : " normalized reflections ");
    }
    // The array l12 begins with the control word, so the word number within the list is made
    // relative to it: if control were word 5 and the card count word 7, the index would be 2.
    if (listPresent(12) && lsql12() == 0)
        count(lsqctl.l12[lists::l12::kCardCount.word - lists::l12::kControl.word], " refinement directives");
    // The order of this table is the order of the lines in the listing, not that of the type
    // numbers.
    const struct {
        int type;
        const char* text;
    } inv[] = {
        {26, " one phase seminvariants "}, {27, " two phase seminvariants"},
        {9, " psi-zero triplets "},        {24, " psi-e triplets"},
        {8, " positive triplets"},         {11, " enantiomorph sensitive triplets"},
        {10, " negative triplets"},        {20, " negative quartets "},
        {21, " enantiomorph sensitive quartets "},
    };
    for (const auto& e : inv) {
        if (!listPresent(e.type)) continue;
        int n = 0, c1 = 0, c2 = 0, c3 = 0, c4 = 0;
        getinv(-1, e.type, n, c1, c2, c3, c4, {});
        // For type 24 the number to print is in n, for the other types in c1.
        count(e.type == 24 ? n : c1, e.text);
    }
    if (listPresent(16)) {
        // Each of the two arrays is given half as many words as the store has.
        std::vector<Word> a1(kStoreWords / 2), a2(kStoreWords / 2);
        int nsets = 0;
        if (opnl16(a1, a2, nsets) == 0) count(nsets, " sets of phases");
    }
    if (listPresent(15)) {
        int n = 0, p = 1, bonds = 0;
        // Both numbers printed below depend on this call: n is filled by it, and the set number is
        // read from the store directly after it.
        if (getl15(n, p, bonds) == 0) {
            // The set of phases the map was computed from (0: none).
            const int set = store.view(lstctl.strbas).count(lists::l15::kPhaseSet);
            // A set number above 0 ties the coordinates to that set of phases; otherwise they are
            // listed as Patterson peaks.
            if (set > 0)
                writeFormatted(lu, "(16X,I6,' coordinates related to set no.',I4)", {n, set});
            else
                writeFormatted(lu, "(16X,I6,' Patterson''s peaks')", {n});
        }
    }
}

namespace {

// The "Files used" line of the scattering-factor file with its release;
// status -2 on a failure. false when the file cannot be read at all.
bool checkXenRelease(int& status) {
    const std::string name = trimmed(supfil.xen);
    int ios = 0;
    // When the file cannot be opened the result is still true: the caller goes on with the header
    // while status holds -2. Only a read error returns false.
    if (opnseq(kUnitAux, name, 80, 0, 2, 1, ios) != 0) {
        const std::string t = formatText("(' Open error, code =',I5,' file is ',A)", {ios, name});
        reportError(t);
        status = -2;
        return true;
    }
    std::string rec;
    const int rc = rdline(kUnitAux, rec);
    // A positive code is a read error. A negative one means that no record was there, as with an
    // empty file, and is handled below as a blank release.
    if (rc > 0) {
        const std::string t = formatText("(' Error ',I5,' reading record #',I3,' in file ',A)", {rc, 1, name});
        reportError(t);
        closeUnit(kUnitAux);
        status = -2;
        return false;
    }
    // Five blanks stand for a missing record; they differ from the expected release, so such a
    // file is reported as a wrong release.
    const std::string rel = padded(rc < 0 ? std::string() : rec, 5);
    writeFormatted(runctl.lstunit, "(I6,'    scattering factors file          ',A,/,6X,'    ( Release : ',A5,' )')",
         {kUnitAux, name, rel});
    closeUnit(kUnitAux);
    // Compared only after the file line is written, so the listing shows the release found even
    // when it is refused. The exact five characters must match.
    if (rel != kXenRelease) {
        status = -2;
        const std::string t = formatText("('Release should be ',A5,' !!')", {std::string(kXenRelease)});
        reportError(t);
    }
    return true;
}

}  // namespace

// Status is not reset here, so a negative value brought in by the caller also ends the header
// after the command list. The commands are thus listed even for a job that cannot go on.
void writeJobHeader(const JobHeaderInput& in, int& status) {
    const int lu = runctl.lstunit;
    // Below a row of 78 stars the title is printed as 20 groups of 4 characters, 80 in all.
    listingWithTitle("(' ',78('*'),/,' ',20A4,/,/)");
    rundate();
    writeFormatted(lu, "(' Used commands & directives:',/)", {});
    // Number of directives belonging to the commands already printed. The directives of all
    // commands stand in one row counted from 1: if the first command has 3 and the second 2, the
    // second starts with d = 3 and uses entries 4 and 5.
    int d = 0;
    for (int i = 1; i <= jobq.ncmd; ++i) {
        const int code = jobq.code[static_cast<std::size_t>(i)];
        // Eleven blanks, the mark and a keyword field of 14 fill 26 characters; the padding makes
        // sure that positions 27 to 33 exist for the replacement below.
        std::string cl = padded(formatText("(11x,a1,a14)", {std::string(1, kCmdMark), keyword(code)}), 80);
        const int nd = jobq.ndir[static_cast<std::size_t>(i)];
        if (nd == 0) {
            // Both texts are seven characters long, so the line keeps its length. The end command
            // takes no directives and shows blanks instead of "default".
            cl.replace(27, 7, code == cmdEnd ? "       " : "default");
            writeFormatted(lu, "(/,a)", {trimmed(cl)});
            continue;
        }
        for (int k = 1; k <= nd; ++k) {
            // Called before the text is used, because the number it returns is the length to
            // print.
            const int n = compactDirectiveLine(d + k);
            const std::string& dl = jobq.dir[static_cast<std::size_t>(d + k)];
            // The first directive shares the line with its command; later ones are indented by 27
            // columns and so stand exactly below it.
            if (k == 1)
                writeFormatted(lu, "(/,a)", {cl.substr(0, 27) + dl.substr(0, static_cast<std::size_t>(n))});
            else
                writeFormatted(lu, "(27x,a)", {dl.substr(0, static_cast<std::size_t>(n))});
        }
        d += nd;
    }
    if (grfgeom.open == 0) {
        // chksup sets its argument to 0 on entry; with a variable of its own, a good result does
        // not wipe out a failure already in status.
        int st = 0;
        chksup(st);
        if (st < 0) status = -2;
    }
    if (status < 0) return;

    // The first three units are printed with a file name, the two scratch units with their number
    // only.
    writeFormatted(lu,
         "(/,/,' Files used in zix:',/,/,'  Channel                                  Name',/,I6,'    instruction input file           ',A,/,I6,'    printer output file              ',A,/,I6,'    direct access structure file     ',A,/,I6,'    direct access scratch file',/,I6,'    sequential scratch file ')",
         {kUnitInput, trimmed(fnames.inp), kUnitListing, trimmed(fnames.lst), kUnitStruct, trimmed(fnames.bin),
          kUnitDirScratch, kUnitScratch1});
    if (in.reflfl != 0)
        writeFormatted(lu, "(I6,'    reflection input file            ',A)", {runctl.reflunit, in.reflname});
    // Only an unreadable file stops the header here, after closing the instruction file. With a
    // wrong release the remaining parts are still written and the caller finds status -2.
    if (in.scatfl != 0 && !checkXenRelease(status)) {
        closeUnit(kUnitInput);
        return;
    }
    if (in.menufl != 0)
        writeFormatted(lu,
             "(I6,'    fourier peaks file               ',A,/,I6,'    peaks file to be plotted         ',A,/,I6,'    sequential scratch file ',/,/)",
             {kUnitPeaks, trimmed(fnames.ins), kUnitPlot, trimmed(fnames.plt), kUnitScratch2});
    writeFormatted(lu, "(//)", {});
    // A structure file that has just been initialized gets this single line; its lists are not
    // looked through.
    if (in.initd != 0) {
        writeFormatted(lu, "(6X,'Direct access structure file has been initialized',/,/)", {});
    } else {
        writeFormatted(lu, "(6X,'Direct access structure file actually contains:',/)", {});
        bincont();
    }
}

}  // namespace zix::program
