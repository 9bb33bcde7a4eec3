/*
 * Sets up a new rover through host calls: body properties, docking port and parent point, tank,
 * thrusters, crew and meshes, with the values built in as constants. The steps depend on each
 * other through handles: the tank from createTank goes into both thruster steps, and
 * createYawGroups reads the four handles that createYawThrusters stored in the rover, so it must
 * run after it. The mesh indices kept by addMeshes are what the seated figure display switches
 * later.
 */
#include "class_caps.h"

namespace {

using class_caps::kPmi;
using class_caps::kTankMaxMass;
using class_caps::kThrust;
using class_caps::kYawArm;

// ---------------------------------------------------------------- body

constexpr double kSize = 2.3;         // m
constexpr double kEmptyMass = 100.0;  // kg, without crew
constexpr double kDragForward = 0.3, kDragBackward = 0.3, kDragLateral = 0.6,
                 kDragVertical = 0.9;  // drag coefficients
constexpr double kWingAspect = 0.1;
constexpr double kWingEffectiveness = 0.1;
// Each area works with the drag coefficient of its axis: forward 0.3 x 1.32 = 0.40 m^2 of
// effective drag area, vertical 0.9 x 3.21 = 2.89 m^2.
constexpr VECTOR3 kCrossSections = {{1.76, 3.21, 1.32}};  // m^2 seen along x, y, z
constexpr VECTOR3 kRotDrag = {{0.1, 0.1, 0.1}};
constexpr double kMomentScale = 0.0001;  // pitch and bank, realistic model only
constexpr int kRealisticFlightModel = 1;
constexpr double kTrimScale = 0.05;
constexpr VECTOR3 kCameraOffset = {{0.0, 0.924, 0.095}};  // m
// Front wheel, then the two rear corners (m).
constexpr VECTOR3 kTouchdown[3] = {
    {{0.0, -0.787, 1.0}}, {{-1.6, -0.798, -1.0}}, {{1.6, -0.798, -1.0}}};

// ---------------------------------------------------------------- dock and parent point

constexpr VECTOR3 kDockPos = {{0.0, 1.0, 0.0}};  // m
constexpr VECTOR3 kDockDir = {{0.0, 1.0, 0.0}};
// Must stay perpendicular to kDockDir, because it fixes the roll of a docked vessel about that
// direction.
constexpr VECTOR3 kDockRot = {{0.0, 0.0, -1.0}};
constexpr DWORD kIdsChannel = 8;

// Level with the front touchdown point (y = -0.787), so a parent holds the rover at wheel height.
constexpr VECTOR3 kParentPointPos = {{0.0, -0.787, 0.0}};  // m
constexpr VECTOR3 kParentPointDir = {{0.0, 1.0, 0.0}};
constexpr VECTOR3 kParentPointRot = {{0.0, 0.0, 1.0}};
constexpr char kParentPointId[] = "RID1";

// ---------------------------------------------------------------- propellant and thrusters

constexpr double kTankInitialMass = -1.0;  // the host's "full"
constexpr double kTankEfficiency = 1.0;

// So high that a thruster at full thrust burns about 7e-11 kg/s: the tank
// never runs dry in use.
constexpr double kIsp = 1.1e13;         // m/s
// Zero means thrust does not vary with air pressure, which leaves kPressureRef without effect.
constexpr double kIspRef = 0.0;         // m/s
constexpr double kPressureRef = 101400.0;  // Pa

constexpr VECTOR3 kForward = {{0.0, 0.0, 1.0}};
constexpr VECTOR3 kBackward = {{0.0, 0.0, -1.0}};
// Main and retro sit on the long axis and push along it, so neither turns the rover.
constexpr VECTOR3 kMainPos = {{0.0, 0.0, -4.3}};  // m
constexpr VECTOR3 kRetroPos = {{0.0, 0.0, 4.3}};
constexpr VECTOR3 kFwdRightPos = {{kYawArm, 0.0, 1.0}};
constexpr VECTOR3 kFwdLeftPos = {{-kYawArm, 0.0, 1.0}};
constexpr VECTOR3 kBackRightPos = {{kYawArm, 0.0, -1.0}};
constexpr VECTOR3 kBackLeftPos = {{-kYawArm, 0.0, -1.0}};

// dir is the way the rover is pushed, not the way the exhaust leaves. Both drive and yaw thrusters
// come from here and so share one thrust and burn rate.
THRUSTER_HANDLE createThruster(const VESSEL &rover, const VECTOR3 &pos, const VECTOR3 &dir,
                               PROPELLANT_HANDLE tank) {
    return rover.CreateThruster(pos, dir, kThrust, tank, kIsp, kIspRef, kPressureRef);
}

// ---------------------------------------------------------------- crew

constexpr int32_t kAirlockOpen = 1;
constexpr float kAirlockHalfSize = 2.0f;  // m: the box spans -2 .. 2 on every axis
constexpr VECTOR3 kEvaPosition = {{-1.138, 0.371, -0.171}};  // m, beside the seat
constexpr VECTOR3 kEvaRotation = {{0.0, 0.0, 0.0}};         // rad
constexpr int32_t kSeats = 1;

struct DefaultMember {
    const char *name;
    int32_t age;     // years
    int32_t pulse;   // beats per minute
    int32_t weight;  // kg
    const char *role;
};

// Offered in this order; with one seat only the first comes aboard.
constexpr DefaultMember kDefaultCrew[] = {
    {"Amos Trell", 41, 65, 74, "Capt"},   {"Boris Lanne", 27, 67, 55, "Eng"},
    {"Dario Westcot", 25, 70, 45, "Ast"}, {"Emil Norrack", 45, 70, 45, "Doc"},
    {"Felix Ordo", 45, 70, 45, "Sec"},    {"Gunnar Pike", 45, 70, 45, "Sci"},
};

// ---------------------------------------------------------------- meshes

// Seated figures, in the order of seatFigureMeshes.
constexpr const char *kSeatFigureMeshNames[ROVER_CLASS::kSeatFigureCount] = {
    "UmmuRid1",    "UmmuRid1P",    "UmmuRid1SEC",  "UmmuRid1VIP",
    "UmmuRid1MED", "UmmuRid1SCI",  "UmmuRid1TECH", "regolith9manrid",
};

// The global load lets all rovers share one copy of the mesh. The returned index is the rover's
// own and is what later visibility calls need.
UINT addMesh(const VESSEL &rover, const char *name, WORD visibility) {
    const UINT index = rover.AddMesh(oapiLoadMeshGlobal(name));
    rover.SetMeshVisibilityMode(index, visibility);
    return index;
}

}  // namespace

