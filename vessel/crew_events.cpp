#include "crew_events.h"

namespace crew_events {

void checkCrash(ROVER_CLASS &rover) {
    if (!rover.GroundContact()) return;
    VECTOR3 horizon = _V(0, 0, 0);
    if (!rover.GetHorizonAirspeedVector(horizon) || !(horizon.y < kCrashSpeed)) return;
    for (int32_t slot = 0; slot < rover.crew.getCrewCount(); ++slot) rover.crew.setPulseBySlot(slot, 0);
    rover.setStatus("Oooh no ! Crash - All crew aboard killed");
}

}  // namespace crew_events
