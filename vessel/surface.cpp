#include "surface.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "body_figures.h"

namespace surface {

drive::StepInputs readInputs(const VESSEL &rover, THRUSTER_HANDLE thMain,
                             THRUSTER_HANDLE thRetro, double &rudderLevel) {
    drive::StepInputs in;
    in.airspeed = rover.GetAirspeed();
    rudderLevel = rover.GetControlSurfaceLevel(AIRCTRL_RUDDER);
    in.mainLevel = rover.GetThrusterLevel(thMain);
    in.retroLevel = rover.GetThrusterLevel(thRetro);
    return in;
}

double levelThisStep(double lastLevel, double lastManual, double manual) {
    const double level = lastLevel - lastManual + manual;
    return level < 0.0 ? 0.0 : level > 1.0 ? 1.0 : level;
}

StepStart readStepStart(const VESSEL &rover, THRUSTER_HANDLE thMain, THRUSTER_HANDLE thRetro,
                        THRUSTER_HANDLE fwdRight, THRUSTER_HANDLE fwdLeft, THRUSTER_HANDLE backRight,
                        THRUSTER_HANDLE backLeft, double stepLength, ManualYaw &manual) {
    // Read at every step, on the ground or not, so that the last step's
    // manual levels are always the ones it had.
    const ManualYaw last = manual;
    manual.left = rover.GetManualControlLevel(THGROUP_ATT_YAWLEFT);
    manual.right = rover.GetManualControlLevel(THGROUP_ATT_YAWRIGHT);
    StepStart s{};
    s.stepLength = stepLength;
    s.groundContact = rover.GroundContact();
    if (!s.groundContact) return s;  // nothing here acts off the ground
    if (!rover.GetAirspeedVector(FRAME_LOCAL, s.velocity)) s.velocity = _V(0, 0, 0);
    s.speed = std::sqrt(s.velocity.x * s.velocity.x + s.velocity.y * s.velocity.y + s.velocity.z * s.velocity.z);
    s.yawRate = turnRateToTheRight(rover);
    VECTOR3 weight = _V(0, 0, 0);
    if (rover.GetWeightVector(weight) && weight.y < 0.0) s.normalLoad = -weight.y;
    // The tank stays full in use: its mass is the rover's beside the empty mass.
    s.mass = oapiGetEmptyMass(rover.GetHandle()) + class_caps::kTankMaxMass;
    s.inertia = s.mass * class_caps::kPmi.y;
    s.driveThrust = class_caps::kThrust * (rover.GetThrusterLevel(thMain) - rover.GetThrusterLevel(thRetro));
    // Yaw left fires the right front and left rear thrusters, yaw right the others.
    s.thrustTorque = yawThrustTorque(levelThisStep(rover.GetThrusterLevel(fwdRight), last.left, manual.left),
                                     levelThisStep(rover.GetThrusterLevel(fwdLeft), last.right, manual.right),
                                     levelThisStep(rover.GetThrusterLevel(backRight), last.right, manual.right),
                                     levelThisStep(rover.GetThrusterLevel(backLeft), last.left, manual.left));
    return s;
}

namespace {

// A step the forces below can reckon with: in ground contact, of a length,
// on a rover with a mass.
bool reckonable(const StepStart &s) { return s.groundContact && s.stepLength > 0.0 && s.mass > 0.0; }

}  // namespace

double groundDrag(const StepStart &s, const GroundMemory &last) {
    if (!last.rolling || !(last.stepLength > 0.0) || s.velocity.z == 0.0) return 0.0;
    const double seen = s.mass * (s.velocity.z - last.expectedForward) / last.stepLength;  // N
    const double most = kGroundFrictionAlong * s.normalLoad;                             // N
    // Only against the travel: the ground drags, it does not push.
    const double against = s.velocity.z > 0.0 ? -seen : seen;
    const double drag = against < 0.0 ? 0.0 : against > most ? most : against;
    return s.velocity.z > 0.0 ? -drag : drag;
}

double brakeForceZ(const StepStart &s, double drag) {
    const double forward = s.velocity.z;  // m/s
    if (!reckonable(s) || forward == 0.0) return 0.0;
    const double travel = forward > 0.0 ? 1.0 : -1.0;
    // How far above kBrakeSpeed the step would end without the brake: the
    // excess now and what the drive thrusters and the ground add along the
    // travel (on a short step, only a rover already faster than
    // kBrakeSpeed brakes).
    double excess = s.speed - kBrakeSpeed;                                        // m/s
    if (excess > std::fabs(forward)) excess = std::fabs(forward);                 // never past a stop
    double force = s.mass * excess / s.stepLength + travel * (s.driveThrust + drag);  // N, against the travel
    if (force > kBrakeForce) force = kBrakeForce;
    if (!(force > 0.0)) return 0.0;
    return -travel * force;
}

void applyBrake(const VESSEL &rover, const StepStart &s, GroundMemory &memory) {
    // Slower than the brake speed by more than the thrust can add in the
    // step (the ground only drags): no brake, and no division for it.
    const bool near = (s.speed - kBrakeSpeed) * s.mass + std::fabs(s.driveThrust) * s.stepLength > 0.0;
    const double force = near ? brakeForceZ(s, groundDrag(s, memory)) : 0.0;
    memory.rolling = reckonable(s) && std::fabs(s.velocity.z) >= kRollingSpeed;
    if (memory.rolling) memory.expectedForward = s.velocity.z + (s.driveThrust + force) / s.mass * s.stepLength;
    memory.stepLength = s.stepLength;
    if (force != 0.0) rover.AddForce(_V(0, 0, force), _V(0, 0, 0));
}

double sideGripForceX(const StepStart &s) {
    const double sideways = s.velocity.x;  // m/s
    const double slip = std::fabs(sideways);
    if (!reckonable(s) || slip < kSideSlipDeadBand) return 0.0;
    const double fade = slip < kFadeSpeed ? std::sqrt(kFadeScale * slip) : 1.0;  // the host's share
    const double most = kGroundFrictionAcross * s.normalLoad * (1.0 - fade);   // N
    const double stop = s.mass * slip / s.stepLength;                          // N
    const double force = stop < most ? stop : most;
    return sideways > 0.0 ? -force : force;
}

void holdSideways(const VESSEL &rover, const StepStart &s) {
    const double force = sideGripForceX(s);
    if (force != 0.0) rover.AddForce(_V(force, 0, 0), _V(0, 0, 0));
}

double yawThrustTorque(double fwdRight, double fwdLeft, double backRight, double backLeft) {
    const double perThruster = class_caps::kThrust * class_caps::kYawArm;  // N m
    return perThruster * (fwdLeft + backRight - fwdRight - backLeft);
}

double turnRateLimit(const StepStart &s) {
    if (!(s.mass > 0.0)) return kTurnRateLimit;
    const double grip = kGroundFrictionAcross * s.normalLoad / s.mass;  // m/s^2 across
    const double curve = kTurnGripShare * grip;                        // m/s^2 a curve may take
    if (!(s.speed * kTurnRateLimit > curve)) return kTurnRateLimit;
    return curve / s.speed;
}

double groundTurnTorque(const StepStart &s, const GroundMemory &last) {
    if (!last.turning || !(last.stepLength > 0.0)) return 0.0;
    // Ended exactly at rest: the host held it landed, which is no torque.
    if (s.yawRate == 0.0 && s.speed == 0.0) return 0.0;
    const double seen = s.inertia * (s.yawRate - last.expectedRate) / last.stepLength;  // N m
    const double most = kGroundFrictionAcross * s.normalLoad * kTouchdownReach;         // N m
    return seen > most ? most : seen < -most ? -most : seen;
}

double turnBrakeTorque(const StepStart &s, double groundTorque) {
    if (!reckonable(s) || !(s.inertia > 0.0)) return 0.0;
    if (std::fabs(s.yawRate) < kTurnRateDeadBand && s.thrustTorque == 0.0) return 0.0;
    // The law: I dw/dt = (1 - share) T + G - D w, with D such that full
    // thrust holds the rate limit and G the ground's torque. Solved over the
    // step: the rate moves from w0 toward the rate the torques hold by the
    // factor 1 - exp(-dt D / I), whatever dt is.
    const double limit = turnRateLimit(s);                                    // rad/s
    const double damping = (1.0 - kTurnThrustShare) * kFullYawTorque / limit;  // N m s
    const double held = ((1.0 - kTurnThrustShare) * s.thrustTorque + groundTorque) / damping;  // rad/s
    const double end = held + (s.yawRate - held) * std::exp(-s.stepLength * damping / s.inertia);
    // What the host's step turns into that rate, less the thrusters' and
    // the ground's own parts.
    return s.inertia * (end - s.yawRate) / s.stepLength - s.thrustTorque - groundTorque;
}

double turnRateToTheRight(const VESSEL &rover) {
    VECTOR3 spin = _V(0, 0, 0);
    rover.GetAngularVel(spin);
    return -spin.y;
}

void limitTurn(const VESSEL &rover, const StepStart &s, GroundMemory &memory) {
    if (std::fabs(s.yawRate) < kTurnRateDeadBand && s.thrustTorque == 0.0) {  // not turning: nothing to limit
        memory.turning = false;
        return;
    }
    const double torque = turnBrakeTorque(s, groundTurnTorque(s, memory));
    memory.turning = torque != 0.0;
    if (memory.turning) memory.expectedRate = s.yawRate + (s.thrustTorque + torque) / s.inertia * s.stepLength;
    memory.stepLength = s.stepLength;
    if (torque == 0.0) return;
    // Along z at x = -arm (forward) and +arm (backward), as the yaw right
    // thrusters push: each gives torque/2 to the right.
    const double force = torque / (2.0 * kTurnForceArm);
    rover.AddForce(_V(0, 0, -force), _V(kTurnForceArm, 0, 0));
    rover.AddForce(_V(0, 0, force), _V(-kTurnForceArm, 0, 0));
}

bool drivingDocked(const VESSEL &rover, const THRUSTER_HANDLE *thrusters, size_t count) {
    const DOCKHANDLE dock = rover.DockCount() > 0 ? rover.GetDockHandle(0) : nullptr;
    if (dock == nullptr || rover.GetDockStatus(dock) == nullptr || !rover.GroundContact()) return false;
    for (size_t i = 0; i < count; ++i)
        if (rover.GetThrusterLevel(thrusters[i]) > 0.0) return true;
    return false;
}

}  // namespace surface
