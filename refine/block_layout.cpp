// The block layout of a refinement and its listings.
#include "refine/block_layout.h"

#include <algorithm>
#include <cstdio>

#include "control/blocks.h"
#include "control/section.h"
#include "lists/crystal_lists.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "platform/format.h"
#include "refine/lsqrun.h"
#include "refine/shifts.h"

using zix::control::BlockOwner;
using zix::control::listing;
using zix::control::registerBlockReset;
using zix::control::reportError;
using zix::control::reportWarning;
using zix::lists::lsqstore;
using zix::lists::lstctl;
using zix::lists::lstdsc;
using zix::lists::setWorkStoreNext;
using zix::platform::formatRecords;
using zix::platform::FVal;
using zix::platform::Word;

namespace zix::refine {

// The layout of the last lsqblk call, also after a fault, so fault must be checked before its
// addresses are used.
BlockLayout lsqlay;

namespace {

// The constant exists for its initialiser, which registers the reset when the program starts.
[[maybe_unused]] const bool kLayoutResetRegistered =
    registerBlockReset(BlockOwner::refine, [] { lsqlay = BlockLayout{}; });

// Words per block table entry: count, derivative address, parameter list address, matrix address,
// in the order lsqblk stores them.
constexpr int kBlockTableWidth = 4;
// Words per parameter: the atom's record address and the slot.
constexpr int kParamPairWidth = 2;
constexpr int kWorkPerAtom = 10;
constexpr int kOverallParams = 2;
// Must agree with the 50A2 in the formats of lblprt.
constexpr int kLineWords = 50;
constexpr const char* kScaleName = "scale";
constexpr const char* kOverallBName = "ob(iso)";

// Block 0 means not refined. A refined entry is either its own parameter or, when equivAtom is
// set, a follower that uses the derivative of another.
bool own(const ParamEntry& e) { return e.block > 0 && e.equivAtom <= 0; }
bool follower(const ParamEntry& e) { return e.block > 0 && e.equivAtom > 0; }

// The text of a label item: eight characters.
std::string padded(const std::string& s, size_t n) {
    std::string t = s.substr(0, std::min(s.size(), n));
    t.resize(n, ' ');
    return t;
}

// The four two-character words of an eight-character text.
std::vector<std::string> pairs(const std::string& s) {
    // Short text is filled with blanks and long text cut: "scale" gives "sc", "al", "e " and a
    // blank pair.
    const std::string t = padded(s, 8);
    return {t.substr(0, 2), t.substr(2, 2), t.substr(4, 2), t.substr(6, 2)};
}

void emit(std::vector<std::string>& lines, std::string_view fmt, const std::vector<FVal>& items) {
    std::vector<std::string> records;
    formatRecords(fmt, std::span<const FVal>(items), records);
    lines.insert(lines.end(), records.begin(), records.end());
}

// One line of the derivative listing: name, parameter, block, address.
void derivativeLine(std::vector<std::string>& lines, const std::string& name, const std::string& param, int block,
                    int address) {
    std::vector<std::string> texts = pairs(name);
    for (const std::string& p : pairs(param)) texts.push_back(p);
    std::vector<FVal> items(texts.begin(), texts.end());
    items.emplace_back(block);
    items.emplace_back(address);
    emit(lines, "(1X,4A2,2X,4A2,I10,I15)", items);
}

}  // namespace

// Works in passes: count, size the areas, hand out derivative addresses, list the parameters. It
// also changes map: atom counts, derivative addresses, and block 0 for followers without a refined
// root. On a fault it returns early with the addresses unset, so the map should then not be
// stored.
BlockLayout layoutBlocks(ParameterMap& map, const std::vector<int>& records, int components, int first, int limit) {
    BlockLayout lay;
    lay.components = components;
    const int nb = std::max(map.blocks, 0);
    const int natoms = map.atomCount();
    // One entry more than there are blocks. Its count stays 0, and the block table pass gives it
    // the addresses just after the last block's areas.
    lay.blocks.assign(static_cast<size_t>(nb) + 1, BlockEntry{});
    auto inRange = [&](int b) { return b >= 0 && b <= nb; };

    // Count pass.
    for (int a = 1; a <= natoms; ++a) {
        AtomParams& at = map.atom(a);
        int count = 0;
        bool follows = false;
        for (const ParamEntry& e : at.slots) {
            if (!inRange(e.block)) {
                lay.fault = LayoutFault::BadBlock;
                return lay;
            }
            // Followers add nothing to the block count, since they bring no parameter of their
            // own.
            if (own(e)) {
                ++lay.blocks[static_cast<size_t>(e.block - 1)].count;
                ++count;
            } else if (follower(e)) {
                follows = true;
            }
        }
        // An atom with only followers still has its derivatives computed.
        at.count = count > 0 ? count : (follows ? 1 : 0);
    }
    if (!inRange(map.scaleBlock) || !inRange(map.overallBBlock)) {
        lay.fault = LayoutFault::BadBlock;
        return lay;
    }
    if (map.overallBBlock > 0) ++lay.blocks[static_cast<size_t>(map.overallBBlock - 1)].count;
    if (map.scaleBlock > 0) ++lay.blocks[static_cast<size_t>(map.scaleBlock - 1)].count;

    // Sums and the areas.
    for (int b = 0; b < nb; ++b) {
        const int n = lay.blocks[static_cast<size_t>(b)].count;
        lay.parameters += n;
        lay.normalWords += normalEquationWords(n);
        lay.largestBlock = std::max(lay.largestBlock, n);
    }
    // Sums are kept in 64 bits because a large normal matrix could exceed an int before the limit
    // is tested. With first 1000, one block, 10 parameters and 2 components, the table starts at
    // 1000, the list at 1008, the derivatives at 1028 and the matrix at 1048.
    const long long c = components, p = lay.parameters;
    const long long table = static_cast<long long>(first);
    const long long list = table + kBlockTableWidth * (nb + 1LL);
    const long long deriv = list + kParamPairWidth * p;
    const long long normal = deriv + c * p;
    const long long work = normal + lay.normalWords;
    lay.nextFree = work + kWorkPerAtom * static_cast<long long>(natoms) + kOverallParams;
    // Must precede the narrowing below: once nextFree is under the int limit, the area addresses
    // fit an int too.
    if (lay.nextFree >= limit) {
        lay.fault = LayoutFault::NoRoom;
        return lay;
    }
    lay.blockTable = static_cast<int>(table);
    lay.paramList = static_cast<int>(list);
    lay.derivatives = static_cast<int>(deriv);
    // The last word used if the derivatives are packed to one word per parameter; in the example
    // above, 1037.
    lay.lastCompacted = static_cast<int>(deriv + p - 1);
    lay.normal = static_cast<int>(normal);
    lay.work = static_cast<int>(work);

    // Block table: derivatives and parameter lists one block after another.
    int d = lay.derivatives, l = lay.paramList, m = lay.normal;
    for (BlockEntry& b : lay.blocks) {
        // With counts 3 and 2 and 4 components, the derivatives begin at offsets 0 and 12, and the
        // closing entry stands at 20.
        b.derivative = d;
        b.paramList = l;
        b.matrix = m;
        d += components * b.count;
        l += kParamPairWidth * b.count;
        m += static_cast<int>(normalEquationWords(b.count));
    }

    // Derivative addresses: the own parameters in atom and slot order, the
    // scale, the overall B; then every follower shares its root's.
    std::vector<int> next(static_cast<size_t>(nb) + 1);
    for (int b = 1; b <= nb; ++b) next[static_cast<size_t>(b)] = lay.block(b).derivative;
    // Hands out the next free address in a block and moves on by one step of components, so each
    // block's parameters stay contiguous even when its atoms are scattered.
    auto take = [&](int block) {
        const int at = next[static_cast<size_t>(block)];
        next[static_cast<size_t>(block)] += components;
        return at;
    };
    for (AtomParams& at : map.atoms)
        for (ParamEntry& e : at.slots) e.derivative = own(e) ? take(e.block) : 0;
    // Scale before overall B, after the atoms: the parameter list below keeps the same order, so
    // within a block the n-th pair belongs to the n-th derivative. Change both together.
    if (map.scaleBlock > 0) lay.scaleDerivative = take(map.scaleBlock);
    if (map.overallBBlock > 0) lay.overallBDerivative = take(map.overallBBlock);
    // Needs a pass of its own, because the root may belong to a later atom whose address is not
    // known during the first pass.
    for (AtomParams& at : map.atoms)
        for (ParamEntry& e : at.slots) {
            if (!follower(e)) continue;
            // Checked before map.entry is called, so a reference outside the atoms or slots is
            // never looked up.
            const bool valid = e.equivAtom <= natoms && e.equivSlot >= 1 && e.equivSlot <= kParamSlots;
            const ParamEntry* root = valid ? &map.entry(e.equivAtom, e.equivSlot) : nullptr;
            // A follower of a parameter that is not refined is not refined.
            if (root == nullptr || !own(*root)) {
                // This also drops a follower of another follower: chains are not traced, and the
                // root must be an own parameter.
                e.block = 0;
                continue;
            }
            e.derivative = root->derivative;
        }

    // Parameter list in block order.
    std::vector<std::vector<ParamRef>> byBlock(static_cast<size_t>(nb) + 1);
    for (int a = 1; a <= natoms; ++a) {
        // An atom without a record address is listed with 0.
        const int record = a <= static_cast<int>(records.size()) ? records[static_cast<size_t>(a - 1)] : 0;
        for (int s = 1; s <= kParamSlots; ++s) {
            const ParamEntry& e = map.entry(a, s);
            if (own(e)) byBlock[static_cast<size_t>(e.block)].push_back({record, a, s});
        }
    }
    // Atom -1 stands for the scale and 0 for the overall B; blockListing tells them apart by these
    // values, and slot 0 marks both as no atom parameter.
    if (map.scaleBlock > 0) byBlock[static_cast<size_t>(map.scaleBlock)].push_back({-1, -1, 0});
    if (map.overallBBlock > 0) byBlock[static_cast<size_t>(map.overallBBlock)].push_back({0, 0, 0});
    for (int b = 1; b <= nb; ++b)
        lay.params.insert(lay.params.end(), byBlock[static_cast<size_t>(b)].begin(), byBlock[static_cast<size_t>(b)].end());
    return lay;
}

// Followers are listed too, with the address of their root, so the same address may appear on
// several lines. Both labels and anisotropic need an entry for each atom with a refined parameter;
// at() throws otherwise.
std::vector<std::string> derivativeListing(const BlockLayout& layout, const ParameterMap& map,
                                           const std::vector<std::string>& labels,
                                           const std::vector<bool>& anisotropic) {
    std::vector<std::string> lines;
    emit(lines, "(/,/,' absolute address of the derivative',/,/,' parameter',15X,'block',10X,'address',6X,'(step=',I2,')',/)",
         {layout.components});
    if (map.overallBBlock > 0) derivativeLine(lines, "", kOverallBName, map.overallBBlock, layout.overallBDerivative);
    if (map.scaleBlock > 0) derivativeLine(lines, "", kScaleName, map.scaleBlock, layout.scaleDerivative);
    for (int a = 1; a <= map.atomCount(); ++a)
        for (int s = 1; s <= kParamSlots; ++s) {
            const ParamEntry& e = map.entry(a, s);
            if (e.block <= 0) continue;
            derivativeLine(lines, labels.at(static_cast<size_t>(a - 1)),
                           parnam(s, anisotropic.at(static_cast<size_t>(a - 1))), e.block, e.derivative);
        }
    return lines;
}

// Each item takes five words, four pairs and a blank separator, so a line is full after ten items,
// or five atoms with their parameters.
void lbladd(int& block, std::vector<std::string>& line, const std::string& text, std::vector<std::string>& lines) {
    for (const std::string& p : pairs(text)) line.push_back(p);
    line.emplace_back("  ");
    if (static_cast<int>(line.size()) >= kLineWords) lblprt(block, line, lines);
}

// Clears the block number after printing it, so continuation lines carry none. The 10X takes the
// same width as I4,6X and keeps the columns aligned.
void lblprt(int& block, std::vector<std::string>& line, std::vector<std::string>& lines) {
    std::vector<FVal> items;
    if (block != 0) items.emplace_back(block);
    for (const std::string& w : line) items.emplace_back(w);
    emit(lines, block != 0 ? "(I4,6X,50A2)" : "(10X,50A2)", items);
    block = 0;
    line.clear();
}

std::vector<std::string> blockListing(const BlockLayout& layout, const std::vector<std::string>& labels,
                                      const std::vector<bool>& anisotropic) {
    std::vector<std::string> lines;
    // The closing entry of the table is no block.
    const int nb = static_cast<int>(layout.blocks.size()) - 1;
    emit(lines,
         "(/,/,' number of block(s) =',I6,/,' number of parameters to refine =',I6,/,/,' block',5X,'parameters',/)",
         {nb, layout.parameters});
    // Runs on across the blocks, which works because params is sorted by block and holds count
    // entries for each.
    size_t k = 0;
    for (int b = 1; b <= nb; ++b) {
        const int n = layout.block(b).count;
        if (n == 0) continue;
        // A copy, since lblprt sets it to zero after the first line.
        int number = b;
        std::vector<std::string> line;
        for (int i = 0; i < n && k < layout.params.size(); ++i, ++k) {
            const ParamRef& p = layout.params[k];
            if (p.atom == -1) {
                lbladd(number, line, kScaleName, lines);
            } else if (p.atom == 0) {
                lbladd(number, line, kOverallBName, lines);
            } else {
                const size_t a = static_cast<size_t>(p.atom - 1);
                lbladd(number, line, labels.at(a), lines);
                lbladd(number, line, parnam(p.slot, anisotropic.at(a)), lines);
            }
        }
        // A block that exactly filled its last line was already printed by lbladd, and line is
        // then empty.
        if (!line.empty()) lblprt(number, line, lines);
        emit(lines, "(' ')", {});
    }
    return lines;
}

// Lays the areas out from the next free word of the work store, then writes the block table and
// parameter list there. The map is a local copy, stored back on success alone, so after -1 the
// loaded map is as before.
int lsqblk(int& cell, int printLevel) {
    (void)cell;
    ParameterMap map = loadedParameterMap();
    std::vector<int> records;
    std::vector<std::string> labels;
    std::vector<bool> anisotropic;
    for (int a = 1; a <= map.atomCount(); ++a) records.push_back(lstdsc.atrec + lstdsc.atlen * (a - 1));
    BlockLayout lay = layoutBlocks(map, records, lsqrun.components, lstctl.lsqnxt, lstctl.lsqlim);
    // Set before the fault checks: a bad block number leaves 0 here, while lack of room still
    // reports the full number of parameters.
    lsqres.refined = lay.parameters;
    if (lay.fault == LayoutFault::BadBlock) {
        char buf[120];
        std::snprintf(buf, sizeof buf, "parameter map: a block number lies outside its %d blocks", map.blocks);
        reportError(buf);
        lsqlay = lay;
        return -1;
    }
    if (lay.fault == LayoutFault::NoRoom) {
        listing("(/,' There is not enough room for the work area:',/,' The requested for the normal equations',"
                "' matrix is',I7)",
                {lay.normalWords});
        // The limit itself, beside the fixed texts above.
        const long long need = std::min<long long>(lay.nextFree - 1, 2147483647LL);
        // The need was capped at the largest int, so the cast cannot wrap.
        listing("(' The work store holds',I8,' words; the layout of',I6,' parameters needs',I11)",
                {lstctl.lsqlim, lay.parameters, static_cast<int>(need)});
        reportWarning(" The LSQ matrix type will be set to DIAGONAL");
        lsqlay = lay;
        return -1;
    }
    // Includes the closing entry, for which layoutBlocks reserved room.
    for (int b = 1; b <= static_cast<int>(lay.blocks.size()); ++b) {
        const BlockEntry& e = lay.block(b);
        const int at = lay.blockTable + 4 * (b - 1);
        lsqstore(at) = Word::ofInt(e.count);
        lsqstore(at + 1) = Word::ofInt(e.derivative);
        lsqstore(at + 2) = Word::ofInt(e.paramList);
        lsqstore(at + 3) = Word::ofInt(e.matrix);
    }
    for (size_t k = 0; k < lay.params.size(); ++k) {
        const int at = lay.paramList + 2 * static_cast<int>(k);
        lsqstore(at) = Word::ofInt(lay.params[k].record);
        lsqstore(at + 1) = Word::ofInt(lay.params[k].slot);
    }
    // Passes on the derivative addresses and the followers that were switched off.
    updateLoadedParameterMap(map);
    if (printLevel > 1) {
        for (int a = 1; a <= map.atomCount(); ++a) {
            const lists::WordView r = lsqstore.view(records[static_cast<size_t>(a - 1)]);
            std::string label;
            // Words 14 to 17 give two characters each, making the eight-character label.
            for (int k = 0; k < 4; ++k) label += r.word(14 + k).text().substr(0, 2);
            labels.push_back(label);
            anisotropic.push_back(r.word(11).r() > 0.0f);
        }
        for (const std::string& line : derivativeListing(lay, map, labels, anisotropic)) listing("(A)", {line});
        for (const std::string& line : blockListing(lay, labels, anisotropic)) listing("(A)", {line});
    }
    // Moves the next free word past the work area, so that what is placed there later does not
    // overwrite the tables, derivatives or matrix. Done last, once the layout is known to fit.
    setWorkStoreNext(static_cast<int>(lay.nextFree));
    lsqlay = lay;
    return 0;
}

}  // namespace zix::refine
