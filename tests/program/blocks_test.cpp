// Resets of the shared blocks: every owner's registered reset is reached
// from resetAllBlocks(), and resetBlocks() touches one owner only.
#include <gtest/gtest.h>

#include "control/autocont.h"
#include "control/blocks.h"
#include "control/runctl.h"
#include "crystal/datsec.h"
#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "crystal/refl6.h"
#include "relations/normal.h"
#include "screen/window.h"

using zix::control::BlockOwner;
using zix::control::jobq;
using zix::control::resetAllBlocks;
using zix::control::resetBlock;
using zix::control::resetBlocks;
using zix::control::runctl;
using zix::crystal::datcom;
using zix::crystal::rflcur;
using zix::lists::celcon;
using zix::lists::lstctl;
using zix::lists::rflrun;
using zix::lists::store;
using zix::relations::NrmCom;
using zix::relations::nrmcom;
using zix::screen::GrfGeom;
using zix::screen::grfgeom;

namespace zix::program {
namespace {

// Puts a mark into a block of each owner.
void dirtyBlocks() {
    runctl.title = "marked";
    jobq.ncmd = 3;
    grfgeom.wmode = 1;
    lstctl.strnxt = 77;
    store(5).seti(9);
    celcon.nsp = 4;
    rflrun.nref = 12;
    datcom.nfrag = 2;
    nrmcom.nref = 1;
    rflcur.count = 8;
}

TEST(BlockResets, AllOwnersAreReset) {
    dirtyBlocks();
    resetAllBlocks();
    EXPECT_EQ(runctl.title, "");
    EXPECT_EQ(runctl.ccc, "0");  // initial values, not zeros
    EXPECT_EQ(jobq.ncmd, 0);
    EXPECT_EQ(grfgeom.wmode, GrfGeom{}.wmode);
    EXPECT_EQ(lstctl.strnxt, 1);
    EXPECT_EQ(store(5).i(), 0);
    EXPECT_EQ(celcon.nsp, 0);
    EXPECT_EQ(rflrun.nref, 0);
    EXPECT_EQ(datcom.nfrag, 0);
    EXPECT_EQ(nrmcom.nref, NrmCom{}.nref);
    EXPECT_EQ(rflcur.count, 0);
}

TEST(BlockResets, OneOwnerLeavesTheOthers) {
    dirtyBlocks();
    resetBlocks(BlockOwner::lists);
    EXPECT_EQ(lstctl.strnxt, 1);
    EXPECT_EQ(store(5).i(), 0);
    EXPECT_EQ(celcon.nsp, 0);
    EXPECT_EQ(rflrun.nref, 0);
    EXPECT_EQ(runctl.title, "marked");
    EXPECT_EQ(jobq.ncmd, 3);
    EXPECT_EQ(datcom.nfrag, 2);
    EXPECT_EQ(nrmcom.nref, 1);
    resetAllBlocks();
}

// A block registered alone is reset alone, and still with its owner.
TEST(BlockResets, OneBlockLeavesTheRestOfItsOwner) {
    dirtyBlocks();
    ASSERT_TRUE(resetBlock(&jobq));
    EXPECT_EQ(jobq.ncmd, 0);
    EXPECT_EQ(runctl.title, "marked");
    ASSERT_TRUE(resetBlock(&rflrun));
    EXPECT_EQ(rflrun.nref, 0);
    EXPECT_EQ(celcon.nsp, 4);
    EXPECT_EQ(lstctl.strnxt, 77);
    EXPECT_EQ(store(5).i(), 9);
    EXPECT_FALSE(resetBlock(&runctl));  // reset only with the other run words
    EXPECT_EQ(runctl.title, "marked");
    control::jobsave.cmds = 2;
    resetBlocks(BlockOwner::control);
    EXPECT_EQ(control::jobsave.cmds, 0);
    resetAllBlocks();
}

}  // namespace
}  // namespace zix::program
