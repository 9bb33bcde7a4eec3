// The rover's block in a scenario file: the host's own lines, then one crew
// line per member aboard. On loading, every line is offered to the crew
// first; the lines it does not take go to the host unchanged, in order.
#pragma once

#include "../crew/crew_manager.h"
#include "../host/hostapi.h"

namespace scenario_state {

void writeBlock(const VESSEL &rover, const CrewManager &crew, FILEHANDLE scn);
void readBlock(const VESSEL &rover, CrewManager &crew, FILEHANDLE scn, void *status);

}  // namespace scenario_state
