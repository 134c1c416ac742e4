// Scattering-factor file reader: see xenfile.h.
#include "lists/xenfile.h"

#include <algorithm>
#include <array>
#include <span>
#include <cctype>
#include <cmath>
#include <string>

#include "control/runctl.h"
#include "control/section.h"
#include "lists/dataline.h"
#include "lists/layout/content.h"
#include "platform/format.h"
#include "platform/units.h"

using zix::control::padded;
using zix::control::reportError;
using zix::control::runctl;
using zix::platform::formatText;
using zix::platform::FRef;
using zix::platform::closeUnit;
using zix::platform::rewindUnit;
using zix::platform::opnseq;
using zix::platform::rdline;
using zix::platform::readFormatted;
using zix::platform::trimmedFileName;
using zix::platform::writeFormatted;
using zix::platform::Word;

namespace zix::lists {

namespace {

constexpr int kXenUnit = 41;
constexpr double kMoKalpha = 0.71069;
constexpr double kCuKalpha = 1.54178;

int openXenFile(const std::string& fname, int& iostat) {
    return opnseq(kXenUnit, fname, 80, 0, 2, 1, iostat);
}
void closeXenFile() { closeUnit(kXenUnit); }

// Every failure of this file is an error message that the caller answers
// with a negative status; it never ends the run by itself.

bool sameSymbol(const std::string& a, const std::string& b) {
    // Padding makes a one-letter symbol comparable: "C" becomes "C " and so differs from "Cl" in
    // the second character. Only the first two characters are compared, without regard to case, so
    // "CU" matches "Cu".
    std::string x = padded(a, 2), y = padded(b, 2);
    for (int i = 0; i < 2; ++i)
        if (std::tolower(static_cast<unsigned char>(x[i])) !=
            std::tolower(static_cast<unsigned char>(y[i])))
            return false;
    return true;
}

std::string corrupted(const std::string& fname) {
    return formatText("(' Possible file corrupted. File is ',A)", {trimmedFileName(fname)});
}

// Rewinds and reads the release line and the entry length; 0 or -1.
int header(int unit, int& lines, const std::string& fname) {
    // Forty fields of two characters take in a release line of 80 columns. The text is only read
    // over; nothing uses it afterwards.
    std::array<std::string, 40> release;
    release.fill("  ");
    int st = rewindUnit(unit);
    if (st == 0) st = readFormatted(unit, "(40A2)", {FRef(std::span<std::string>(release))});
    // Only a positive status is reported here. A negative one goes on to the length check below,
    // which refuses the file if no usable second line follows.
    if (st > 0) {
        reportError(formatText("(' Read error, code =',I5,' File is ',A)", {st, trimmedFileName(fname)}));
        return -1;
    }
    // A missing line 2 reads as a blank line, whose entry length 0 is refused.
    if (rdline(unit) != 0) setDataLine("");
    lines = rdint();
    if (lines != 9) {
        reportError("Possible form factor file corrupted!!!");
        return -1;
    }
    return 0;
}

// Reads over the remaining lines of an entry; 0, or -1 at end of file.
int skipEntry(int unit, int lines) {
    // The count starts at 2 because the caller has already read the first line of the entry. With
    // 9 lines, eight more are read and the next rdline gives the first line of the following
    // entry.
    for (int k = 2; k <= lines; ++k)
        if (rdline(unit) != 0) return -1;
    return 0;
}

}  // namespace

// rec must point at sp::kLength writable words. The whole record is overwritten, including words
// that have no field in XenSpecies.
void speciesToWords(const XenSpecies& s, Word* rec) {
    namespace sp = lists::l3::sp;
    const lists::WordView r(std::span<Word>(rec, sp::kLength));
    // Words that no field below fills end as integer 0 instead of keeping what the store held
    // before.
    for (int w = 1; w <= sp::kLength; ++w) r.word(w) = Word::ofInt(0);
    r.set(sp::kSymbol, padded(s.symbol, 2));
    r.set(sp::kWave1, s.wave1);
    r.set(sp::kConstant, s.c);
    // The layout counts the coefficients from 1, the arrays from 0.
    for (int i = 0; i < 4; ++i) {
        r.set(sp::a(i + 1), s.a[i]);
        r.set(sp::b(i + 1), s.b[i]);
    }
    r.set(sp::kWave2, s.wave2);
    r.set(sp::kInCell, s.ncell);
    r.set(sp::kAtomicNumber, s.atnum);
    r.set(sp::kWeight, s.weight);
    r.set(sp::kCovalentRadius, s.covrad);
    r.set(sp::kWave3, s.wave3);
    r.set(sp::kVdwRadius, s.vdwrad);
    std::string nm = s.name;
    // The name goes four characters to a word. Bringing it to the full length first keeps every
    // substr start inside the string and blanks the unused tail.
    nm.resize(4 * sp::kName.count, ' ');
    for (int w = 0; w < sp::kName.count; ++w) r.set(sp::kName[w], nm.substr(static_cast<size_t>(4 * w), 4));
    r.set(sp::kOrder, s.order);
}

// The inverse of speciesToWords for the fields of XenSpecies. Words outside these fields are not
// carried, so a record read here and written back has 0 in them.
void speciesFromWords(const Word* rec, XenSpecies& s) {
    namespace sp = lists::l3::sp;
    const lists::ConstWordView r(std::span<const Word>(rec, sp::kLength));
    s.symbol = r.get(sp::kSymbol).substr(0, 2);
    s.wave1 = r.get(sp::kWave1);
    s.c = r.get(sp::kConstant);
    for (int i = 0; i < 4; ++i) {
        s.a[i] = r.get(sp::a(i + 1));
        s.b[i] = r.get(sp::b(i + 1));
    }
    s.wave2 = r.get(sp::kWave2);
    s.ncell = r.get(sp::kInCell);
    s.atnum = r.get(sp::kAtomicNumber);
    s.weight = r.get(sp::kWeight);
    s.covrad = r.get(sp::kCovalentRadius);
    s.wave3 = r.get(sp::kWave3);
    s.vdwrad = r.get(sp::kVdwRadius);
    s.name = r.get(sp::kName[0]) + r.get(sp::kName[1]) + r.get(sp::kName[2]);
    s.order = r.get(sp::kOrder);
}

int nearestWavelengthLine(double wavelength) {
    return std::fabs(wavelength - kMoKalpha) <= std::fabs(wavelength - kCuKalpha) ? 1 : 2;
}

// Each symbol is searched from the top of the file, so the order of the symbols need not follow
// the order of the entries. With no symbols nothing is read, lines keeps its value and status is
// 0.
void xenchk(int unit, int& lines, const std::vector<std::string>& symbols,
            const std::string& fname, int& status) {
    status = 0;
    for (const std::string& want : symbols) {
        if (header(unit, lines, fname) != 0) {
            status = -1;
            return;
        }
        for (;;) {
            // Here the end of the file falls between entries, so the file is whole but lacks this
            // element. An end inside an entry is reported as damage instead.
            if (rdline(unit) != 0) {
                reportError(formatText("('Required form factor: ',A2,' not found')", {padded(want, 2)}));
                status = -1;
                return;
            }
            std::string field;
            int len = 0;
            if (nxtfld(field, len) != 0) {
                reportError(corrupted(fname));
                status = -1;
                return;
            }
            // A match leaves the file just behind the first line of the entry. That does no harm
            // to the next symbol, since header rewinds, but a caller that wants to read entries
            // must rewind too.
            if (field.substr(0, 2) != "# " && field[0] != '#' && sameSymbol(field, want)) break;
            if (skipEntry(unit, lines) != 0) {
                // The file ends inside an entry: the file is damaged.
                reportError(corrupted(fname));
                status = -1;
                return;
            }
        }
    }
}

// On success the symbol has been consumed from the line buffer, so the caller can go straight on
// to the numbers behind it. An unreadable line gives -1 without a message; a wrong symbol is also
// reported.
int chksym(int unit, const XenSpecies& rec) {
    if (rdline(unit) != 0) return -1;
    std::string field;
    int len = 0;
    if (nxtfld(field, len) != 0 || !sameSymbol(field, rec.symbol)) {
        reportError("Required form factor not found");
        return -1;
    }
    return 0;
}

int rdxen(XenSpecies& rec, double count, int lines, int wave, int radiation, int unit) {
    std::string field;
    int len = 0;
    if (nxtfld(field, len) != 0) return -1;
    rec.symbol = padded(field, 2);
    rec.ncell = count;
    // Six is the largest number of values taken from one line. Each read overwrites the array, so
    // values must be copied into rec before the next line is read.
    double v[6];
    if (rdrls(v, 4) < 0) return -1;
    rec.atnum = v[0];
    rec.weight = v[1];
    rec.covrad = v[2];
    rec.vdwrad = v[3];

    // Reads line k of the entry (2..9) and, when n > 0, n numbers of it.
    int line = 1;
    // The variable line is the number of the entry line last read. Every line passes the symbol
    // check, even one whose numbers are not wanted, so a lost or extra line is noticed at once.
    auto next = [&](int n) -> int {
        ++line;
        if (chksym(unit, rec) != 0) return 1;
        if (n > 0 && rdrls(v, n) != 0) return -1;
        return 0;
    };
    // Reads on until line upto is the last one read. When that line has already been reached it
    // does nothing.
    auto over = [&](int upto) -> int {
        while (line < upto) {
            int st = next(0);
            if (st != 0) return st;
        }
        return 0;
    };
    int st = 0;
    if (radiation == XenNeutron) {
        if ((st = over(7)) != 0 || (st = next(1)) != 0) return st;
        rec.wave1 = v[0];
    } else if (radiation == XenElectron) {
        if ((st = over(5)) != 0 || (st = next(6)) != 0) return st;
        // The numbers alternate between a and b, so v[0], v[1] are the first pair and v[4], v[5]
        // the third. The fourth pair and the constant follow on the next line.
        for (int i = 0; i < 3; ++i) rec.a[i] = v[2 * i], rec.b[i] = v[2 * i + 1];
        if ((st = next(3)) != 0) return st;
        rec.a[3] = v[0], rec.b[3] = v[1], rec.c = v[2];
        if ((st = over(8)) != 0) return st;
    } else {
        if ((st = next(6)) != 0) return st;
        for (int i = 0; i < 3; ++i) rec.a[i] = v[2 * i], rec.b[i] = v[2 * i + 1];
        if ((st = next(3)) != 0) return st;
        rec.a[3] = v[0], rec.b[3] = v[1], rec.c = v[2];
        if (wave == 1 || wave == 2) {
            if ((st = over(2 + wave)) != 0 || (st = next(3)) != 0) return st;
            rec.wave1 = v[0], rec.wave2 = v[1], rec.wave3 = v[2];
        }
        if ((st = over(8)) != 0) return st;
    }
    if ((st = over(lines - 1)) != 0) return st;
    if (next(0) != 0) return 1;
    if (nxtfld(field, len) != 0) return -1;
    // Twelve characters fill the three name words of the record; a longer name is cut and a
    // shorter one padded with blanks.
    std::string nm = field.substr(0, std::min(len, 12));
    nm.resize(12, ' ');
    rec.name = nm;
    return 0;
}

void readScatteringFactors(const std::string& fname, const std::vector<std::string>& symbols,
            const std::vector<double>& counts, int wave, int radiation,
            std::vector<XenSpecies>& records, bool clear, int& status) {
    status = -1;
    const size_t ns = symbols.size();
    // The line length is set to 80 for this file only. The destructor puts the former length back
    // on every return path.
    struct KeepLength {
        int saved = tokchr.linlen;
        KeepLength() { tokchr.linlen = 80; }
        ~KeepLength() { tokchr.linlen = saved; }
    } keep;
    int iostat = 0;
    if (openXenFile(fname, iostat) != 0) {
        reportError(formatText("(' File not found, file is ',A)", {trimmedFileName(fname)}));
        return;
    }
    int lines = 0;
    // The whole file is checked before records is touched, so a missing element leaves the
    // caller's records as they were.
    xenchk(kXenUnit, lines, symbols, fname, status);
    if (status != 0) {
        closeXenFile();
        return;
    }
    status = -1;
    // Values can be kept only when there is one record for each symbol. If the sizes differ, the
    // records start afresh even when clear is false.
    if (clear || records.size() != ns) records.assign(ns, XenSpecies{});
    std::vector<bool> done(ns, false);
    size_t left = ns;
    if (header(kXenUnit, lines, fname) != 0) {
        closeXenFile();
        return;
    }
    auto fail = [&]() {
        reportError(corrupted(fname));
        writeFormatted(runctl.lstunit, "(' Possible file corrupted. File is ',A)", {trimmedFileName(fname)});
        closeXenFile();
    };
    while (left > 0) {
        if (rdline(kXenUnit) != 0) {
            // xenchk found every species, so an end here means a damaged file.
            fail();
            return;
        }
        std::string field;
        int len = 0;
        if (nxtfld(field, len) != 0) {
            fail();
            return;
        }
        // k equal to ns means that no species still wanted matches this entry. A species already
        // filled is passed over, so a second entry for its symbol in the file does not overwrite
        // the first.
        size_t k = ns;
        if (field[0] != '#')
            for (size_t i = 0; i < ns; ++i)
                if (!done[i] && sameSymbol(field, symbols[i])) {
                    k = i;
                    break;
                }
        if (k == ns) {
            if (skipEntry(kXenUnit, lines) != 0) {
                fail();
                return;
            }
            continue;
        }
        // The symbol has been taken from the line to compare it, but rdxen reads it again as its
        // first field, so the cursor goes back to the start.
        tokchr.cursor = 1;
        int st = rdxen(records[k], k < counts.size() ? counts[k] : 0.0, lines, wave, radiation,
                       kXenUnit);
        if (st != 0) {
            fail();
            return;
        }
        done[k] = true;
        --left;
    }
    closeXenFile();
    // Sorting must wait until all entries are read, because until then records[k] belongs to
    // symbols[k] and counts[k]. Records of equal atomic number keep the order of the symbols.
    std::stable_sort(records.begin(), records.end(),
                     [](const XenSpecies& x, const XenSpecies& y) { return x.atnum < y.atnum; });
    status = 0;
}

}  // namespace zix::lists
