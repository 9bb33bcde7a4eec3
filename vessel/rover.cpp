#include "rover.h"

#include "../sound/sound_link.h"

ROVER_CLASS::ROVER_CLASS(OBJHANDLE hVessel, int flightmodel)
    : VESSEL2(hVessel, flightmodel),
      tiltState(0),
      crew(),  // zeroed: not ready, no link
      selectedCrew(0),
      crewStartState(0),
      StatusLine(),
      thMain(nullptr),
      thRetro(nullptr),
      thFwdRight(nullptr),
      thFwdLeft(nullptr),
      thBackRight(nullptr),
      thBackLeft(nullptr),
      yawGroupList(),
      meshMain(0),
      seatFigureMeshes(),
      animWheelsLeftFwd(0),
      animWheelsRightFwd(0),
      animWheelsLeftRev(0),
      animWheelsRightRev(0),
      animControlRight(0),
      animControlLeft(0),
      animTilt(0),
      soundId(-1),
      tiltRate(0.25),
      tiltPosition(0.0),
      wheelPosition(0.0),
      rudderLevel(0.0),
      wheelTurnScale(1.0),
      lastDriveForward(0.0),
      lastDriveBackward(0.0),
      controlRightSteerPos(0.5),
      controlLeftSteerPos(0.5),
      controlDrivePos(0.5) {}

// Sound: connect to the add-on, then switch the rover's options off.
void ROVER_CLASS::clbkPostCreation() {
    soundId = connectSoundAddon(GetHandle());
    switchOffRoverSoundOptions(soundId);
}
