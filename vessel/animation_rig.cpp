#include "animation_rig.h"

#include <new>

namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr UINT kMainMesh = 0;  // the body mesh, added first at class set-up
constexpr VECTOR3 kAxisX = {{1.0, 0.0, 0.0}};

constexpr double kTiltAngle = -38.0;           // degrees
constexpr double kControlAngle = 30.0;         // degrees
constexpr double kWheelTurn = 360.0;           // degrees: one full turn
constexpr double kAnimationStart = 0.0;        // state matching the mesh as stored
constexpr double kComponentFrom = 0.0, kComponentTo = 1.0;  // each spans the whole animation

// Mesh group numbers of the main body mesh. The host reads these lists for
// as long as the module is loaded; it takes them as UINT *, and nothing writes them.
UINT kTiltGroups[] = {25};
UINT kControlLeftGroups[] = {41, 63};
UINT kControlRightGroups[] = {40, 62};
UINT kLeftFrontWheel[] = {53};
UINT kLeftMiddleWheel[] = {51};
UINT kLeftRearWheel[] = {49};
UINT kRightFrontWheel[] = {43};
UINT kRightMiddleWheel[] = {45};
UINT kRightRearWheel[] = {47};

// A rotation built in place on first use and never destroyed. Trivially
// destructible and zero-initialised, so the module runs no code for it at
// load or unload; the object pointer doubles as the one-time flag.
class SharedRotation {
public:
    MGROUP_ROTATE *get() const { return object_; }
    void buildOnce(UINT *groups, UINT groupCount, const VECTOR3 &ref, double angleDeg) {
        if (object_ != nullptr) return;
        object_ = new (storage_) MGROUP_ROTATE(kMainMesh, groups, groupCount, ref, kAxisX,
                                               static_cast<float>(angleDeg * kPi / 180.0));
    }

private:
    alignas(MGROUP_ROTATE) unsigned char storage_[sizeof(MGROUP_ROTATE)];
    MGROUP_ROTATE *object_;
};

template <size_t N>
constexpr UINT count(const UINT (&)[N]) {
    return static_cast<UINT>(N);
}

// The fifteen, module-wide.
SharedRotation tilt, controlLeft, controlRight;
SharedRotation leftFrontFwd, leftMiddleFwd, leftRearFwd;
SharedRotation rightFrontFwd, rightMiddleFwd, rightRearFwd;
SharedRotation leftFrontRev, leftMiddleRev, leftRearRev;
SharedRotation rightFrontRev, rightMiddleRev, rightRearRev;

// All axes run along x, so a reference point's x does not change the motion.
void buildTilt() {
    tilt.buildOnce(kTiltGroups, count(kTiltGroups), _V(-0.532, 0.23, -1.038), kTiltAngle);
}

void buildControls() {
    controlLeft.buildOnce(kControlLeftGroups, count(kControlLeftGroups), _V(-0.105, 0.111, 0.621),
                          kControlAngle);
    controlRight.buildOnce(kControlRightGroups, count(kControlRightGroups),
                           _V(0.105, 0.111, 0.621), kControlAngle);
}

// The forward turn scales with the wheelTurnScale of the rover that builds
// it, which is always the first one and always 1.0 then.
void buildWheels(double wheelTurnScale) {
    const double fwd = kWheelTurn * wheelTurnScale;
    const double rev = -kWheelTurn;
    leftFrontFwd.buildOnce(kLeftFrontWheel, count(kLeftFrontWheel), _V(-5.0, -0.576, 0.399), fwd);
    leftMiddleFwd.buildOnce(kLeftMiddleWheel, count(kLeftMiddleWheel), _V(-5.0, -0.576, -0.157), fwd);
    leftRearFwd.buildOnce(kLeftRearWheel, count(kLeftRearWheel), _V(-5.0, -0.576, -0.701), fwd);
    rightFrontFwd.buildOnce(kRightFrontWheel, count(kRightFrontWheel), _V(5.0, -0.576, 0.399), fwd);
    rightMiddleFwd.buildOnce(kRightMiddleWheel, count(kRightMiddleWheel), _V(5.0, -0.576, -0.157), fwd);
    rightRearFwd.buildOnce(kRightRearWheel, count(kRightRearWheel), _V(5.0, -0.576, -0.701), fwd);
    leftFrontRev.buildOnce(kLeftFrontWheel, count(kLeftFrontWheel), _V(5.0, -0.576, 0.399), rev);
    leftMiddleRev.buildOnce(kLeftMiddleWheel, count(kLeftMiddleWheel), _V(-5.0, -0.576, -0.157), rev);
    leftRearRev.buildOnce(kLeftRearWheel, count(kLeftRearWheel), _V(-5.0, -0.576, -0.701), rev);
    rightFrontRev.buildOnce(kRightFrontWheel, count(kRightFrontWheel), _V(-5.0, -0.576, 0.399), rev);
    rightMiddleRev.buildOnce(kRightMiddleWheel, count(kRightMiddleWheel), _V(-5.0, -0.576, -0.157), rev);
    rightRearRev.buildOnce(kRightRearWheel, count(kRightRearWheel), _V(-5.0, -0.576, -0.701), rev);
}

UINT createAnimation(const VESSEL &rover, const SharedRotation *const *parts, int partCount) {
    const UINT anim = rover.CreateAnimation(kAnimationStart);
    for (int i = 0; i < partCount; ++i)
        rover.AddAnimationComponent(anim, kComponentFrom, kComponentTo, parts[i]->get());
    return anim;
}

UINT createAnimation(const VESSEL &rover, const SharedRotation &part) {
    const SharedRotation *parts[] = {&part};
    return createAnimation(rover, parts, 1);
}

// Front, middle, rear.
UINT createAnimation(const VESSEL &rover, const SharedRotation &front,
                     const SharedRotation &middle, const SharedRotation &rear) {
    const SharedRotation *parts[] = {&front, &middle, &rear};
    return createAnimation(rover, parts, 3);
}

}  // namespace

namespace animation_rig {

void build(ROVER_CLASS &rover) {
    buildTilt();
    rover.animTilt = createAnimation(rover, tilt);
    buildControls();
    rover.animControlRight = createAnimation(rover, controlRight);
    rover.animControlLeft = createAnimation(rover, controlLeft);
    buildWheels(rover.wheelTurnScale);
    rover.animWheelsRightFwd = createAnimation(rover, rightFrontFwd, rightMiddleFwd, rightRearFwd);
    rover.animWheelsLeftFwd = createAnimation(rover, leftFrontFwd, leftMiddleFwd, leftRearFwd);
    rover.animWheelsRightRev = createAnimation(rover, rightFrontRev, rightMiddleRev, rightRearRev);
    rover.animWheelsLeftRev = createAnimation(rover, leftFrontRev, leftMiddleRev, leftRearRev);
}

}  // namespace animation_rig
