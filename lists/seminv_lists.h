// Lists 26 (one-phase seminvariants) and 27 (two-phases seminvariants).
//
// Both use the 19-word header of the relationship lists (refl_lists.h);
// the words that matter here, numbered from 1 at the list marker:
//   6 words per item, 7 spacing, 8 header length 19.0, 9 items,
//   10 the items whose alpha counts as reliable (reals).
// List 26 item, one integer word:
//   (A + 2048) * 131072 + (B + 2048) * 32 + (C + 1)
//   A the serial of the reflection in list 7, negative for a general phase;
//   B min(int(100 alpha), 2047); C the phase in steps of 15 degrees (0..23).
// List 27 item, three integer words:
//   1 (a + 2048) * 131072 + (b + 2048) * 32, a and b the signed serials of
//     the two reflections (the pair is sign(a) phi_|a| + sign(b) phi_|b|);
//   2 (1500 + 2048) * 131072 + (min(int(100 alpha), 2047) + 2048) * 32 + (P div 15 + 1),
//     P the estimated phase in degrees (1..360);
//   3 the sum from the reference phases, in degrees (an integer).
#pragma once

#include <span>
#include <vector>

#include "platform/word.h"

namespace zix::lists {

// Header words of lists 26 and 27 (1-based).
inline constexpr int kSemWordsPerItem = 6;
inline constexpr int kSemSpacing = 7;
inline constexpr int kSemHeaderLen = 8;
inline constexpr int kSemItemCount = 9;
inline constexpr int kSemReliable = 10;
inline constexpr int kSemFirstItem = 20;

// Item words of list 27 (1-based within the item).
inline constexpr int kPairSerials = 1;
inline constexpr int kPairEstimate = 2;
inline constexpr int kPairReference = 3;
inline constexpr int kPairWords = 3;

// One item of list 26.
struct OnePhaseSeminv {
    int serial = 0;        // serial in list 7
    bool general = false;  // a general (unrestricted) phase
    int alpha100 = 0;      // int(100 alpha), at most 2047
    int phaseStep = 0;     // phase in steps of 15 degrees, 0..23

    double alpha() const { return alpha100 * 0.01; }
    int phase() const { return phaseStep * 15; }
    int pack() const;
    static OnePhaseSeminv unpack(int word);
    // From alpha and a phase in degrees.
    static OnePhaseSeminv of(int serial, bool general, double alpha, int phaseDegrees);
};

// One item of list 27.
struct TwoPhaseSeminv {
    int a = 0, b = 0;      // signed serials of the two reflections
    int alpha100 = 0;      // int(100 alpha), at most 2047
    int phase = 0;         // estimated phase in degrees, 1..360
    int reference = 0;     // the sum from the reference phases

    double alpha() const { return alpha100 * 0.01; }
    void pack(Word out[kPairWords]) const;
    static TwoPhaseSeminv unpack(const Word in[kPairWords]);
    static TwoPhaseSeminv of(int a, int b, double alpha, int phase, int reference);
};

// Stores list 26 with its reliable count.
void putl26(const std::vector<OnePhaseSeminv>& items, int reliable);
// Reads list 26 back; false when it is absent or damaged.
bool getl26(std::vector<OnePhaseSeminv>& items, int& reliable);
// Stores list 27 with its reliable count.
void putl27(const std::vector<TwoPhaseSeminv>& items, int reliable);
// Reads list 27 back; false when it is absent or damaged.
bool getl27(std::vector<TwoPhaseSeminv>& items, int& reliable);

// The decoded text of item word(s) of list 26 or 27 for the dump tool;
// empty for other types or for words that are not an item's first word.
std::string seminvItemText(int t, int w, std::span<const Word> list);

}  // namespace zix::lists
