// Pieces of the pseudotranslation section, open to the tests.
#pragma once

#include <array>
#include <string>

namespace zix::relations {

// The f groups of a class or shell: reflections sharing one value of
// f = Q g / G (values within 0.001 share a group), at most 12 groups.
struct FGroups {
    int n = 0;
    std::array<double, 12> f{}, sm{}, se{};  // f, sum of m, sum of m E^2
    bool overflow = false;                    // a value of f found no room
};

// Adds a reflection (multiplicity m, E^2) to the group of f; false (and the
// overflow mark) when the table is full.
bool fgrpacc(FGroups& g, double f, double m, double e2);

// Sum over the usable groups of (sum m)(<E^2> - f)/(1 - f); weight receives
// the sum of m over the same groups. fitRule: groups with f above 1 count
// (the resolution fit); otherwise only f below 1.
double groupExcessSum(const FGroups& g, bool fitRule, double* weight);

// The 36-character text of a class ("h+k = 2n", right-aligned).
std::string classConditionText(int n, const std::array<std::array<int, 4>, 3>& conds);

// Modulus search on one index histogram (index 1..256); the histogram is
// changed as the search goes.
int modfind(std::array<double, 257>& hist);

// Automatic search for conditions the strong reflections obey; returns the
// number found (0..3), the rest of result filled with (1, 1, 1, 1).
int psdsrch(std::array<std::array<int, 4>, 3>& result);

// Fit of the m.f.s.p. of a class against s^2; p its overall fraction.
void mfspfit(int ncond, const std::array<std::array<int, 4>, 3>& conds, double p, double& slope, double& intercept);

// Renormalization of the adopted class into word 10 of the work entries.
void psnorm(int ncond, const std::array<std::array<int, 4>, 3>& conds, double w1, double w2, double& rfac, int& pseufl);

}  // namespace zix::relations
