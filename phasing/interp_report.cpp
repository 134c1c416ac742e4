/*
 * Builds the per-fragment tables of members and links, finds ring members in them and prints the
 * fragment report. frgtab comes first, since ringfd and frgrep read the tables it fills from the
 * state codes and accepted bonds. frgrep sorts the fragments by size into isolated peaks, one
 * shared table of small fragments, and a section of its own for each larger one, with a plot if
 * wanted. Those plots also need the plot source that bndpts prepares. Broken limits end the
 * interpretation through InterpWork::fail.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "phasing/interp_report.h"

using zix::platform::formatText;
using zix::platform::FVal;

namespace zix::phasing {

namespace {

std::string failText(const char* fmt, int a, int b) {
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

// One column of a report table: the member, its linked peaks with their
// marks, its ring mark and its fragment.
struct Column {
    int peak = 0;
    std::vector<std::string> cells;
    bool ring = false;
    int fragment = 0;
};

std::string cell(int number, char mark) { return formatText("(I4,A1)", {number, std::string(1, mark)}); }

Column columnOf(const InterpWork& w, int k, const InterpWork::Member& m, const std::vector<int>& counts) {
    Column c;
    c.peak = m.peak;
    c.fragment = k;
    // An apostrophe marks a second or later link to the same peak: link 71 prints as peak 7 with
    // the mark, link 70 without it.
    for (int link : m.links) c.cells.push_back(cell(link / 10, link % 10 != 0 ? '\'' : ' '));
    // Small fragments pass an empty count list and so never get a ring mark.
    c.ring = !counts.empty() && counts[static_cast<size_t>(m.peak)] >= 2;
    return c;
}

// Prints the columns 13 at a time.
void printColumns(InterpWork& w, const std::vector<Column>& cols, bool fragmentRow) {
    for (size_t b = 0; b < cols.size(); b += 13) {
        const size_t e = std::min(cols.size(), b + 13);
        std::vector<FVal> head;
        size_t rows = 0;
        bool ring = false;
        for (size_t c = b; c < e; ++c) {
            head.emplace_back(cols[c].peak);
            rows = std::max(rows, cols[c].cells.size());
            ring = ring || cols[c].ring;
        }
        w.put("(/,/,1X,'     peak',13(I4,1X))", std::span<const FVal>(head));
        for (size_t r = 0; r < rows; ++r) {
            std::vector<std::string> cells;
            // Columns shorter than the longest in this batch are padded with five blanks, the
            // width of one cell, to keep the rest aligned.
            for (size_t c = b; c < e; ++c) cells.push_back(r < cols[c].cells.size() ? cols[c].cells[r] : std::string(5, ' '));
            std::vector<FVal> items;
            for (const std::string& s : cells) items.emplace_back(s);
            w.put(r == 0 ? "(1X,'linked to',13A5)" : "(10X,13A5)", std::span<const FVal>(items));
        }
        // The ring line appears only for batches that hold a ring member, and never in the shared
        // table of small fragments, which shows fragment numbers instead.
        if (ring && !fragmentRow) {
            std::vector<std::string> cells;
            for (size_t c = b; c < e; ++c) cells.push_back(cols[c].ring ? "   * " : "     ");
            std::vector<FVal> items;
            for (const std::string& s : cells) items.emplace_back(s);
            w.put("(1X,' ring    ',13A5)", std::span<const FVal>(items));
        }
        if (fragmentRow) {
            std::vector<std::string> cells;
            for (size_t c = b; c < e; ++c) cells.push_back(cell(cols[c].fragment, ' '));
            std::vector<FVal> items;
            for (const std::string& s : cells) items.emplace_back(s);
            w.put("(1X,' fragment',13A5)", std::span<const FVal>(items));
        }
    }
}

}  // namespace

void frgtab(InterpWork& w) {
    const bool allHeavy = w.nheavy >= w.nt;
    // Fragments count from 1, so element 0 stays empty. Both tables are rebuilt from nothing on
    // each call.
    w.linkTables.assign(static_cast<size_t>(w.nf) + 1, {});
    w.memberIndex.assign(static_cast<size_t>(w.nf) + 1, std::vector<int>(static_cast<size_t>(w.n) + 1, 0));
    for (int k = 1; k <= w.nf; ++k) {
        const int size = w.sizes[static_cast<size_t>(k)];
        if (size == 0) continue;
        auto& table = w.linkTables[static_cast<size_t>(k)];
        for (int p = 1; p <= w.n && static_cast<int>(table.size()) < size; ++p) {
            // A peak without an open accepted list can still be a member if it lies within
            // heavyLimit, or if every type is heavy; its links then stay empty.
            if (!w.hasAcc(p) && !(p <= w.heavyLimit || allHeavy)) continue;
            const int s = w.state[static_cast<size_t>(p)];
            // Only state codes above 300 count as belonging to a fragment, whose number is the
            // last two digits: 305 is fragment 5.
            if (s <= 300 || w.fragmentOf(s) != k) continue;
            InterpWork::Member m;
            m.peak = p;
            if (size >= 2 && w.hasAcc(p)) {
                for (const AcceptedBond& b : w.acc(p).bonds) {
                    const int q = nbpeak(b.code);
                    if (q < 1 || q > w.n || w.state[static_cast<size_t>(q)] <= 300) continue;
                    // Numbers repeated links to the same peak, as when a peak bonds to several
                    // images of another. With one link 70 already present, the next to peak 7
                    // becomes 71.
                    const int before = static_cast<int>(std::count_if(m.links.begin(), m.links.end(), [q](int l) { return l / 10 == q; }));
                    m.links.push_back(10 * q + before);
                }
            }
            table.push_back(std::move(m));
            // Stores the position after the push, hence counted from 1; 0 remains for peaks
            // outside the fragment, which InterpWork::member turns into null.
            w.memberIndex[static_cast<size_t>(k)][static_cast<size_t>(p)] = static_cast<int>(table.size());
        }
    }
    // The expansion searches with its own limit; the bond limit is kept for later.
    const double keep = w.dmax2;
    w.dmax2 = 0.0;
    frgexp(w);
    w.dmax2 = keep;
}

RingData ringfd(InterpWork& w, int k, bool quiet) {
    RingData rd;
    rd.counts.assign(static_cast<size_t>(w.n) + 1, 0);
    const auto& table = w.linkTables[static_cast<size_t>(k)];
    if (w.sizes[static_cast<size_t>(k)] < 2) return rd;
    // Repeated links to one peak count separately, so two peaks joined twice start with two links
    // each and survive the stripping as a ring.
    for (const auto& m : table) rd.counts[static_cast<size_t>(m.peak)] = static_cast<int>(m.links.size());
    for (;;) {
        int end = 0;
        for (const auto& m : table)
            if (rd.counts[static_cast<size_t>(m.peak)] == 1) {
                end = m.peak;
                break;
            }
        if (end == 0) break;
        // Removes one chain end and takes its links off its neighbours, which may become ends in
        // turn. Take a triangle 1-2-3 with peak 4 on 3: the counts 2, 2, 3, 1 become 2, 2, 2, 0
        // and the loop stops. Counts only fall, so it always ends; those of removed peaks may drop
        // below zero.
        rd.counts[static_cast<size_t>(end)] = 0;
        for (const auto& m : table) {
            if (m.peak == end) continue;
            for (int link : m.links)
                if (link / 10 == end) --rd.counts[static_cast<size_t>(m.peak)];
        }
    }
    for (const auto& m : table) {
        const int c = rd.counts[static_cast<size_t>(m.peak)];
        // What is left cannot be stripped from an end, so peaks on a chain joining two rings are
        // included as well as the rings themselves.
        if (c >= 2) {
            rd.ring.push_back(m.peak);
            if (c != 2) rd.branch.push_back(m.peak);
        }
    }
    if (static_cast<int>(rd.ring.size()) > InterpWork::kMaxRingMembers)
        InterpWork::fail(failText("peak interpretation: fragment %d has %d ring members, more than 500", k, static_cast<int>(rd.ring.size())));
    if (w.print > 0 && !quiet && !rd.ring.empty() && !rd.branch.empty()) {
        w.put("(/,1X,'fragment n.',I2,' ,fused rings could be found around peaks ')", {k});
        std::vector<FVal> items;
        for (int p : rd.branch) items.emplace_back(p);
        w.put("(1X,19I4)", std::span<const FVal>(items));
    }
    return rd;
}

void frgrep(InterpWork& w, int plotSwitch) {
    const bool show = w.print >= 1;
    if (show) w.put("(' ')");
    std::vector<int> isolated;
    std::vector<Column> small;
    for (int k = 1; k <= w.nf; ++k) {
        const int size = w.sizes[static_cast<size_t>(k)];
        // This check and the link limit below apply even when nothing is printed.
        if (size < 1) InterpWork::fail(failText("peak interpretation: fragment %d of %d has no peak", k, w.nf));
        const auto& table = w.linkTables[static_cast<size_t>(k)];
        for (const auto& m : table)
            if (static_cast<int>(m.links.size()) > InterpWork::kMaxLinkRows)
                InterpWork::fail(failText("peak interpretation: peak %d has %d links, more than 80", m.peak, static_cast<int>(m.links.size())));
        if (size == 1) {
            if (!table.empty()) isolated.push_back(table.front().peak);
            continue;
        }
        if (size < 5) {
            for (const auto& m : table) small.push_back(columnOf(w, k, m, {}));
            continue;
        }
        if (!show) continue;
        if (plotSwitch != -1) {
            // frgplt takes its switch by reference, so it gets a copy holding the fragment number
            // and the caller's setting is left alone.
            int sw = k;
            frgplt(w, sw);
        }
        w.put("(/,' ',76('-'),/,1X,'fragment number ',I3,' ,',I5,' peaks included')", {k, size});
        // Only the link counts are needed here for the ring marks, so the fused-ring message is
        // kept quiet.
        const RingData rd = ringfd(w, k, true);
        std::vector<Column> cols;
        for (const auto& m : table) cols.push_back(columnOf(w, k, m, rd.counts));
        printColumns(w, cols, false);
    }
    if (!show) return;
    if (!small.empty()) {
        w.put("(/,' ',76('-'),/,1X,' fragments with less than five peaks')");
        printColumns(w, small, true);
    }
    if (isolated.size() == 1) {
        w.put("(/,' ',76('-'),/,1X,' peak number ',I5,' is isolated')", {isolated.front()});
    } else if (isolated.size() > 1) {
        std::vector<FVal> items;
        for (int p : isolated) items.emplace_back(p);
        w.put("(/,' ',76('-'),/,1X,'the following peaks are isolated : ',8I5,/,5(36X,8I5,/))", std::span<const FVal>(items));
    }
}

}  // namespace zix::phasing
