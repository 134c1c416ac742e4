// The model-update directives on a small model: each directive's effect on
// the atoms, the bond table and the condition cards, the errors, the pending
// selection of "atom", and the saved copies.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "refine/update_model.h"

using zix::platform::Word;

namespace zix::refine {
namespace {

namespace at = lists::l5::atom;
namespace l5 = lists::l5;

// Lists 5, 12, 35 and 36 in memory.
class MemoryStore final : public ModelStore {
public:
    // The stored model. upddir edits a separate working copy, so a test can tell an edit that was
    // stored from one that stayed in the working copy.
    UpdateModel list5;
    // Empty until the first save, which is how restoreModel and restoreCards know that there is
    // nothing to bring back.
    std::optional<UpdateModel> list35;
    std::vector<CardRecord> list12;
    std::optional<std::vector<CardRecord>> list36;
    // These count calls of storeModel and storeCards alone; saving and restoring leave them as
    // they are, so a test can ask whether a run wrote its edits.
    int modelStores = 0, cardStores = 0;

    UpdateModel fetchModel() override { return list5; }
    void storeModel(const UpdateModel& m) override {
        list5 = m;
        ++modelStores;
    }
    void saveModel(const UpdateModel& m) override { list35 = m; }
    // Copies list 35 over list 5 and keeps the saved copy, so it can be restored again. Without a
    // saved copy it returns false before list 5 is touched.
    bool restoreModel() override {
        if (!list35) return false;
        list5 = *list35;
        return true;
    }
    std::vector<CardRecord> fetchCards() override { return list12; }
    void storeCards(const std::vector<CardRecord>& c) override {
        list12 = c;
        ++cardStores;
    }
    // Unlike saveModel, which is handed the model to keep, this copies whatever list 12 holds at
    // the moment of the call.
    void saveCards() override { list36 = list12; }
    bool restoreCards() override {
        if (!list36) return false;
        list12 = *list36;
        return true;
    }
};

// Builds a record that is zero except for the words set here, so the atom starts isotropic. The
// label is given apart from symbol and serial and is not checked against them. y and z follow from
// x: c(2) with x = 0.2 gets y = 0.1 and z = 0.05, numbers that the "matr" test relies on.
AtomRecord makeAtom(const std::string& symbol, int serial, const std::string& label, double x, double b) {
    AtomRecord r{};
    lists::WordView v = atomView(r);
    v.set(at::kSymbol, symbol);
    v.set(at::kSerial, serial);
    setAtomLabel(r, label);
    v.set(at::kX, x);
    v.set(at::kY, x / 2);
    v.set(at::kZ, x / 4);
    v.set(at::kB, b);
    v.set(at::kOccupancy, 1.0);
    return r;
}

// The s-squared coefficients and the metric of a triclinic cell.
UpdateContext cellContext(double a, double b, double c, double al, double be, double ga) {
    // Degrees to radians, as std::cos takes radians.
    const double d = M_PI / 180.0;
    const double ca = std::cos(al * d), cb = std::cos(be * d), cg = std::cos(ga * d);
    // The metric tensor G, whose element ij is the dot product of cell edges i and j; it is
    // symmetric, so six elements describe it.
    const double g[3][3] = {{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}};
    // Inverse of G: G*.
    const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) - g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                       g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
    // Element ij of the inverse as a cofactor over the determinant. Taking the indices cyclically
    // modulo 3 gives each cofactor its sign without a separate factor. For i = j = 0 the indices
    // are 1 and 2, which gives (g11 g22 - g12 g21) / det.
    auto inv = [&](int i, int j) {
        const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
        return (g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1]) / det;
    };
    UpdateContext x;
    // Species that "add" accepts: x(5) is refused because x is not listed here. The "species"
    // directive is tested with n and cl, which are not listed either, and takes them.
    x.species = {"c", "o", "h"};
    // s squared is a quarter of h G* h. A diagonal term occurs once in that sum and is divided by
    // 4; a cross term occurs twice, so its factor is 2/4 = 1/2. The order is 11, 12, 13, 22, 23,
    // 33, the upper triangle by rows.
    x.sCoeff = {inv(0, 0) / 4, inv(0, 1) / 2, inv(0, 2) / 2, inv(1, 1) / 4, inv(1, 2) / 2, inv(2, 2) / 4};
    // The same order as sCoeff, but the plain elements of G without the factors for the cross
    // terms.
    x.metric = {g[0][0], g[0][1], g[0][2], g[1][1], g[1][2], g[2][2]};
    return x;
}

