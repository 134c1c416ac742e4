// The block layout of one refinement: from the parameter map, the number of
// refined parameters of every block of the normal matrix, the address of
// every refined parameter's derivative, the list of the parameters in block
// order, the packed normal equations of every block and the work area, all
// laid out in the work store from its free index.
//
// Work-store areas, in this order from the free index F:
//   block table        4 (B + 1) words: per block its parameter count n, its
//                      first derivative address, its first parameter-list
//                      address and its matrix address; the closing entry
//                      holds in its fourth word the end of the last block
//   parameter list     2 P words: per refined parameter, in block order, the
//                      atom-record address (-1 the overall scale, 0 the
//                      overall B) and the slot (1-10; 0 for the overall ones)
//   derivative vector  C P words: C components per parameter
//   normal equations   per block the upper triangle stored by rows,
//                      n (n + 1) / 2 words, then the n right-hand sides
//   work area          10 (atom count) + 2 words
// B blocks, P refined parameters, C derivative components per parameter.
#pragma once

#include <string>
#include <vector>

#include "refine/parmap.h"

namespace zix::refine {

// One block of the normal matrix.
struct BlockEntry {
    int count = 0;       // refined parameters n
    int derivative = 0;  // address of its first derivative
    int paramList = 0;   // address of its first parameter-list pair
    int matrix = 0;      // address of its matrix (the right-hand sides follow)
    friend bool operator==(const BlockEntry&, const BlockEntry&) = default;
};

// One refined parameter of the parameter list.
struct ParamRef {
    int record = 0;  // atom-record address; -1 the overall scale, 0 the overall B
    int atom = 0;    // atom (from 1); -1 the overall scale, 0 the overall B
    int slot = 0;    // 1-10; 0 for the overall parameters
    friend bool operator==(const ParamRef&, const ParamRef&) = default;
};

// Why a layout failed.
enum class LayoutFault {
    None,
    NoRoom,    // the areas would reach the work store's limit
    BadBlock,  // a block number of the map lies outside its blocks
};

struct BlockLayout {
    LayoutFault fault = LayoutFault::None;
    int components = 1;          // C
    int parameters = 0;          // P
    int largestBlock = 0;        // the most parameters of one block
    long long normalWords = 0;   // words of the normal equations of all blocks
    // Work-store addresses.
    int blockTable = 0;
    int paramList = 0;
    int derivatives = 0;         // the first derivative
    int lastCompacted = 0;       // derivatives + P - 1: the last compacted derivative
    int normal = 0;              // the normal equations of block 1
    int work = 0;                // the work area
    long long nextFree = 0;      // the free index behind the work area
    int scaleDerivative = 0;     // derivative address of the overall scale, 0 not refined
    int overallBDerivative = 0;  // derivative address of the overall B, 0 not refined
    std::vector<BlockEntry> blocks;  // B blocks and the closing entry
    std::vector<ParamRef> params;    // the refined parameters in block order
    // The block entry b (from 1; B + 1 is the closing entry).
    const BlockEntry& block(int b) const { return blocks.at(static_cast<size_t>(b - 1)); }
    bool fits() const { return fault == LayoutFault::None; }
};

// Words of the packed normal equations of a block of n parameters.
constexpr long long normalEquationWords(long long n) { return n * (n + 1) / 2 + n; }

// Lays the blocks of map out from work-store index first, with C
// derivative components per parameter; records: the atom-record address
// of every atom. Fills the map's atom counts and derivative addresses (a
// parameter that follows another takes its derivative address). A layout
// whose next free index would reach limit sets fault NoRoom: the counts
// and the area starts are then set, no address is.
BlockLayout layoutBlocks(ParameterMap& map, const std::vector<int>& records, int components, int first, int limit);

// The listings of a layout (the run's print level above 1): the derivative
// address of every refined parameter, and the labels of every block's
// parameters. labels and anisotropic: per atom.
std::vector<std::string> derivativeListing(const BlockLayout& layout, const ParameterMap& map,
                                           const std::vector<std::string>& labels,
                                           const std::vector<bool>& anisotropic);
std::vector<std::string> blockListing(const BlockLayout& layout, const std::vector<std::string>& labels,
                                      const std::vector<bool>& anisotropic);

// Appends one parameter's label item (five two-character words: four of
// text, one blank) to the block listing's line, which holds 50 words; a
// full line goes to lines, the first of a block headed by its number.
void lbladd(int& block, std::vector<std::string>& line, const std::string& text, std::vector<std::string>& lines);
// Writes the words collected in line (the block's first line with its
// number, a further one without) and empties it.
void lblprt(int& block, std::vector<std::string>& line, std::vector<std::string>& lines);

// The layout that lsqblk made last (the section's cells for the passes and
// the shift step).
extern BlockLayout lsqlay;

// Section side, on the loaded lists 5 and 22 and the derivative components
// of lsqrun: lays the blocks out from the work store's free index, writes
// the block table and the parameter list there and the counts and
// derivative addresses into the loaded map, and moves the free index
// behind the work area. 0, or -1 when it does not fit (reported; the
// caller puts the free index back and asks for the diagonal matrix). The
// cell's value is not used; printLevel above 1 lists the layout.
int lsqblk(int& cell, int printLevel = 0);

}  // namespace zix::refine
