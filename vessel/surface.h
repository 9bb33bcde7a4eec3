// What the ground and the rover's motion do to it each step: the readings
// the drive steps use, and the forces the rover adds in ground contact: the
// brake that holds it near 8 m/s, the grip of its wheels across, and the
// turn limit that lets the yaw thrusters steer it on the spot and on a
// curve at speed.
#pragma once

#include <cstddef>

#include "../host/hostapi.h"
#include "../host/hosttypes.h"
#include "body_figures.h"
#include "drive.h"

namespace surface {

// Every force the rover adds here is reckoned before the host's step, from
// the state the step starts with and the step's own length, so that the
// host applies it in the step it answers and the rover moves alike at any
// host step, from a millisecond to the seconds of time acceleration: each
// takes at most what the step needs and never sends the rover back.

// ---------------------------------------------------------------- what a step starts with

// The ground's friction across a vessel's length: the host's coefficient for
// a vessel with three touchdown points, as the rover has.
constexpr double kGroundFrictionAcross = 0.5;
// The host lets its friction fade as sqrt(kFadeScale x speed) below
// kFadeSpeed, a law for skids: a rolling wheel grips across at any slip.
constexpr double kFadeSpeed = 10.0;  // m/s
constexpr double kFadeScale = 0.1;   // s/m

// The rover's motion and load at the start of a step, in its own frame
// (x right, y up, z forward).
struct StepStart {
    bool groundContact;
    VECTOR3 velocity;     // m/s, airspeed: over the ground
    double speed;         // m/s, its length
    double yawRate;       // rad/s, to the right (the nose toward +x)
    double normalLoad;    // N, the weight along the rover's down axis (0 when upside down)
    double mass;          // kg
    double inertia;       // kg m^2, about the up axis
    double driveThrust;   // N, of main and retro along z (forward positive)
    double thrustTorque;  // N m, of the yaw thrusters to the right
    double stepLength;    // s, the step about to be taken
};

// The yaw groups' manual levels (the user's keys and joystick) of a step.
// The host adds a group's manual level to its own within its step, after
// the rover's call before it, where a thruster's level still reads the last
// step's: known for the coming step, it tells what the thrusters will fire.
struct ManualYaw {
    double left = 0, right = 0;  // 0 .. 1, of THGROUP_ATT_YAWLEFT and THGROUP_ATT_YAWRIGHT
};

// A thruster's level in the coming step: the last step's, less the manual
// level it had then, plus the one asked now, within 0 .. 1.
double levelThisStep(double lastLevel, double lastManual, double manual);

// Reads what the forces below reckon with, for a step of stepLength, and
// keeps the yaw groups' manual levels for the next step.
StepStart readStepStart(const VESSEL &rover, THRUSTER_HANDLE thMain, THRUSTER_HANDLE thRetro,
                        THRUSTER_HANDLE fwdRight, THRUSTER_HANDLE fwdLeft, THRUSTER_HANDLE backRight,
                        THRUSTER_HANDLE backLeft, double stepLength, ManualYaw &manual);

// What the rover learns from one step for the next: on a long step the
// ground's own forces (its friction as the rover rolls, turns and slides)
// act for the whole step, where on a short one the brake and the damping
// answer them step by step. The host's torque about the up axis and force
// along the rover beyond the thrusters' and the rover's own, seen over the
// last step, are taken to act again in the next. A landed rover the host
// releases stands still for one of its frames, which is no force of the
// ground's: nothing is learnt from a step that ended exactly at rest, and
// the drag only from a step begun rolling.
struct GroundMemory {
    double stepLength = 0;       // s, of the last step
    bool turning = false;        // the turn limit acted in the last step
    double expectedRate = 0;     // rad/s, to the right: its end without the ground's torque
    bool rolling = false;        // the last step began rolling
    double expectedForward = 0;  // m/s: its forward speed at the end without the ground's drag
};
// Rolling slower than this, a step teaches the brake nothing.
constexpr double kRollingSpeed = 1.0;  // m/s
// The ground's friction along a vessel's length: the host's coefficient for
// three touchdown points; the drag learnt is at most this times the load.
constexpr double kGroundFrictionAlong = 0.1;

// ---------------------------------------------------------------- the brake

constexpr double kBrakeSpeed = 8.0;     // m/s; faster in ground contact brakes
constexpr double kBrakeForce = 9000.0;  // N, against the direction of travel

// The ground's drag along the rover's forward axis (N, forward positive)
// the last step showed: against the travel, at most kGroundFrictionAlong
// times the load; 0 when the last step taught nothing.
double groundDrag(const StepStart &s, const GroundMemory &last);

// The brake force along the rover's forward axis (N), in ground contact,
// against the forward airspeed component: what takes, in this step, the
// excess over kBrakeSpeed the step would end with (the excess now and what
// the drive thrusters and the ground's drag add along the travel), at most
// kBrakeForce, and never more than the forward component itself (the brake
// may stop the rover, it never reverses it); 0 when the step would not end
// faster than kBrakeSpeed, off the ground, and when the forward component
// is exactly 0.
double brakeForceZ(const StepStart &s, double drag = 0.0);

// Adds the brake force at the rover's origin, both in the rover's frame,
// and keeps what the next step learns from.
void applyBrake(const VESSEL &rover, const StepStart &s, GroundMemory &memory);

// ---------------------------------------------------------------- the wheels' grip across

// Below this sideways speed the rover adds no grip: a rover coming to rest
// is left to the host, which lands a vessel that no force moves.
constexpr double kSideSlipDeadBand = 0.01;  // m/s

// The force across (N, along x): against the sideways speed, what stops it
// in this step, at most the part of the ground's grip across
// (kGroundFrictionAcross times the load) that the host's fading friction
// leaves out; 0 off the ground and below kSideSlipDeadBand.
double sideGripForceX(const StepStart &s);

// Adds the grip at the rover's origin (no torque), both in its frame.
void holdSideways(const VESSEL &rover, const StepStart &s);

// ---------------------------------------------------------------- the turn limit

// The yaw thrusters (1500 N m on a rover of under 0.5 t) would spin the
// rover like a top on a ground that holds little at a creep. In ground
// contact the rover holds back kTurnThrustShare of their torque and damps
// its turn rate, so that at full level they turn it at the turn rate limit
// and a turn dies away within a second after they stop. The limit is
// kTurnRateLimit on the spot, and at speed what the ground's grip across can
// hold on a curve: kTurnGripShare of the grip's acceleration over the speed.
// The rate follows this law exactly over the step, whatever its length: it
// moves from where it is toward the rate the thrust holds, never past it.
constexpr double kTurnRateLimit = 1.5;    // rad/s (86 deg/s), about a quarter turn a second
constexpr double kTurnThrustShare = 0.6;  // of the yaw thrusters' torque, held back
constexpr double kTurnGripShare = 0.8;    // of the grip across, for the curve
constexpr double kFullYawTorque = 2 * class_caps::kThrust * class_caps::kYawArm;  // N m, one group at full level
// rad/s: slower is no turn to damp (a landed rover turns with its planet at
// about 3e-6 rad/s, and the host's resting vessel takes no force)
constexpr double kTurnRateDeadBand = 1e-3;
constexpr double kTurnForceArm = 1.0;  // m: the two forces act at x = +-1 m, along z
// The farthest touchdown point from the rover's up axis (the rear corners,
// 1.6 m out and 1 m back): the ground's friction turns the rover about it
// with at most kGroundFrictionAcross times the load at this arm.
constexpr double kTouchdownReach = 1.887;  // m

// The turn rate the yaw thrusters at full level hold (rad/s): kTurnRateLimit,
// or less at speed, what kTurnGripShare of the grip across holds on a curve.
double turnRateLimit(const StepStart &s);

// The ground's torque about the up axis (N m, to the right) the last step
// showed, bounded by what the ground's friction can give; 0 when the last
// step taught nothing.
double groundTurnTorque(const StepStart &s, const GroundMemory &last);

// The torque the rover adds (N m, to the right) so that the step, with the
// ground's torque as estimated, ends at the rate of the law above; 0 off the
// ground, and at rest below kTurnRateDeadBand with the thrusters off.
double turnBrakeTorque(const StepStart &s, double groundTorque = 0.0);

// The yaw thrusters' torque (N m, to the right) at these levels: yaw left
// (right front forward, left rear backward) is negative.
double yawThrustTorque(double fwdRight, double fwdLeft, double backRight, double backLeft);

// The rover's turn rate to the right (rad/s). The host's angular velocity
// about the rover's y axis is positive while the nose turns to the left.
double turnRateToTheRight(const VESSEL &rover);

// The turn limit's step: adds its torque as a pair of forces along z at
// x = +-kTurnForceArm (no net force), both in the rover's frame, and keeps
// what the next step learns from.
void limitTurn(const VESSEL &rover, const StepStart &s, GroundMemory &memory);

// A docked pair of rovers stands one above the other (the docking port
// points up): driving it tumbles it, and a crash kills the crew. While the
// rover is docked and in ground contact and any of its thrusters fires, its
// debug line says so (status_display.h: what the line shows, and when).
constexpr char kDockedDriveWarning[] =
    "Warning: docked - a docked pair tips over when driven; undock first";

// True while the rover is docked at its port, in ground contact, with any
// of these thrusters firing.
bool drivingDocked(const VESSEL &rover, const THRUSTER_HANDLE *thrusters, size_t count);

// Reads the step's airspeed and thruster levels, and the rudder level into
// rudderLevel, which the rover keeps.
drive::StepInputs readInputs(const VESSEL &rover, THRUSTER_HANDLE thMain,
                             THRUSTER_HANDLE thRetro, double &rudderLevel);

}  // namespace surface
