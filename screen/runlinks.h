// Run-control routines that the window layer calls: the event fetch, the
// time text and the single stop routine.
#pragma once

#include "control/plat.h"
#include "control/stop.h"
