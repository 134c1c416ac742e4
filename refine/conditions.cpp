// List 12: the card block of a section, card images, storing and reading.
#include "refine/conditions.h"

#include <algorithm>
#include <cctype>

#include "control/dirline.h"
#include "control/runctl.h"
#include "control/section.h"
#include "lists/crystal_lists.h"
#include "lists/layout/list_header.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "refine/defcon.h"
#include "platform/text.h"

using zix::control::CommandLines;
using zix::control::commandLines;
using zix::control::JobQ;
using zix::control::listing;
using zix::control::lnorm;
using zix::control::nxword;
using zix::control::reportError;
using zix::control::runctl;
using zix::lists::kWorkWords;
using zix::lists::lsqhdr;
using zix::lists::lsqsto;
using zix::lists::lsqstore;
using zix::lists::lstctl;
using zix::lists::lstdsc;
using zix::platform::trimmed;
using zix::platform::writeLine;

namespace zix::refine {
namespace {

namespace l12 = lists::l12;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Each card left out is an error of the section.
void reportCardErrors(const std::vector<std::string>& errors, std::size_t from) {
    for (std::size_t i = from; i < errors.size(); ++i) reportError(errors[i]);
}

}  // namespace

CardBlock readCardBlock(const std::vector<std::string>& lines, int first, int capacity) {
    CardBlock b;
    int number = 0;
    const int last = static_cast<int>(lines.size());
    for (int k = first; k <= last; ++k) {
        std::string line = lines[static_cast<std::size_t>(k - 1)];
        // Gives the line its full fixed length, padded or cut, before it is scanned.
        line.resize(JobQ::linelen, ' ');
        // A tab separates fields as a blank does; the columns stay.
        std::replace(line.begin(), line.end(), '\t', ' ');
        // Two forms of the line are kept: the normalized copy supplies the echo and the keyword,
        // while readCard gets the line with its columns intact.
        std::string text = line;
        int n = 0;
        lnorm(text, JobQ::linelen, n);
        // The echo is taken before the text is turned to lower case, so the listing shows the
        // writer's own capitals.
        if (k > first) b.echo.push_back(trimmed(text));
        std::string word;
        int rem = 0, nw = 0;
        text = lower(text);
        nxword(text, JobQ::linelen, rem, word, JobQ::linelen, nw);
        b.lastLine = k;
        // Three letters are enough: any first word that begins with "end" closes the block.
        if (word.compare(0, 3, "end") == 0) {
            b.end = BlockEnd::End;
            closeCards(b.list, "end", capacity);
            return b;
        }
        if (word.compare(0, 4, "defa") == 0) {
            std::string second;
            nxword(text, JobQ::linelen, rem, second, JobQ::linelen, nw);
            b.end = BlockEnd::Default;
            // "defa" alone and "defa full" both give 1; any other second word gives 2. This exit
            // leaves the list without its closing card, since the default conditions replace it.
            b.defaultMode = nw == 0 || second.compare(0, 4, "full") == 0 ? 1 : 2;
            return b;
        }
        // Cards are numbered from 1 within the block, whatever line of the section it starts on.
        const CardRead r = readCard(b.list, ++number, line, capacity);
        if (r == CardRead::End) {
            b.end = BlockEnd::End;
            break;
        }
        if (r == CardRead::NotCard) {
            b.end = BlockEnd::NotCard;
            // Steps back one line so that the section can read this one as a directive.
            b.lastLine = k - 1;
            break;
        }
    }
    // Reached from every exit that has not closed the list itself, running out of lines included.
    // A stored list therefore has its closing card.
    closeCards(b.list, "end", capacity);
    return b;
}

void inil12() {
    lsqhdr(12);
    const lists::WordView list = lsqstore.view(lstctl.lsqnxt);
    list.set(l12::kCardCount, 0.0);
    // Card length and first offset are stored in the list itself, and cardsAt locates the records
    // from these words.
    list.set(l12::kCardLength, l12::card::kLength);
    list.set(l12::kFirstCard, l12::kHeaderLength);
    list.set(l12::kScaleCard, 0.0);
    list.set(l12::kOverallBCard, 0.0);
    list.set(l12::kMatrixKind, 0.0);
    for (int k = 0; k < l12::kSpare.count; ++k) list.set(l12::kSpare[k], 0.0);
}

int storeCards(const CardList& cards) {
    const int n = static_cast<int>(cards.cards.size());
    const int f = lstctl.lsqnxt;
    // Index of the last word the list would occupy, computed in 64 bits so that the sum cannot
    // overflow. The check precedes any writing, so a list that does not fit leaves the work store
    // as it was.
    const long long end = static_cast<long long>(f) + l12::length(n) - 1;
    if (end > lstctl.lsqlim || end > kWorkWords) {
        reportError("refinement directives: list 12 of " + std::to_string(n) +
                    " cards does not fit the work store");
        return -1;
    }
    // The header must come first: it zeroes the count words that are filled in below.
    inil12();
    const lists::WordView list = lsqstore.view(f);
    for (int k = 1; k <= n; ++k) {
        const lists::WordView rec = list.at(l12::cardWord(k));
        const CardRecord& c = cards.cards[static_cast<std::size_t>(k - 1)];
        for (int w = 1; w <= l12::card::kLength; ++w) rec.set(lists::IntWord{w}, c.word(w));
    }
    list.set(l12::kCardCount, n);
    list.set(l12::kScaleCard, cards.scCard);
    list.set(l12::kOverallBCard, cards.bmCard);
    list.set(l12::kMatrixKind, cards.matrixKind);
    return lsqsto(12, l12::length(n));
}

CardList cardsAt(int first, int length) {
    CardList out;
    if (first < 1 || length < l12::kHeaderLength || first + length - 1 > kWorkWords) return out;
    const lists::WordView list = lsqstore.view(first);
    const int off = list.count(l12::kFirstCard);
    const int len = list.count(l12::kCardLength);
    // A damaged header yields an empty list. The length test also rules out a division by zero in
    // the count that follows.
    if (off < l12::kHeaderLength || len < l12::card::kLength) return out;
    // The cards that lie inside the list, whatever its count word says.
    const int n = std::clamp(list.count(l12::kCardCount), 0, (length - off) / len);
    out.scCard = list.count(l12::kScaleCard);
    out.bmCard = list.count(l12::kOverallBCard);
    out.matrixKind = list.get(l12::kMatrixKind);
    for (int k = 1; k <= n; ++k) {
        const lists::WordView rec = list.at(l12::cardWord(off, len, k));
        CardRecord c;
        for (int w = 1; w <= l12::card::kLength; ++w) c.word(w) = rec.get(lists::IntWord{w});
        // The header words read above do not include the matrix card's code, so it is recovered
        // from the cards; the last such card wins.
        if (c.code() >= kDiag && c.code() <= kBloc) out.aType = c.code();
        out.cards.push_back(c);
    }
    return out;
}

CardList loadedCards() { return cardsAt(lstdsc.l12first, lstdsc.l12len); }

int sr12(int& status, int& line, int last) {
    const CommandLines job = commandLines();
    std::vector<std::string> lines;
    for (int k = 0; k < std::min(last, job.count); ++k) lines.push_back(job.line(k));
    const CardBlock b = readCardBlock(lines, line);
    for (const std::string& e : b.echo) listing("(2X,A)", {e});
    reportCardErrors(b.list.errors, 0);
    // Counted before the block's ending is looked at, so cards rejected ahead of a "defa" line
    // still count as errors.
    const int leftOut = static_cast<int>(b.list.errors.size());
    line = b.lastLine;
    job.markReadThrough(b.lastLine);
    // The cards read before "defa" are not stored; defcon supplies the conditions instead.
    if (b.end == BlockEnd::Default) {
        if (defcon(b.defaultMode) != 0) {
            writeLine(runctl.lstunit, " error in sr12 ");
            status = -2;
        } else {
            status = -1;
        }
        return leftOut;
    }
    status = b.end == BlockEnd::NotCard ? 1 : 0;
    // The list is stored even when cards were rejected; it is the returned count that makes
    // cardSectionStatus give -1. A failed store adds one to it.
    if (storeCards(b.list) != 0) return leftOut + 1;
    return leftOut;
}

int rdcrds(const std::vector<std::string>& images) {
    const CardList list = readCardImages(images, kMaxCards);
    reportCardErrors(list.errors, 0);
    return storeCards(list);
}

// Status 1 and status -1 are normal endings of a block, so by themselves they do not fail the
// section.
int cardSectionStatus(int status, int leftOut) { return status == -2 || leftOut > 0 ? -1 : 0; }

}  // namespace zix::refine
