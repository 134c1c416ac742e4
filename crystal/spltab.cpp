// Fixed tables of the special-positions library (see spltab.h).
#include "crystal/spltab.h"

#include "control/stop.h"
#include "crystal/spgtab.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using zix::control::exitStopCode;
using zix::control::zixstop;

namespace zix::crystal::spl {

namespace {

// An image text in the form parseImage reads, with the order of that proper rotation.
struct RotType {
    const char* image;
    int order;
};

// This numbering is separate from that of rotmat: "x-y,-y,-z" is type 3 here but matrix 33 there.
// The list mixes the 24 rotations on cubic axes with the eight further ones that need hexagonal
// axes.
const RotType kRot[32] = {
    {"x,y,z", 1},    {"x,-y,-z", 2},   {"x-y,-y,-z", 2},  {"x,z,-y", 4},     {"x,-z,y", 4},   {"-x,y,-z", 2},
    {"-x,-x+y,-z", 2}, {"-z,y,x", 4},  {"z,y,-x", 4},     {"-x,-y,z", 2},    {"-y,x-y,z", 3}, {"-x+y,-x,z", 3},
    {"-y,x,z", 4},   {"y,-x,z", 4},    {"x-y,x,z", 6},    {"y,-x+y,z", 6},   {"y,x,-z", 2},   {"-y,-x,-z", 2},
    {"-x,z,y", 2},   {"z,-y,x", 2},    {"-z,-y,-x", 2},   {"-x,-z,-y", 2},   {"z,x,y", 3},    {"y,z,x", 3},
    {"-y,z,-x", 3},  {"-z,-x,y", 3},   {"-y,-z,x", 3},    {"z,-x,-y", 3},    {"y,-z,-x", 3},  {"-z,x,-y", 3},
    {"x,x-y,-z", 2}, {"-x+y,y,-z", 2},
};

// A class number is the position from 1, and the c of the m/c/u keys follows it: "-1" has c = 7,
// the all-zero triple, as its point is fixed. New rows therefore belong at the end.
const int kCoord[kNumCoordClasses][3] = {
    {1, 0, 0},   {0, 2, 0}, {0, 0, 3}, {0, 2, 3},  {1, 0, 3},  {1, 2, 0},  {0, 0, 0},
    {1, 1, 0},   {1, -1, 0}, {1, 1, 3}, {1, -1, 3}, {1, 2, 3}, {1, 21, 0}, {21, 1, 0},
    {1, 21, 3},  {21, 1, 3}, {0, 2, 2}, {0, 2, -2}, {1, 0, 1}, {1, 0, -1}, {1, 2, -2},
    {1, 2, 2},   {1, 2, 1},  {1, 2, -1}, {1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {1, -1, -1},
};

// Class numbers are positions here too, and the u of the keys follows them: "-1" has u = 19, whose
// six codes all differ. The all-zero row is class 30, so zero codes are still found.
const int kAdp[kNumAdpClasses][6] = {
    {4, 5, 6, 0, 8, 0},   {4, 5, 6, 0, 0, 9},  {4, 5, 6, 7, 0, 0},   {4, 5, 6, 0, 0, 0},   {4, 4, 6, 0, 0, 9},
    {4, 4, 6, 7, 7, 9},   {4, 4, 6, 7, -7, 9}, {4, 4, 6, 0, 0, 0},   {4, 5, 5, 7, 0, 0},   {4, 5, 5, 7, 8, 8},
    {4, 5, 5, 7, 8, -8},  {4, 5, 5, 0, 0, 0},  {4, 5, 6, 0, 8, 15},  {4, 5, 6, 0, 0, 15},  {4, 5, 6, 27, 7, 15},
    {4, 4, 6, 0, 0, 14},  {4, 4, 4, 0, 0, 0},  {4, 4, 4, 7, 7, 7},   {4, 5, 6, 7, 8, 9},   {4, 5, 6, 7, 27, 14},
    {4, 5, 6, 7, 0, 14},  {4, 5, 6, 0, 0, 14}, {4, 4, 4, 7, -7, 7},  {4, 4, 4, 7, -7, -7}, {4, 4, 4, 7, 7, -7},
    {4, 5, 4, 7, 8, -7},  {4, 5, 4, 7, 8, 7},  {4, 5, 4, 0, 0, 0},   {4, 5, 4, 0, 8, 0},   {0, 0, 0, 0, 0, 0},
};

// The offset of 10 makes negative codes positive, and two decimal digits each keep the three
// apart: 1,-1,0 becomes 110910. Codes must stay within -10..89. Keys passed to coordClass and
// adpClass must be built in the same way.
int pack(int a, int b, int c) { return 10000 * (a + 10) + 100 * (b + 10) + (c + 10); }

// The main table, family by family: a symbol in quotes (or "second table")
// followed by its m/c/u keys.
const char* const kMain[7] = {
    R"("1" 1/12/19; "-1" 2/7/19)",
    R"("2.." 2/1/3; ".2." 2/2/1; "..2" 2/3/2, 2/17/11, 2/18/10, 2/19/26, 2/20/27; "m.." 2/4/3; ".m." 2/5/1; "..m" 2/6/2; "m 011" 2/21/11; "m 01-1" 2/22/10; "m -101" 2/23/27; "m 101" 2/24/26; ".2/m." 4/7/1; "..2/m" 4/7/2; "2/m.." 4/7/3)",
    R"("2.." 2/1/3; ".2." 2/2/1; "..2" 2/3/2; "m.." 2/4/3; ".m." 2/5/1; "..m" 2/6/2; "2mm" 4/1/4; "m2m" 4/2/4; "mm2" 4/3/4; ".2/m." 4/7/1; "..2/m" 4/7/2; "2/m.." 4/7/3; "222" 4/7/4; "mmm" 8/7/4)",
    R"("2.." 2/3/2; ".m." 2/4/3, 2/5/1; "m.." 2/6/2; "..2" 2/8/7, 2/9/6; "..m" 2/10/6, 2/11/7; "m2m." 4/2/4; "2mm." 4/3/4; "2.mm" 4/3/5; "4.." 4/3/8; "2/m.." 4/7/2; "222." 4/7/4; "2.22" 4/7/5; "..2/m" 4/7/6, 4/7/7; "-4.." 4/7/8; "m.2m" 4/8/5, 4/9/5; "4mm" 8/3/8; "mmm." 8/7/4; "m.mm" 8/7/5, 8/7/9; "4/mmm" 16/7/8; ".2/m." 4/7/3, 4/7/1; second table 2/1/3, 2/2/1, 8/7/8)",
    R"(".2." 2/1/15, 2/2/20, 2/8/7; "2.." 2/3/2; "..m" 2/4/21, 2/5/13, 2/10/6; "m.." 2/6/2; "..2" 2/9/6, 2/13/13, 2/14/21; ".m." 2/11/7, 2/15/15, 2/16/20; "3.." 3/3/16; "m2m" 4/1/14, 4/2/22, 4/8/5; "2mm" 4/3/5, 4/3/14, 4/3/22; "2/m.." 4/7/2; "222" 4/7/5, 4/7/14, 4/7/22; "..2/m" 4/7/6, 4/7/13, 4/7/21; ".2/m." 4/7/7, 4/7/15, 4/7/20; "mm2" 4/9/5, 4/13/14, 4/14/22; "mmm" 8/7/14, 8/7/22, 8/7/5; "6mm" 12/3/16; "6/mmm" 24/7/16; second table 6/3/16, 6/7/16, 12/7/16)",
    R"("2.." 2/1/3, 2/2/1, 2/3/2; "..2" 2/8/7, 2/9/6, 2/17/11, 2/18/10, 2/19/26, 2/20/27; ".3." 3/25/18, 3/26/25, 3/27/23, 3/28/24; "2.mm" 4/1/9, 4/2/29, 4/3/5; "2/m.." 4/7/3, 4/7/1, 4/7/2; "222.." 4/7/4; "2.22" 4/7/5, 4/7/9; "-4.." 4/7/28, 4/7/12, 4/7/8; "m.m2" 4/8/5, 4/9/5, 4/17/9, 4/18/9, 4/19/29, 4/20/29; ".3m" 6/25/18, 6/26/25, 6/27/23, 6/28/24; "4m.m" 8/1/12, 8/2/28, 8/3/8; "m.mm" 8/7/9, 8/7/29, 8/7/5; ".-3m" 12/7/18, 12/7/23, 12/7/24, 12/7/25; "4/mm.m" 16/7/8, 16/7/12, 16/7/28; "m-3m" 48/7/17; "m.." 2/5/1, 2/4/3, 2/6/2; "mm2.." 4/1/4, 4/2/4, 4/3/4; "4.." 4/1/12, 4/2/28, 4/3/8; "..m" 2/10/6, 2/11/7, 2/22/10, 2/23/27, 2/24/26, 2/21/11; "mmm.." 8/7/4; second table 4/7/29, 6/7/18, 6/7/23, 6/7/24, 6/7/25, 8/7/8, 8/7/12, 8/7/28, 12/7/17, 24/7/17)",
    R"(".2" 2/1/15, 2/2/20, 2/8/7; "3." 3/3/16; ".m" 2/11/7, 2/15/15, 2/16/20; ".2/m" 4/7/7, 4/7/15, 4/7/20; "3m" 6/3/16; "-3m" 12/7/16; second table 6/7/16)",
};

// One key triple with its family; a symbol with several triples in kMain gives several rows.
struct MainRow {
    int m, c, u, f;
    std::string symbol;  // empty: see the second table
};

// Splits the family strings at semicolons and makes one row per key: the item "-1" 2/7/19 of
// family 1 becomes m 2, c 7, u 19, f 1.
struct MainTable {
    std::vector<MainRow> rows;
    MainTable() {
        // Group 1 takes part only for a quoted symbol; for "second table" it stays unmatched,
        // which leads to the empty symbol.
        const std::regex part(R"re(\s*(?:"([^"]*)"|second table)\s+([0-9/ ,]+))re");
        const std::regex key(R"((\d+)/(\d+)/(\d+))");
        for (int f = 1; f <= 7; ++f) {
            std::string s = kMain[f - 1];
            size_t pos = 0;
            while (pos < s.size()) {
                size_t end = s.find(';', pos);
                if (end == std::string::npos) end = s.size();
                const std::string item = s.substr(pos, end - pos);
                std::smatch pm;
                // An item must match as a whole; otherwise it adds no rows and raises no error, so
                // a change to kMain shows in mainRowCount.
                if (std::regex_match(item, pm, part)) {
                    const std::string sym = pm[1].matched ? pm[1].str() : std::string();
                    // Keys are searched in this part alone, which keeps the digits and slashes of
                    // symbols such as "2/m.." out. It has to be a named string, because the
                    // iterator refers to its characters.
                    const std::string keys = pm[2].str();
                    for (auto it = std::sregex_iterator(keys.begin(), keys.end(), key); it != std::sregex_iterator();
                         ++it)
                        rows.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), f, sym});
                }
                // After the last item this passes the end and stops the loop.
                pos = end + 1;
            }
        }
    }
};

// The regular expressions run once, on the first call; later calls reuse the rows.
const MainTable& mainTable() {
    static const MainTable t;
    return t;
}

// Five properties that together identify a symbol where m, c and u do not suffice.
struct SecondRow {
    int family, highest, mirrors, m;
    bool inversion;
    const char* symbol;
};

// Rows may differ in a single property: in family 5, "32" and "-3.." share 3, 0 and 6 and are told
// apart by the inversion flag.
const SecondRow kSecond[kNumSecondRows] = {
    {6, 4, 2, 8, false, "-4m.2"}, {5, 6, 0, 6, false, "6.."},   {5, 6, 1, 6, false, "-6.."},
    {4, 4, 2, 8, false, "-4m2"},  {5, 3, 3, 12, true, "-3m"},   {5, 3, 3, 6, false, "3m"},
    {5, 3, 0, 6, false, "32"},    {6, 3, 0, 12, false, "23."},  {5, 3, 0, 6, true, "-3.."},
    {4, 4, 0, 8, false, "422"},   {4, 2, 0, 2, false, ".2."},   {6, 2, 0, 4, false, "2.22"},
    {6, 3, 3, 24, true, "m-3."},  {4, 4, 1, 8, true, "4/m.."},  {6, 4, 0, 24, false, "432"},
    {6, 3, 0, 6, true, ".-3."},   {6, 4, 1, 8, true, "4/m.."},  {6, 3, 0, 6, false, ".32"},
    {6, 4, 0, 8, false, "42.2"},  {5, 6, 4, 12, false, "-6m2"}, {5, 6, 0, 12, false, "622"},
    {5, 6, 1, 12, true, "6/m.."}, {6, 4, 6, 24, false, "-43m"}, {7, 3, 0, 6, true, "-3."},
    {7, 3, 0, 6, false, "32"},
};

}  // namespace

