/*
 * Opens a run's listing, reads it back and reduces it to plain text that a test can compare.
 * readListing flushes the unit before reading the file; boxed and flat work on the text alone.
 */
#include "tests/common/listing.h"

#include <sstream>

#include "control/runctl.h"
#include "platform/units.h"
#include "tests/common/scratch.h"

using zix::control::kUnitListing;
using zix::control::runctl;
using zix::platform::flushUnit;
using zix::platform::opnseq;

namespace zix::testing {

bool openListing(const std::string& path) {
    int ios = 0;
    if (opnseq(kUnitListing, path, 80, 0, 3, 1, ios) != 0) return false;
    runctl.lstunit = kUnitListing;
    return true;
}

std::string readListing(const std::string& path) {
    flushUnit(kUnitListing);
    return slurp(path);
}

std::string boxed(const std::string& listing) {
    std::istringstream in(listing);
    std::string line, out, cur;
    bool inbox = false;
    int rows = 0;
    while (std::getline(in, line)) {
        // A line with 50 stars in a row opens a box or closes the open one. Text is added to the
        // result at the closing line, so a box left open at the end is dropped.
        bool stars = line.find(std::string(50, '*')) != std::string::npos;
        if (stars) {
            if (inbox) out += cur + "\n";
            inbox = !inbox;
            cur.clear();
            rows = 0;
            continue;
        }
        if (!inbox) continue;
        auto a = line.find('*'), z = line.rfind('*');
        if (a == std::string::npos || z <= a) continue;
        std::string piece = line.substr(a + 1, z - a - 1);
        piece.erase(0, piece.find_first_not_of(' '));
        piece.erase(piece.find_last_not_of(' ') + 1);
        if (rows++ == 0) continue;  // the title
        cur += (cur.empty() ? "" : " ") + piece;
    }
    return out;
}

std::string flat(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find_first_not_of(' ');
        // The length test keeps a lone star from counting as both edges of a box.
        if (a != std::string::npos && line[a] == '*' && line.size() > a + 1 && line.back() == '*')
            line = line.substr(a + 1, line.size() - a - 2);
        out += ' ';
        out += line;
    }
    std::string c;
    // The first blank is kept, so "no  atoms" becomes " no atoms" and, looked up in a flattened
    // listing, matches only where a word starts.
    for (char ch : out)
        if (!(ch == ' ' && !c.empty() && c.back() == ' ')) c += ch;
    return c;
}

}  // namespace zix::testing
