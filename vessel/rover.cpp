#include "rover.h"

#include "../crew/crew_addon.h"
#include "../sound/sound_link.h"
#include <cstdarg>

#include "animation_rig.h"
#include "class_caps.h"
#include "crew_events.h"
#include "crew_figures.h"
#include "drive.h"
#include "keys.h"
#include "scenario_state.h"
#include "status_display.h"
#include "surface.h"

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
      controlDrivePos(0.5),
      groundMemory(),
      manualYaw() {
    animation_rig::build(*this);  // needs the start values above
}

#if ROVER_HOST_PORT
ROVER_CLASS::~ROVER_CLASS() { status_display::removeStatusNote(statusNote); }
#endif

void ROVER_CLASS::clbkSetClassCaps(FILEHANDLE /*cfg: every value is built in*/) {
    class_caps::setBodyProperties(*this);
    class_caps::createDockAndParentPoint(*this);
    const PROPELLANT_HANDLE tank = class_caps::createTank(*this);
    class_caps::createDriveThrusters(*this, tank);
    class_caps::createYawThrusters(*this, tank);
    class_caps::createYawGroups(*this);
    selectedCrew = 0;
    crewStartState = class_caps::startCrew(crew, GetHandle());
    StatusLine[0] = '\0';
    class_caps::addMeshes(*this);
}

void ROVER_CLASS::clbkSaveState(FILEHANDLE scn) { scenario_state::writeBlock(*this, crew, scn); }

void ROVER_CLASS::clbkLoadStateEx(FILEHANDLE scn, void *status) {
    scenario_state::readBlock(*this, crew, scn, status);
}

// Sound: connect to the add-on, then switch the rover's options off.
void ROVER_CLASS::clbkPostCreation() {
    soundId = connectSoundAddon(GetHandle());
    switchOffRoverSoundOptions(soundId);
}

void ROVER_CLASS::clbkFocusChanged(bool getfocus, OBJHANDLE /*hNewVessel*/,
                                   OBJHANDLE /*hOldVessel*/) {
    // The status line is shown only while the rover has the focus; what it
    // left in the debug line goes with it.
    if (getfocus) return;
    status_display::clearDebugLine();
#if ROVER_HOST_PORT
    status_display::removeStatusNote(statusNote);
#endif
}

void ROVER_CLASS::clbkVisualCreated(VISHANDLE /*vis*/, int /*refcount*/) {
    status_display::reportCrewStart(StatusLine, sizeof StatusLine, crewStartState,
                                    crew_addon::kDownloadAddress);
}

// Before the host moves the rover: the forces it adds in ground contact
// answer the motion, thrust levels and length of the step about to be
// taken, and the host applies them in that same step (added after it, they
// would act a step late, on a step of another length: a brake that
// reverses the rover, a turn kicked back once the thrusters stop).
void ROVER_CLASS::clbkPreStep(double /*simt*/, double simdt, double /*mjd*/) {
    const surface::StepStart start =
        surface::readStepStart(*this, thMain, thRetro, thFwdRight, thFwdLeft, thBackRight, thBackLeft, simdt,
                               manualYaw);
    surface::limitTurn(*this, start, groundMemory);
    surface::holdSideways(*this, start);
    surface::applyBrake(*this, start, groundMemory);
}

// One simulation step, after the host has moved the rover. Each step sees
// what the earlier ones changed.
void ROVER_CLASS::clbkPostStep(double /*simt*/, double simdt, double /*mjd*/) {
    crew_events::reportArrival(*this);
    crew_events::checkCrash(*this);
    const THRUSTER_HANDLE thrusters[] = {thMain, thRetro, thFwdRight, thFwdLeft, thBackRight, thBackLeft};
    const bool dockedDrive = surface::drivingDocked(*this, thrusters, sizeof thrusters / sizeof thrusters[0]);
    const char *shown = status_display::shownText(StatusLine, dockedDrive ? surface::kDockedDriveWarning : nullptr);
    status_display::showStatusLine(*this, shown);
#if ROVER_HOST_PORT
    status_display::showStatusNote(*this, shown, statusNote);
#endif
    const drive::StepInputs in = surface::readInputs(*this, thMain, thRetro, rudderLevel);
    crew_figures::showSeatedFigure(*this);
    drive::turnWheels(*this, in);
    drive::moveControlDrive(*this, in);
    drive::moveControlSteer(*this);
    drive::updateTilt(*this, simdt);
}

int ROVER_CLASS::clbkConsumeBufferedKey(HostKey key, bool down, char * /*kstate: no modifiers*/) {
    if (!down) return 0;  // presses only
    switch (key) {
    case OAPI_KEY_ESCAPE: keys::ejectSelected(*this); return 1;
    case OAPI_KEY_1: keys::selectNext(*this); return 1;
    case OAPI_KEY_2: keys::selectPrevious(*this); return 1;
    case OAPI_KEY_E: keys::evaSelected(*this); return 1;
    case OAPI_KEY_S: keys::reportAboard(*this); return 1;
    case OAPI_KEY_D: keys::toggleAirlock(*this); return 1;
    case OAPI_KEY_G: toggleTilt(); return 1;
    case OAPI_KEY_C: keys::usePlainSuit(*this); return 1;
    case OAPI_KEY_N: keys::clearStatus(*this); return 1;
    default: return 0;  // the host's
    }
}

void ROVER_CLASS::toggleTilt() { tiltState = drive::toggledTiltState(tiltState); }


int ROVER_CLASS::evaByName(const char *name) {
    crew.setEvaMeshName(crew_figures::suitForRole(crew.getRoleByName(name)));
    return crew.evaMember(name);
}

void ROVER_CLASS::setStatus(const char *format, ...) {
    va_list args;
    va_start(args, format);
    status_display::writeStatus(StatusLine, sizeof StatusLine, format, args);
    va_end(args);
}
