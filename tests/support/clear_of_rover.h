// Where an ejected member must end: clear of the rover, standing upright.
// Shared by the tests of both hosts and named in the docs (real-host.md).
#pragma once

#include <cmath>

namespace testsupport {

// Clear of the rover: his centre, in the rover's frame, outside the rover's
// footprint (the rectangle of its touchdown points, x -1.6 .. 1.6 m,
// z -1.0 .. 1.0 m) grown by half a metre.
constexpr double kClearHalfWidth = 2.1;   // m, |x| beyond it
constexpr double kClearHalfLength = 1.5;  // m, |z| beyond it
inline bool clearOfRover(double x, double z) {
    return std::fabs(x) > kClearHalfWidth || std::fabs(z) > kClearHalfLength;
}

// Standing upright: on the ground at the crew vessel's standing height, its
// up axis within this of the vertical, not moving.
constexpr double kUprightDegrees = 2.0;
constexpr double kStandingHeight = 0.9;  // m, the crew vessel's origin above the ground
// m: how far the ground's springs may let him sink below it (the host's give
// about 3 cm per 100 kg of weight on the touchdown points; he stands at
// 0.855 m in the Linux port and in the stand-in host)
constexpr double kSpringGive = 0.15;
inline bool atStandingHeight(double y) { return y > kStandingHeight - kSpringGive && y < kStandingHeight + 0.02; }
// The cosine of the angle between its up axis and the vertical (the middle
// element of its rotation matrix on a flat ground).
inline bool upright(double upAxisVertical) {
    return upAxisVertical >= std::cos(kUprightDegrees * 3.14159265358979323846 / 180.0);
}

}  // namespace testsupport
