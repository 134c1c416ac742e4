// Private to refine/
// The working state of one hydrogen generation shared by its steps.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "refine/hydrogen.h"

namespace zix::refine {

struct HydrogenWork {
    const HydrogenCrystal& crystal;
    std::vector<HydrogenAtom> atoms;
    Connectivity conn;
    std::vector<int> codes;
    HydrogenParams params;
    std::vector<HydrogenNote> notes;

    void listing(std::string text) { notes.push_back({false, std::move(text)}); }
    void message(std::string text) { notes.push_back({true, std::move(text)}); }
    // The atom or image record an entry of the neighbour table names.
    const HydrogenAtom& entry(int e) const {
        return e > 0 ? atoms[static_cast<size_t>(e - 1)] : conn.images[static_cast<size_t>(-e - kImageBase)];
    }
};

// A species as the two-character word of the atom record ("c ").
inline std::string speciesWord(std::string s) {
    s.resize(2, ' ');
    return s;
}

// `hybchk`: completes the codes 10, 20, 30 and 40 from the bonds present;
// 0, or a negative status that ends the generation.
int hybchk(HydrogenWork& w);
// `hybaut`: the automatic hybridization of the atoms left at code 0 and the
// reports where a requested code disagrees with the geometry.
void hybaut(HydrogenWork& w);
// `hplace`: places the hydrogens and builds the new atom list and bond table.
void hplace(HydrogenWork& w, HydrogenResult& out);

}  // namespace zix::refine
