#include "control/blocks.h"

#include <utility>
#include <vector>

namespace zix::control {

namespace {

// Function-local, so that registrations from static initialisers of any
// translation unit find it constructed.
std::vector<std::pair<BlockOwner, BlockReset>>& registry() {
    static std::vector<std::pair<BlockOwner, BlockReset>> resets;
    return resets;
}

}  // namespace

bool registerBlockReset(BlockOwner owner, BlockReset reset) {
    registry().emplace_back(owner, reset);
    return true;
}

void resetBlocks(BlockOwner owner) {
    for (const auto& [o, reset] : registry())
        if (o == owner) reset();
}

void resetAllBlocks() {
    for (int o = static_cast<int>(BlockOwner::control); o <= static_cast<int>(BlockOwner::program); ++o)
        resetBlocks(static_cast<BlockOwner>(o));
}

}  // namespace zix::control
