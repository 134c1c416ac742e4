// Picking and selection in the model window: the atom under a click, the
// polygon drawn around atoms, the crossing test, the Select panel actions
// and the deletion of the picked atoms. The pick list and the polygon are
// in model/picks.h.
#pragma once

#include <string>
#include <string_view>

namespace zix::model {

// The shown atom under the click at pixel (x, y): the one of smallest
// rounded distance whose screen radius reaches the click, a tie going to
// the atom earlier in the drawing order; 0 when none.
int atomAtPixel(int x, int y);

// The atomic number of an entry's species (through its source atom's row
// of the atom/peak table); 0 when the species is unknown.
int entryAtomicNumber(int entry);

// Appends the shown atom under the click at (x, y) to the pick list: mode 1
// refuses an atom already picked, 2 one whose source atom is already
// picked; a click on nothing, a refused atom or a full list beeps.
void pickat(int x, int y, int mode);

// Adds (x, y) as polygon vertex n+1 (close 0) and draws the edge from the
// previous point, or closes the polygon (close not 0; close -1 when refused).
void polyadd(int& x, int& y, int& n, int& xprev, int& yprev, int& close);

// The crossing test of (x, y) against the closed polygon of n vertices
// (the repeated first vertex counted): -2 inside, 0 or -1 outside.
int inpoly(int x, int y, int n);

// The Select panel action on the atoms inside the polygon: mode 1 delete,
// 2 hide, 3 display (hide the rest), 4 show all, 5 change colour; negated
// when the polygon held no atom, 0 when the polygon is unusable.
void atsel(int& mode);

// Deletes every atom of the pick list with all its symmetry copies.
void atdel();

// The status text becomes `text` (its own length, the line padded to 80).
void setModelStatus(const std::string& text);

// The deletion listing: five characters of each label at columns 1, 7, ...,
// 73, 13 labels to a line, the header before the first line.
class DeletionListing {
public:
    // format: "(a)" or "(1h ,a)", the record format of each line.
    explicit DeletionListing(std::string_view format) : format_(format) {}
    void add(std::string_view label);
    // Writes the last line when it is not blank.
    void finish();

private:
    void writeLine();
    std::string format_;
    std::string line_ = std::string(80, ' ');
    int inLine_ = 0;
    bool headerDone_ = false;
};

}  // namespace zix::model