namespace class_caps {

void setBodyProperties(const VESSEL &rover) {
    rover.SetSize(kSize);
    rover.SetEmptyMass(kEmptyMass);
    rover.SetCW(kDragForward, kDragBackward, kDragLateral, kDragVertical);
    rover.SetWingAspect(kWingAspect);
    rover.SetWingEffectiveness(kWingEffectiveness);
    rover.SetCrossSections(kCrossSections);
    rover.SetRotDrag(kRotDrag);
    if (rover.GetFlightModel() >= kRealisticFlightModel) {
        rover.SetPitchMomentScale(kMomentScale);
        rover.SetYawMomentScale(kMomentScale);
    }
    // Given per unit of mass, so for the empty rover the yaw inertia is 0.45 x 100 = 45 kg m^2.
    rover.SetPMI(kPmi);
    rover.SetTrimScale(kTrimScale);
    rover.SetCameraOffset(kCameraOffset);
    rover.SetTouchdownPoints(kTouchdown[0], kTouchdown[1], kTouchdown[2]);
}

void createDockAndParentPoint(const VESSEL &rover) {
    const DOCKHANDLE dock = rover.CreateDock(kDockPos, kDockDir, kDockRot);
    rover.CreateAttachment(true, kParentPointPos, kParentPointDir, kParentPointRot, kParentPointId,
                           false);
    rover.EnableTransponder(true);
    rover.EnableIDS(dock, true);
    // Channels step by 0.05 MHz from 108.00, so channel 8 is 108.40 MHz.
    rover.SetIDSChannel(dock, kIdsChannel);
}

// Starts with the full 10 kg. One thruster burns 750 / 1.1e13 = 6.8e-11 kg/s, so even all six
// together would take about 2.4e10 s to empty it.
PROPELLANT_HANDLE createTank(const VESSEL &rover) {
    return rover.CreatePropellantResource(kTankMaxMass, kTankInitialMass, kTankEfficiency);
}

void createDriveThrusters(ROVER_CLASS &rover, PROPELLANT_HANDLE tank) {
    rover.thMain = createThruster(rover, kMainPos, kForward, tank);
    rover.CreateThrusterGroup(&rover.thMain, 1, THGROUP_MAIN);
    rover.thRetro = createThruster(rover, kRetroPos, kBackward, tank);
    rover.CreateThrusterGroup(&rover.thRetro, 1, THGROUP_RETRO);
}

// The front pair pushes forward and the rear pair backward, which lets createYawGroups combine
// diagonal corners into pure turns.
void createYawThrusters(ROVER_CLASS &rover, PROPELLANT_HANDLE tank) {
    rover.thFwdRight = createThruster(rover, kFwdRightPos, kForward, tank);
    rover.thFwdLeft = createThruster(rover, kFwdLeftPos, kForward, tank);
    rover.thBackRight = createThruster(rover, kBackRightPos, kBackward, tank);
    rover.thBackLeft = createThruster(rover, kBackLeftPos, kBackward, tank);
}

// Each group joins opposite corners whose thrusts cancel, leaving only torque: 2 x 750 N x 1 m =
// 1500 N m at full level. The list is refilled for the second group, so this relies on the host
// being done with the first pair when CreateThrusterGroup returns; afterwards it holds the yaw
// right pair.
void createYawGroups(ROVER_CLASS &rover) {
    rover.yawGroupList[0] = rover.thFwdRight;
    rover.yawGroupList[1] = rover.thBackLeft;
    rover.CreateThrusterGroup(rover.yawGroupList, 2, THGROUP_ATT_YAWLEFT);
    rover.yawGroupList[0] = rover.thFwdLeft;
    rover.yawGroupList[1] = rover.thBackRight;
    rover.CreateThrusterGroup(rover.yawGroupList, 2, THGROUP_ATT_YAWRIGHT);
}

int startCrew(CrewManager &crew, OBJHANDLE rover) {
    const int result = crew.init(rover);
    // Defining the airlock makes the crew ready and creates the "UMmu" point.
    crew.defineAirlock(kAirlockOpen, -kAirlockHalfSize, kAirlockHalfSize, -kAirlockHalfSize,
                       kAirlockHalfSize, -kAirlockHalfSize, kAirlockHalfSize);
    crew.setEvaPosRot(kEvaPosition, kEvaRotation);
    // Set before the default crew is offered, since the seat limit is what turns the rest away.
    crew.setMaxSeats(kSeats);
    for (const DefaultMember &m : kDefaultCrew)
        crew.addMember(m.name, m.age, m.pulse, m.weight, m.role);  // a full roster refuses
    return result;
}

// The loop index ties three things together: the name table, seatFigureMeshes and the figure
// numbers crew_figures.cpp picks by role. Figure 4, for example, is UmmuRid1MED and becomes mesh 5
// after the body mesh at 0. Reordering the names alone would show the wrong figure.
void addMeshes(ROVER_CLASS &rover) {
    rover.meshMain = addMesh(rover, deliverable::kMainMesh, MESHVIS_ALWAYS);
    for (int i = 0; i < ROVER_CLASS::kSeatFigureCount; ++i)
        rover.seatFigureMeshes[i] = addMesh(rover, kSeatFigureMeshNames[i], MESHVIS_NEVER);
}

}  // namespace class_caps