// Takes types 1..32 only. Unlike rotationMatrix it does not fold the higher ones, so 32 must be
// subtracted first.
int rotationOrder(int type) { return kRot[type - 1].order; }

// Types 33..64 are types 1..32 times -1. Type 42 uses type 10, "-x,-y,z", and gives x,y,-z, a
// mirror plane.
void rotationMatrix(int type, int m[3][3]) {
    const int t = type > 32 ? type - 32 : type;
    const spg::Mat3 r = spg::parseImage(kRot[t - 1].image);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = r[i][j];
    if (type > 32)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = -m[i][j];
}

// The text is that of the proper rotation, for types 1..32 only.
const char* rotationImage(int type) { return kRot[type - 1].image; }

// Returns 0 when no class has this key; that value must not go on to coordCodes, which would read
// before the table.
int coordClass(int key) {
    for (int i = 0; i < kNumCoordClasses; ++i)
        if (pack(kCoord[i][0], kCoord[i][1], kCoord[i][2]) == key) return i + 1;
    return 0;
}

// The reverse of coordClass.
void coordCodes(int cls, int codes[3]) {
    for (int i = 0; i < 3; ++i) codes[i] = kCoord[cls - 1][i];
}

// Diagonal and off-diagonal codes are packed separately, and both must match the same row. As with
// coordClass, 0 means no match.
int adpClass(int diagKey, int offKey) {
    for (int i = 0; i < kNumAdpClasses; ++i)
        if (pack(kAdp[i][0], kAdp[i][1], kAdp[i][2]) == diagKey && pack(kAdp[i][3], kAdp[i][4], kAdp[i][5]) == offKey)
            return i + 1;
    return 0;
}

