// Word kinds of the stored lists, for the dump and for the fetch, which
// refuses a real word that is not a number.
//
// A structure-file word carries no tag: whether its 32 bits are an integer,
// a single real or four characters is fixed by the layout of the list that
// owns it (lists/layout/). `wordKindOf` asks the layout of the list's type, so
// that a dump shows every word in the kind its writer and reader use. The
// header words of a list (its counts and offsets) are read from the list
// itself to find where records, operators or bond tables begin.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "lists/layout/words.h"
#include "platform/word.h"

namespace zix::lists {

using lists::WordKind;

// Kind of word w (1-based, word 1 = the list marker) of a list of type t
// whose words are `list` (list[0] = word 1). hdrlen is the header length of
// the list's directory entry (0 when the whole list is fetched at once).
// A word whose kind the layout cannot know shows as a real.
WordKind wordKindOf(int t, int w, std::span<const platform::Word> list, int hdrlen);

// The kind of word w as its layout knows it, or nothing when it cannot: a
// word behind the five-word header of a type without a layout of its own,
// or one whose place hangs on a count or offset of the list that is no
// count (see lists/layout/words.h).
std::optional<WordKind> knownWordKind(int t, int w, std::span<const platform::Word> list, int hdrlen);

// One-letter tag of a kind: "I", "R" or "T".
const char* wordKindTag(WordKind k);

// The value of a word printed in its kind: an integer in decimal, a real with
// nine significant digits, text as four characters between quotes.
std::string wordKindText(platform::Word v, WordKind k);

}  // namespace zix::lists
