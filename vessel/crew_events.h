// What happens to the crew aboard during a step, and how the status line
// tells it: crew that came aboard, and a crash landing.
#pragma once

#include "rover.h"

namespace crew_events {

constexpr double kCrashSpeed = -3.0;  // m/s vertical; coming down faster in ground contact kills

// Takes arrived crew aboard (the crew's arrival step) and, when someone
// walked in or was transferred, names them in the status line.
void reportArrival(ROVER_CLASS &rover);

// In ground contact and coming down faster than 3 m/s: every member aboard
// gets pulse 0 and the status line says so. Checked at every step.
void checkCrash(ROVER_CLASS &rover);

}  // namespace crew_events
