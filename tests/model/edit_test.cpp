// Editing the model in the window: labels and renumbering, bond editing,
// the write-back into list 5 and Regroup, on the example model in a
// scripted window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "lists/layout/atoms.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/workstore.h"
#include "model/bondedit.h"
#include "model/labels.h"
#include "model/load.h"
#include "model/packmodel.h"
#include "model/store.h"
#include "model/writeback.h"
#include "refine/atom_list.h"
#include "screen/palette.h"
#include "screen/window.h"
#include "tests/common/listing.h"
#include "tests/model/model_window_fixture.h"

namespace zix::model {
namespace {

// Drives model edits through queued window clicks and then checks every place an edit must reach:
// the model arrays, the peak table, the status line, the listing and the stored list 5. Script
// steps are queued before the call that opens a dialog, because they play while that call runs.
// Atom numbers start at 1; entries up to natoms0 are the model's own atoms, and later ones are
// symmetry copies that srcatom ties to their source. Most helpers read shared global state, so a
// value needed for comparison has to be taken before the edit. The kernel tests at the head of the
// sections need no window.
std::string labelOf(int i) {
    std::string s(molat.label[i].begin(), molat.label[i].end());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
std::string tableLabel(int i) {
    std::string s = lists::pklab.lab[static_cast<size_t>(i)];
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
std::string statusText() { return screen::stattext.text.substr(0, static_cast<size_t>(screen::stattext.len)); }

// List 5 as stored.
refine::AtomList storedList() {
    // Goes through the list store and not the model arrays, so a caller sees what an edit really
    // wrote back. The loads are only expected to return 0; a failure is recorded but the read
    // still goes on.
    lists::startWorkStore();
    EXPECT_EQ(lists::lsql1(), 0);
    EXPECT_EQ(lists::lsql2(), 0);
    EXPECT_EQ(lists::lsql5(), 0);
    return refine::readAtomList(false);
}

// Reads slots 1 to n and puts the smaller number first, so 5-2 and 2-5 both become {2, 5}. Being a
// set, the result also merges repeated bonds: comparisons built on it cannot notice a bond held
// twice.
std::set<std::array<int, 2>> pairSet(const int* first, const int* second, int n) {
    std::set<std::array<int, 2>> out;
    for (int k = 1; k <= n; ++k) out.insert({std::min(first[k], second[k]), std::max(first[k], second[k])});
    return out;
}
// The model's own bonds of the working list, and the saved bonds.
std::set<std::array<int, 2>> ownBonds() {
    // The last nubond entries of the working list are the user bonds, so the count stops short of
    // them.
    return pairSet(molbnd.bond1.data(), molbnd.bond2.data(), molbnd.nbond - molbnd.nubond);
}
std::set<std::array<int, 2>> savedBonds() { return pairSet(bondsv.sbond1.data(), bondsv.sbond2.data(), bondsv.nsbond); }

std::set<std::array<int, 2>> storedBonds() {
    std::set<std::array<int, 2>> out;
    // Ordered the same way as pairSet, so stored, working and saved bonds can be compared
    // directly.
    for (const auto& b : storedList().bonds) out.insert({std::min(b.first, b.second), std::max(b.first, b.second)});
    return out;
}

// The entry of the unexpanded model whose label is `label`.
int atomNamed(const std::string& label) {
    // Only the model's own atoms are searched, since copies carry the same label as their source.
    // The first match wins.
    for (int i = 1; i <= molsym.natoms0; ++i)
        if (labelOf(i) == label) return i;
    ADD_FAILURE() << "no atom " << label;
    // The failure does not stop the test; 0 is returned because no atom has that number.
    return 0;
}

// A shown symmetry copy of source atom s in the packed model.
int copyOf(int s) {
    // A hidden copy has a negative display radius and is passed over, so the result depends on
    // what was hidden before the call.
    for (int i = molsym.natoms0 + 1; i <= molat.natoms; ++i)
        if (molat.srcatom[i] == s && molat.disprad[i] > 0.0) return i;
    ADD_FAILURE() << "no copy of " << s;
    return 0;
}

class ModelEdit : public ModelWindow {
protected:
    void SetUp() override {
        ModelWindow::SetUp();
        molwin(3);
        // A fatal failure in SetUp keeps the test body from running on a model that did not load.
        ASSERT_GT(molsym.natoms0, 20);
    }
    // Expands the model by symmetry. The own atoms keep numbers 1 to natoms0 and the copies
    // follow, so natoms has to grow or copyOf would find nothing.
    void pack() {
        int state = 0;
        molpack(state, 1);
        ASSERT_EQ(state, 0);
        ASSERT_GT(molat.natoms, molsym.natoms0);
    }
    // Clicks arrow k (1 up, 2 down) of the dialog open when the step plays.
    void clickArrow(int k) {
        // Finds the arrow among the controls of the topmost dialog, which take the table slots
        // after last[L - 1] up to last[L]. Active controls with an empty caption are counted as
        // arrows. The search must wait until the step plays, because the dialog is not yet open
        // when the click is queued.
        auto centre = [k](int& x, int& y) {
            const int L = screen::dlglev.level;
            int seen = 0;
            for (int n = screen::dlglev.last[L - 1] + 1; n <= screen::dlglev.last[L]; ++n)
                if (screen::ctltab.active[n] == 1 && screen::ctltab.caption[n].empty() && ++seen == k) {
                    x = (screen::ctltab.x1[n] + screen::ctltab.x2[n]) / 2;
                    y = (screen::ctltab.y1[n] + screen::ctltab.y2[n]) / 2;
                    return;
                }
            // Fails loudly, since a click at 0, 0 would leave the dialog waiting.
            throw std::runtime_error("no arrow");
        };
        // Press and release are separate steps, each looking up the position anew. The lambda is
        // captured by value because the steps play after clickArrow has returned, when a reference
        // to its local would dangle.
        script_->call([centre] {
            int x = 0, y = 0;
            centre(x, y);
            platform::inputSink().buttonDown(1, x, y);
        });
        script_->call([centre] {
            int x = 0, y = 0;
            centre(x, y);
            platform::inputSink().buttonUp(x, y);
        });
    }
    std::string listingText() { return testing::readListing((dir_ / "t.out").string()); }
};

// ------------------------------------------------------------------ labels

TEST(Labels, NewNumberAndNewSpecies) {
    struct Case {
        const char* label;
        int n;
        const char* want;
    };
    // Labels fill exactly eight characters. A number above 9999 turns into four asterisks, and
    // Br(1000) just fits. With a three-letter symbol, 1000 would need nine characters, so the
    // closing bracket is lost and the label starts with X.
    for (const Case& c : {Case{"CL(3)", 7, "Cl(7)"}, Case{"C(12)", 34, "C(34)"}, Case{"C1", 5, "C(5)"},
                          Case{"C(1)", 10000, "C(****)"}, Case{"BR(2)", 1000, "Br(1000)"},
                          Case{"BR(2)", 10000, "Br(****)"}, Case{"ABC(1)", 1000, "Xbc(1000"}}) {
        // Pads the wanted text to eight characters: Cl(7) has five and gets three blanks.
        EXPECT_EQ(numberedLabel(c.label, c.n), std::string(c.want) + std::string(8 - std::string(c.want).size(), ' '))
            << c.label << " " << c.n;
    }
    struct SpeciesCase {
        const char* label;
        const char* symbol;
        const char* want;
    };
    // Only the symbol is exchanged; the rest stays as written, with or without brackets. CL on
    // C(12345) would need nine characters, so it is cut to eight and again starts with X.
    for (const SpeciesCase& c : {SpeciesCase{"C(12)", "N ", "N(12)"}, SpeciesCase{"C12", "CL", "CL12"},
                                 SpeciesCase{"CL(3)", "O ", "O(3)"}, SpeciesCase{"C(12345)", "CL", "XL(12345"}}) {
        EXPECT_EQ(speciesLabel(c.label, c.symbol), std::string(c.want) + std::string(8 - std::string(c.want).size(), ' '))
            << c.label << " " << c.symbol;
    }
}

TEST(Labels, EditCodesRecordSpeciesAndNumberChanges) {
    struct Case {
        int code, change, want;
    };
    // On a zero code a species change gives 4 and a number change 5. On most other codes they add
    // 40 and 50: 50 + 4 = 54, 40 + 5 = 45, 40 + 10 = 50. Code 45 already holds both kinds and goes
    // to 100 instead, which then stays 100.
    for (const Case& c : {Case{0, kEditSpecies, 4}, Case{0, kEditNumber, 5}, Case{4, kEditNumber, 54},
                          Case{5, kEditSpecies, 45}, Case{6, kEditNumber, 56}, Case{10, kEditSpecies, 50},
                          Case{45, kEditNumber, 100}, Case{100, kEditSpecies, 100}})
        EXPECT_EQ(updatedEditCode(c.code, c.change), c.want) << c.code << " " << c.change;
}

TEST_F(ModelEdit, ReLabelOfACopyChangesSourceCopiesTableAndListing) {
    pack();
    const int s = atomNamed("C15");
    // One copy hidden: it stays hidden.
    int hidden = 0;
    for (int i = molsym.natoms0 + 1; i <= molat.natoms; ++i)
        if (molat.srcatom[i] == s && hidden == 0) {
            hidden = i;
            // Hiding keeps the size and flips only the sign, so the relabelling can change the
            // radius and still leave the atom hidden.
            molat.disprad[i] = -molat.disprad[i];
        }
    // Must come after the hiding: copyOf skips the hidden entry and returns another copy that is
    // shown.
    const int e = copyOf(s);
    ASSERT_NE(hidden, 0);
    const int picks[] = {e};
    script_->clickControl("N");
    int k = 0;
    relabsp(k, picks);
    EXPECT_TRUE(script_->scriptDone());
    EXPECT_EQ(k, 3);
    const double r = lists::celcon.rad[3];
    for (int j = 1; j <= molat.natoms; ++j) {
        if (molat.srcatom[j] != s) continue;
        EXPECT_EQ(labelOf(j), "N15") << j;
        // The display radius is a third of the species radius and the bonding radius twice it plus
        // 0.3; a species radius of 0.75 would give 0.25 and 1.8. The absolute value is taken for
        // the hidden copy, whose sign is checked next.
        EXPECT_DOUBLE_EQ(std::fabs(molat.disprad[j]), r / 3.0) << j;
        EXPECT_EQ(molat.disprad[j] < 0.0, j == hidden) << j;
        EXPECT_DOUBLE_EQ(molat.bondrad[j], 2.0 * r + 0.3) << j;
        EXPECT_EQ(molat.colour[j], screen::palette.drawuse[3]) << j;
    }
    EXPECT_EQ(tableLabel(s), "N15");
    // The table code is a hundred times the species number, here 3.
    EXPECT_EQ(lists::pktab.code[static_cast<size_t>(s)], 300);
    EXPECT_EQ(molwrk.editcode[s], kEditSpecies);
    const std::string line = " Atom C15   has been reLabelled   as   N15   !";
    EXPECT_EQ(statusText(), line);
    EXPECT_NE(listingText().find(line), std::string::npos);
}

TEST_F(ModelEdit, ReLabelOfSeveralAtomsListsOldAndNewLabels) {
    const int picks[] = {atomNamed("C9"), atomNamed("O1")};
    script_->clickControl("H");
    int k = 0;
    relabsp(k, picks);
    // Guards the index into the species table below; a cancelled dialog gives 0.
    ASSERT_GE(k, 1);
    EXPECT_EQ(lists::celcon.sym[static_cast<size_t>(k)].substr(0, 1), "H");
    EXPECT_EQ(labelOf(picks[0]), "H9");
    EXPECT_EQ(labelOf(picks[1]), "H1");
    EXPECT_EQ(molwrk.editcode[picks[0]], kEditSpecies);
    EXPECT_EQ(statusText(), "  2 atoms have been relabelled");
    const std::string text = listingText();
    // Old and new labels are listed in pick order, each padded to six characters. The numbers stay
    // with their atoms, so C9 becomes H9 and O1 becomes H1.
    EXPECT_NE(text.find(" The following atoms :\n C9    O1    \n have been relabelled as :\n H9    H1"), std::string::npos)
        << text;
}

TEST_F(ModelEdit, ReLabelWithoutPicksOrCancelledChangesNothing) {
    // Starts at 5 so that the 0 expected below must have been written by the call. No click is
    // queued yet, because an empty pick list has to return without waiting for a dialog.
    int k = 5;
    relabsp(k, {});
    EXPECT_EQ(k, 0);
    EXPECT_EQ(statusText(), " No selected atom to relabel !");
    const int picks[] = {atomNamed("C1")};
    script_->clickControl("Cancel");
    relabsp(k, picks);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(statusText(), " No Atom reLabelled !");
    EXPECT_EQ(labelOf(picks[0]), "C1");
    EXPECT_EQ(molwrk.editcode[picks[0]], 0);
}

TEST_F(ModelEdit, ReNumOfCopiesChangesSourceCopiesAndTableWithoutAFalseDuplicate) {
    pack();
    const int c1 = atomNamed("C1"), c3 = atomNamed("C3");
    // The copies are picked with C3 first, as numbers are handed out in pick order and not in atom
    // order.
    const int picks[] = {copyOf(c3), copyOf(c1)};
    // The start number is 1 when the dialog opens; two steps up and one down lead through 2 and 3
    // back to 2. So C3 gets C(2) and C1 gets C(3).
    clickArrow(1);
    clickArrow(1);
    clickArrow(2);  // 2
    script_->clickControl("OK");
    int result = 0;
    renum(result, picks);
    // C(2) and C(3) are no duplicates among the model's own atoms, whatever
    // the copies say: no warning waits for a click.
    EXPECT_TRUE(script_->scriptDone());
    // Level 1 means that no dialog was left open on top of the model window.
    EXPECT_EQ(screen::dlglev.level, 1);
    EXPECT_EQ(result, 1);
    for (int j = 1; j <= molat.natoms; ++j) {
        // Own atoms and copies are walked together, so a label changed only on the picked copy
        // would fail here.
        if (molat.srcatom[j] == c3) {
            EXPECT_EQ(labelOf(j), "C(2)") << j;
        }
        if (molat.srcatom[j] == c1) {
            EXPECT_EQ(labelOf(j), "C(3)") << j;
        }
    }
    EXPECT_EQ(tableLabel(c3), "C(2)");
    EXPECT_EQ(tableLabel(c1), "C(3)");
    EXPECT_EQ(molwrk.editcode[c3], kEditNumber);
    EXPECT_EQ(molwrk.editcode[c1], kEditNumber);
    EXPECT_EQ(statusText(), "  2 atoms have been relabelled");
}

TEST_F(ModelEdit, ReNumToTakenNamesWarnsOnceAndCancelKeepsLabels) {
    const int picks[] = {atomNamed("C1"), atomNamed("C2")};
    script_->clickControl("OK");
    int result = 0;
    renum(result, picks);  // C(1), C(2)
    // One click was enough: C(1) and C(2) differ from the bracketless labels of the loaded model,
    // so no warning came up.
    ASSERT_TRUE(script_->scriptDone());
    const int again[] = {atomNamed("C3"), atomNamed("C4")};
    script_->clickControl("OK");
    std::string warning;
    script_->call([&] { warning = screen::ctltab.caption[screen::dlglev.last[screen::dlglev.level]]; });
    script_->clickControl("OK");
    // Numbering starts at 1 again, so C3 and C4 ask for C(1) and C(2), which the first two atoms
    // now hold. The second OK answers the warning, and the labels are taken in spite of it.
    renum(result, again);
    EXPECT_TRUE(script_->scriptDone());
    EXPECT_EQ(labelOf(again[0]), "C(1)");
    EXPECT_EQ(screen::dlglev.level, 1);
    // Cancel: nothing changes.
    const int last[] = {atomNamed("C5"), atomNamed("C6")};
    // Cancel answers the numbering dialog, yet the labels left doubled by the previous step still
    // bring up the warning, so a second click has to be queued.
    script_->clickControl("Cancel");
    script_->clickControl("OK");  // the duplicates found again
    renum(result, last);
    EXPECT_TRUE(script_->scriptDone());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(labelOf(last[0]), "C5");
    EXPECT_EQ(molwrk.editcode[last[0]], 0);
    EXPECT_EQ(statusText(), " No Atom reLabelled !");
}

TEST_F(ModelEdit, ReNumOfOnePickTakesTheTypedLabel) {
    pack();
    const int s = atomNamed("C12");
    const int picks[] = {copyOf(s)};
    // With a single pick the dialog takes a whole label. The typed text is tidied: the letter is
    // raised, the blank and brackets go, and the digits 4 and 4 join to give C(44).
    for (char c : std::string("c 4(4)")) script_->key(static_cast<unsigned char>(c));
    script_->clickControl("OK");
    int result = 0;
    renum(result, picks);
    EXPECT_TRUE(script_->scriptDone());
    EXPECT_EQ(result, 1);
    for (int j = 1; j <= molat.natoms; ++j) {
        if (molat.srcatom[j] == s) {
            EXPECT_EQ(labelOf(j), "C(44)") << j;
        }
    }
    EXPECT_EQ(tableLabel(s), "C(44)");
    EXPECT_EQ(molwrk.editcode[s], kEditNumber);
    EXPECT_EQ(statusText(), "One atom has been relabelled");
}

// ------------------------------------------------------------------ bonds

TEST(BondKernel, PairsAddAndDelete) {
    // Picks are taken two at a time: 4-5 is a bond, 6-6 joins an atom to itself and is dropped,
    // and 7 has no partner.
    const int picks[] = {4, 5, 6, 6, 7};
    EXPECT_EQ(pickedPairs(picks), (std::vector<BondPair>{{4, 5}}));
    BondList list{{{1, 2}, {2, 3}, {1, 2}}, {{30, 31}}, 6};
    // A deletion matches in either direction and removes one entry only: 2-1 takes the first 1-2
    // and leaves the second. 9-8 matches nothing, and 31-30 is found in the frame, which makes two
    // changes.
    const BondPair del[] = {{2, 1}, {9, 8}, {31, 30}};
    EXPECT_EQ(deleteBonds(list, del).changed, 2);
    EXPECT_EQ(list.own, (std::vector<BondPair>{{2, 3}, {1, 2}}));
    EXPECT_TRUE(list.frame.empty());
    // Two own bonds remain and the frame is empty, so four of the five fit below the limit of 6.
    // 7-8 is the last one in; 8-9 is refused and sets full.
    const BondPair add[] = {{4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}};
    const BondEditResult r = addBonds(list, add);
    EXPECT_EQ(r.changed, 4);
    EXPECT_TRUE(r.full);
    EXPECT_EQ(list.own.back(), (BondPair{7, 8}));
}

TEST_F(ModelEdit, AddAndDelBondsReachTheAtomList) {
    const int o1 = atomNamed("O1"), c15 = atomNamed("C15"), h3 = atomNamed("H3");
    const auto before = ownBonds();
    ASSERT_FALSE(before.empty());
    // The pair must be unbonded at the start, or adding it would leave the set unchanged and prove
    // nothing.
    ASSERT_EQ(before.count({std::min(o1, c15), std::max(o1, c15)}), 0u);
    const int frame = molbnd.nubond;
    const int picks[] = {o1, c15, h3};  // H3 has no partner
    // Code 5 adds and code 4, used below, deletes.
    bondedt(5, molat.natoms, picks);
    auto want = before;
    want.insert({std::min(o1, c15), std::max(o1, c15)});
    EXPECT_EQ(storedBonds(), want);
    EXPECT_EQ(statusText(), "   1  bond(s) have been added  ");
    EXPECT_EQ(molbnd.nubond, frame);
    // The stored list, the working list and the saved bonds have to agree after an edit, while the
    // user bonds stay out of all three sets and keep their count.
    EXPECT_EQ(ownBonds(), want);
    EXPECT_EQ(savedBonds(), want);
    for (const auto& e : storedList().bonds) EXPECT_EQ(e.code, 1);

    // Picking the atoms in the opposite order must delete the same bond, bringing all lists back
    // to the starting set.
    const int reversed[] = {c15, o1};
    bondedt(4, molat.natoms, reversed);
    EXPECT_EQ(storedBonds(), before);
    EXPECT_EQ(ownBonds(), before);
    EXPECT_EQ(statusText(), "   1  bond(s) have been deleted");
}

TEST_F(ModelEdit, BondsBetweenCopiesGoToTheirSourceAtoms) {
    pack();
    const int o1 = atomNamed("O1"), c15 = atomNamed("C15");
    // The saved bonds serve as the starting set here because, in the packed model too, they are
    // numbered by source atoms like the stored list.
    const auto before = savedBonds();
    // Neither pick is an own atom, so the bond has to be carried back to O1 and C15 before it is
    // stored.
    const int picks[] = {copyOf(o1), copyOf(c15)};
    bondedt(5, molsym.natoms0, picks);
    auto want = before;
    want.insert({std::min(o1, c15), std::max(o1, c15)});
    EXPECT_EQ(storedBonds(), want);
    // And back on the unexpanded model the bond is there.
    molrest(molsym.natoms0);
    EXPECT_EQ(ownBonds(), want);
}

TEST_F(ModelEdit, FullTableKeepsTheUserBonds) {
    // A table of 300 slots: the user bonds moved to its top, the terminator
    // below them, the working list filled up to the terminator.
    const int lim = 300, nu = molbnd.nubond;
    ASSERT_GT(nu, 0);
    // User bonds sit at the top of the table and are read downwards from bondlim, so user[0] is
    // the topmost one.
    std::vector<std::array<int, 2>> user;
    for (int m = 0; m < nu; ++m) {
        molbnd.bond1[lim - m] = molbnd.bond1[molbnd.bondlim - m];
        molbnd.bond2[lim - m] = molbnd.bond2[molbnd.bondlim - m];
        user.push_back({molbnd.bond1[lim - m], molbnd.bond2[lim - m]});
    }
    molbnd.bondlim = lim;
    molbnd.bond1[lim - nu] = molbnd.bond2[lim - nu] = 0;
    // With 12 user bonds they take slots 289 to 300, the terminator is slot 288, and room is 287.
    // The working list then has 275 filler bonds 1-2 followed by the user bonds in slots 276 to
    // 287.
    const int room = lim - nu - 1;
    for (int k = 1; k <= room - nu; ++k) {
        molbnd.bond1[k] = 1;
        molbnd.bond2[k] = 2;
    }
    for (int m = 0; m < nu; ++m) {
        // The index runs backwards because user was filled from the top down; this keeps the slot
        // order, so slot 276 equals slot 289 and slot 287 equals slot 300.
        molbnd.bond1[room - nu + 1 + m] = user[static_cast<size_t>(nu - 1 - m)][0];
        molbnd.bond2[room - nu + 1 + m] = user[static_cast<size_t>(nu - 1 - m)][1];
    }
    molbnd.nbond = room;
    script_->clickControl("OK");  // the message of the full table
    const int picks[] = {atomNamed("O1"), atomNamed("C15")};
    bondedt(5, 0, picks);
    EXPECT_TRUE(script_->scriptDone());
    EXPECT_EQ(molbnd.nbond, room);
    EXPECT_EQ(statusText(), "   0  bond(s) have been added  ");
    // One entry too many would land on the terminator first and then on the user bonds above it,
    // so both are checked for being untouched.
    EXPECT_EQ(molbnd.bond1[lim - nu], 0);
    EXPECT_EQ(molbnd.bond2[lim - nu], 0);
    for (int m = 0; m < nu; ++m) {
        EXPECT_EQ(molbnd.bond1[lim - m], user[static_cast<size_t>(m)][0]) << m;
        EXPECT_EQ(molbnd.bond2[lim - m], user[static_cast<size_t>(m)][1]) << m;
    }
    // The equal filler bonds merge into one pair in the set; the user bonds must not appear in the
    // list.
    EXPECT_EQ(storedBonds(), (std::set<std::array<int, 2>>{{1, 2}}));
}

// ------------------------------------------------------------------ write-back

TEST(WriteBackPlan, DroppedAndDeletedAtomsShiftTheLaterNumbers) {
    // An entry with code 0 has no place in the list, so it gets position 0 and uses up no number.
    // The deleted third atom still occupies position 2 but gets no new number. A negative code
    // counts like a positive one, so the fourth atom is at position 3 and becomes number 2.
    const WriteBackAtom atoms[] = {{100, false}, {0, false}, {200, true}, {-300, false}, {100, false}};
    const WriteBackPlan plan = planWriteBack(atoms);
    EXPECT_EQ(plan.positions, 4);
    const int positions[] = {1, 0, 2, 3, 4};
    const int numbers[] = {1, 0, 0, 2, 3};
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(plan.steps[k].position, positions[k]) << k;
        EXPECT_EQ(plan.steps[k].newNumber, numbers[k]) << k;
    }
    // A bond with an end whose new number is 0 is dropped, here 1-3 and 2-5. The others are
    // translated: 1-4 becomes 1-2 and 4-5 becomes 2-3.
    const BondPair bonds[] = {{1, 3}, {1, 4}, {4, 5}, {2, 5}};
    const int newNumber[] = {1, 0, 0, 2, 3};
    EXPECT_EQ(renumberBonds(bonds, newNumber), (std::vector<BondPair>{{1, 2}, {2, 3}}));
}

TEST_F(ModelEdit, WriteBackAfterDeleteRelabelAndMove) {
    // Anisotropic coefficients on every carbon, a new peak without species
    // behind the atoms.
    const std::array<double, 6> bij = {0.0061, 0.0012, 0.0009, 0.0043, -0.0007, 0.0021};
    int status = 0;
    refine::getmod(status);
    ASSERT_EQ(status, 0);
    for (size_t i = 0; i < atoms_.size(); ++i)
        if (atoms_[i].symbol == "c") refine::atmedt(static_cast<int>(i) + 1, 7, "", 0, bij);
    refine::atmedt(0, 100, "", 0, {});
    refine::putmod();
    // The window is loaded again after putmod so that the model starts from the list with the
    // anisotropic carbons.
    molwin(3);
    const int n = molsym.natoms0;
    // Code 0 and a blank label make this a peak without species. The count has to be raised and
    // the model loaded again before it becomes entry n + 1.
    lists::setPeakEntry(n + 1, 0.1f, 0.2f, 0.3f, 50.0f, 1.0f, 0);
    lists::setPeakLabel(n + 1, " ");
    lists::setPeakCount(n + 1);
    molload(0);
    bondcon(1);
    ASSERT_EQ(molsym.natoms0, n + 1);

    const refine::AtomList before = storedList();
    const auto bondsBefore = storedBonds();
    const int gone = atomNamed("C7"), renamed = atomNamed("C9"), moved = atomNamed("C12");
    // The deleted atom has to come before the relabelled one, as the last check expects the latter
    // to have moved down by one number.
    ASSERT_LT(gone, renamed);
    // Deletion is marked by a negative radius whose size is raised by 10: 0.25 would become
    // -10.25, whereas a merely hidden atom would hold -0.25.
    molat.disprad[gone] = -(molat.disprad[gone] + 10.0);
    const int picks[] = {renamed};
    relabl(21, -1, picks);
    lists::setPeakSite(moved, lists::pktab.x[moved] + 0.01f, lists::pktab.y[moved], lists::pktab.z[moved]);
    // The site is set directly in the peak table, so the edit code that makes the write-back take
    // up the new coordinates is set by hand.
    molwrk.editcode[moved] = 6;
    molput(0);

    const refine::AtomList after = storedList();
    // One atom fewer: the deleted one is gone and the peak without species was never added.
    ASSERT_EQ(after.atoms.size(), before.atoms.size() - 1);
    for (size_t k = 0; k < before.atoms.size(); ++k) {
        const int i = static_cast<int>(k) + 1;
        if (i == gone) continue;
        const refine::ListAtom& a = before.atoms[k];
        // Atoms behind the deleted one are found one place earlier: if atom 7 is gone, atom 8 is
        // compared with the new entry 7.
        const refine::ListAtom& b = after.atoms[i < gone ? k : k - 1];
        if (i == renamed) {
            EXPECT_EQ(b.label, "c(21)");
            EXPECT_EQ(b.serial, 21.0);
        } else if (i == moved) {
            EXPECT_FLOAT_EQ(static_cast<float>(b.x.x), static_cast<float>(a.x.x + 0.01));
        } else {
            EXPECT_EQ(a.record, b.record) << a.label;  // untouched: bit-identical
        }
        namespace at = lists::l5::atom;
        // Checks the coefficients of the relabelled and the moved carbon too, whose whole records
        // are not compared above. Word numbers start at 1, hence the subtraction.
        for (int q = 3; q < 9; ++q)
            if (a.species == "c") {
                const auto w = static_cast<size_t>(at::kParams[q].word - 1);
                EXPECT_EQ(a.record.at(w), b.record.at(w)) << a.label << " " << q;
            }
    }
    std::set<std::array<int, 2>> want;
    for (const auto& b : bondsBefore) {
        if (b[0] == gone || b[1] == gone) continue;
        // Expected bonds follow the same shift, so with atom 7 gone a bond 5-9 becomes 5-8.
        want.insert({b[0] > gone ? b[0] - 1 : b[0], b[1] > gone ? b[1] - 1 : b[1]});
    }
    EXPECT_EQ(storedBonds(), want);
    // The model comes back from the list: the peak without species is gone.
    EXPECT_EQ(molsym.natoms0, n - 1);
    EXPECT_EQ(lists::pktab.npk, n - 1);
    EXPECT_EQ(labelOf(renamed - 1), "C(21)");
}

TEST_F(ModelEdit, WriteBackRunsTheInstalledEdits) {
    // Static so that the lambda can reach it without a capture. It is set to 0 again on entry
    // because a static keeps its value if the test is repeated in one process.
    static int runs = 0;
    runs = 0;
    static const WriteBackServices counting{[] { ++runs; }};
    installWriteBackServices(&counting);
    molput(0);
    // Removing the services lets the second write-back show that nothing is called any more, and
    // keeps the counter out of later tests.
    installWriteBackServices(nullptr);
    molput(0);
    EXPECT_EQ(runs, 1);
}

// ------------------------------------------------------------------ regroup

// Regroup of the example model scattered over the cell by symmetry
// (tools/regroup_ref.py): labels and species stay, each atom moves only to
// an image of its position, and the molecule's bonds are whole again.
TEST_F(ModelEdit, RegroupMovesAtomsOnlyToSymmetryImages) {
    using testing::RefLine;
    const auto ref = [](const std::string& tag) { return testing::referenceLines("regroup_ref.txt", tag); };
    std::vector<std::string> symbols, labels;
    std::vector<refine::fixture::ModelAtom> list;
    for (const RefLine& a : ref("atom")) {
        symbols.push_back(lower(a.words[1]));
        labels.push_back(lower(a.words[0]));
    }
    size_t k = 0;
    for (const RefLine& a : ref("atom")) {
        // The entries hold pointers into the strings, so symbols and labels are filled completely
        // in a loop of their own first. Growing those vectors here would move the strings and
        // leave earlier pointers dangling.
        list.push_back({symbols[k].c_str(), labels[k].c_str(), a.num(2), a.num(3), a.num(4), 1.0, a.num(5)});
        ++k;
    }
    ASSERT_EQ(ref("move").size(), 6u);
    refine::fixture::storeAtoms(list);
    // The carbons anisotropic, all with the same coefficients.
    const std::array<double, 6> bij = {0.0061, 0.0012, 0.0009, 0.0043, -0.0007, 0.0021};
    int status = 0;
    refine::getmod(status);
    ASSERT_EQ(status, 0);
    for (size_t i = 0; i < list.size(); ++i)
        if (symbols[i] == "c") refine::atmedt(static_cast<int>(i) + 1, 7, "", 0, bij);
    refine::atmedt(0, 100, "", 0, {});
    refine::putmod();
    molwin(3);
    const int n = molsym.natoms0;
    ASSERT_EQ(n, static_cast<int>(list.size()));
    std::vector<std::string> labelsBefore;
    std::vector<int> codesBefore;
    for (int i = 1; i <= n; ++i) {
        labelsBefore.push_back(labelOf(i));
        // Only the size of the code is kept, so a change of sign does not count as a change of
        // species.
        codesBefore.push_back(std::abs(lists::pktab.code[static_cast<size_t>(i)]));
    }
    regroup();
    ASSERT_EQ(molsym.natoms0, n);
    const refine::AtomList stored = storedList();
    ASSERT_EQ(static_cast<int>(stored.atoms.size()), n);
    auto cellDiff = [](double a, double b) {
        const double d = a - b;
        // Distance along one axis apart from whole cells: 0.98 and -0.02 differ by 1.0, which
        // gives 0.
        return std::fabs(d - std::round(d));
    };
    const auto images = ref("image");  // the lines that the matches below point into
    for (int i = 1; i <= n; ++i) {
        const std::string label = labelsBefore[static_cast<size_t>(i - 1)];
        EXPECT_EQ(labelOf(i), label);
        EXPECT_EQ(std::abs(lists::pktab.code[static_cast<size_t>(i)]), codesBefore[static_cast<size_t>(i - 1)]) << label;
        const refine::ListAtom& a = stored.atoms[static_cast<size_t>(i - 1)];
        const lists::Fractional x = a.x;
        const RefLine* image = nullptr;
        // Accepts the atom only at a listed image of its own label. The line found also supplies
        // the rotation for the coefficients below.
        for (const RefLine& m : images)
            if (lower(m.words[0]) == lower(label) && cellDiff(x.x, m.num(1)) < 1e-4 &&
                cellDiff(x.y, m.num(2)) < 1e-4 && cellDiff(x.z, m.num(3)) < 1e-4)
                image = &m;
        ASSERT_NE(image, nullptr) << label << " at " << x.x << " " << x.y << " " << x.z;
        if (a.species != "c") continue;
        // The coefficients turned with the atom: b' = R b R^T.
        const double b[3][3] = {{bij[0], bij[1], bij[2]}, {bij[1], bij[3], bij[4]}, {bij[2], bij[4], bij[5]}};
        double r[3][3];
        // The rotation follows the label and three coordinates, row by row, in fields 4 to 12.
        for (int p = 0; p < 9; ++p) r[p / 3][p % 3] = image->num(static_cast<size_t>(4 + p));
        const int at[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
        for (int q = 0; q < 6; ++q) {
            double want = 0.0;
            for (int m = 0; m < 3; ++m)
                for (int l = 0; l < 3; ++l) want += r[at[q][0]][m] * b[m][l] * r[at[q][1]][l];
            EXPECT_NEAR(a.u[static_cast<size_t>(q)], want, 1e-7) << label << " b" << q;
        }
    }
    // The bonds of the molecule, measured without symmetry.
    auto index = [&](const std::string& l) {
        // Atoms count from 1 but the stored vector from 0, so the position returned is i - 1, with
        // -1 for an unknown label.
        for (int i = 1; i <= n; ++i)
            if (lower(labelsBefore[static_cast<size_t>(i - 1)]) == lower(l)) return i - 1;
        return -1;
    };
    const auto& g = stored.g;
    for (const RefLine& b : ref("bond")) {
        const int i = index(b.words[0]), j = index(b.words[1]);
        ASSERT_GE(i, 0);
        ASSERT_GE(j, 0);
        const auto& p = stored.atoms[static_cast<size_t>(i)].x;
        const auto& q = stored.atoms[static_cast<size_t>(j)].x;
        // Whole cells are not taken off here. Two atoms left in different images would give too
        // long a distance, which is how a broken molecule shows.
        const double d[3] = {p.x - q.x, p.y - q.y, p.z - q.z};
        double s = 0.0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) s += d[r] * g[static_cast<size_t>(3 * r + c)] * d[c];
        EXPECT_NEAR(std::sqrt(s), b.num(2), 1e-3) << b.words[0] << "-" << b.words[1];
    }
}

}  // namespace
}  // namespace zix::model
