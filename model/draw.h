// Drawing the model in the graphics window.
#pragma once

namespace zix::model {

// Redraws the whole picture in the current plot style.
void redraw();

}  // namespace zix::model
