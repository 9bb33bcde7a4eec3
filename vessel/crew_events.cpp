/*
 * Turns arrivals and crash landings into crew changes and status text, leaving the status line
 * alone when neither happened.
 */
#include "crew_events.h"

#include "status_display.h"

namespace crew_events {

namespace {
constexpr int32_t kWalkedIn = 1;
constexpr int32_t kTransferred = 2;
}  // namespace

void reportArrival(ROVER_CLASS &rover) {
    CrewManager &crew = rover.crew;
    const int32_t result = crew.processArrival();
    if (result != kWalkedIn && result != kTransferred) return;
    const char *name = crew.getLastArrivedName();
    const char *role = crew.getRoleByName(name);
    // Keeps a null pointer away from the %s below.
    if (role == nullptr) role = "";
    if (result == kWalkedIn)
        rover.setStatus("%s \"%s\" aged %i entered into our ship", role, name, crew.getAgeByName(name));
    else
        rover.setStatus("%s \"%s\" aged %i was transfered to our ship", role, name, crew.getAgeByName(name));
}

void checkCrash(ROVER_CLASS &rover) {
    if (!rover.GroundContact()) return;
    VECTOR3 horizon = _V(0, 0, 0);
    // The limit itself is survivable: -3.0 m/s spares the crew, -3.1 does not. If the airspeed
    // cannot be read, nobody is harmed.
    if (!rover.GetAirspeedVector(FRAME_HORIZON, horizon) || !(horizon.y < kCrashSpeed)) return;
    for (int32_t slot = 0; slot < rover.crew.getCrewCount(); ++slot) rover.crew.setPulseBySlot(slot, 0);
    rover.setStatus("%s", status_display::kCrashMessage);
}

}  // namespace crew_events
