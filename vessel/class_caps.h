// The rover's physical set-up: the steps clbkSetClassCaps runs, in order.
// Every value is built in; the host's configuration file is not read.
#pragma once

#include "body_figures.h"
#include "rover.h"

namespace class_caps {

// Size, mass, drag, inertia, camera and touchdown points. The two moment
// scales are set only for the realistic flight model.
void setBodyProperties(const VESSEL &rover);

// Docking port (IDS on channel 8), the "RID1" point that attaches the rover
// to a parent, and the transponder. No handle is kept.
void createDockAndParentPoint(const VESSEL &rover);

// The one tank all six thrusters draw on.
PROPELLANT_HANDLE createTank(const VESSEL &rover);

// Main and retro thrusters, each alone in its group.
void createDriveThrusters(ROVER_CLASS &rover, PROPELLANT_HANDLE tank);

// The four steering thrusters, one at each corner.
void createYawThrusters(ROVER_CLASS &rover, PROPELLANT_HANDLE tank);

// Yaw left: right front forward and left rear backward; yaw right the
// mirror image. Both are built through yawGroupList.
void createYawGroups(ROVER_CLASS &rover);

// Starts the crew: add-on test, airlock, EVA placement, one seat and the
// default crew. Returns the start result (1, -1 or -999); the later steps
// run whatever it is and are refused by a crew that did not start.
int startCrew(CrewManager &crew, OBJHANDLE rover);

// Main body mesh first (the animation rig moves its groups as mesh 0), then
// the eight seated figures, hidden until one is seated.
void addMeshes(ROVER_CLASS &rover);

}  // namespace class_caps
