// The parameter map (list 22): for each of the ten parameters of every atom
// the block of the normal matrix it is refined in (0 = not refined), the
// factor on its derivative and shift, and the parameter it follows instead
// of being refined on its own; and the blocks of the overall scale and the
// overall B. It is built from the condition cards (list 12) and the atom
// list; the block layout (block_layout.h) and the least-squares passes read it.
//
// Slots: 1 x, 2 y, 3 z, 4 B(iso) or b11, 5 b12, 6 b13, 7 b22, 8 b23, 9 b33,
// 10 occupancy. Atoms are numbered from 1 in atom-list order. Words of the
// stored list: lists/layout/parameter_map.h.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lists/layout/words.h"
#include "refine/cards.h"

namespace zix::refine {

inline constexpr int kParamSlots = 10;
inline constexpr int kUnitWeight = 1000;  // the weight of a factor of 1

// One parameter of an atom.
struct ParamEntry {
    int block = 0;             // block of the normal matrix, 0 = not refined
    int weight = kUnitWeight;  // factor x 1000 on the derivative and the shift
    int derivative = 0;        // derivative address (set by the block layout)
    int equivAtom = 0;         // atom whose parameter this one follows, 0 = independent
    int equivSlot = 0;         // that atom's slot
    friend bool operator==(const ParamEntry&, const ParamEntry&) = default;
};

// The ten parameters of one atom.
struct AtomParams {
    int count = 0;  // own refined parameters (set by the block layout)
    std::array<ParamEntry, kParamSlots> slots{};
    ParamEntry& slot(int s) { return slots.at(static_cast<size_t>(s - 1)); }
    const ParamEntry& slot(int s) const { return slots.at(static_cast<size_t>(s - 1)); }
    friend bool operator==(const AtomParams&, const AtomParams&) = default;
};

struct ParameterMap {
    int blocks = 0;             // number of blocks
    bool equivalences = false;  // some card is "equi" or "ride"
    bool factors = false;       // some card is "fact"
    int scaleBlock = 0;         // block of the overall scale, 0 = not refined
    int overallBBlock = 0;      // block of the overall B, 0 = not refined
    std::vector<AtomParams> atoms;  // in atom-list order

    AtomParams& atom(int a) { return atoms.at(static_cast<size_t>(a - 1)); }
    const AtomParams& atom(int a) const { return atoms.at(static_cast<size_t>(a - 1)); }
    ParamEntry& entry(int a, int s) { return atom(a).slot(s); }
    const ParamEntry& entry(int a, int s) const { return atom(a).slot(s); }
    int atomCount() const { return static_cast<int>(atoms.size()); }
    friend bool operator==(const ParameterMap&, const ParameterMap&) = default;
};

// Words of the stored map of n atoms.
int parameterMapLength(int atoms);
// Writes the map through the list-22 layout from word 1 of list (header
// included); list must hold parameterMapLength words.
void writeParameterMap(const ParameterMap& map, const lists::WordView& list);
// Writes only the atom entries (a work copy's header stays as loaded).
void writeAtomEntries(const ParameterMap& map, const lists::WordView& list);
// Reads a map of `atoms` atoms from its words (a stored list or the work
// copy). Throws std::out_of_range when the words run past the view.
ParameterMap readParameterMap(const lists::ConstWordView& list, int atoms);

// An atom as the map builder sees it.
struct MapAtom {
    std::string label;    // lower case
    std::string species;  // lower-case element symbol
    std::array<double, 3> xyz{};
    bool anisotropic = false;  // its b33 word is not zero
};

// Everything the builder reads.
struct MapInput {
    CardList cards;                    // list 12: the cards in order, the closing card included
    std::vector<MapAtom> atoms;        // list 5
    std::vector<std::string> species;  // the species symbols of list 3, lower case
    std::array<double, 9> metric{};    // direct metric tensor G of list 1, row by row
};

// Error codes of the builder.
enum MapError { kMapBuilt = 0, kAtomUnknown = 1, kOverallBlocks = 2, kEquivalenceConflict = 3 };

struct MapResult {
    int error = kMapBuilt;  // MapError
    int card = 0;           // number (from 1) of the failing card in list 12
    ParameterMap map;       // complete only without an error
};

// How eqvpar treats a conflict: a card fails, a riding atom is left alone.
enum class EquivMode { Card = 0, Riding = 1 };

// Builds the parameter map from the cards and the atoms.
MapResult mkl22(const MapInput& in);

// Puts the selected atoms' parameters flagged on the card into block p
// (p advancing by increment before each atom); 0, or 1 when the card's atom
// list names an unknown atom.
int setblk(ParameterMap& map, const MapInput& in, const CardRecord& card, int& p, int increment);

// Ties the dependent parameter (depAtom, depSlot) to the reference
// (refAtom, refSlot) in block p; false on a conflict in card mode.
bool eqvpar(ParameterMap& map, int p, int refAtom, int refSlot, int depAtom, int depSlot, EquivMode mode);

// The listing of the map: atom parameters with their blocks, weights and
// the parameters they follow. overall: the scale and the overall B of
// list 5; params: the ten parameters of each atom; serials: their serial
// numbers.
std::vector<std::string> mapListing(const ParameterMap& map, const std::vector<MapAtom>& atoms,
                                    const std::array<double, 2>& overall,
                                    const std::vector<std::array<double, kParamSlots>>& params,
                                    const std::vector<double>& serials);

// Section side, on the lists loaded in the work store (lsql1, lsql3, lsql5,
// lsql12): builds the map and stores it as list 22 (the free index is not
// advanced; fetch it with lsql22). 0, or -1 after a reported error (an
// older list 22 stays).
int parmap(int& status);
// Loads the model (lists 1, 2, 3, 5) and its conditions (list 12) into a
// fresh work store, builds their parameter map and fetches it (list 22), as
// the refinement does before its layout. 0, or -1 after a reported failure.
int loadParameterMap();
// Prints the map of the loaded lists 5 and 22 on the listing.
void prpmap();

// The map as loaded by lsql22 (the work copy), with the atom count of the
// loaded list 5.
ParameterMap loadedParameterMap();
// Writes the counts and derivative addresses of map into the loaded list 22.
void updateLoadedParameterMap(const ParameterMap& map);

}  // namespace zix::refine
