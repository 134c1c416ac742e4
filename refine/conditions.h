// List 12, the refinement directives: the condition cards as the
// refinement stores and reads them, and the two ways cards reach it: the
// card block of a "%lsq" section (sr12) and card images built in memory
// (rdcrds). The card language itself is in refine/cards.h, the stored words
// in lists/layout/conditions.h.
#pragma once

#include <string>
#include <vector>

#include "lists/layout/conditions.h"
#include "lists/liststore.h"
#include "refine/cards.h"

namespace zix::refine {

// The most cards list 12 holds, the closing card included: the list passes
// through the list store when it is stored.
inline constexpr int kMaxCards = (lists::kStoreWords - lists::l12::kHeaderLength) / lists::l12::card::kLength;

// How a card block ended.
enum class BlockEnd {
    End,       // an "end" card (consumed)
    NotCard,   // a line that is no card: the section reads it as a directive
    LastLine,  // the section's lines ran out
    Default,   // "defa": the default conditions take the place of the cards
};

// The card block of a section read from its directive lines.
struct CardBlock {
    CardList list;            // closed with its "end" card unless the block ended on "defa"
    BlockEnd end = BlockEnd::LastLine;
    int lastLine = 0;         // number (from 1) of the last line the block consumed
    int defaultMode = 0;      // "defa": 1 full, 2 diag
    std::vector<std::string> echo;  // the lines after the first, as the listing shows them
};

// Reads the cards of lines from line number `first` (from 1; the section's
// line that began the block) to an "end" card, a line that is no card, a
// "defa" line or the last line. Rejected cards are left out with their
// messages in list.errors (numbered by their line within the block).
CardBlock readCardBlock(const std::vector<std::string>& lines, int first, int capacity = kMaxCards);

// Writes the list-12 header at the work store's free index: the card
// length and the offset of the first card, the counts zero.
void inil12();
// Writes the cards of a closed card list at the work store's free index and
// stores them as list 12 (the free index is left where it was); 0, or -1
// after a reported error (no room in the work store).
int storeCards(const CardList& list);
// The cards of the list 12 (or its copy 36) of `length` words whose word 1
// stands at work-store index first, with the counts of its header; only
// the cards that lie inside the list (none when its header is damaged).
CardList cardsAt(int first, int length);
// The cards of the list 12 that lsql12 loaded.
CardList loadedCards();

// Reads the card block of the running "%lsq" section from its directive
// line `line` (from 1; the set-up has read and echoed it) and stores list
// 12. status: 0 the cards ended with "end" or the last line; 1 a line that
// is no card ended them (line then steps back so that the caller reads it
// again); -1 "defa" stored the default conditions; -2 they could not be
// built. line becomes the number of the last line the cards consumed;
// last is the section's line count. Each card left out is reported as an
// error; the function returns how many errors it reported (cards left
// out, a list that could not be stored).
int sr12(int& status, int& line, int last);

// Decodes card images (up to and including an "end" image) and stores them
// as list 12, each card left out reported as an error. 0, or -1 when the
// list could not be stored (reported).
int rdcrds(const std::vector<std::string>& images);

// The section status of a card block: -1 when cards were left out (the
// refinement does not run on conditions other than those written) or the
// list could not be stored, else 0. The messages are given already.
int cardSectionStatus(int status, int leftOut);

}  // namespace zix::refine