void adpCodes(int cls, int codes[6]) {
    for (int i = 0; i < 6; ++i) codes[i] = kAdp[cls - 1][i];
}

// Returns 1 with the symbol, 2 when the key is known but shared by several symbols, and 0 when it
// is unknown, leaving symbol untouched. In family 4 the key 8/7/8 gives 2; secondSymbol then
// decides between "422", "-4m2" and "4/m..".
int mainSymbol(int m, int c, int u, int family, std::string& symbol) {
    for (const MainRow& r : mainTable().rows)
        if (r.m == m && r.c == c && r.u == u && r.f == family) {
            symbol = r.symbol;
            return r.symbol.empty() ? 2 : 1;
        }
    return 0;
}

int mainRowCount() { return static_cast<int>(mainTable().rows.size()); }

// mainSymbol stops at the first match, so a repeated key would hide its later row. The set drops
// repeats, and a smaller size reveals them.
bool mainKeysUnique() {
    std::set<std::tuple<int, int, int, int>> keys;
    for (const MainRow& r : mainTable().rows) keys.insert({r.m, r.c, r.u, r.f});
    return keys.size() == mainTable().rows.size();
}

// Needs equality in all five properties; when nothing fits it returns false and leaves symbol as
// it was.
bool secondSymbol(int family, int highest, int mirrors, int m, bool inversion, std::string& symbol) {
    for (const SecondRow& r : kSecond)
        if (r.family == family && r.highest == highest && r.mirrors == mirrors && r.m == m &&
            r.inversion == inversion) {
            symbol = r.symbol;
            return true;
        }
    return false;
}

void stopUnknownRotation() { zixstop(exitStopCode, "speclib - xdepac "); }

}  // namespace zix::crystal::spl
