// Prints the interpreter's operators for the symbols read from standard
// input, one line each: symbol|status|operators, the operators as
// "r11,...,r33,t1,t2,t3" (translations in twenty-fourths) separated by ';'.
// Built and run by tools/spg_gen.py against the program's library.
#include <iostream>
#include <string>

#include "crystal/spacegroup.h"

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string w = line;
        w.resize(16, ' ');
        zix::crystal::spgnrm(w.data());
        const int none[3] = {0, 0, 0};
        const zix::crystal::SymbolInterpretation r = zix::crystal::interpretSymbol(w.data(), 0, none);
        std::cout << line << '|' << r.status << '|';
        for (int op = 0; op < r.group.nopall; ++op) {
            if (op) std::cout << ';';
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) std::cout << r.group.rot[op][a][b] << ',';
            std::cout << r.group.trn24[op][0] << ',' << r.group.trn24[op][1] << ',' << r.group.trn24[op][2];
        }
        std::cout << '\n';
    }
}
