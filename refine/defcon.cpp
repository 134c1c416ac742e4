// Default conditions, special-position cards and the rewrites of cards.
#include "refine/defcon.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace zix::refine {
namespace {

// A card image: the text blank-padded (or cut) to 80 columns.
std::string image(std::string text) {
    text.resize(kCardColumns, ' ');
    return text;
}

struct Field {
    int start = 0;  // column from 0; -1 when there is none
    std::string text;
};

// The fields of a card (blank- or comma-delimited), lower case.
std::vector<Field> fields(const std::string& card) {
    std::vector<Field> out;
    int c = 0;
    const int n = static_cast<int>(card.size());
    // Runs of blanks and commas count as one delimiter, so no field is empty: "fix, c1" has two.
    // Each start column refers to the card as passed in, which lets callers edit the image in
    // place.
    while (c < n) {
        while (c < n && (card[c] == ' ' || card[c] == ',')) ++c;
        if (c >= n) break;
        Field f;
        f.start = c;
        while (c < n && card[c] != ' ' && card[c] != ',')
            f.text += static_cast<char>(std::tolower(static_cast<unsigned char>(card[c++])));
        out.push_back(f);
    }
    return out;
}

bool hasSpecies(const std::vector<std::string>& species, const std::string& s) {
    return std::find(species.begin(), species.end(), s) != species.end();
}

bool anyHydrogen(const std::vector<ConditionAtom>& atoms) {
    return std::any_of(atoms.begin(), atoms.end(), [](const ConditionAtom& a) { return a.hydrogen(); });
}

// The coordinate a coordinate's restriction code refers to (1-3), 0 fixed.
int referredCoordinate(int code) {
    // Drops the sign and then the tens: -12 refers to coordinate 2, and 31 goes through 11 to 1.
    // The test for 20 must come first for that.
    int a = std::abs(code);
    if (a > 20) a -= 20;
    if (a > 10) a -= 10;
    return a;
}

// The first atom's coordinates that the site leaves free along a polar
// axis are fixed: that fixes the floating origin on it. A coordinate that
// the site ties to a fixed one is fixed with it.
void fixOrigin(std::array<int, 10>& codes, const bool polar[3]) {
    for (int k = 1; k <= 3; ++k) {
        // Only a coordinate that refers to itself is free. With x polar, the codes 1, -1, 3 become
        // 0, 0, 3: y is tied to x and goes with it.
        if (!polar[k - 1] || codes[static_cast<std::size_t>(k - 1)] != k) continue;
        for (int j = 1; j <= 3; ++j)
            if (referredCoordinate(codes[static_cast<std::size_t>(j - 1)]) == k) codes[static_cast<std::size_t>(j - 1)] = 0;
    }
}

void append(std::vector<std::string>& to, const std::vector<std::string>& cards) {
    to.insert(to.end(), cards.begin(), cards.end());
}

// The cards with the hydrogen cards kept only when there are hydrogen atoms;
// notes which kinds were kept.
std::vector<std::string> keptCards(const std::vector<std::string>& cards, bool hydrogen, bool kinds[3]) {
    std::vector<std::string> out;
    for (const std::string& c : cards) {
        const int kind = hydrogenCardKind(c);
        // Skipped before its kind is noted, so kinds describes just the cards that stay. Kind 0, a
        // card that is not about hydrogen, is noted too but not consulted.
        if (kind != 0 && !hydrogen) continue;
        kinds[kind] = true;
        out.push_back(image(c));
    }
    return out;
}

// The default hydrogen cards that the kept cards lack.
void addHydrogenCards(std::vector<std::string>& out, const bool kinds[3], const std::vector<std::string>& species) {
    // An existing "ride" or "equi" card for hydrogen holds back all the default ride cards, and an
    // existing "fix" card the default fix card; each kind is judged separately.
    if (!kinds[2]) append(out, hydrogenRideCards(species));
    if (!kinds[1]) out.push_back(image(kHydrogenFixCard));
}

// Whether a parameter code names a displacement term.
bool displacementCode(int code) { return (code >= 4 && code <= 9) || code == 15 || code == 16; }

}  // namespace

std::vector<std::string> hydrogenRideCards(const std::vector<std::string>& species) {
    std::vector<std::string> out;
    // Species names must be lower case to match. A structure of c, h and o gets "ride  c h" and
    // "ride  o h", in this fixed order.
    for (const char* s : {"b", "c", "n", "o"})
        if (hasSpecies(species, s)) out.push_back(image(std::string("ride  ") + s + " h"));
    return out;
}

int hydrogenCardKind(const std::string& card) {
    const std::vector<Field> f = fields(card);
    if (f.empty()) return 0;
    const int code = cardKeyword(f[0].text);
    // "fix" and "equi" name the atom in their second field, "ride" names the riding atom in its
    // third. The result is 1 for fixed hydrogens, 2 for riding or tied ones, and 0 for the rest.
    if (code == kFix || code == kEqui) return f.size() > 1 && f[1].text == "h" ? (code == kFix ? 1 : 2) : 0;
    if (code == kRide) return f.size() > 2 && f[2].text == "h" ? 2 : 0;
    return 0;
}

