#include "control/blocks.h"

#include <utility>
#include <vector>

namespace zix::control {

namespace {

struct Registration {
    BlockOwner owner;
    const void* block;  // the one block reset, or null for a group
    BlockReset reset;
};

// Function-local, so that registrations from static initialisers of any
// translation unit find it constructed.
std::vector<Registration>& registry() {
    static std::vector<Registration> resets;
    return resets;
}

}  // namespace

bool registerBlockReset(BlockOwner owner, BlockReset reset) {
    registry().push_back({owner, nullptr, reset});
    return true;
}

bool registerBlockReset(BlockOwner owner, const void* block, BlockReset reset) {
    registry().push_back({owner, block, reset});
    return true;
}

bool resetBlock(const void* block) {
    for (const Registration& r : registry())
        if (r.block == block) {
            r.reset();
            return true;
        }
    return false;
}

void resetBlocks(BlockOwner owner) {
    for (const Registration& r : registry())
        if (r.owner == owner) r.reset();
}

void resetAllBlocks() {
    for (int o = static_cast<int>(BlockOwner::control); o <= static_cast<int>(BlockOwner::program); ++o)
        resetBlocks(static_cast<BlockOwner>(o));
}

}  // namespace zix::control
