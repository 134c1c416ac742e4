// Readers of a run's listing: the boxed messages and a flattened text to
// look phrases up in.
#pragma once

#include <string>

namespace zix::testing {

// Opens the listing of an in-process run on unit 6 (a new file at path) and
// makes it the run's listing unit; false when it cannot be opened.
bool openListing(const std::string& path);
// The listing written so far (unit 6 flushed first).
std::string readListing(const std::string& path);

// The text of the boxed messages on a listing, each box joined back into one
// line (the pieces of a box are cut at blanks and centred); the box titles
// are left out.
std::string boxed(const std::string& listing);

// The listing as one line of words: message boxes unwrapped, runs of blanks
// collapsed. Look texts up with flat() of the text too.
std::string flat(const std::string& text);

}  // namespace zix::testing