// The common start of most tests. x rises by 0.1 from atom to atom and the B values all differ, so
// a value found on the wrong atom shows. None of them equals the overall B of 2.5, so an added
// atom that took the default can be recognised.
UpdateModel fiveAtoms() {
    UpdateModel m;
    lists::WordView h(m.header);
    h.set(l5::kOverallB, 2.5);
    h.set(l5::kScale, 1.0);
    m.atoms = {makeAtom("c", 1, "c(1)", 0.1, 3.0), makeAtom("c", 2, "c(2)", 0.2, 3.1), makeAtom("c", 3, "c(3)", 0.3, 3.2),
               makeAtom("o", 4, "o(4)", 0.4, 3.3), makeAtom("h", 5, "h(5)", 0.5, 4.0)};
    // Entries name atoms by their place in the list, counted from 1, not by serial or label: {1,
    // 5, 0} joins c(1) and h(5). Any change in the order or number of atoms before an entry's
    // atoms therefore has to renumber it.
    m.bondTable = true;
    m.bonds = {{1, 2, 1}, {1, 5, 0}, {2, 3, 1}, {3, 4, 1}};
    return m;
}

// For a string of blanks only, or an empty one, find_last_not_of returns npos; adding 1 wraps to
// 0, so the whole string is erased.
std::string trim(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Labels in list order, joined by single blanks, so one comparison checks which atoms there are,
// their names and their order.
std::string labels(const UpdateModel& m) {
    std::string out;
    for (const AtomRecord& r : m.atoms) out += (out.empty() ? "" : " ") + trim(atomLabel(r));
    return out;
}

// Writes each entry as first-second/code in table order. A model without a table gives "none",
// which keeps it apart from a table with no entries, which gives an empty string.
std::string bonds(const UpdateModel& m) {
    if (!m.bondTable) return "none";
    std::ostringstream s;
    for (const auto& b : m.bonds) s << b.first << '-' << b.second << '/' << b.code << ' ';
    return trim(s.str());
}

// The cards of a list that begins with "full" and ends with "end".
std::vector<CardRecord> cardList(std::vector<std::string> texts) {
    // The framing cards stay in the result: one condition gives three records, and the first
    // condition stands at index 1. The sizes and indices in the card tests count on this.
    texts.insert(texts.begin(), "full");
    texts.push_back("end");
    CardList list = readCardImages(texts, 20);
    EXPECT_TRUE(list.errors.empty());
    return list.cards;
}

// The outcome of one run. After a success the tests look at the store, after an error mostly at
// the working copies model and cards, which upddir changes in place.
struct Edit {
    UpdateRun run;
    MemoryStore store;
    UpdateModel model;
    std::vector<CardRecord> cards;
};

// Store and working copies start out equal, as they would after a fetch; otherwise a difference
// found after the run could not be put down to the directives.
Edit runLines(const std::vector<std::string>& lines, UpdateModel start = fiveAtoms(), std::vector<CardRecord> cards = {}) {
    Edit r;
    r.store.list5 = start;
    r.store.list12 = cards;
    r.model = start;
    r.cards = cards;
    // Built once and shared, as no run changes it. The three angles differ from 90 degrees, so the
    // cross terms of the cell are not zero and code that drops them would show.
    static const UpdateContext context = cellContext(7.0, 8.0, 9.0, 80.0, 95.0, 110.0);
    r.run = upddir(lines, r.model, r.cards, context, r.store);
    return r;
}

TEST(UpdateDirectives, EditsOfTheAtomList) {
    struct Case {
        std::vector<std::string> lines;
        int status;
        const char* labels;  // of the model after the run
        const char* bonds;
    };
    // Bond strings follow list places. Deleting c(2), place 2, drops 1-2 and 2-3 and moves the
    // later atoms down by one, so 1-5 becomes 1-4 and 3-4 becomes 2-3. Deleting the first three
    // atoms leaves no entry at all, and the table itself goes, hence "none". "nobo" does not
    // remove an entry but sets its code to -1, and does nothing to a pair that has none.
    const std::vector<Case> cases = {
        {{"end"}, 0, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        // The bond table follows a deletion: no entry names a deleted atom.
        {{"dele c(2)", "end"}, 0, "c(1) c(3) o(4) h(5)", "1-4/0 2-3/1"},
        {{"dele c(2) o(4)", "end"}, 0, "c(1) c(3) h(5)", "1-3/0"},
        {{"dele c(1) c(2) c(3)", "end"}, 0, "o(4) h(5)", "none"},
        // An appended atom leaves the bond table as it was.
        {{"add c(6) 0.1 0.2 0.3", "end"}, 0, "c(1) c(2) c(3) o(4) h(5) c(6)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"add o 7 0.1 0.2 0.3 4.0 0.5 ow", "end"}, 0, "c(1) c(2) c(3) o(4) h(5) ow", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"add x(5) 0 0 0", "end"}, -1, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"add c(6) 0.1 0.2", "end"}, -1, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"add c(6) 0.1 0.2 0.3 1.x", "end"}, -1, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"bond c(1) c(3)", "end"}, 0, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-3/1 1-5/0 2-3/1 3-4/1"},
        {{"bond c(2) c(1)", "end"}, 0, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"nobo c(2) c(1)", "end"}, 0, "c(1) c(2) c(3) o(4) h(5)", "1-2/-1 1-5/0 2-3/1 3-4/1"},
        {{"atom c(2) c(1)", "nobo", "end"}, 0, "c(1) c(2) c(3) o(4) h(5)", "1-2/-1 1-5/0 2-3/1 3-4/1"},
        {{"nobo c(1) o(4)", "end"}, 0, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"bond c(1)", "end"}, -1, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"seri c(3) 9", "end"}, 0, "c(1) c(2) c(9) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"species o(4) n", "end"}, 0, "c(1) c(2) c(3) n(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"species c n", "end"}, 0, "n(1) n(2) n(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"nopa c(2)", "end"}, 0, "c(1) c2 c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"frob c(1)", "end"}, -1, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"", "end"}, -1, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"isot q(9)", "end"}, -1, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"adds c(6) 0 0 0", "end"}, -1, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        // Only the atoms (5) and the cards (12) are saved and restored.
        {{"save 7", "end"}, -1, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"save", "end"}, -1, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"rest 6", "end"}, -1, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"matr 1 0 0 0 1 0 0 0 1 0 0", "end"}, -1, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        // A stray parenthesis in an atom list is a directive error.
        {{"dele )", "end"}, -1, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"dele c(2) )", "end"}, -1, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"atom )", "end"}, -1, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"bond c(1) )", "end"}, -1, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        // NaN, infinity and numbers beyond any range never reach the model.
        {{"add c(6) nan 0.2 0.3", "end"}, -1, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"add c(6) 0.1 inf 0.3", "end"}, -1, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"add c(6) 0.1 0.2 " + std::string(60, '9'), "end"}, -1, "c(1) c(2) c(3) o(4) h(5)",
         "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"add c(6) 0.1 0.2 0.3 1e300", "end"}, -1, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"matr 1 0 0 0 1 0 0 0 nan 0 0 0", "end"}, -1, "c(1) c(2) c(3) o(4) h(5)", "1-2/1 1-5/0 2-3/1 3-4/1"},
        {{"matr 1 0 0 0 1 0 0 0 1 0 0 -infinity", "end"}, -1, "c(1) c(2) c(3) o(4) h(5)",
         "1-2/1 1-5/0 2-3/1 3-4/1"},
    };
    for (const Case& c : cases) {
        const std::string name = c.lines.front();
        Edit r = runLines(c.lines);
        EXPECT_EQ(r.run.status, c.status) << name;
        // After an error the working copy is checked, since it must equal the start even though
        // nothing was stored; the store alone would not show a half-made edit.
        const UpdateModel& after = c.status == 0 ? r.store.list5 : r.model;
        EXPECT_EQ(labels(after), c.labels) << name;
        EXPECT_EQ(bonds(after), c.bonds) << name;
        // A run that closes with edits stores the model once, however many directives it had. A
        // lone "end" has nothing to store.
        EXPECT_EQ(r.store.modelStores, c.status == 0 && c.lines.size() > 1 ? 1 : 0) << name;
        if (c.status != 0) {
            // In the error cases of this table the failing directive is the first line.
            EXPECT_EQ(r.run.errorLine, c.lines.front()) << name;
        }
    }
}