DefaultConditions defaultConditions(MatrixCard matrix, const std::vector<ConditionAtom>& atoms,
                                    const std::vector<std::string>& species, int polar, const SiteFinder& site) {
    DefaultConditions out;
    // The matrix card has to lead: diagonalConditions rewrites the first card on that assumption.
    out.images.push_back(image(matrix == MatrixCard::diagonal ? "diag" : "full"));
    SiteEntry all;
    // Entries 1 to 10 are used and index 0 is not; setting them all treats each parameter as
    // refined.
    for (int s = 1; s <= 10; ++s) all.block[s] = 1;
    const bool axes[3] = {polarAxis(polar, 0), polarAxis(polar, 1), polarAxis(polar, 2)};
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        AtomSite s = site(static_cast<int>(k) + 1, atoms[k]);
        // Done on the first atom alone and before its cards are made, so that they already show
        // the fixed coordinates.
        if (k == 0) fixOrigin(s.codes, axes);
        append(out.images, spccrd(0, s.codes.data(), atoms[k].label, all, atoms[k].anisotropic()).images);
        out.params.push_back(s.params);
    }
    if (anyHydrogen(atoms)) {
        append(out.images, hydrogenRideCards(species));
        out.images.push_back(image(kHydrogenFixCard));
    }
    out.images.push_back(image("end"));
    return out;
}

SiteConditions siteConditions(const std::vector<std::string>& cards, const std::vector<ConditionAtom>& atoms,
                              const std::vector<MappedAtom>& map, const std::vector<std::string>& species,
                              int polar, const SiteFinder& site) {
    SiteConditions out;
    const bool hydrogen = anyHydrogen(atoms);
    bool kinds[3] = {};
    out.images = keptCards(cards, hydrogen, kinds);
    // Remembers how many cards were carried over. New site cards are gathered in a separate list,
    // so delcrd searches only the old ones.
    int count = static_cast<int>(out.images.size());
    for (const MappedAtom& m : map) out.entries.push_back(m.entry);

    // A polar axis needs fixing unless some refined atom has a coordinate
    // along it fixed already.
    bool axes[3] = {polarAxis(polar, 0), polarAxis(polar, 1), polarAxis(polar, 2)};
    // A flag of 0 on a refined atom means its coordinate is fixed already. With y polar, one
    // refined atom whose y flag is 0 is enough, and no further fixing along y is added.
    for (const MappedAtom& m : map)
        if (m.refined)
            for (int k = 0; k < 3; ++k)
                if (m.entry.block[k + 1] == 0) axes[k] = false;

    // The origin is fixed on the first refined atom: an atom whose
    // parameters are all fixed cannot hold it.
    std::vector<std::string> added;
    bool first = true;
    // Atoms and map entries correspond by position; a surplus in either list is ignored.
    for (std::size_t k = 0; k < atoms.size() && k < map.size(); ++k) {
        if (!map[k].refined) continue;
        AtomSite s = site(static_cast<int>(k) + 1, atoms[k]);
        if (first) fixOrigin(s.codes, axes);
        first = false;
        if (s.codes[9] < 1) continue;
        SiteEntry& e = out.entries[k];
        const bool aniso = atoms[k].anisotropic();
        SiteCards c = spccrd(1, s.codes.data(), atoms[k].label, e, aniso);
        // The atom's present cards cannot be reconciled with its site, so they are deleted and
        // written anew from levelled flags.
        if (c.status == -1) {
            delcrd(atoms[k].label, out.images, count);
            // All three coordinates take the highest flag among them: 1, 0, 1 becomes 1, 1, 1. The
            // displacement terms of an anisotropic atom are levelled likewise, and the changed
            // entry is returned to the caller.
            const int xyz = std::max({e.block[1], e.block[2], e.block[3]});
            for (int i = 1; i <= 3; ++i) e.block[i] = xyz;
            if (aniso) {
                const int uij = *std::max_element(e.block + 4, e.block + 10);
                for (int i = 4; i <= 9; ++i) e.block[i] = uij;
            }
            c = spccrd(0, s.codes.data(), atoms[k].label, e, aniso);
            out.rewritten.push_back(static_cast<int>(k) + 1);
        }
        append(added, c.images);
    }
    // Trims the list to the count that delcrd has lowered, after which the site cards follow the
    // cards carried over.
    out.images.resize(static_cast<std::size_t>(count));
    append(out.images, added);
    if (hydrogen) addHydrogenCards(out.images, kinds, species);
    // An "end" card is appended unconditionally, so the cards passed in must come without theirs.
    out.images.push_back(image("end"));
    return out;
}

