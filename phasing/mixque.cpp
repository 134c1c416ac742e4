// This build has no mixed-set phasing: the phase section never sets its
// numb word, so the re-run of the Fourier recycling never comes here. The
// entry stays in the recycling's seam (installed at start-up); it queues
// nothing.
#include "phasing/mixque.h"

namespace zix {

void mixque() {}

}  // namespace zix
