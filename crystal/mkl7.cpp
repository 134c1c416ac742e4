// List 7 from the scratch file: see mkl7.h.
#include "crystal/mkl7.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "control/runctl.h"
#include "crystal/datsec.h"
#include "crystal/rdrefl.h"
#include "lists/layout/normalized.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "platform/format.h"

using zix::control::runctl;
using zix::lists::dskfls;
using zix::lists::packReflection;
using zix::lists::newl7;
using zix::lists::opnl7;
using zix::lists::rflrun;
using zix::lists::updl7;
using zix::lists::wrl7;
using zix::platform::writeFormatted;
using zix::platform::Word;

namespace zix::crystal {

namespace l7 = lists::l7;

namespace {

// Record s (from 0) of a block of list-7 records.
lists::WordView blockRecord(ScrBlock& b, int s) {
    // The view shares the block's storage, so setting a field through it changes the block itself.
    // 85 records of six words use 510 of the 512 words.
    return lists::WordView(std::span<Word>(b).subspan(static_cast<size_t>(l7::rec::kLength * s), l7::rec::kLength));
}

}  // namespace

// Reads the scratch file twice: once to count the kept records, whose number the sort keys need,
// then to rewrite them in place as list-7 records for mrgl7. Overwriting works because no more
// records are kept than read, so output block nout never runs ahead of input block b.
void mkl7(int pseudo, int seed) {
    const int m0 = rflin.nrec;
    const int nblk = (m0 + kScrPerBlock - 1) / kScrPerBlock;
    ScrBlock in{}, out{};

    // The kept records: every record whose F is not negative.
    int m = 0;
    for (int b = 1; b <= nblk; ++b) {
        readScratchBlock(b, in);
        for (int s = 0; s < kScrPerBlock && (b - 1) * kScrPerBlock + s < m0; ++s)
            if (in[static_cast<size_t>(6 * s + 3)].r() >= 0.0f) ++m;
    }

    // Marks all slots as empty first, so that in a partly filled last block mrgl7 stops at the
    // first slot without a record.
    auto clearOut = [&]() {
        out.fill(Word{});
        for (int s = 0; s < kScrPerBlock; ++s) blockRecord(out, s).set(l7::rec::kE, kEmptyKey);
    };
    clearOut();
    int k = 0, slot = 0, nout = 0;
    double sumsig = 0.0, sumpos = 0.0;
    int npos = 0;
    std::vector<float> sigs;
    sigs.reserve(static_cast<size_t>(m));
    for (int b = 1; b <= nblk; ++b) {
        readScratchBlock(b, in);
        for (int s = 0; s < kScrPerBlock && (b - 1) * kScrPerBlock + s < m0; ++s) {
            const Word* r = &in[static_cast<size_t>(6 * s)];
            if (r[3].r() < 0.0f) continue;
            ++k;
            double sig = r[4].r();
            // Values within 0.001 of zero become 0.1, while the -1.0 of an added unobserved
            // reflection passes through and is left out of sumpos.
            if (std::fabs(sig) < 0.001) sig = 0.1;
            const lists::WordView o = blockRecord(out, slot);
            o.set(l7::rec::kCode, packReflection(1, r[0].i(), r[1].i(), r[2].i()));
            // Keys fall from m to 1, for example 3, 2, 1 for three records. Each block is
            // therefore in descending order, and the merge by largest key keeps the input order.
            o.set(l7::rec::kE, m - k + 1);
            o.word(l7::rec::kF.word) = r[3];
            o.set(l7::rec::kUV, 0);
            o.word(l7::rec::kPhase.word) = r[5];
            o.set(l7::rec::kSigma, sig);
            // The stored value is read back so that the sums and sigs hold the same
            // single-precision numbers for sigmasAlike.
            sumsig += o.get(l7::rec::kSigma);
            sigs.push_back(o.get(l7::rec::kSigma));
            if (sig > 0.0) {
                sumpos += o.get(l7::rec::kSigma);
                ++npos;
            }
            if (++slot == kScrPerBlock) {
                writeScratchBlock(++nout, out);
                clearOut();
                slot = 0;
            }
        }
    }
    if (slot != 0) writeScratchBlock(++nout, out);

    // Both the indices as read and those of the representatives count, since reduction can raise
    // an index above the input's own maximum. The 0 replaces negative starting values.
    lists::setReflectionExtent(std::max({rflin.hmax, rflin.rhmax, 0}), std::max({rflin.kmax, rflin.rkmax, 0}),
                               std::max({rflin.lmax, rflin.rlmax, 0}), rflin.projection);
    lists::setSigmaFlag(datcom.sigfl);
    mrgl7(nout, kScrPerBlock, m, pseudo, seed, rflrun.nzro, 1);

    // Sigma test on the stored values: sigmas that are all alike, or all
    // 1.0, carry no information; alike is relative to their mean, so that
    // the test does not depend on the scale of the data.
    if (datcom.sigfl != 0 && m > 0 && sigmasAlike(sigs, sumsig, sumpos, npos, m)) datcom.sigfl = 0;
    if (datcom.sigfl == 0) writeFormatted(runctl.lstunit, "(/,' *** warning ***  sigma(F) values are meaningless',/)", {});
    // Set again because the test above may have cleared the flag after the merge was given the
    // earlier value.
    lists::setSigmaFlag(datcom.sigfl);
    lists::setWeakThreshold(0.0f);
    updl7(-1);
}

// Mode 1 compares only the current record of each block, so each block must already be sorted by
// descending key. newl7 and opnl7 come before the first wrl7.
void mrgl7(int nblk, int r, int nrec, int pseudo, int seed, int nzro, int mode) {
    (void)nzro;
    newl7(nrec, pseudo, seed);
    int count = 0, nref = 0, nz = 0, p25 = 0, p26 = 0;
    opnl7(count, nref, nz, p25, p26);

    // The blocks in core; the order of the records written is fixed by the
    // choice rule alone.
    std::vector<ScrBlock> blocks(static_cast<size_t>(std::max(nblk, 0)));
    for (int b = 0; b < nblk; ++b) readScratchBlock(b + 1, blocks[static_cast<size_t>(b)]);
    std::vector<int> ptr(static_cast<size_t>(nblk), 1);
    std::vector<float> key(static_cast<size_t>(nblk), 0.0f);
    auto keyOf = [&](int b, int p) { return blockRecord(blocks[static_cast<size_t>(b)], p - 1).get(l7::rec::kE); };
    // Loads the key at the block's pointer, which counts from 1; a pointer above r marks the block
    // as used up. Any negative key ends its block, so real records need keys of 0 or more.
    auto setCurrent = [&](int b) {
        int& p = ptr[static_cast<size_t>(b)];
        if (p > r) {
            key[static_cast<size_t>(b)] = -888.8f;
            return;
        }
        key[static_cast<size_t>(b)] = keyOf(b, p);
        if (key[static_cast<size_t>(b)] < 0.0f) p = r + 1;  // an empty slot ends the block
    };
    for (int b = 0; b < nblk; ++b) setCurrent(b);

    int written = 0;
    while (true) {
        int pick = -1;
        if (mode == 1) {
            float best = -999.9f;
            // Only a strictly larger key wins, so of equal keys the one in the lowest block is
            // written first.
            for (int b = 0; b < nblk; ++b)
                if (ptr[static_cast<size_t>(b)] <= r && key[static_cast<size_t>(b)] > best) {
                    best = key[static_cast<size_t>(b)];
                    pick = b;
                }
        } else {
            for (int b = 0; b < nblk && pick < 0; ++b)
                if (ptr[static_cast<size_t>(b)] <= r) pick = b;
        }
        // Ends when no block has a record left, which covers nblk = 0 at once, or when nrec
        // records are written.
        if (pick < 0 || written >= nrec) break;
        int& p = ptr[static_cast<size_t>(pick)];
        if (wrl7(blockRecord(blocks[static_cast<size_t>(pick)], p - 1).words()) != 0) break;
        ++written;
        ++p;
        // Must follow the increment, so that the next round compares the block's new record and
        // not the one just written.
        setCurrent(pick);
    }
    opnl7(count, nref, nz, p25, p26);
    dskfls();
}

}  // namespace zix::crystal
