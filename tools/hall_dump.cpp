// Prints, for the symbols read from standard input, the names the CIF
// gives the interpreter's setting and every operator it writes, one line
// each: symbol|Hall symbol|Hermann-Mauguin name|operators, the operators as
// x,y,z triplets separated by ';'. Built and run by tools/hall_gen.py.
#include <iostream>
#include <numeric>
#include <string>

#include "crystal/hall.h"
#include "crystal/spacegroup.h"

namespace {

std::string triplet(const zix::crystal::HallOp& o) {
    std::string s;
    for (int i = 0; i < 3; ++i) {
        if (i) s += ',';
        std::string row;
        for (int j = 0; j < 3; ++j) {
            const int e = o.r[static_cast<size_t>(3 * i + j)];
            if (e == 0) continue;
            row += e < 0 ? "-" : (row.empty() ? "" : "+");
            row += "xyz"[j];
        }
        const int t = o.t[static_cast<size_t>(i)];
        if (t) {
            const int g = std::gcd(t, 24);
            row += "+" + std::to_string(t / g) + "/" + std::to_string(24 / g);
        }
        s += row;
    }
    return s;
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string w = line;
        w.resize(16, ' ');
        zix::crystal::spgnrm(w.data());
        const int none[3] = {0, 0, 0};
        const zix::crystal::SymbolInterpretation r = zix::crystal::interpretSymbol(w.data(), 0, none);
        if (r.status != 0) continue;
        zix::lists::SpaceGroup g = r.group;
        g.lattice = zix::lists::latticeFromLetter(w[0]);
        const zix::crystal::SettingNames n = zix::crystal::settingNames(g);
        std::cout << line << '|' << n.hall << '|' << n.hm << '|';
        for (const zix::crystal::HallOp& o : zix::crystal::groupOperators(g)) std::cout << triplet(o) << ';';
        std::cout << '\n';
    }
}
