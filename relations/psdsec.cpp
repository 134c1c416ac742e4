// Pseudotranslation section.
#include "relations/normal.h"

namespace zix {

void psdsec(double& slope, double& intercept, double& rfac, int& pseufl, double& w1, double& w2, int& status) {
    slope = intercept = 0.0;
    rfac = 1.0;
    pseufl = 0;
    w1 = w2 = 0.0;
    status = 0;
}

}  // namespace zix
