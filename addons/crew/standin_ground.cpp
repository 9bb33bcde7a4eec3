// Standing, landing and the ejection's throw on a host's ground. The crew
// vessel sets its own state before every step, so that it stands and walks
// without relying on friction, and only through what every host reads alike:
// a free-flight status (a position relative to the body it stands on, moving
// with that body's ground) and its own rotation matrix. So it behaves the
// same on the stand-in host's plain and on a turning planet of the host's
// Linux port, whose ground holds little at a creep. It sets itself down as
// it stood, without a velocity, and turns itself upright only when it leans
// by more than kUprightEnough, so that a member at rest stays at rest to the
// host instead of sinking into its contact springs at every step.
#include <cmath>

#include "standin_vessel.h"

namespace crew_standin {
namespace {

constexpr double kCreepSpeed = 0.1;  // m/s: slower than this over the ground, a member stands
// m across the ground from where an ejected member leaves to where he would
// land at the height he left from: clear of a rover 3.2 m wide grown by half
// a metre, also where he lands higher (on a ground that held him at his
// start, the Linux port's, he comes down after 80 % of that)
constexpr double kThrowDistance = 4.0;
constexpr double kMinRiseSpeed = 0.5;    // m/s: a flight time is reckoned from at least this
constexpr double kMaxThrowSpeed = 10.0;  // m/s across the ground, whatever the gravity
// rad: a lean this small is left as it is, so that a member standing still
// in the host's eyes is not turned again every step by rounding
constexpr double kUprightEnough = 1e-6;

double length(const VECTOR3 &a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// a * b for row-major 3x3 matrices.
MATRIX3 product(const MATRIX3 &a, const MATRIX3 &b) {
    MATRIX3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.data[3 * i + j] = a.data[3 * i] * b.data[j] + a.data[3 * i + 1] * b.data[3 + j] +
                                a.data[3 * i + 2] * b.data[6 + j];
    return r;
}

}  // namespace

CrewVessel::Stance CrewVessel::stance() const {
    Stance s;
    GetStatus(s.status);
    GetRotationMatrix(s.rotation);
    s.upright = uprightAxes();
    return s;
}

// Its own frame stood upright: the axes, in its own frame, of a frame whose
// y points up (against its weight) and whose z points ahead across the
// ground. A member keeps to it, so that he neither leans nor walks into the
// ground, whatever attitude he was given when he left.
MATRIX3 CrewVessel::uprightAxes() const {
    const MATRIX3 same = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    VECTOR3 weight;
    if (!GetWeightVector(weight)) return same;
    const double w = length(weight);
    if (!(w > 0)) return same;
    const VECTOR3 up = _V(-weight.x / w, -weight.y / w, -weight.z / w);
    VECTOR3 ahead = _V(-up.z * up.x, -up.z * up.y, 1 - up.z * up.z);  // z less its upward part
    const double a = length(ahead);
    if (!(a > 1e-6)) return same;  // lying on its face: no way ahead to keep
    ahead = _V(ahead.x / a, ahead.y / a, ahead.z / a);
    const VECTOR3 right = _V(up.y * ahead.z - up.z * ahead.y, up.z * ahead.x - up.x * ahead.z,
                             up.x * ahead.y - up.y * ahead.x);
    return MATRIX3{{right.x, up.x, ahead.x, right.y, up.y, ahead.y, right.z, up.z, ahead.z}};
}

// Stands upright, moved by step (m, across the ground: x to the right, z
// ahead) and turned by angle (rad, to the right), moving with the ground
// beneath it and not turning. A landed status is not used: it means a place
// on a planet's map to one host and a place on a plain to another.
void CrewVessel::moveOnGround(const VECTOR3 &step, double angle) const { moveOnGround(stance(), step, angle); }
void CrewVessel::moveOnGround(Stance stance, const VECTOR3 &step, double angle) const {
    const MATRIX3 &R = stance.rotation, &upright = stance.upright;
    VESSELSTATUS &status = stance.status;
    const VECTOR3 across = _V(step.x, 0, step.z);
    Local2Rel(_V(upright.m11 * across.x + upright.m13 * across.z, upright.m21 * across.x + upright.m23 * across.z,
                 upright.m31 * across.x + upright.m33 * across.z),
              status.rpos);
    VECTOR3 overGround;  // its velocity over the ground, global axes
    if (GetAirspeedVector(FRAME_GLOBAL, overGround)) status.rvel = minus(status.rvel, overGround);
    status.vrot = _V(0, 0, 0);
    status.status = 0;
    DefSetState(&status);
    const bool leaning = std::fabs(upright.m12) > kUprightEnough || std::fabs(upright.m32) > kUprightEnough;
    if (angle == 0 && !leaning) return;
    const MATRIX3 stood = product(R, upright);
    if (angle == 0) return SetRotationMatrix(stood);
    const double c = std::cos(angle), s = std::sin(angle);
    SetRotationMatrix(product(stood, MATRIX3{{c, 0, s, 0, 1, 0, -s, 0, c}}));
}

// The ejection's throw: the rover's upward push kept, and a sideways speed
// along its own left that brings it down kThrowDistance away, reckoned for
// landing at the height it starts from.
void CrewVessel::throwClear() const {
    VESSELSTATUS status;
    GetStatus(status);
    MATRIX3 R;
    GetRotationMatrix(R);
    VECTOR3 weight, horizon;
    const double mass = kSuitMass + member_.weight;
    double gravity = 0;  // m/s^2
    if (GetWeightVector(weight) && mass > 0) gravity = length(weight) / mass;
    double rise = kMinRiseSpeed;
    if (GetAirspeedVector(FRAME_HORIZON, horizon) && horizon.y > rise) rise = horizon.y;
    double across = kMaxThrowSpeed;
    if (gravity > 0) across = std::fmin(kThrowDistance * gravity / (2 * rise), kMaxThrowSpeed);
    const VECTOR3 left = _V(-R.m11 * across, -R.m21 * across, -R.m31 * across);  // its -x, global axes
    status.rvel = _V(status.rvel.x + left.x, status.rvel.y + left.y, status.rvel.z + left.z);
    status.status = 0;
    DefSetState(&status);
}

// Its speed along the vertical is downward or nil.
bool CrewVessel::comingDown() const {
    VECTOR3 horizon;
    return GetAirspeedVector(FRAME_HORIZON, horizon) && !(horizon.y > 0);
}

// Moving over the ground, but slower than anyone walks.
bool CrewVessel::creeping() const {
    VECTOR3 v;
    if (!GetAirspeedVector(FRAME_GLOBAL, v)) return false;
    const double speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return speed > 0 && speed < kCreepSpeed;
}

}  // namespace crew_standin