std::vector<std::string> hydrogenConditions(const std::vector<std::string>& cards,
                                            const std::vector<ConditionAtom>& atoms,
                                            const std::vector<std::string>& species) {
    const bool hydrogen = anyHydrogen(atoms);
    bool kinds[3] = {};
    std::vector<std::string> out = keptCards(cards, hydrogen, kinds);
    // Follows the hydrogen rules of siteConditions but makes no site cards, so the other cards
    // pass through with nothing but their padding changed.
    if (hydrogen) addHydrogenCards(out, kinds, species);
    out.push_back(image("end"));
    return out;
}

std::vector<std::string> isotropicConditions(const std::vector<std::string>& cards,
                                             const std::vector<ConditionAtom>& atoms) {
    std::vector<std::string> out;
    for (const std::string& card : cards) {
        const std::vector<Field> f = fields(card);
        const int key = f.empty() ? 0 : cardKeyword(f[0].text);
        bool keep = true;
        // Only "fact" and "equi" cards are candidates for removal, judged by the atom in the
        // second field and the parameter code in the third.
        if ((key == kFact || key == kEqui) && f.size() > 1) {
            const std::string& label = f[1].text;
            // A missing third field gives code 0, which is not on the list of kept codes, so such
            // a card goes if its atom is isotropic.
            const int code = f.size() > 2 ? parameterCode(f[2].text) : 0;
            const bool kept = code == 1 || code == 2 || code == 3 || code == 10 || code == 11 || code == 12 || code == 14;
            const bool isotropic = std::any_of(atoms.begin(), atoms.end(), [&](const ConditionAtom& a) {
                return !a.anisotropic() && a.label == label;
            });
            if (!kept && isotropic) {
                if (code != 13) {
                    keep = false;
                } else if (key == kEqui) {
                    // The next code on the line, past one field that starts a
                    // second atom list.
                    std::size_t i = 3;
                    // In a card of the form equi, label, code 13, second label, code 5, field 3 is
                    // a label and is stepped over. Field 4 then holds a displacement code, and the
                    // card is dropped.
                    if (i < f.size() && parameterCode(f[i].text) == 0) ++i;
                    keep = !(i < f.size() && displacementCode(parameterCode(f[i].text)));
                }
            }
        }
        if (keep) out.push_back(image(card));
    }
    out.push_back(image("end"));
    return out;
}

void delcrd(const std::string& label, std::vector<std::string>& images, int& count) {
    // Brings the label to the form fields() produces, without trailing blanks and in lower case.
    // Comparison uses the first eight characters.
    std::string name = label.substr(0, 8);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<std::string> kept;
    const int n = std::min(count, static_cast<int>(images.size()));
    for (int i = 0; i < n; ++i) {
        std::string card = images[static_cast<std::size_t>(i)];
        const std::vector<Field> f = fields(card);
        const int key = f.empty() ? 0 : cardKeyword(f[0].text);
        if (key != kFix && key != kFact && key != kEqui) {
            kept.push_back(card);
            continue;
        }
        bool drop = false;
        // Cut the label's fields out of a "fix" card from the right, so the
        // columns of the others stay valid.
        for (std::size_t j = f.size(); j-- > 1;) {
            if (f[j].text.substr(0, 8) != name) continue;
            // A "fact" or "equi" card relates its atoms to each other, so it is removed whole when
            // one of them matches.
            if (key != kFix) {
                drop = true;
                break;
            }
            // Counts the other atoms named before the first parameter code. In "fix c1 c2 x" the
            // label c1 leaves c2, so only c1 is cut out; in "fix c1 x" nobody is left and the card
            // goes.
            int others = 0;
            for (std::size_t m = 1; m < f.size() && parameterCode(f[m].text) == 0; ++m)
                if (m != j && f[m].text.substr(0, 8) != name) ++others;
            if (others == 0) {
                drop = true;
                break;
            }
            card.erase(static_cast<std::size_t>(f[j].start), f[j].text.size());
            card = image(card);
        }
        if (!drop) kept.push_back(card);
    }
    // Images beyond count were not examined and are carried over unchanged.
    for (int i = n; i < static_cast<int>(images.size()); ++i) kept.push_back(images[static_cast<std::size_t>(i)]);
    // Lowers count by the number of cards dropped. It must run before images is overwritten,
    // because it needs the old size.
    count -= static_cast<int>(images.size()) - static_cast<int>(kept.size());
    images = kept;
}

std::vector<std::string> diagonalConditions(const std::vector<std::string>& cards) {
    std::vector<std::string> out;
    for (const std::string& c : cards) out.push_back(image(c));
    if (out.empty()) return out;
    const std::vector<Field> f = fields(out[0]);
    // Blanks everything up to the end of the first keyword, so an indented or longer word leaves
    // no remnant beside "diag". The fields after it keep their columns: "full  1 2" becomes "diag
    // 1 2".
    if (!f.empty()) std::fill_n(out[0].begin(), f[0].start + static_cast<int>(f[0].text.size()), ' ');
    out[0].replace(0, 4, "diag");
    return out;
}

}  // namespace zix::refine
