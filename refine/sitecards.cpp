// Cards of the special positions.
#include "refine/sitecards.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zix::refine {
namespace {

constexpr int kColumns = 80;

// Restriction index 4-9 (U11 U22 U33 U23 U13 U12) to its card slot and name.
constexpr int kSlotOf[10] = {0, 1, 2, 3, 4, 7, 9, 8, 6, 5};
constexpr const char* kTermName[10] = {"", "x", "y", "z", "11", "22", "33", "23", "13", "12"};

bool isCross(int index) { return index >= 7; }

// The parameter a code refers to and its factor.
struct Reference {
    int index = 0;  // 0: fixed
    double factor = 1.0;
};

Reference decode(int code) {
    Reference r;
    const int a = std::abs(code);
    if (a > 20) {
        r.index = a - 20;
        r.factor = 2.0;
    } else if (a > 10) {
        r.index = a - 10;
        r.factor = 0.5;
    } else {
        r.index = a;
    }
    if (code < 0) r.factor = -r.factor;
    return r;
}

// The component each parameter of first..last is tied to: a code names a
// free parameter (and its factor); the component that carries it is the one
// named after it when that one carries it, else the first that does.
// Sets ref[i] (0 fixed, i free) and factor[i] (relative to ref[i]).
void resolve(const int codes[10], int first, int last, int ref[10], double factor[10]) {
    for (int i = first; i <= last; ++i) {
        ref[i] = 0;
        factor[i] = 1.0;
        if (codes[i - 1] == 0) continue;
        const Reference r = decode(codes[i - 1]);
        int owner = 0;
        if (r.index >= first && r.index <= last && codes[r.index - 1] != 0 && decode(codes[r.index - 1]).index == r.index)
            owner = r.index;
        for (int o = first; o <= last && owner == 0; ++o)
            if (codes[o - 1] != 0 && decode(codes[o - 1]).index == r.index) owner = o;
        ref[i] = owner;
        factor[i] = r.factor / decode(codes[owner - 1]).factor;
    }
}

void put(std::string& image, int column, const std::string& text) { image.replace(column - 1, text.size(), text); }

// The factor as the card writes it: "-" one column before the digits, "2."
// or "0.5" from the given column.
void putFactor(std::string& image, int column, double factor) {
    if (factor < 0) put(image, column - 1, "-");
    const double a = std::fabs(factor);
    if (a == std::floor(a)) {
        put(image, column, std::to_string(static_cast<int>(a)) + ".");
    } else {
        char text[16];
        std::snprintf(text, sizeof text, "%g", a);
        put(image, column, text);
    }
}

}  // namespace

std::string crdhdr(const std::string& keyword, const std::string& label, int& column) {
    std::string image(kColumns, ' ');
    put(image, 1, keyword.substr(0, 5));
    put(image, 7, label.substr(0, 8));
    column = 16;
    return image;
}

SiteCards spccrd(int mode, const int codesIn[10], const std::string& label, const SiteEntry& entry,
                 bool anisotropic) {
    SiteCards out;
    int codes[10];
    for (int i = 0; i < 10; ++i) codes[i] = codesIn[i];
    auto code = [&](int index) { return codes[index - 1]; };
    int column = 0;

    // Coordinates.
    const bool anyRefined = entry.block[1] != 0 || entry.block[2] != 0 || entry.block[3] != 0;
    // The refinement contradicts the site when it refines a coordinate that
    // the site fixes, or refines one of two coordinates that the site ties
    // and fixes the other. A free coordinate may be fixed (the origin).
    if (mode == 1 && anyRefined) {
        for (int k = 1; k <= 3; ++k) {
            const bool refined = entry.block[k] != 0;
            const int j = code(k) == 0 ? 0 : decode(code(k)).index;
            const bool tiedAcross = j >= 1 && j <= 3 && j != k && refined != (entry.block[j] != 0);
            if ((code(k) == 0 && refined) || tiedAcross) {
                out.status = -1;
                return out;
            }
        }
    }
    if (mode != 1 || anyRefined) {
        bool fixed[4] = {};
        int refOf[10] = {};
        double factor[10] = {};
        resolve(codes, 1, 3, refOf, factor);
        for (int k = 1; k <= 3; ++k) {
            if (entry.block[k] == 0 || refOf[k] == k) refOf[k] = 0;
            else if (refOf[k] == 0) fixed[k] = true;
        }
        if (fixed[1] || fixed[2] || fixed[3]) {
            std::string image = crdhdr("fix", label, column);
            for (int k = 1; k <= 3; ++k)
                if (fixed[k]) put(image, 14 + 2 * k, kTermName[k]);
            out.images.push_back(image);
        }
        bool wroteXY = false;
        for (int k = 1; k <= 3; ++k) {
            const int j = refOf[k];
            if (j == 0) continue;
            if (entry.follows[j] != 0 || entry.follows[k] != 0) continue;
            // x = y = z: the tie of z to x only after that of y to x.
            if (k == 3 && j == 1 && refOf[2] == 1 && !wroteXY) continue;
            std::string image = crdhdr("equi", label, column);
            put(image, 16, kTermName[j]);
            put(image, 18, kTermName[k]);
            out.images.push_back(image);
            if (k == 2 && j == 1) wroteXY = true;
            if (factor[k] != 1.0) {
                std::string fact = crdhdr("fact", label, column);
                put(fact, 17, kTermName[k]);
                putFactor(fact, 21, factor[k]);
                out.images.push_back(fact);
            }
        }
    }

    // Displacement terms.
    if (!anisotropic) return out;
    if (std::abs(code(7)) == 7 && std::abs(code(8)) == 7 && std::abs(code(9)) == 7) {
        const int s12 = code(9) < 0 ? -1 : 1;
        for (int i = 7; i <= 9; ++i) codes[i - 1] = (code(i) < 0 ? -1 : 1) * s12 * 9;
    }
    auto refined = [&](int i) { return entry.block[kSlotOf[i]] != 0; };
    auto follows = [&](int i) { return entry.follows[kSlotOf[i]] != 0; };
    for (int i = 4; i <= 9; ++i) {
        if (!refined(i) || code(i) != 0) continue;
        std::string image = crdhdr("fix", label, column);
        put(image, 17, kTermName[i]);
        out.images.push_back(image);
    }
    bool tied = false;
    bool factorsNeeded = false;
    int refOf[10] = {};
    double factor[10] = {};
    resolve(codes, 4, 9, refOf, factor);
    for (int i = 4; i <= 9; ++i) {
        const int j = refOf[i];
        if (!refined(i) || j == 0 || j == i) {
            factor[i] = 0.0;
            continue;
        }
        // The coefficients double the cross terms of the tensor.
        factor[i] *= (isCross(i) ? 2.0 : 1.0) / (isCross(j) ? 2.0 : 1.0);
        if (follows(j) || follows(i)) continue;
        std::string image = crdhdr("equi", label, column);
        put(image, 19, kTermName[j]);
        put(image, 22, kTermName[i]);
        out.images.push_back(image);
        tied = true;
        if (factor[i] != 1.0) factorsNeeded = true;
    }
    if (tied && factorsNeeded) {
        for (int i = 4; i <= 9; ++i) {
            if (factor[i] == 0.0 || factor[i] == 1.0) continue;
            std::string image = crdhdr("fact", label, column);
            put(image, 19, kTermName[i]);
            putFactor(image, 23, factor[i]);
            out.images.push_back(image);
        }
    }
    return out;
}

}  // namespace zix::refine
