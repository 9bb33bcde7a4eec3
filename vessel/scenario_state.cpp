#include "scenario_state.h"

namespace scenario_state {

void writeBlock(const VESSEL &rover, const CrewManager &crew, FILEHANDLE scn) {
    rover.SaveDefaultState(scn);
    crew.saveLines(scn);  // writes nothing for an empty roster or a crew that did not start
}

void readBlock(const VESSEL &rover, CrewManager &crew, FILEHANDLE scn, void *status) {
    char *line = nullptr;
    while (oapiReadScenario_nextline(scn, line)) {
        if (crew.loadLine(line) == 1) continue;
        rover.ParseScenarioLineEx(line, status);
    }
}

}  // namespace scenario_state
