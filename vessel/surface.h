// What the ground and the rover's motion do to it each step: the readings
// the drive steps use, the brake that holds it near 8 m/s in ground contact,
// and the turn limit that lets the yaw thrusters steer it there.
#pragma once

#include <cstddef>

#include "../host/hostapi.h"
#include "../host/hosttypes.h"
#include "body_figures.h"
#include "drive.h"

namespace surface {

constexpr double kBrakeSpeed = 8.0;     // m/s; faster in ground contact brakes
constexpr double kBrakeForce = 9000.0;  // N, against the direction of travel

// The turn limit. The yaw thrusters (1500 N m on a rover of under 0.5 t)
// would spin the rover like a top on a ground that holds little at a creep.
// In ground contact the rover holds back kTurnThrustShare of their torque
// and damps its turn rate, so that at full level they turn it at
// kTurnRateLimit and a turn dies away within a second after they stop.
// It is added before the host's step, so that it acts in the step whose
// thrust levels and turn rate it answers. Being linear in the rate, it
// neither chatters at the limit nor rings at rest, and taking a gentler
// share on long steps keeps it stable there.
constexpr double kTurnRateLimit = 1.5;    // rad/s (86 deg/s), about a quarter turn a second
constexpr double kTurnThrustShare = 0.6;  // of the yaw thrusters' torque, held back
constexpr double kTurnDamping = (1 - kTurnThrustShare) * 2 * class_caps::kThrust * class_caps::kYawArm /
                                kTurnRateLimit;  // N m s: 400, a time constant of 0.2 s on 83 kg m^2
// The most of the turn the damping stops in one step: past a step of about
// 0.08 s the damping takes this share instead.
constexpr double kTurnStopShare = 0.4;
// rad/s: slower is no turn to damp (a landed rover turns with its planet at
// about 3e-6 rad/s, and the host's resting vessel takes no force)
constexpr double kTurnRateDeadBand = 1e-3;
constexpr double kTurnForceArm = 1.0;  // m: the two forces act at x = +-1 m, along z

// What the turn limit reckons with, about the rover's up axis, positive
// turning to the right (the nose toward +x).
struct TurnInputs {
    bool groundContact;
    double yawRate;       // rad/s
    double thrustTorque;  // N m, of the yaw thrusters at their levels
    double inertia;       // kg m^2
    double stepLength;    // s, the step about to be taken
};

// The torque the rover adds (N m, to the right): kTurnThrustShare of the
// thrusters' torque held back, and kTurnDamping times the rate against the
// turn (at most kTurnStopShare of the turn in a step); 0 off the ground, and
// no damping below kTurnRateDeadBand.
double turnBrakeTorque(const TurnInputs &in);

// The yaw thrusters' torque (N m, to the right) at these levels: yaw left
// (right front forward, left rear backward) is negative.
double yawThrustTorque(double fwdRight, double fwdLeft, double backRight, double backLeft);

// The rover's turn rate to the right (rad/s). The host's angular velocity
// about the rover's y axis is positive while the nose turns to the left.
double turnRateToTheRight(const VESSEL &rover);

// The turn limit's step: in ground contact, adds the damping as a pair of forces along z
// at x = +-kTurnForceArm (no net force), both in the rover's frame.
void limitTurn(const VESSEL &rover, THRUSTER_HANDLE fwdRight, THRUSTER_HANDLE fwdLeft,
               THRUSTER_HANDLE backRight, THRUSTER_HANDLE backLeft, double stepLength);

// A docked pair of rovers stands one above the other (the docking port
// points up): driving it tumbles it, and a crash kills the crew. While the
// rover is docked and in ground contact and any of its thrusters fires, its
// status line says so.
constexpr char kDockedDriveWarning[] =
    "Warning: docked - a docked pair tips over when driven; undock first";

// True while the rover is docked at its port, in ground contact, with any
// of these thrusters firing.
bool drivingDocked(const VESSEL &rover, const THRUSTER_HANDLE *thrusters, size_t count);

// Writes the warning into the status line (size bytes) unless it already
// holds it; the line is otherwise left as it is.
void warnDockedDrive(char *statusLine, size_t size);

// Reads the step's airspeed and thruster levels, and the rudder level into
// rudderLevel, which the rover keeps.
drive::StepInputs readInputs(const VESSEL &rover, THRUSTER_HANDLE thMain,
                             THRUSTER_HANDLE thRetro, double &rudderLevel);

// The brake force along the rover's forward axis (N): against the forward
// airspeed component when in ground contact and faster than kBrakeSpeed;
// 0 otherwise, also when the forward component is exactly 0.
double brakeForceZ(bool groundContact, double airspeed, double forwardAirspeed);

// Adds the brake force at the rover's origin, both in the rover's frame.
void applyBrake(const VESSEL &rover, const drive::StepInputs &in);

}  // namespace surface
