// The list selection dialog of the model session and of the start-up's
// file selection, and the Undelete that it serves.
#pragma once

#include <string>
#include <vector>

namespace zix::session {

// What the dialog lists (the kinds of the list).
enum ListKind {
    kListNeighbours = 0,   // the caller's items (atoms found around a pick)
    kListDeleted = 1,      // atoms deleted by the user
    kListAtoms = 2,        // every atom
    kListCards = 3,        // the caller's items, all marked
    kListCallerTail = 4,   // the caller's items, marked from the tenth on
    kListBlocks = 5,       // every atom (block flags)
    kListLargeB = 6,       // atoms whose B exceeds the threshold
    kListCaller = 7,       // the caller's items, none marked
};

// Where and what the dialog lists.
struct ListRequest {
    int buttonWidth = 70;
    int x1 = 0, y1 = 0;     // top left
    int itemWidth = 100;    // pixels of an item
    int y2 = 0;             // bottom edge
    std::string title;
    int kind = kListCaller;
    bool several = true;    // several items may be marked (OK, ALL, Cancel)
    // The caller's item texts (kinds 0, 3, 4, 7) without the mark column.
    std::vector<std::string> texts;
    // Kind 0: the value of each item (an atom); the other caller kinds
    // return item numbers 1..n.
    std::vector<int> values;
    double threshold = 9999.9;  // kind 6: the large-B threshold
    int textLength = 0;         // characters of an item text (0: as given)
};

// What the user chose.
struct ListChoice {
    int result = 3;           // 1 OK, 2 ALL, 3 Cancel
    std::vector<int> chosen;  // the chosen values (atoms or item numbers), in list order
};

// The dialog (`listsel`). Esc, Ctrl-L and the other navigation keys end it
// as Cancel; without a window it answers Cancel with nothing chosen.
ListChoice listsel(const ListRequest& request);

// The items `listsel` shows for a kind of the model (with the mark
// column), and the value of each.
struct ListItems {
    std::vector<std::string> texts;
    std::vector<int> values;
};
ListItems listItems(const ListRequest& request);

// Undelete: the deleted atoms listed, the chosen ones shown again and
// reported on the listing; ALL shows every deleted entry again.
int undel(int buttonWidth, int x1, int y1, int y2, const std::string& title);

}  // namespace zix::session