TEST(UpdateDirectives, AddedAtomTakesTheDefaults) {
    Edit r = runLines({"add c(6) 0.1 0.2 0.3", "end"});
    ASSERT_EQ(r.run.status, 0);
    // New atoms go to the end of the list, which is also why "add" leaves the places in the bond
    // table valid.
    const AtomRecord& a = r.store.list5.atoms.back();
    EXPECT_EQ(trim(atomLabel(a)), "c(6)");
    EXPECT_FLOAT_EQ(atomView(a).get(at::kSerial), 6.0f);
    EXPECT_FLOAT_EQ(atomView(a).get(at::kB), 2.5f);  // the overall B
    EXPECT_FLOAT_EQ(atomView(a).get(at::kOccupancy), 1.0f);
    EXPECT_FLOAT_EQ(atomView(a).get(at::kZ), 0.3f);
    // fiveAtoms does not set the count in the header, so this 6 has to come from the run and not
    // from the starting model.
    EXPECT_FLOAT_EQ(lists::ConstWordView(std::span<const Word>(r.store.list5.header)).get(l5::kAtomCount), 6.0f);

    Edit bad = runLines({"add x(5) 0 0 0", "end"});
    // Checked with ASSERT because the next line indexes the listing.
    ASSERT_EQ(bad.run.listing.size(), 1u);
    EXPECT_EQ(bad.run.listing[0], " error : species not present!");
}

