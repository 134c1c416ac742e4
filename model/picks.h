// The pick list and the selection polygon of the model window.
//
// Clicks on atoms append model entry numbers (indices into molat) to the
// pick list in the order of picking; the polygon drawn around atoms for the
// Select panel is kept beside it. The block belongs to model/ and is put
// back to its starting state by the reset that model/picks.cpp registers.
// Entries are numbered from 1 (index 0 of each array is unused).
#pragma once

#include <algorithm>
#include <array>
#include <span>

namespace zix::model {

inline constexpr int kMaxPicks = 1000;          // entries of the pick list
inline constexpr int kPolygonSlots = 107;       // vertex slots of the polygon
// Vertices of a closed polygon, its repeated first vertex included (the
// most the Select panel reads).
inline constexpr int kMaxPolygonVertices = 99;

struct PickList {
    std::array<int, kMaxPicks + 1> picked{};        // model entry numbers, in picking order
    int npick = 0;                                  // valid entries; 0 empty
    std::array<int, kPolygonSlots + 1> polyx{};     // vertex x, window pixels
    std::array<int, kPolygonSlots + 1> polyy{};     // vertex y, window pixels
    int pickfilter = 0;                             // atomic number picks must have; 0 none
};
extern PickList picks;

// Empties the pick list (the polygon and the species filter stay).
void clearPicks();
// Sets the species filter of picking to atomic number z (0: none).
void setPickFilter(int z);

}  // namespace zix::model

namespace zix::model {

// The valid entries of the pick list, in picking order.
inline std::span<const int> pickedEntries() {
    return {picks.picked.data() + 1, static_cast<size_t>(std::clamp(picks.npick, 0, kMaxPicks))};
}

}  // namespace zix::model
