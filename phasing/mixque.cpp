// This build has no mixed-set phasing: the phase section never sets its
// numb word, so the re-run of the Fourier recycling never comes here. The
// entry stays so that the recycling's end decision links; it queues nothing.
#include "phasing/mixque.h"

namespace zix {

void mixque() {}

}  // namespace zix