// An atom's label holds eight characters: a label that would not fit is a
// directive error that names it, and no atom changes.
TEST(UpdateDirectives, LabelsLongerThanEightCharactersAreRefused) {
    // The cases sit on both sides of the limit: c(12345) has eight characters and passes,
    // c(123456) has nine. A label can also outgrow it through its symbol, as when c(12345) would
    // become cl(12345).
    struct Case {
        std::vector<std::string> lines;
        const char* label;  // the refused label, or none
        const char* labels;  // of the model after the run
    } cases[] = {
        {{"seri c(3) 12345", "end"}, nullptr, "c(1) c(2) c(12345) o(4) h(5)"},
        {{"seri c(3) 123456", "end"}, "c(123456)", "c(1) c(2) c(3) o(4) h(5)"},
        {{"add c(12345) 0.1 0.2 0.3", "end"}, nullptr, "c(1) c(2) c(3) o(4) h(5) c(12345)"},
        {{"add c(1234567) 0.1 0.2 0.3", "end"}, "c(1234567)", "c(1) c(2) c(3) o(4) h(5)"},
        {{"add c 6 0.1 0.2 0.3 2.5 1 c6abcdef", "end"}, nullptr, "c(1) c(2) c(3) o(4) h(5) c6abcdef"},
        {{"add c 6 0.1 0.2 0.3 2.5 1 c6abcdefg", "end"}, "c6abcdefg", "c(1) c(2) c(3) o(4) h(5)"},
        {{"species c cl", "end"}, nullptr, "cl(1) cl(2) cl(3) o(4) h(5)"},
        {{"seri c(3) 12345", "species c cl", "end"}, "cl(12345)", "c(1) c(2) c(12345) o(4) h(5)"},
    };
    for (const Case& c : cases) {
        // The line before "end" is the one under test; lines ahead of it only prepare the model.
        SCOPED_TRACE(c.lines[c.lines.size() - 2]);
        Edit r = runLines(c.lines);
        if (!c.label) {
            EXPECT_EQ(r.run.status, 0);
            EXPECT_EQ(labels(r.store.list5), c.labels);
            continue;
        }
        EXPECT_EQ(r.run.status, -1);
        EXPECT_EQ(r.run.errorLine, c.lines[c.lines.size() - 2]);
        EXPECT_EQ(r.store.modelStores, 0);
        // In the last case the "seri" before the refused line stays in the working copy, but
        // "species" renames no atom, not even c(1), whose new label would fit. So the labels have
        // to be checked before the first one is changed.
        EXPECT_EQ(labels(r.model), c.labels);
        ASSERT_EQ(r.run.listing.size(), 1u);
        EXPECT_EQ(r.run.listing[0], std::string(" error : the label ") + c.label + " is longer than 8 characters!");
    }
}

