// The rover's animated parts: fifteen rotations of groups of the main body
// mesh, combined into seven animations (tilting part, two control parts, each
// side's wheels rolling forward and in reverse). The rig only declares them;
// the per-step update sets their states.
//
// The fifteen transforms are module-wide: built once, by the first rover
// whose rig runs, shared by every later rover and never freed (the host keeps
// pointers to them for as long as any rover's animations exist).
#pragma once

#include "rover.h"

namespace animation_rig {

// Creates the rover's seven animations, in the order tilt, control right,
// control left, right and left wheels forward, right and left wheels
// reverse, and stores their ids. Reads wheelTurnScale, which the
// constructor must have set first.
void build(ROVER_CLASS &rover);

}  // namespace animation_rig
