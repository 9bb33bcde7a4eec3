// What the ground and the rover's motion do to it each step: the readings
// the drive steps use, and the brake that holds it near 8 m/s in ground
// contact.
#pragma once

#include "../host/hostapi.h"
#include "drive.h"

namespace surface {

constexpr double kBrakeSpeed = 8.0;     // m/s; faster in ground contact brakes
constexpr double kBrakeForce = 9000.0;  // N, against the direction of travel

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
