// Statistics of phase relationships against reference (known) phases.
//
// The relationship sections count every estimated relationship into these
// tables, relation by relation, and print them at the end: the distribution
// of |g| (also without reference phases), the counts of correct signs and
// mean phase errors per |g| limit, and the strong/weak class tables of the
// triplets under pseudotranslation. Counts are cumulative: a relation is
// counted at every limit not above its |g|.
//
// The tables are a value: a section owns one, clears the parts it uses,
// accumulates and prints into a list of listing records.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace zix::relations {

inline constexpr int kRelKinds = 11;

struct RefStats {
    bool known = false;  // reference phases are available

    // Distribution of g: set 1 (centrosymmetric) and set 2.
    struct GDist {
        std::array<float, 19> lim{};
        std::array<int, 19> cnt{};
        std::array<float, 19> corr{};
    } g1, g2;

    // Known-structure tables of noncentrosymmetric (item 2) and
    // centrosymmetric structures (item 3): [kind][sign][limit].
    std::array<float, 15> r1lim{};
    std::array<std::array<std::array<int, 15>, 2>, kRelKinds> r1cnt{};
    std::array<std::array<std::array<float, 15>, 2>, kRelKinds> r1corr{}, r1err{};
    std::array<float, 26> r2lim{};
    std::array<std::array<std::array<int, 26>, 2>, kRelKinds> r2cnt{};
    std::array<std::array<std::array<float, 26>, 2>, kRelKinds> r2corr{};

    // Strong/weak class tables: [class 0..3 = S-S-S .. W-W-W][sign][limit].
    std::array<float, 26> s1lim{};
    std::array<std::array<std::array<int, 26>, 2>, 4> s1cnt{};
    std::array<std::array<std::array<float, 26>, 2>, 4> s1corr{};
    std::array<float, 16> s2lim{};
    std::array<std::array<std::array<int, 16>, 2>, 4> s2cnt{};
    std::array<std::array<std::array<float, 16>, 2>, 4> s2corr{}, s2err{};

    void ginit1();                          // clears set 1 of the distribution of g
    void ginit2();                          // clears set 2
    void gcount1(double g, double c);       // set 1: counts g, correct when c >= 0
    void gcount2(double g, double d, double c);  // set 2: counts g, correct when d*c >= 0
    void gprt1(std::vector<std::string>& out) const;  // prints set 1
    void gprt2(std::vector<std::string>& out) const;  // prints set 2

    void relin1();                          // clears the noncentrosymmetric known-structure table
    void relin2();                          // clears the centrosymmetric known-structure table
    void relad1(double g, double c, double e, int kind);  // adds a relation: cos c, phase error e
    void relad2(double g, double t, int kind);            // adds a relation: correct when t >= 0
    void relpr1(std::vector<std::string>& out);  // prints item 2 (sums become means)
    void relpr2(std::vector<std::string>& out) const;  // prints item 3

    void swin1();                           // clears the centrosymmetric strong/weak table
    void swin2();                           // clears the noncentrosymmetric strong/weak table
    void swadd1(double g, double t, int cls);            // class 1..4
    void swadd2(double g, double c, double e, int cls);  // class 1..4
    void swprt1(std::vector<std::string>& out) const;   // prints the centrosymmetric classes
    void swprt2(std::vector<std::string>& out);         // prints the noncentrosymmetric classes
};

}  // namespace zix::relations