// Values a structure-factor pass cannot use are refused at the directive,
// with a line that says why, and leave the model as it was.
TEST(UpdateDirectives, OutOfRangeAtomsAreRefused) {
    struct Case {
        std::vector<std::string> lines;
        const char* message;  // nullptr: accepted
    };
    // The limits themselves are tested: B may be 0.0 but not -0.01, and occupancy may be 1.0 but
    // neither 0 nor 1.01. Of the two singular matrices one has a zero row; in the other the second
    // row, 2 4 6, is twice the first, so the determinant vanishes without a zero row.
    const std::vector<Case> cases = {
        {{"add c(6) 0.1 0.2 0.3 -50", "end"}, " error : B must not be negative!"},
        {{"add c(6) 0.1 0.2 0.3 -0.01", "end"}, " error : B must not be negative!"},
        {{"add c(6) 0.1 0.2 0.3 0.0", "end"}, nullptr},
        {{"add c(6) 0.1 0.2 0.3 3.0 0", "end"}, " error : occupancy must lie above 0 and not above 1!"},
        {{"add c(6) 0.1 0.2 0.3 3.0 -0.5", "end"}, " error : occupancy must lie above 0 and not above 1!"},
        {{"add c(6) 0.1 0.2 0.3 3.0 1.01", "end"}, " error : occupancy must lie above 0 and not above 1!"},
        {{"add c(6) 0.1 0.2 0.3 3.0 1.0", "end"}, nullptr},
        {{"add c(6) 0.1 0.2 0.3 3.0 0.25", "end"}, nullptr},
        // The default B is the overall B: a negative one is refused too.
        {{"bmed -5", "add c(6) 0.1 0.2 0.3", "end"}, " error : B must not be negative!"},
        {{"atom c(2)", "matr 1 0 0 0 1 0 0 0 0 0 0 0", "end"}, " error : the matrix is singular!"},
        {{"atom c(2)", "matr 1 2 3 2 4 6 0 0 1 0 0 0", "end"}, " error : the matrix is singular!"},
        // Numbers no word can hold are refused by the directive number
        // reader itself, before the transformation is tried.
        {{"atom c(2)", "matr 1 0 0 0 1 0 0 0 1 1e39 0 0", "end"}, ""},
        {{"atom c(2)", "matr 0.5 0 0 0 0.5 0 0 0 0.5 0 0 0", "end"}, nullptr},
    };
    for (const Case& c : cases) {
        const std::string name = c.lines[c.lines.size() - 2];
        Edit r = runLines(c.lines);
        if (!c.message) {
            EXPECT_EQ(r.run.status, 0) << name;
            EXPECT_TRUE(r.run.listing.empty()) << name;
            continue;
        }
        EXPECT_EQ(r.run.status, -1) << name;
        EXPECT_EQ(r.run.errorLine, name);
        // An empty message means refused without a line in the listing, unlike nullptr, which
        // means accepted. So one line is expected for a text and none for "".
        ASSERT_EQ(r.run.listing.size(), *c.message ? 1u : 0u) << name;
        if (*c.message) EXPECT_EQ(r.run.listing[0], c.message);
        EXPECT_EQ(r.store.modelStores, 0) << name;
        EXPECT_EQ(labels(r.model), "c(1) c(2) c(3) o(4) h(5)") << name;
        // c(2) is the atom that the "matr" cases select, so its x shows that a refused
        // transformation moved nothing.
        EXPECT_NEAR(atomView(r.model.atoms[1]).get(at::kX), atomView(fiveAtoms().atoms[1]).get(at::kX), 1e-7) << name;
    }
}

TEST(UpdateDirectives, ParenthesesOfLabels) {
    UpdateModel m;
    // Each atom gets serial 1 whatever its label says, so the digits in the expected labels can
    // come only from the label text.
    for (const char* l : {"c1", "c12", "c123", "c1a", "ca"}) m.atoms.push_back(makeAtom("c", 1, l, 0.1, 3.0));
    Edit r = runLines({"pare c1", "pare c12", "pare c123", "pare c1a", "pare ca", "end"}, m);
    ASSERT_EQ(r.run.status, 0);
    // A label with a letter where the digits should be, as c1a or ca, is left as it is and is not
    // an error.
    EXPECT_EQ(labels(r.store.list5), "c(1) c(12) c(12) c1a ca");
}

