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

double brakeForceZ(bool groundContact, double airspeed, double forwardAirspeed) {
    if (!groundContact || !(airspeed > kBrakeSpeed)) return 0.0;
    if (forwardAirspeed > 0.0) return -kBrakeForce;
    if (forwardAirspeed < 0.0) return kBrakeForce;
    return 0.0;
}

void applyBrake(const VESSEL &rover, const drive::StepInputs &in) {
    VECTOR3 local = _V(0, 0, 0);  // airspeed in the rover's own frame, z forward
    if (!rover.GetAirspeedVector(FRAME_LOCAL, local)) return;
    const double force = brakeForceZ(rover.GroundContact(), in.airspeed, local.z);
    if (force != 0.0) rover.AddForce(_V(0, 0, force), _V(0, 0, 0));
}

double yawThrustTorque(double fwdRight, double fwdLeft, double backRight, double backLeft) {
    const double perThruster = class_caps::kThrust * class_caps::kYawArm;  // N m
    return perThruster * (fwdLeft + backRight - fwdRight - backLeft);
}

double turnBrakeTorque(const TurnInputs &in) {
    if (!in.groundContact || !(in.stepLength > 0.0) || !(in.inertia > 0.0)) return 0.0;
    const double held = -kTurnThrustShare * in.thrustTorque;
    if (std::fabs(in.yawRate) < kTurnRateDeadBand) return held;
    // Linear in the rate at any step: a long step takes the gentler share.
    const double stopping = kTurnStopShare * in.inertia / in.stepLength;     // N m s
    const double damping = stopping < kTurnDamping ? stopping : kTurnDamping;  // N m s
    return held - damping * in.yawRate;
}

double turnRateToTheRight(const VESSEL &rover) {
    VECTOR3 spin = _V(0, 0, 0);
    rover.GetAngularVel(spin);
    return -spin.y;
}

void limitTurn(const VESSEL &rover, THRUSTER_HANDLE fwdRight, THRUSTER_HANDLE fwdLeft,
               THRUSTER_HANDLE backRight, THRUSTER_HANDLE backLeft, double stepLength) {
    if (!rover.GroundContact()) return;
    TurnInputs in;
    in.groundContact = true;
    in.yawRate = turnRateToTheRight(rover);
    in.thrustTorque = yawThrustTorque(rover.GetThrusterLevel(fwdRight), rover.GetThrusterLevel(fwdLeft),
                                      rover.GetThrusterLevel(backRight), rover.GetThrusterLevel(backLeft));
    // The tank stays full in use: its mass is the rover's beside the empty mass.
    in.inertia = (oapiGetEmptyMass(rover.GetHandle()) + class_caps::kTankMaxMass) * class_caps::kPmi.y;
    in.stepLength = stepLength;
    const double torque = turnBrakeTorque(in);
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

void warnDockedDrive(char *statusLine, size_t size) {
    if (size == 0 || std::strcmp(statusLine, kDockedDriveWarning) == 0) return;
    std::snprintf(statusLine, size, "%s", kDockedDriveWarning);
}

}  // namespace surface
