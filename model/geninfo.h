// General information of the structure for the browser's information view:
// cell, space group and its operators, the asymmetric-unit limits, the cell
// content, the reflection ranges, the Wilson B, the figures of merit of the
// sets of phases and the current R factor.
#pragma once

#include <string>
#include <vector>

#include "lists/symmetry.h"

namespace zix::model {

// The summary lines for the browser's information view. The two reports
// it reuses (space-group limits, reflection ranges) are written on a
// scratch file while the listing unit points at it; the listing unit is
// put back on every way out. A scratch file that cannot be opened is
// reported and the summary goes on without those reports. Always true (the
// browser's source of the information view).
bool GenInfo(std::vector<std::string>& lines);

// Runs `report` with the listing unit pointed at the open sequential unit
// `unit` (emptied first) and appends what the report wrote there to the
// lines. The listing unit is put back on every way out of the report, a
// stop of the run included.
void captureReport(int unit, void (*report)(), std::vector<std::string>& lines);

// One line per symmetry operator of the group, numbered from 1: the stored
// operators, and for a centrosymmetric group the same again with the
// rotations negated.
std::vector<std::string> symmetryOperatorLines(const lists::SpaceGroup& group);

}  // namespace zix::model