// Going to anisotropic and back has to return the B of c(3), 3.2, which makes this a check that
// the two conversions are inverse to each other. The tolerance allows for rounding in the stored
// words.
TEST(UpdateDirectives, IsotropicAfterAnisotropicGivesBackB) {
    Edit r = runLines({"anis c(3)", "isot c(3)", "end"});
    ASSERT_EQ(r.run.status, 0);
    const auto v = atomView(r.store.list5.atoms[2]);
    EXPECT_NEAR(v.get(at::kB), 3.2, 1e-5);
    // The slots that the anisotropic form filled must be zero again; left over values would remain
    // in an atom that counts as isotropic.
    for (int k = 4; k <= 8; ++k) EXPECT_EQ(v.get(at::kParams[k]), 0.0f);

    Edit anis = runLines({"anis c(3)", "end"});
    const auto a = atomView(anis.store.list5.atoms[2]);
    // makeAtom leaves this slot zero, so a positive value shows that "anis" filled it.
    EXPECT_GT(a.get(at::kParams[8]), 0.0f);
    EXPECT_NE(a.get(at::kParams[1]), 0.0f);  // the cross terms of a triclinic cell
}

TEST(UpdateDirectives, PendingSelectionOfAtom) {
    // "atom" then "anis": c(1) only.
    Edit one = runLines({"atom c(1)", "anis", "end"});
    ASSERT_EQ(one.run.status, 0);
    EXPECT_TRUE(isAnisotropic(one.store.list5.atoms[0]));
    EXPECT_FALSE(isAnisotropic(one.store.list5.atoms[1]));

    // "atom", "dele", then "isot c(2)" acts on the cleared selection: c(2) stays anisotropic.
    UpdateModel m = fiveAtoms();
    // The anisotropic c(2) is made by a run of its own, so that no selection from it can reach the
    // run under test.
    Edit prep = runLines({"anis c(2)", "end"}, m);
    Edit r = runLines({"atom c(1)", "dele", "isot c(2)", "end"}, prep.store.list5);
    ASSERT_EQ(r.run.status, 0);
    EXPECT_EQ(labels(r.store.list5), "c(2) c(3) o(4) h(5)");
    // With c(1) deleted, index 0 is c(2).
    EXPECT_TRUE(isAnisotropic(r.store.list5.atoms[0]));

    // "matr" acts on the atoms "atom" selected.
    Edit t = runLines({"atom c(2)", "matr -1 0 0 0 -1 0 0 0 -1 1 1 1", "end"});
    ASSERT_EQ(t.run.status, 0);
    // The first nine numbers are the matrix and the last three the shift: x = -0.2 + 1 = 0.8 here,
    // and z = -0.05 + 1 = 0.95 below. c(1) was not selected and keeps its 0.1.
    EXPECT_NEAR(atomView(t.store.list5.atoms[1]).get(at::kX), 0.8, 1e-6);
    EXPECT_NEAR(atomView(t.store.list5.atoms[1]).get(at::kZ), 0.95, 1e-6);
    EXPECT_NEAR(atomView(t.store.list5.atoms[0]).get(at::kX), 0.1, 1e-6);
    // The selection is a mark on the atom records themselves, so it has to be cleared before they
    // are stored, or it would come back with the next fetch.
    for (const AtomRecord& a : t.store.list5.atoms) EXPECT_FALSE(isSelected(a));
}

TEST(UpdateDirectives, OverallValuesAndOrientation) {
    Edit r = runLines({"bmed 4.5", "scal", "orie 0 1 0 1 0 0 0 0 -1", "end"});
    ASSERT_EQ(r.run.status, 0);
    const lists::ConstWordView h(std::span<const Word>(r.store.list5.header));
    EXPECT_FLOAT_EQ(h.get(l5::kOverallB), 4.5f);
    EXPECT_FLOAT_EQ(h.get(l5::kScale), 1.0f);
    // "orie" fills the nine view elements in the order given: the second number goes to index 1
    // and the ninth, -1, to index 8.
    EXPECT_FLOAT_EQ(h.get(l5::kView[1]), 1.0f);
    EXPECT_FLOAT_EQ(h.get(l5::kView[8]), -1.0f);
    Edit d = runLines({"bmed", "end"});
    // Without a number "bmed" sets 3.5; the 2.5 of the starting model is not kept.
    EXPECT_FLOAT_EQ(lists::ConstWordView(std::span<const Word>(d.store.list5.header)).get(l5::kOverallB), 3.5f);
}

