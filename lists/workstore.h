// The work store and the loaders that copy lists into it.
//
// `lsqstore` holds 350000 words indexed from 1 (its next-free index is
// lstctl.lsqnxt). The refinement set-up resets the next-free index to 1 and
// loads its lists one after another; each loader reads the whole list
// through the list store at index 1, appends it at the next-free index and
// moves the index past what it loaded. Other units lay their own work
// arrays over the store between steps.
//
// Lists 4 (weighting scheme) and 5 (atomic parameters) are named in
// lists/layout/weighting.h and atoms.h; lists 35 and 36 are copies of lists
// 5 and 12 (lists/layout/atoms.h and conditions.h); list 22 is named in
// lists/layout/parameter_map.h.
#pragma once

#include <array>
#include <span>

#include "lists/layout/words.h"
#include "platform/word.h"

namespace zix::lists {

inline constexpr int kWorkWords = 350000;

// `lsqstore`, indexed from 1.
struct WorkStore {
    std::array<platform::Word, kWorkWords> w{};
    platform::Word& operator()(int i) { return w.at(static_cast<size_t>(i - 1)); }
    std::span<platform::Word> from(int i) { return std::span<platform::Word>(w).subspan(static_cast<size_t>(i - 1)); }
    // The list or record whose word 1 stands at index i.
    lists::WordView view(int i) { return lists::WordView(from(i)); }
};
extern WorkStore lsqstore;

// `lsqctl`: the control words that the list loaders fill for the refinement.
struct LsqCtl {
    // Where list 2 stands (`getl2` with store indices, `lsql2` with
    // work-store indices); the space group itself is spaceGroup()
    // (lists/symmetry.h).
    int opfirst = 0, opend = 0;     // first operator, first word after the operators
    int opfirst2 = 0, opend2 = 0;   // the same again
    int oplen = 12;                 // operator record length
    int c10 = 10, c3 = 3;           // constants
    int pastlist = 0;               // index just past the list
    int prodtab = 0;                // index of the product table
    // Kept by lsql2 only.
    int semblk = 0, semtxt = 0, modblk = 0, modblk2 = 0, invtab = 0;  // block indices
    // Header words 6.. of lists 12, 22 and 36 (as integers).
    std::array<int, 6> l12{};
    std::array<int, 8> l22{};
    std::array<int, 6> l36{};
};
extern LsqCtl lsqctl;

// `savatm`: header words 6 to 11 of the saved atom list 35.
struct SavedAtoms {
    std::array<int, 6> w{};
};
extern SavedAtoms savatm;

// The operator words of lsqctl for the list 2 that starts at store word f
// and ends at l (in either store).
void setOperatorControl(const lists::WordView& list, int f, int l);

// The work store's next-free index (lstctl.lsqnxt): empty again, empty with
// its whole length available (the limit back to kWorkWords), or at `index`.
void emptyWorkStore();
void startWorkStore();
void setWorkStoreNext(int index);

// Loaders. Each returns 0, or -1 after a reported error (the list or what
// the loader reserves behind it does not fit the list store or the work
// store); a missing list ends the run.
// List 1 with its derived cell and metric words.
int lsql1();
// List 2 with the space-group words of the work store.
int lsql2();
// List 3, the species symbols in lower case.
int lsql3();
// List 5, the atom list, with its descriptors.
int lsql5();
// List 12, the refinement directives, with its pointers.
int lsql12();
// List 22, the parameter map, with its pointers.
int lsql22();
// List 35, the saved atomic parameters.
int lsql35();
// List 36, the saved refinement directives.
int lsql36();

// Saved copies: 35 of list 5 (as loaded by lsql5), 36 of list 12 (as loaded
// by lsql12), and back.
// The loaded list 5 stored as list 35.
int sav35();
// List 35 stored back as list 5.
int rst35();
// The loaded list 12 stored as list 36.
int sav36();
// List 36 stored back as list 12.
int rst36();

// Writes the five-word header of a list of type t at the work store's next-free index.
void lsqhdr(int t);
// Stores the n words from the work store's next-free index as list t; 0, or
// -1 when the list is longer than the list store (reported, nothing stored).
int lsqsto(int t, int n);

// Weighting scheme list 4. `putl4` takes its parameters from `values`
// (the weighting directive's numbers).
int putl4(int scheme, int p, std::span<const float> values);
// Builds list 4 with the scheme's default parameters; stores it unless keep is 1.
int defl4(int scheme, int keep);

// Atom list 5.
// Lays out the header of an empty list 5 at the next-free index.
int newl5();
// Builds list 5 from the peak table and stores it.
int mkl5();
// The one way a section makes list 5 from the peaks when the structure file
// has none: the peak table (and its bond table) is filled from list 15 when
// it is stored, the bonds between atoms are renumbered from table entries
// to the atoms' order in list 5 (bonds to plain peaks dropped), and mkl5
// stores the list; the structure file is flushed. The work store's free
// index is kept. 0, or -1 after a reported error (no atom to make a model
// of, unless an empty model is allowed, or a list that does not fit);
// nothing is stored then.
int makeAtomListFromPeaks(bool emptyAllowed = false);

// (sin(theta)/lambda)^2 of a reflection with the s-squared coefficients of
// the cell loaded by lsql1.
double s2refl(int h, int k, int l);

// Clears the selection word of every atom of the loaded atom list.
void clrsel();
// 1 when the atom record at index r is selected (sign ignored), else 0.
int issel(int r);
// Lower-cases n two-character words of the array from index on.
void lowa2(std::span<platform::Word> words, int index, int n);

// The record sort (control/numeric.h) on the work store: the records start
// at lsqstore(first). Throws std::out_of_range when they do not lie inside
// the work store.
void shsort(int first, int count, int length, int key);

}  // namespace zix::lists
