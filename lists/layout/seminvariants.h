// Lists 26 (one-phase seminvariants) and 27 (two-phases seminvariants): the
// header of the relationship lists (relations.h), the number of reliable
// items in its first writer's value, then the items.
//
// List 26 item, one integer word:
//   (A + 2048) * 131072 + (B + 2048) * 32 + (C + 1)
//   A the serial of the reflection in list 7, negative for a general phase;
//   B min(int(100 alpha), 2047); C the phase in steps of 15 degrees (0..23).
// List 27 item, three integer words:
//   1 (a + 2048) * 131072 + (b + 2048) * 32, a and b the signed serials of
//     the two reflections (the pair is sign(a) phi_|a| + sign(b) phi_|b|);
//   2 (1500 + 2048) * 131072 + (min(int(100 alpha), 2047) + 2048) * 32 + (P div 15 + 1),
//     P the estimated phase in degrees (1..360);
//   3 the sum from the reference phases, in degrees.
#pragma once

#include "lists/layout/relations.h"
#include "lists/layout/words.h"

namespace zix::lists {

namespace l26 {
inline constexpr RealWord kReliable = inv::kWriterValues[0];  // items with alpha >= 0.8
inline constexpr int kItemLength = 1;
namespace item {
inline constexpr IntWord kPacked{1};
}
}  // namespace l26

namespace l27 {
inline constexpr RealWord kReliable = inv::kWriterValues[0];  // items with alpha >= glim
inline constexpr int kItemLength = 3;
namespace item {
inline constexpr IntWord kSerials{1};    // the two signed serials
inline constexpr IntWord kEstimate{2};   // alpha and the estimated phase
inline constexpr IntWord kReference{3};  // sum of the reference phases (degrees)
}  // namespace item
}  // namespace l27

// One item of list 26.
struct OnePhaseSeminv {
    int serial = 0;        // serial in list 7
    bool general = false;  // a general (unrestricted) phase
    int alpha100 = 0;      // int(100 alpha), at most 2047
    int phaseStep = 0;     // phase in steps of 15 degrees, 0..23

    double alpha() const { return alpha100 * 0.01; }
    int phase() const { return phaseStep * 15; }
    // From alpha and a phase in degrees.
    static OnePhaseSeminv of(int serial, bool general, double alpha, int phaseDegrees);
    void write(WordView item) const;
    static OnePhaseSeminv read(ConstWordView item);
};

// One item of list 27.
struct TwoPhaseSeminv {
    int a = 0, b = 0;      // signed serials of the two reflections
    int alpha100 = 0;      // int(100 alpha), at most 2047
    int phase = 0;         // estimated phase in degrees, 1..360
    int reference = 0;     // the sum from the reference phases

    double alpha() const { return alpha100 * 0.01; }
    static TwoPhaseSeminv of(int a, int b, double alpha, int phase, int reference);
    void write(WordView item) const;
    static TwoPhaseSeminv read(ConstWordView item);
};

// The decoded item that begins at word w of list 26 or 27 (for the dump
// tool); empty for other types and other words.
std::string seminvItemText(int t, int w, ConstWordView list);

}  // namespace zix::lists
