// Shared blocks and their owners.
//
// Every global struct of the program belongs to one folder: that folder
// defines it, writes it (other folders write through the owner's
// functions) and knows its starting state. Beside its block definitions
// each owner registers one reset that puts its blocks back to that state;
// resetAllBlocks() then reaches the blocks of every folder without a lower
// folder naming a higher one. ARCHITECTURE.md lists the blocks and owners.
#pragma once

#include <type_traits>

namespace zix::control {

// The folders that own blocks, from low to high.
enum class BlockOwner { control, screen, lists, crystal, relations, phasing, refine, model, session, program };

using BlockReset = void (*)();

// Registers a reset of blocks of `owner`; returns true, so that a static
// initialiser beside the block definitions can make the call.
bool registerBlockReset(BlockOwner owner, BlockReset reset);

// Registers the reset of the one block at `block`; it runs with its
// owner's other resets and alone through resetBlock.
bool registerBlockReset(BlockOwner owner, const void* block, BlockReset reset);

// Registers `Block = T{}` as the reset of the one block `Block`.
template <auto& Block>
bool registerBlock(BlockOwner owner) {
    return registerBlockReset(owner, &Block, [] { Block = std::remove_reference_t<decltype(Block)>{}; });
}

// Puts the one block at `block` back to its starting state and leaves
// every other block (and the open structure file) alone; false when no
// reset of that block alone is registered.
bool resetBlock(const void* block);

// Puts the blocks of one owner back to their starting state.
void resetBlocks(BlockOwner owner);

// Puts every registered block back to its starting state, lowest owner
// first (what tests call before they set up a run of their own).
void resetAllBlocks();

}  // namespace zix::control
