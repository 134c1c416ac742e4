// The drawing colour dialog with the model's own cell-edge callback: a new
// "Cell edges" colour reaches the points of the cell frame and no atom.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/draw.h"
#include "model/store.h"
#include "screen/colourdlg.h"
#include "screen/palette.h"
#include "tests/screen/dialog_clicks.h"
#include "tests/screen/screen_fixture.h"

namespace zix::model {
namespace {

class CellEdgeColour : public screen::ScreenTest {};

TEST_F(CellEdgeColour, TheDialogsCellEdgeColourGoesToTheFramePointsOnly) {
    auto& script = openWindow(720, 460);
    int status = 0;
    screen::palread(status);
    ASSERT_EQ(status, 0);
    molat.natoms = 2;
    molat.nadd = 3;
    for (int i = 1; i <= 5; ++i) molat.colour[i] = 7;
    // One species: items 1, 9, 10, 11, 12 ("Cell edges").
    for (int i = 0; i < 4; ++i) screen::clickRelative(script, 3);
    screen::clickRelative(script, 5 + 13);
    script.clickControl("OK");
    const std::vector<std::string> species{"C"};
    int result = 0;
    screen::dcoldlg(screen::DrawingColourModel{species, colourCellFrame}, result);
    EXPECT_EQ(result, -13);
    EXPECT_EQ(screen::drawingColour(screen::kCellEdges), 13);
    EXPECT_EQ(molat.colour[1], 7);
    EXPECT_EQ(molat.colour[2], 7);
    for (int i = 3; i <= 5; ++i) EXPECT_EQ(molat.colour[i], 13) << i;
}

}  // namespace
}  // namespace zix::model
