// Refinement condition cards: the card language and its stored form, the
// records of list 12.
//
// A card is an 80-column text line such as "full", "bloc c1 c2 c3",
// "fix h b[iso]", "equi c5 11 22" or "ride c h". The reader decodes one card
// at a time into a 93-word record (words numbered from 1):
//   1      keyword code 1-9 (diag full bloc plus fix fact equi ride end)
//   2, 3   first and last column of the atom list (the delimiters around
//          it); 0 and 0 when the card applies to every atom
//   4-13   flags of the parameter slots 1-10; for "fact" word 4 the slot
//          and word 5 the factor x 1000; for "equi" word 4 the first slot,
//          words 5 and 6 the columns of a second atom list, word 7 the
//          second parameter (its code in the parameter table)
//   14-93  the 80 characters of the card, lower case
// Slots: 1 x, 2 y, 3 z, 4 B(iso) or b11, 5 b12, 6 b13, 7 b22, 8 b23, 9 b33,
// 10 occupancy.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zix::refine {

inline constexpr int kCardColumns = 80;
inline constexpr int kCardWords = 93;
inline constexpr int kCardTextWord = 14;  // first text word of a record

enum CardCode { kDiag = 1, kFull, kBloc, kPlus, kFix, kFact, kEqui, kRide, kEnd };

// One stored card; word(k) is record word k (1-based).
struct CardRecord {
    std::array<int, kCardWords> words{};
    int& word(int k) { return words[k - 1]; }
    int word(int k) const { return words[k - 1]; }
    int code() const { return words[0]; }
    std::string text() const;  // the 80 columns
};

// The decoded cards of one list and its control words.
struct CardList {
    std::vector<CardRecord> cards;  // the closing "end" card included once finished
    int scCard = 0;                 // number of the card that carries "sc" (0 none)
    int bmCard = 0;                 // number of the card that carries "bm" (0 none)
    double matrixKind = 0.0;        // -1 diag, 1 full, +1 per bloc
    int aType = 0;                  // code 1-3 of the latest matrix-kind card
    std::vector<std::string> errors;  // messages of the cards left out, in order
};

// Outcome of decoding one line.
enum class CardRead { Stored, Rejected, NotCard, End };

// Position 1-16 of a field in the parameter-code table, 0 when it is none.
int parameterCode(std::string_view field);
// Position 1-9 of a field in the keyword table, 0 when it is none.
int cardKeyword(std::string_view field);

// Decodes one card line into list (appending its record, or an error
// message naming the card by number). The line is lower-cased and taken to
// 80 columns. capacity: the most records the list may hold, the closing
// card included.
CardRead readCard(CardList& list, int number, std::string_view line, int capacity);

// Appends the closing card with the given text (code 9, no atom list).
// False when no room is left for it (an error is added).
bool closeCards(CardList& list, std::string_view text, int capacity);

// Decodes a run of card images in order up to and including an "end" card,
// then closes the list with the text of the last image read.
CardList readCardImages(const std::vector<std::string>& images, int capacity);

}  // namespace zix::refine
