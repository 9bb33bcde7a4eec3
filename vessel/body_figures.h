// Figures of the rover's physical set-up that the per-step update reckons
// with too.
#pragma once

#include "../host/hostapi.h"

namespace class_caps {

constexpr VECTOR3 kPmi = {{0.43, 0.45, 0.25}};  // m^2, inertia per unit of mass
constexpr double kTankMaxMass = 10.0;           // kg; it never runs dry in use (see kIsp)
constexpr double kThrust = 750.0;               // N, every thruster
constexpr double kYawArm = 1.0;                 // m, each yaw thruster's distance from the long axis

}  // namespace class_caps
