#include "crystal/crysym.h"

namespace zix {

CrySym crysym;
SgTab sgtab;

}  // namespace zix
