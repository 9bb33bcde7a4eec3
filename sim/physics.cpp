// Motion of the stand-in host's vessels, one fixed step at a time.
//
// Every step, for every vessel: thrusters burn propellant; then, with
// dynamics on, the forces of the step (thrusters at their positions and
// directions, AddForce, gravity, ground contact at the contact points) give
// linear and angular accelerations, integrated with semi-implicit Euler.
// Ground contact is a spring and damper per contact point, sized so that a
// vessel at rest sinks about 1 cm, with little friction along the vessel's
// forward axis and much across it; friction never reverses a point's
// sliding within one step. With dynamics off, vessels move on with their
// velocity and angular velocity, and tests set every reading directly.
#include <algorithm>
#include <cmath>

#include "internal.h"

namespace sim {

namespace {

constexpr double kStaticSag = 0.01;           // m a resting vessel sinks into the ground
constexpr double kDampingRatio = 0.7;         // of each contact spring
constexpr double kFrictionForward = 0.02;     // along the vessel's forward axis
constexpr double kFrictionAcross = 0.8;       // across it
constexpr double kLandedSpeed = 0.05;         // m/s: slower than this in contact counts as landed

VECTOR3 unit(const VECTOR3 &v) {
    double l = length(v);
    return l > 0 ? scale(v, 1.0 / l) : _V(0, 0, 0);
}

// Keeps R a rotation: Gram-Schmidt on its columns.
MATRIX3 orthonormal(const MATRIX3 &r) {
    VECTOR3 x = unit(_V(r.m11, r.m21, r.m31));
    VECTOR3 y = _V(r.m12, r.m22, r.m32);
    y = unit(sub(y, scale(x, dot(x, y))));
    VECTOR3 z = cross(x, y);
    return MATRIX3{{x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z}};
}

double signedCap(double speed, double limit) {
    double magnitude = std::min(limit, std::fabs(speed));
    return speed > 0 ? -magnitude : magnitude;
}

}  // namespace

std::vector<VECTOR3> contactPoints(const Vessel &v) {
    if (!v.touchdownSet) return {_V(0, 0, 0)};
    return {v.touchdown[0], v.touchdown[1], v.touchdown[2]};
}

void World::Impl::settleOnGround(Vessel &v) {
    double lowest = 0;
    bool first = true;
    for (const VECTOR3 &p : contactPoints(v)) {
        double y = mul(v.rotation, p).y;
        if (first || y < lowest) lowest = y;
        first = false;
    }
    v.position.y = -lowest;
}

void World::Impl::physics(double dt) {
    const double g = settings.gravity;
    for (auto &p : vessels) {
        Vessel &v = *p;
        VECTOR3 forceLocal = _V(0, 0, 0), torqueLocal = _V(0, 0, 0);
        for (auto &t : v.thrusters) {
            if (t->level <= 0 || t->tank == nullptr || t->tank->mass <= 0) continue;
            VECTOR3 f = scale(unit(t->dir), t->level * t->maxThrust);
            forceLocal = add(forceLocal, f);
            torqueLocal = add(torqueLocal, cross(t->pos, f));
            if (t->isp0 > 0) {
                double flow = t->level * t->maxThrust / (t->isp0 * (t->tank->efficiency > 0 ? t->tank->efficiency : 1));
                t->tank->mass = std::max(0.0, t->tank->mass - flow * dt);  // kg
            }
        }
        for (const Vessel::Force &f : v.forcesThisStep) {
            forceLocal = add(forceLocal, f.force);
            torqueLocal = add(torqueLocal, cross(f.point, f.force));
        }
        v.forcesThisStep.clear();

        double mass = v.emptyMass;
        for (auto &t : v.tanks) mass += t->mass;
        if (!settings.dynamics || mass <= 0) {
            v.position = add(v.position, scale(v.velocity, dt));
            v.rotation = turned(v.rotation, v.angularVelocity, dt);
            continue;
        }

        VECTOR3 force = add(mul(v.rotation, forceLocal), _V(0, -g * mass, 0));
        std::vector<VECTOR3> points = contactPoints(v);
        double share = mass / static_cast<double>(points.size());
        double k = share * g / kStaticSag;                          // N/m per point
        double c = 2 * kDampingRatio * std::sqrt(k * share);        // N s/m per point
        VECTOR3 forward = mul(v.rotation, _V(0, 0, 1));
        forward.y = 0;
        if (length(forward) < 1e-9) forward = _V(0, 0, 1);  // standing on its tail: any heading
        forward = unit(forward);
        VECTOR3 across = cross(_V(0, 1, 0), forward);
        bool contact = false;
        for (const VECTOR3 &pl : points) {
            VECTOR3 pg = add(v.position, mul(v.rotation, pl));
            double depth = -pg.y;
            if (depth <= 0) continue;
            contact = true;
            VECTOR3 vp = add(v.velocity, mul(v.rotation, cross(v.angularVelocity, pl)));
            double normal = std::max(0.0, k * depth - c * vp.y);
            double stop = share / dt;  // what stops the point's sliding within this step
            double along = signedCap(dot(vp, forward), kFrictionForward * normal / stop) * stop;
            double side = signedCap(dot(vp, across), kFrictionAcross * normal / stop) * stop;
            VECTOR3 fc = add(_V(0, normal, 0), add(scale(forward, along), scale(across, side)));
            force = add(force, fc);
            torqueLocal = add(torqueLocal, cross(pl, tmul(v.rotation, fc)));
        }

        v.velocity = add(v.velocity, scale(force, dt / mass));
        v.position = add(v.position, scale(v.velocity, dt));

        // Principal moments: the PMI is per unit of mass.
        VECTOR3 inertia = scale(v.pmi, mass);
        for (double &i : inertia.data)
            if (!(i > 0)) i = mass;
        const VECTOR3 &w = v.angularVelocity;
        VECTOR3 gyro = cross(w, _V(inertia.x * w.x, inertia.y * w.y, inertia.z * w.z));
        VECTOR3 net = sub(torqueLocal, gyro);
        v.angularVelocity = add(w, _V(net.x / inertia.x * dt, net.y / inertia.y * dt, net.z / inertia.z * dt));
        v.rotation = orthonormal(turned(v.rotation, v.angularVelocity, dt));
        v.landed = contact && length(v.velocity) < kLandedSpeed;
    }
}

}  // namespace sim