TEST(UpdateDirectives, SaveAndRestore) {
    // Save lines alone do not count: nothing is stored.
    Edit save = runLines({"save  5 ", "save 12 ", "end"}, fiveAtoms(), cardList({"fix c(3) x"}));
    EXPECT_EQ(save.run.status, 0);
    EXPECT_FALSE(save.run.closed);
    EXPECT_EQ(save.store.modelStores, 0);
    ASSERT_TRUE(save.store.list35 && save.store.list36);

    // An edit after "save 5" lives only in list 35's round trip: restoring
    // brings back the saved model and cards.
    MemoryStore store = save.store;
    UpdateModel model = store.list5;
    std::vector<CardRecord> cards = store.list12;
    const UpdateContext context = cellContext(7, 8, 9, 90, 90, 90);
    UpdateRun edit = upddir({"dele c(3)", "end"}, model, cards, context, store);
    ASSERT_EQ(edit.status, 0);
    EXPECT_EQ(labels(store.list5), "c(1) c(2) o(4) h(5)");
    EXPECT_EQ(store.list12.size(), 2u);  // the fix card of c(3) went
    // model and cards still hold the edited state of the run before, so the restore has to replace
    // them as well as the store.
    UpdateRun back = upddir({"rest  5 ", "rest 12 ", "end"}, model, cards, context, store);
    ASSERT_EQ(back.status, 0);
    // A restore counts as a change and closes the run, whereas the run of save lines above did
    // not.
    EXPECT_TRUE(back.closed);
    EXPECT_EQ(labels(store.list5), "c(1) c(2) c(3) o(4) h(5)");
    EXPECT_EQ(bonds(store.list5), "1-2/1 1-5/0 2-3/1 3-4/1");
    // The cards "full", "fix" and "end" again.
    ASSERT_EQ(store.list12.size(), 3u);
    EXPECT_EQ(trim(store.list12[1].text()), "fix c(3) x");

    // Without a saved copy "rest" and "conn" fail and leave the model and
    // its cards as they were.
    for (const char* line : {"conn", "rest  5 ", "rest 12 "}) {
        // A valid deletion comes first, so the failure falls in a run that already has an edit.
        // The stored model must still hold h(5).
        Edit none = runLines({"dele h(5)", line, "end"}, fiveAtoms(), cardList({"fix c(3) x"}));
        EXPECT_EQ(none.run.status, -1) << line;
        EXPECT_EQ(none.run.errorLine, line);
        EXPECT_FALSE(none.run.closed) << line;
        EXPECT_EQ(labels(none.store.list5), "c(1) c(2) c(3) o(4) h(5)") << line;
        ASSERT_FALSE(none.run.listing.empty()) << line;
        // Picks the list that the message should name. In "rest 12 " the character at index 5 is
        // '1', in "rest  5 " it is a blank. "conn" has no index 5; the test of the first letter
        // stops the evaluation before it is read.
        EXPECT_NE(none.run.listing.back().find(line[0] == 'r' && line[5] == '1' ? "(list 36)" : "(list 35)"),
                  std::string::npos)
            << none.run.listing.back();
    }

    // "save 5" keeps the edits before it only in list 35.
    Edit s = runLines({"dele h(5)", "save 5", "end"});
    // Must hold before the optional is dereferenced in the next line.
    ASSERT_TRUE(s.store.list35);
    EXPECT_EQ(labels(*s.store.list35), "c(1) c(2) c(3) o(4)");
    EXPECT_EQ(labels(s.store.list5), "c(1) c(2) c(3) o(4) h(5)");
}

