// The rover: one object per vessel of the module's class, created by the
// host through ovcInit and destroyed through ovcExit. It owns its crew and
// status line; the host owns the thrusters, meshes, animations, docking port
// and attachment points that its handles name.
//
// Life of a rover, in the order the host calls it:
//   constructor          start values, animation rig
//   clbkSetClassCaps     physical set-up, crew start, meshes
//   clbkLoadStateEx      scenario lines (crew lines first)
//   clbkPostCreation     sound add-on connection
//   then any number of   clbkPreStep, clbkPostStep, clbkConsumeBufferedKey,
//                        clbkFocusChanged, clbkVisualCreated, clbkSaveState
//
// The class is named by the build (DUSTRIDER or RIDERUMMU); see deliverable.h.
#pragma once

#include "../crew/crew_manager.h"
#include "../host/hostapi.h"
#include "../host/hosttypes.h"
#include "deliverable.h"
#include "status_display.h"
#include "surface.h"

class ROVER_CLASS final : public VESSEL2 {
public:
    static constexpr int kStatusLineSize = 1000;  // bytes, terminator included
    static constexpr int kSeatFigureCount = 8;

    // Start values, then the animation rig (animation_rig.cpp).
    ROVER_CLASS(OBJHANDLE hVessel, int flightmodel);
#if ROVER_HOST_PORT
    // The status note goes with the rover.
    ~ROVER_CLASS();
#endif

    // Host callbacks, in the host's slot order; each runs the steps of the
    // file named.
    void clbkSetClassCaps(FILEHANDLE cfg) override;               // class_caps.cpp
    void clbkSaveState(FILEHANDLE scn) override;                  // scenario_state.cpp
    void clbkLoadStateEx(FILEHANDLE scn, void *status) override;  // scenario_state.cpp
    void clbkPostCreation() override;                              // sound/sound_link.cpp
    void clbkFocusChanged(bool getfocus, OBJHANDLE hNewVessel,
                          OBJHANDLE hOldVessel) override;          // status_display.cpp
    void clbkPreStep(double simt, double simdt, double mjd) override;  // surface.cpp
    void clbkPostStep(double simt, double simdt,
                      double mjd) override;  // crew_events.cpp, surface.cpp, crew_figures.cpp, drive.h
    void clbkVisualCreated(VISHANDLE vis, int refcount) override;  // status_display.cpp
    int clbkConsumeBufferedKey(HostKey key, bool down, char *kstate) override;  // keys.cpp

    // Key G: sends the tilting part toward the other end, from where it is.
    void toggleTilt();
    // EVA (or transfer when docked) of the named member in the suit of the
    // member's role (crew_figures.cpp); the crew's result code.
    int evaByName(const char *name);
    // Writes the status line for the keys and the per-step update: the
    // formatted text replaces the whole line, cut to the buffer.
    void setStatus(const char *format, ...) __attribute__((format(printf, 2, 3)));

    // Members, in their documented order.
    int tiltState;
    CrewManager crew;
    int selectedCrew;
    int crewStartState;  // 1 ready, -999 crew add-on missing, -1 other failure
    char StatusLine[kStatusLineSize];
    THRUSTER_HANDLE thMain;       // rear, pushes forward (main)
    THRUSTER_HANDLE thRetro;      // front, pushes backward (retro)
    THRUSTER_HANDLE thFwdRight;   // right front, forward (yaw left)
    THRUSTER_HANDLE thFwdLeft;    // left front, forward (yaw right)
    THRUSTER_HANDLE thBackRight;  // right rear, backward (yaw right)
    THRUSTER_HANDLE thBackLeft;   // left rear, backward (yaw left)
    THRUSTER_HANDLE yawGroupList[2];
    UINT meshMain;
    UINT seatFigureMeshes[kSeatFigureCount];
    UINT animWheelsLeftFwd;
    UINT animWheelsRightFwd;
    UINT animWheelsLeftRev;
    UINT animWheelsRightRev;
    UINT animControlRight;
    UINT animControlLeft;
    UINT animTilt;
    int soundId;               // -1 when not connected to the sound add-on
    double tiltRate;           // animation state per second
    double tiltPosition;
    double wheelPosition;
    double rudderLevel;
    double wheelTurnScale;
    double lastDriveForward;   // 1.0 or 0.0
    double lastDriveBackward;  // 1.0 or 0.0
    double controlRightSteerPos;
    double controlLeftSteerPos;
    double controlDrivePos;
    surface::GroundMemory groundMemory;  // what the last step showed of the ground's forces
    surface::ManualYaw manualYaw;        // the yaw keys' levels of the last step
#if ROVER_HOST_PORT
    status_display::StatusNote statusNote;  // the status line on the port's screen
#endif
};
