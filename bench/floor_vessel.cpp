// The floor: a vessel module that makes, in its per-step update, the host
// calls the rover's per-step update makes while it drives straight ahead
// with the focus (main thruster on, below the brake speed, crew aboard,
// airlock closed), and nothing else. Its set-up gives the host the same
// records to look the calls up in (six thrusters, the first two main and
// retro; nine meshes; seven animations; touchdown points; a docking port), so each call
// costs the host what the rover's does.
//
// The benchmark checks, before it measures, that the two vessels' per-step
// updates leave the same list of vessel operations in the host's journal.
#include "host/hostapi.h"

namespace {

constexpr int kThrusters = 6;
constexpr int kMeshes = 9;      // the body and eight seated figures
constexpr int kAnimations = 7;  // wheels (4), control parts (2), tilting part
constexpr int kFirstFigure = 1;
constexpr int kFigures = 8;
// The rover's animation indices, in its rig's order of creation.
constexpr UINT kControlRight = 1, kControlLeft = 2, kWheelsRight = 3, kWheelsLeft = 4;

class FloorVessel final : public VESSEL2 {
public:
    FloorVessel(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) {}

    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(500.0);
        SetTouchdownPoints(_V(0, -0.5, 2), _V(-1.5, -0.5, -1.5), _V(1.5, -0.5, -1.5));
        CreateDock(_V(0, 1, 0), _V(0, 1, 0), _V(0, 0, -1));
        const PROPELLANT_HANDLE tank = CreatePropellantResource(100.0);
        for (THRUSTER_HANDLE &th : thrusters_) th = CreateThruster(_V(0, 0, 0), _V(0, 0, 1), 1000.0, tank, 3000.0);
        CreateThrusterGroup(&thrusters_[0], 1, THGROUP_MAIN);
        CreateThrusterGroup(&thrusters_[1], 1, THGROUP_RETRO);
        for (int i = 0; i < kMeshes; ++i) AddMesh(oapiLoadMeshGlobal("floor"));
        for (int i = 0; i < kAnimations; ++i) CreateAnimation(0.5);
    }

    // Before the host's step, what the rover's forces in ground contact
    // reckon with: the yaw keys, contact, motion, turn rate, weight, mass,
    // the six thrusters' levels (no force: straight ahead below the brake speed).
    void clbkPreStep(double, double, double) override {
        VECTOR3 v;
        GetManualControlLevel(THGROUP_ATT_YAWLEFT);
        GetManualControlLevel(THGROUP_ATT_YAWRIGHT);
        if (!GroundContact()) return;
        GetAirspeedVector(FRAME_LOCAL, v);
        GetAngularVel(v);
        GetWeightVector(v);
        oapiGetEmptyMass(GetHandle());
        for (int i = 0; i < kThrusters; ++i) GetThrusterLevel(thrusters_[i]);
    }

    // After it, the rover's calls in its order: crash check, docked pair's
    // warning, status line, inputs, seated figures, wheels, control parts.
    void clbkPostStep(double, double, double) override {
        // The readings are not used: the host cannot know that, so every
        // call is made, and nothing else is done.
        VECTOR3 v;
        GroundContact();
        GetAirspeedVector(FRAME_HORIZON, v);
        // The docked pair's warning: the dock and what is docked there.
        DockCount();
        GetDockStatus(GetDockHandle(0));
        GetHandle();
        oapiGetFocusObject();
        oapiDebugString();
        GetAirspeed();
        GetControlSurfaceLevel(AIRCTRL_RUDDER);
        GetThrusterLevel(thrusters_[0]);
        GetThrusterLevel(thrusters_[1]);
        for (int i = 0; i < kFigures; ++i) SetMeshVisibilityMode(kFirstFigure + i, MESHVIS_NEVER);
        SetAnimation(kWheelsRight, 0.1);
        SetAnimation(kWheelsLeft, 0.1);
        SetAnimation(kControlRight, 0.25);
        SetAnimation(kControlLeft, 0.25);
    }

private:
    THRUSTER_HANDLE thrusters_[kThrusters] = {};
};

}  // namespace

#define FLOOR_EXPORT extern "C" __attribute__((visibility("default")))

FLOOR_EXPORT VESSEL *ovcInit(OBJHANDLE hvessel, int flightmodel) { return new FloorVessel(hvessel, flightmodel); }
FLOOR_EXPORT void ovcExit(VESSEL *vessel) { delete static_cast<FloorVessel *>(vessel); }
FLOOR_EXPORT int GetModuleVersion(void) { return 1; }
