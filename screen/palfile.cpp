// Palette file Korvane.pal: reading, writing and the built-in palettes.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sstream>

#include "control/runctl.h"
#include "platform/units.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

using zix::control::kUnitAux;
using zix::control::markPaletteReadOnly;
using zix::control::supfil;
using zix::platform::closeUnit;
using zix::platform::opnseq;
using zix::platform::rdline;
using zix::platform::trimmedFileName;

namespace zix::screen {

// palread fills this block from the file, or with the built-in palettes when the text is rejected,
// and then derives load and drawuse from the palette that cur selects. Apart from load, the tables
// count from 1 and leave slot 0 unused. palsave writes the block back through paletteFileText
// unless damaged is set.
Palette palette;

namespace {

// 1 palette number + 4 palettes of 30 drawing colours, 44 roles and 96 colour components make 681;
// the line count is 1 + 4 * 22 = 89. Both must change together with ourBlock, writeBlock,
// readBlock and storeBlock.
constexpr int kBlockInts = 681;
constexpr int kBlockLines = 89;

// Base colours 0..15 of the four built-in palettes (6-bit r, g, b). Index 0
// is the dark background, 10 the plan outline, 14 the bright text colour.
constexpr int kBase[4][16][3] = {
    {{0, 0, 0}, {0, 0, 42}, {0, 42, 0}, {0, 42, 42}, {42, 0, 0}, {42, 0, 42}, {42, 21, 0}, {42, 42, 42},
     {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}},
    {{0, 0, 16}, {0, 0, 48}, {0, 40, 8}, {0, 40, 48}, {48, 0, 8}, {40, 0, 48}, {48, 24, 0}, {44, 44, 48},
     {20, 20, 28}, {24, 32, 63}, {24, 63, 32}, {24, 63, 63}, {63, 28, 24}, {63, 28, 63}, {63, 63, 28}, {63, 63, 63}},
    {{8, 8, 8}, {8, 8, 40}, {8, 36, 8}, {8, 36, 36}, {40, 8, 8}, {36, 8, 36}, {40, 24, 8}, {40, 40, 40},
     {24, 24, 24}, {28, 28, 63}, {28, 60, 28}, {28, 60, 60}, {60, 28, 28}, {60, 28, 60}, {60, 60, 28}, {60, 60, 60}},
    {{0, 12, 8}, {0, 16, 42}, {0, 42, 16}, {0, 42, 42}, {42, 8, 8}, {42, 8, 42}, {42, 24, 8}, {42, 46, 42},
     {20, 28, 24}, {24, 32, 63}, {24, 63, 24}, {24, 63, 63}, {63, 24, 24}, {63, 24, 63}, {63, 63, 24}, {63, 63, 63}},
};
// Roles: HighLight, Normal, Shadow, Body Background, Body Foreground, Title
// Background, Title Foreground, Button HighLight, Button Face, Button Shadow,
// Button Foreground.
constexpr int kMainRoles[11] = {15, 7, 8, 0, 15, 1, 15, 15, 7, 8, 0};
// Differs from kMainRoles only in the body pair: dialogs put colour 0 on 7, the main window 15 on
// 0.
constexpr int kDlgRoles[11] = {15, 7, 8, 7, 0, 1, 15, 15, 7, 8, 0};
// Species 1..8, ghost atoms, bonds, labels, cell edges, highlights, two spare.
constexpr int kDraw[15] = {12, 9, 10, 13, 11, 14, 6, 3, 8, 7, 15, 11, 14, 0, 15};

// Keeps each field exactly three columns wide, because readBlock cuts lines by position: 7 becomes
// "  7", while 1000 becomes "***", which readBlock refuses, instead of shifting the fields after
// it.
std::string i3(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%3d", v);
    std::string s = b;
    return s.size() > 3 ? "***" : s;
}

// One block as 681 integers in file order.
std::vector<int> ourBlock() {
    // The push order is the file format: storeBlock consumes the values in the same sequence and
    // writeBlock only breaks them into lines, so a change of order here needs the same change
    // there.
    std::vector<int> v;
    v.reserve(kBlockInts);
    v.push_back(palette.cur);
    for (int p = 1; p <= 4; ++p) {
        for (int i = 1; i <= 15; ++i) v.push_back(palette.defdraw[p][i]);
        for (int i = 1; i <= 15; ++i) v.push_back(palette.draw[p][i]);
        for (int i = 1; i <= 11; ++i) v.push_back(palette.defroles[p][i]);
        for (int i = 1; i <= 11; ++i) v.push_back(palette.defroles[p + 4][i]);
        for (int i = 1; i <= 11; ++i) v.push_back(palette.roles[p][i]);
        for (int i = 1; i <= 11; ++i) v.push_back(palette.roles[p + 4][i]);
        for (int c = 1; c <= 16; ++c) {
            int r, g, b;
            // Slot c holds base colour c - 1, so slots 1..16 cover colours 0..15; the slots above
            // 16 do not reach the file.
            rgbunp(palette.defc[p][c], r, g, b);
            v.insert(v.end(), {r, g, b});
            rgbunp(palette.disp[p][c], r, g, b);
            v.insert(v.end(), {r, g, b});
        }
    }
    return v;
}

// Reads v without a bounds check, so v must hold at least kBlockInts values; paletteFileText
// passes only vectors of that size.
void writeBlock(std::string& out, const std::vector<int>& v) {
    size_t k = 0;
    auto line = [&](int n) {
        for (int i = 0; i < n; ++i) out += i3(v[k++]);
        out += '\n';
    };
    line(1);
    for (int p = 1; p <= 4; ++p) {
        line(15);
        line(15);
        for (int i = 0; i < 4; ++i) line(11);
        for (int i = 0; i < 16; ++i) line(6);
    }
}

// Reads one block of 89 lines starting at line `first`; every field must
// hold an integer.
bool readBlock(const std::vector<std::string>& lines, size_t first, std::vector<int>& v) {
    // Integers per line within one palette, in the order writeBlock uses: 2 * 15 + 4 * 11 + 16 * 6
    // = 170.
    static const int widths[22] = {15, 15, 11, 11, 11, 11, 6, 6, 6, 6, 6, 6, 6, 6,
                                   6,  6,  6,  6,  6,  6,  6, 6};
    v.clear();
    size_t ln = first;
    auto field = [&](const std::string& l, int i, int& out) {
        // Field i occupies columns 3i to 3i + 2 counted from 0, so field 2 is columns 6 to 8. A
        // line that ends too early gives an empty string and fails the block; text after the last
        // field is ignored.
        std::string f = l.size() >= static_cast<size_t>(3 * i + 3) ? l.substr(3 * i, 3) : std::string();
        if (f.size() != 3) return false;
        size_t a = f.find_first_not_of(' ');
        if (a == std::string::npos) return false;
        int sign = 1, val = 0;
        // The sign may follow leading blanks: " -5" gives -5. A minus in the last column leaves no
        // digit and is refused, and so is a blank after a digit, as in "5  ".
        if (f[a] == '-') {
            sign = -1;
            ++a;
        }
        if (a >= 3) return false;
        for (; a < 3; ++a) {
            if (f[a] < '0' || f[a] > '9') return false;
            val = val * 10 + (f[a] - '0');
        }
        out = sign * val;
        return true;
    };
    auto readLine = [&](int n) {
        if (ln >= lines.size()) return false;
        const std::string& l = lines[ln++];
        for (int i = 0; i < n; ++i) {
            int x;
            if (!field(l, i, x)) return false;
            v.push_back(x);
        }
        return true;
    };
    if (!readLine(1)) return false;
    for (int p = 0; p < 4; ++p)
        for (int k = 0; k < 22; ++k)
            if (!readLine(widths[k])) return false;
    return static_cast<int>(v.size()) == kBlockInts;
}

bool inRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Checks a block read from the file and stores it.
bool storeBlock(const std::vector<int>& v) {
    // All values are checked before the first assignment, so a refused block leaves palette as it
    // was.
    if (!inRange(v[0], 1, 4)) return false;
    size_t k = 1;
    for (int p = 1; p <= 4; ++p) {
        // The 74 colour numbers of a palette may run to 255, the 96 colour components after them
        // only to 63.
        for (int i = 0; i < 30 + 44; ++i)
            if (!inRange(v[k + i], 0, 255)) return false;
        k += 74;
        for (int i = 0; i < 96; ++i)
            if (!inRange(v[k + i], 0, 63)) return false;
        k += 96;
    }
    k = 1;
    palette.cur = v[0];
    for (int p = 1; p <= 4; ++p) {
        for (int i = 1; i <= 15; ++i) palette.defdraw[p][i] = v[k++];
        for (int i = 1; i <= 15; ++i) palette.draw[p][i] = v[k++];
        for (int i = 1; i <= 11; ++i) palette.defroles[p][i] = v[k++];
        for (int i = 1; i <= 11; ++i) palette.defroles[p + 4][i] = v[k++];
        for (int i = 1; i <= 11; ++i) palette.roles[p][i] = v[k++];
        for (int i = 1; i <= 11; ++i) palette.roles[p + 4][i] = v[k++];
        for (int c = 1; c <= 16; ++c) {
            // Six numbers per colour, the default triple before the displayed one. Slots above 16
            // keep their earlier contents.
            palette.defc[p][c] = rgbpak(v[k], v[k + 1], v[k + 2]);
            palette.disp[p][c] = rgbpak(v[k + 3], v[k + 4], v[k + 5]);
            k += 6;
        }
    }
    return true;
}

}  // namespace

// A name containing a slash is used as given; a bare name gets supportDir() in front. The join
// adds no separator, so the directory string must bring its own.
std::string paletteFileName() {
    std::string n = trimmedFileName(supfil.pal);
    if (n.empty()) n = "Korvane.pal";
    if (n.find('/') == std::string::npos) n = supportDir() + n;
    return n;
}

// The active roles, drawuse and load keep their old values until loadCurrentBaseColours and
// applyPaletteRoles run, as palread does right after it. Clearing foreign makes paletteFileText
// write our block twice.
void setDefaultPalettes() {
    palette.cur = 1;
    for (int p = 1; p <= 4; ++p) {
        for (int c = 1; c <= 256; ++c) {
            int v = c <= 16 ? rgbpak(kBase[p - 1][c - 1][0], kBase[p - 1][c - 1][1], kBase[p - 1][c - 1][2]) : 0;
            palette.disp[p][c] = v;
            palette.defc[p][c] = v;
        }
        for (int i = 1; i <= 15; ++i) palette.draw[p][i] = palette.defdraw[p][i] = kDraw[i - 1];
        for (int i = 1; i <= 11; ++i) {
            palette.roles[p][i] = palette.defroles[p][i] = kMainRoles[i - 1];
            palette.roles[p + 4][i] = palette.defroles[p + 4][i] = kDlgRoles[i - 1];
        }
    }
    palette.foreign.clear();
}

// Shifts from slots counted from 1 to entries counted from 0: base colour 14 goes from disp[p][15]
// to load[14].
void loadCurrentBaseColours() {
    const int p = std::clamp(palette.cur, 1, 4);
    for (int i = 0; i < 256; ++i) palette.load[i] = i < 16 ? palette.disp[p][i + 1] : 0;
    if (grfgeom.open == 1) palbld(palette.load);
}

// Palette 3, for example, takes its main window roles from row 3 and its dialog roles from row 7.
void applyPaletteRoles() {
    int p = std::clamp(palette.cur, 1, 4);
    for (int r = 1; r <= 11; ++r) {
        colrole.c[1][r] = palette.roles[p][r];
        colrole.c[2][r] = palette.roles[p + 4][r];
    }
    for (int i = 1; i <= 15; ++i) palette.drawuse[i] = palette.draw[p][i];
}

std::string paletteFileText() {
    std::string out;
    std::vector<int> ours = ourBlock();
    writeBlock(out, ours);
    writeBlock(out, static_cast<int>(palette.foreign.size()) == kBlockInts ? palette.foreign : ours);
    return out;
}

bool parsePaletteText(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) {
        // getline leaves the carriage return of a CR LF line end in the string.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    std::vector<int> ours, foreign;
    // Both blocks must parse, so the text needs at least 178 lines. The foreign block is checked
    // for form but not for value ranges.
    if (!readBlock(lines, 0, ours) || !readBlock(lines, kBlockLines, foreign)) return false;
    Palette keep = palette;
    if (!storeBlock(ours)) {
        palette = keep;
        return false;
    }
    palette.foreign = foreign;
    return true;
}

// status stays 0 when the text is rejected; palette.damaged tells that case apart. An open error
// returns before the palette block is touched.
void palread(int& status) {
    status = 0;
    std::string name = paletteFileName();
    int ios = 0;
    if (opnseq(kUnitAux, name, 80, 0, 2, 1, ios) != 0) {
        char code[8];
        std::snprintf(code, sizeof code, "%5d", ios);
        listingLine(std::string(" *** error ***  open error, code =") + code + " file is " + name);
        grfgeom.wmode = 0;
        status = -1;
        return;
    }
    std::string text, line;
    int rc;
    while ((rc = rdline(kUnitAux, line)) == 0) {
        text += line;
        text += '\n';
        if (text.size() > (1u << 20)) break;  // far beyond any palette file
    }
    closeUnit(kUnitAux);
    // Cleared before parsing, so that reloading a file that has become readable allows saving
    // again.
    palette.damaged = 0;
    if (!parsePaletteText(text)) {
        // Not a palette file: keep it as it is and run with the built-in palettes.
        listingLine(" *** error ***  palette file " + name +
                    " cannot be read; the built-in palette is used and the file is left unchanged");
        setDefaultPalettes();
        palette.damaged = 1;
    }
    loadCurrentBaseColours();
    applyPaletteRoles();
    // Writability is asked of the file system; the file itself is not touched.
    if (::access(name.c_str(), W_OK) != 0) markPaletteReadOnly();
}

// Both refusals, read-only and damaged, end with status 1 before any file is opened.
void palsave(int& status) {
    std::string name = paletteFileName();
    if (supfil.palwrt == 0 || palette.damaged) {
        int sx1 = 0, sy1 = 0;
        if (grfgeom.open == 1) scrsave(sx1, sy1, grfgeom.width, grfgeom.height, 0);
        std::string msg = " File " + name + (palette.damaged ? " cannot be read and is not overwritten"
                                                                : " is read only");
        int ans = 0;
        msgbox("WARNING !", 80, msg, static_cast<int>(msg.size()), 0, ans);
        status = 1;
        return;
    }
    status = 0;
    // The new text goes to a file beside the old one and replaces it only
    // when it was written completely.
    std::string tmp = name + ".new";
    // The temporary file lies in the same directory, so the rename stays within one file system
    // and replaces the old file in a single step.
    std::FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) {
        char code[8];
        std::snprintf(code, sizeof code, "%5d", errno);
        listingLine(std::string(" *** error ***  open error, code =") + code + " file is " + name);
        grfgeom.wmode = 0;
        status = -1;
        return;
    }
    std::string text = paletteFileText();
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that the file is closed even after a short write; its result counts
    // because buffered data may fail only when it is flushed.
    ok = std::fclose(f) == 0 && ok;
    // rename is tried only after a complete write. On either failure the temporary file is removed
    // and the old palette file is still in place.
    if (!ok || std::rename(tmp.c_str(), name.c_str()) != 0) {
        std::remove(tmp.c_str());
        listingLine(" *** error ***  write error, file is " + name);
        status = -1;
    }
}

}  // namespace zix::screen
