#include "model/draw.h"

namespace zix::model {

// The plot styles are not built yet: the picture stays as it is.
void redraw() {}

}  // namespace zix::model