TEST(UpdateDirectives, CardsFollowTheAtoms) {
    // With the framing cards these are records 0 to 4: the two fix cards at 1 and 2, the equi card
    // at 3 and "end" at 4.
    const std::vector<CardRecord> cards = cardList({"fix c(3) x", "fix c(3) c(4) x", "equi c(1) x c(2) x"});
    Edit del = runLines({"dele c(3)", "end"}, fiveAtoms(), cards);
    ASSERT_EQ(del.run.status, 0);
    // The card that named c(3) alone is gone; the one that also names c(4) loses just that name
    // and moves up to index 1.
    ASSERT_EQ(del.store.list12.size(), 4u);
    EXPECT_EQ(trim(del.store.list12[1].text()), "fix  c(4)     x");
    EXPECT_EQ(del.store.list12[1].code(), kFix);
    // Words 2 and 3 mark where the atom names begin and end in the text. The name is taken out
    // with blanks put in, so the text keeps its length and x its column, and both words stay valid
    // without being recomputed.
    EXPECT_EQ(del.store.list12[1].word(2), cards[2].word(2));
    EXPECT_EQ(del.store.list12[1].word(3), cards[2].word(3));

    Edit ren = runLines({"seri c(2) 7", "end"}, fiveAtoms(), cards);
    ASSERT_EQ(ren.run.status, 0);
    // Conditions name atoms by label, so a new serial has to be written into the cards, or they
    // would name an atom that no longer exists.
    EXPECT_EQ(trim(ren.store.list12[3].text()), "equi c(1) x c(7) x");

    Edit iso = runLines({"isot c(1)", "end"}, fiveAtoms(), cards);
    ASSERT_EQ(iso.run.status, 0);
    ASSERT_EQ(iso.store.list12.size(), 4u);  // the equi card that names c(1) first went
    EXPECT_EQ(iso.store.list12[3].code(), kEnd);
}

TEST(UpdateDirectives, ReportDirectiveEndsTheRun) {
    Edit r = runLines({"dele c(1)", "cif", "whatever", "end"});
    EXPECT_EQ(r.run.status, 0);
    EXPECT_EQ(r.run.report, "cif");
    // The index, counted from 0, of "whatever", the line after "cif". That line is not a
    // directive, yet the status is 0, so the run did not read on.
    EXPECT_EQ(r.run.nextLine, 2);
    EXPECT_FALSE(r.run.closed);
    // The deletion before "cif" has not been stored, as the run stopped before its "end".
    EXPECT_EQ(r.store.modelStores, 0);
}

TEST(UpdateDirectives, SortBySpeciesAndSerial) {
    UpdateModel m;
    m.atoms = {makeAtom("h", 2, "h(2)", 0.1, 3), makeAtom("c", 3, "c(3)", 0.2, 3), makeAtom("h", 1, "h(1)", 0.3, 3),
               makeAtom("c", 1, "c(1)", 0.4, 3)};
    m.bondTable = true;
    // The places before sorting are 1 h(2), 2 c(3), 3 h(1), 4 c(1); after it h(1), h(2), c(1),
    // c(3). So 2-1 becomes 4-2 and is written 2-4, 4-3 becomes 1-3 and 4-2 becomes 3-4. Each pair
    // ends with the lower place first, the table is in order again, and the codes move with their
    // pairs.
    m.bonds = {{2, 1, 0}, {4, 3, 0}, {4, 2, 1}};
    ASSERT_EQ(atmsrt(m, {"c", "h"}), 0);
    // The h atoms come before the c atoms although the species list names c first; within a
    // species the serials rise.
    EXPECT_EQ(labels(m), "h(1) h(2) c(1) c(3)");
    EXPECT_EQ(bonds(m), "1-3/0 2-4/0 3-4/1");
    // There are four atoms, so place 9 names none, and the sort has to refuse the table.
    m.bonds.push_back({9, 1, 1});
    const UpdateModel before = m;
    EXPECT_EQ(atmsrt(m, {"c", "h"}), -1);
    EXPECT_EQ(labels(m), labels(before));
}

TEST(UpdateDirectives, SerialOfALabel) {
    // The serial is read with or without parentheses and after a symbol of one or two letters. A
    // label without digits gives 0.
    const std::vector<std::pair<const char*, int>> cases = {{"c(12)", 12}, {"fe(3)", 3}, {"fe3", 3}, {"c(1)", 1}, {"o", 0}};
    for (const auto& [label, serial] : cases) EXPECT_EQ(labelSerial(label), serial) << label;
}

}  // namespace
}  // namespace zix::refine
