#include "model/store.h"

#include "control/blocks.h"
#include "lists/peak_list.h"

using zix::control::BlockOwner;
using zix::control::registerBlockReset;

namespace zix::model {

ModelEntries molat;
ModelCell molcel;
ModelSymmetry molsym;
SavedBonds bondsv;
ModelBonds molbnd;
ModelView molview;
PlotOptions plotopt;
ModelThermal molther;
ModelWork molwrk;

namespace {
// The blocks are large: a fresh copy is kept aside rather than built on the
// stack at every reset.
template <class Block>
void resetBlock(Block& block) {
    static const Block fresh{};
    block = fresh;
}

[[maybe_unused]] const bool kResetRegistered = registerBlockReset(BlockOwner::model, [] {
    resetBlock(molat);
    resetBlock(molcel);
    resetBlock(molsym);
    resetBlock(bondsv);
    resetBlock(molbnd);
    resetBlock(molview);
    resetBlock(plotopt);
    resetBlock(molther);
    resetBlock(molwrk);
});
}  // namespace

void setPackingWord(int on) { molview.packed = on; }

ViewOrientation viewOrientation() {
    // The lists keep the matrix row by row.
    ViewOrientation out;
    const auto& m = lists::vorient.m;
    out.set = m[0] < 100.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out.v[i + 3 * j] = m[3 * i + j];
    return out;
}

void storeViewOrientation(const Mat3& v) {
    std::array<float, 9> m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[3 * i + j] = static_cast<float>(v[i + 3 * j]);
    lists::setViewOrientation(m);
}

}  // namespace zix::model
