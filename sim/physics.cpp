// Motion of the stand-in host's vessels: rigid bodies on a flat plain.
//
// Whatever the host's step, the motion is integrated in sub-steps chosen from
// what the body needs, so that the result does not depend on the step and a
// step of 10 s is as stable as one of 1 ms. Vessels docked to each other,
// directly or through others, move as one rigid body; docking joins their
// momenta.
//
// The ground is the real host's (see the constants below, each with the
// host's file and law, and docs/real-host.md): each touchdown point below
// the ground is a spring and damper of its own stiffness and damping (set by
// the vessel's touchdown set-up, as the host derives them), pushing with at
// most kMaxCompression of its depth, with friction along the vessel's
// touchdown axis and across it, each the point's coefficient times its
// spring's push at no more than kFrictionDepth of compression, fading as the
// square root of the point's speed below kFadeSpeed. The host integrates
// these once per frame; here they are integrated in sub-steps, so that the
// result does not depend on the host's step. Where the host's laws name its
// frame (how far friction may stop a vessel, the frame a released vessel
// stands still), the frame of its fixed step of 0.05 s is taken.
//
// The sub-step: the springs are integrated implicitly (contact_solver.h),
// which keeps the stiffest of them stable at any sub-step; for accuracy a
// sub-step spans at most one radian of the fastest of these oscillations
// (each point's stiffness over the body's effective mass at it), a turn of
// the body of kMaxTurn, and kMaxSubStep.
//
// One sub-step of a body:
//  1. applied forces: thrusters (level times maximum thrust along their
//     direction, at their position, while their tank holds propellant, which
//     they draw at thrust / (Isp x efficiency)), the AddForce calls of the
//     host step, gravity. The velocity takes them; the angular velocity takes
//     the torque with the gyroscopic term, by a fourth-order Runge-Kutta step
//     of Euler's equations, so that a body spinning freely keeps its energy
//     at long sub-steps too;
//  2. friction at the points below the ground, from the velocities at the
//     start of the sub-step, as impulses;
//  3. the springs and dampers of those points, as impulses (contact_solver.h);
//  4. position and attitude follow the mean of the velocities at both ends of
//     the sub-step: exact under constant forces, and at rest where both are 0.
//
// Rest, as the host lands a vessel: a body in contact that no force moves,
// slower than kLandingCreep and turning slower than kLandingTurn for
// kLandingTime, comes to rest where it stands: velocity and angular velocity
// exactly 0, status landed. A resting body does not move at all, to the bit,
// until a thruster fires or a force is added (it is released, stands still
// for kReleaseTime and then moves), or a test moves it (anything but zero
// velocity, or no contact, wakes it), or a module sets its state other than
// as it stood: a state set that moves it along the plain and turns it about
// the vertical, without a velocity, leaves it at rest
// (World::Impl::standsAsItRested). A vessel set down as landed stands where
// its springs carry its weight.
//
// Placed below the ground (by a scenario, a state set, new touchdown points)
// deeper than the springs would hold it: at the next step the vessel is put
// on the ground, with a warning, rather than pushed out by springs that
// would give it the energy of their depth.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "contact_solver.h"
#include "internal.h"

namespace sim {

namespace {

constexpr double kMaxSubStep = 0.02;        // s
constexpr double kMinSubStep = 1e-4;        // s, however fast a body spins
constexpr double kContactRadians = 1.0;     // rad of the fastest contact oscillation in one sub-step
constexpr double kMaxTurn = 0.05;           // rad a body turns in one sub-step
constexpr double kContactTolerance = 1e-3;  // m above the ground still counts as contact
// A vessel placed deeper than this many times the compression under its own
// weight is set on the ground: the springs would push it out faster than it
// would fall from that depth, where from shallower they push it out gently,
// never off the ground.
constexpr double kPlacedDepth = 4.0;

// The real host's ground, its laws and constants (host's Vessel.cpp and
// VesselBase.cpp at the port's revision named in docs/real-host.md).
//
// Friction at each touchdown point below the ground, along the vessel's
// touchdown axis (first point from the middle of the second and third) and
// across it: the coefficient times the spring's push at a compression of at
// most kFrictionDepth, against the point's speed, fading below kFadeSpeed.
constexpr double kFrictionDepth = 0.1;  // m (host's Vessel.cpp, surface forces: press for friction)
constexpr double kFadeSpeed = 10.0;     // m/s (host's Vessel.cpp, surface forces: fade below it)
constexpr double kFadeScale = 0.1;      // s/m: the fade is sqrt(kFadeScale x speed) (the same law)
// The host holds a vessel's total friction along each axis to what stops
// its centre of mass in one of its own steps; it takes one step per frame,
// so the law is written here with the frame of its fixed step, 0.05 s
// (host's Vessel.cpp, surface forces: the limit against velocity reversal).
constexpr double kFrictionStopTime = 0.05;  // s
// The suspension of a vessel without touchdown points (its origin): the
// host's default points' (N/m, N s/m; host's Vessel.cpp, defaults).
constexpr double kDefaultStiffness = 1e6;
constexpr double kDefaultDamping = 1e5;
// Coming to rest (host's VesselBase.cpp, landing check): in contact, no force applied,
// moving less than kLandingCreep (1e-4 m^2/s of squared distance over 0.1 s)
// and turning slower than kLandingTurn, for kLandingTime.
constexpr double kLandingCreep = 0.0316227766016838;  // m/s: sqrt(1e-4 / 0.1)
constexpr double kLandingTurn = 1e-4;                  // rad/s
constexpr double kLandingTime = 5.0;                   // s
// A vessel at rest that a force acts on is released and stands still for
// one frame, moving from the next (host's Vessel.cpp, landed update); the host
// takes one step per frame, so the frame is written here as its fixed
// step's.
constexpr double kReleaseTime = 0.05;  // s

VECTOR3 unit(const VECTOR3 &v) {
    double l = length(v);
    return l > 0 ? scale(v, 1.0 / l) : _V(0, 0, 0);
}

bool docked(const Vessel &v) {
    for (const auto &d : v.docks)
        if (d->docked != nullptr) return true;
    return false;
}

// v of length 1. A rotation turned by a sub-step keeps its columns of length
// 1 to rounding: those a Newton step of 1/sqrt brings back, to rounding,
// without a square root and a division.
VECTOR3 normalised(const VECTOR3 &v) {
    const double l2 = dot(v, v);
    if (std::fabs(l2 - 1) < 1e-8) return scale(v, 1.5 - 0.5 * l2);
    return unit(v);
}

// Keeps R a rotation: Gram-Schmidt on its columns.
MATRIX3 orthonormal(const MATRIX3 &r) {
    VECTOR3 x = normalised(_V(r.m11, r.m21, r.m31));
    VECTOR3 y = _V(r.m12, r.m22, r.m32);
    y = normalised(sub(y, scale(x, dot(x, y))));
    VECTOR3 z = cross(x, y);
    return MATRIX3{{x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z}};
}

MATRIX3 transpose(const MATRIX3 &m) { return MATRIX3{{m.m11, m.m21, m.m31, m.m12, m.m22, m.m32, m.m13, m.m23, m.m33}}; }

MATRIX3 inverse(const MATRIX3 &m) {
    double c11 = m.m22 * m.m33 - m.m23 * m.m32, c12 = m.m23 * m.m31 - m.m21 * m.m33, c13 = m.m21 * m.m32 - m.m22 * m.m31;
    double det = m.m11 * c11 + m.m12 * c12 + m.m13 * c13;
    double d = 1.0 / det;
    return MATRIX3{{c11 * d, (m.m13 * m.m32 - m.m12 * m.m33) * d, (m.m12 * m.m23 - m.m13 * m.m22) * d,
                    c12 * d, (m.m11 * m.m33 - m.m13 * m.m31) * d, (m.m13 * m.m21 - m.m11 * m.m23) * d,
                    c13 * d, (m.m12 * m.m31 - m.m11 * m.m32) * d, (m.m11 * m.m22 - m.m12 * m.m21) * d}};
}

double vesselMass(const Vessel &v) {
    double m = v.emptyMass;
    for (auto &t : v.tanks) m += t->mass;
    return m;
}

// Principal moments (kg m^2): the PMI is per unit of mass; a missing one
// counts as 1 m^2 so that no body has a zero moment.
VECTOR3 principalMoments(const Vessel &v, double mass) {
    VECTOR3 inertia = scale(v.pmi, mass);
    for (double &i : inertia.data)
        if (!(i > 0)) i = mass;
    return inertia;
}

// A vessel as part of a body: its frame relative to the body's.
struct Member {
    Vessel *vessel;
    double mass;
    MATRIX3 q;                // vessel frame -> body frame
    VECTOR3 o;                // vessel origin from the centre of mass, body frame
    VECTOR3 along, across;  // its friction axes over the ground, global frame, this sub-step
};

struct ContactPoint {
    VECTOR3 r;      // from the centre of mass, body frame
    double stiffness, damping;  // N/m, N s/m
    double muAlong, muAcross;   // friction coefficients
    size_t member;  // the member it belongs to
};

// A contact point below the ground as a sub-step starts.
struct Pressed {
    const ContactPoint *point;
    VECTOR3 r;         // from the centre of mass, global
    double depth;      // m below the ground
    VECTOR3 velocity;  // m/s, global
};

// One point's friction force in a sub-step, before the member's limit.
struct Rub {
    VECTOR3 r;             // from the centre of mass, global
    double along, across;  // N along the member's axes
    size_t member;
};

// A rigid body: one vessel, or vessels docked together.
struct Body {
    std::vector<Member> members;
    double mass = 0;
    VECTOR3 x{}, v{}, w{};  // centre of mass (global), its velocity (global), angular velocity (body frame)
    MATRIX3 R{}, I{}, Iinv{};
    std::vector<ContactPoint> contacts;
    std::vector<Pressed> pressed;  // pressDown()'s
    std::vector<Rub> rubs;  // friction()'s
    ContactSolver solver;  // contact()'s
    double fastestContact = 0;   // rad/s: the fastest contact spring's frequency as the point sees it
    bool resting = false;        // at rest on the ground, every member landed

    VECTOR3 pointVelocity(const VECTOR3 &r) const { return add(v, mul(R, cross(w, r))); }
};

// The one body record the physics fills for each body in turn: its lists
// keep their capacity, so that moving bodies allocates nothing once they
// have grown. It holds nothing from one use to the next.
Body &bodyRecord() {
    static Body body;
    return body;
}

// The body of the vessels given, from their current state: the root's axes,
// the members' total mass, momentum and angular momentum. Fills the body
// record and returns it.
Body &makeBody(const std::vector<Vessel *> &vessels) {
    Body &b = bodyRecord();
    b.members.clear();
    b.contacts.clear();
    b.mass = 0;
    b.x = b.v = b.w = VECTOR3{};
    b.R = b.I = b.Iinv = MATRIX3{};
    b.fastestContact = 0;
    b.resting = true;
    Vessel &root = *vessels[0];
    b.R = root.rotation;
    for (Vessel *v : vessels) {
        double m = vesselMass(*v);
        b.members.push_back({v, m, {}, {}, {}, {}});
        b.mass += m;
        b.x = add(b.x, scale(v->position, m));
        b.v = add(b.v, scale(v->velocity, m));
        b.resting = b.resting && atRest(*v);
    }
    b.x = scale(b.x, 1.0 / b.mass);
    b.v = scale(b.v, 1.0 / b.mass);
    if (vessels.size() == 1) {
        // Kept exact: a single vessel's frame is the body's.
        Member &m = b.members[0];
        m.q = identity();
        m.o = _V(0, 0, 0);
        VECTOR3 p = principalMoments(root, m.mass);
        b.I = MATRIX3{{p.x, 0, 0, 0, p.y, 0, 0, 0, p.z}};
        b.Iinv = MATRIX3{{1 / p.x, 0, 0, 0, 1 / p.y, 0, 0, 0, 1 / p.z}};
        b.w = root.angularVelocity;
        return b;
    }
    VECTOR3 L{};
    b.I = MATRIX3{{0, 0, 0, 0, 0, 0, 0, 0, 0}};
    for (Member &m : b.members) {
        // Kept rotations, so that the members' frames do not drift apart.
        m.q = m.vessel == &root ? identity() : orthonormal(mul(transpose(b.R), m.vessel->rotation));
        m.o = tmul(b.R, sub(m.vessel->position, b.x));
        VECTOR3 p = principalMoments(*m.vessel, m.mass);
        MATRIX3 own = mul(mul(m.q, MATRIX3{{p.x, 0, 0, 0, p.y, 0, 0, 0, p.z}}), transpose(m.q));
        double oo = dot(m.o, m.o);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                b.I.data[i * 3 + j] += own.data[i * 3 + j] + m.mass * ((i == j ? oo : 0) - m.o.data[i] * m.o.data[j]);
        VECTOR3 spin = mul(own, mul(m.q, m.vessel->angularVelocity));
        VECTOR3 orbit = scale(cross(m.o, tmul(b.R, sub(m.vessel->velocity, b.v))), m.mass);
        L = add(L, add(spin, orbit));
    }
    b.Iinv = inverse(b.I);
    b.w = mul(b.Iinv, L);
    return b;
}

void writeBack(const Body &b) {
    for (const Member &m : b.members) {
        Vessel &v = *m.vessel;
        v.rotation = b.members.size() == 1 || m.vessel == b.members[0].vessel ? b.R : orthonormal(mul(b.R, m.q));
        v.position = add(b.x, mul(b.R, m.o));
        v.velocity = b.pointVelocity(m.o);
        v.angularVelocity = tmul(m.q, b.w);
        v.landed = b.resting;
    }
}

// Depth of a body-frame point below the ground (negative above it).
double depthOf(const Body &b, const VECTOR3 &r) { return -(b.x.y + mul(b.R, r).y); }

// How fast a contact point's spring rings, squared ((rad/s)^2), as the
// point sees the body: its stiffness over the body's effective mass at the
// point, pushed upward (up: the global vertical in the body frame).
double ringing(const Body &b, double inverseMass, const ContactPoint &c, const VECTOR3 &up) {
    const VECTOR3 arm = cross(c.r, up);
    return c.stiffness * (inverseMass + dot(arm, mul(b.Iinv, arm)));
}

// The suspension and friction of a vessel's contact point k.
ContactPoint contactLaw(const Vessel &v, size_t k) {
    ContactPoint c{};
    if (!v.touchdownSet || k >= v.touchdownLaws.size()) {
        c.stiffness = kDefaultStiffness;
        c.damping = kDefaultDamping;
        c.muAlong = v.muLng;
        c.muAcross = v.mu;
        return c;
    }
    const Vessel::TouchdownLaw &law = v.touchdownLaws[k];
    c.stiffness = law.stiffness;
    c.damping = law.damping;
    c.muAlong = k < 3 ? law.muLng : law.mu;  // the host's lengthwise coefficient is the primary points'
    c.muAcross = law.mu;
    return c;
}

// The body's contact points and how fast the fastest of them rings.
void findContacts(Body &b) {
    b.contacts.clear();
    for (size_t i = 0; i < b.members.size(); ++i) {
        const Member &m = b.members[i];
        const ContactPoints points = contactPoints(*m.vessel);
        const bool alone = b.members.size() == 1;  // its frame is the body's
        for (size_t k = 0; k < points.size(); ++k) {
            ContactPoint c = contactLaw(*m.vessel, k);
            c.r = alone ? points[k] : add(mul(m.q, points[k]), m.o);
            c.member = i;
            b.contacts.push_back(c);
        }
        // The hull: a vessel over on its side or back rests on its centre
        // rather than falling through the plain, on its first point's
        // suspension.
        if (m.vessel->touchdownSet) {
            ContactPoint c = contactLaw(*m.vessel, 0);
            c.r = m.o;
            c.member = i;
            b.contacts.push_back(c);
        }
    }
    const VECTOR3 up = tmul(b.R, _V(0, 1, 0));
    double fastest = 0;  // squared
    const double inverseMass = 1.0 / b.mass;
    for (const ContactPoint &c : b.contacts) fastest = std::max(fastest, ringing(b, inverseMass, c, up));
    b.fastestContact = std::sqrt(fastest);
}

// Each member's friction axes from its attitude now, as the host takes
// them: along is the direction from the middle of its second and third
// touchdown points to its first (its nose without them) over the ground,
// across is the horizontal perpendicular.
void orientFriction(Body &b) {
    for (Member &m : b.members) {
        const Vessel &v = *m.vessel;
        VECTOR3 axis = _V(0, 0, 1);
        if (v.touchdownSet && v.touchdown.size() >= 3)
            axis = sub(v.touchdown[0], scale(add(v.touchdown[1], v.touchdown[2]), 0.5));
        VECTOR3 along = mul(b.R, b.members.size() == 1 ? axis : mul(m.q, axis));  // alone: the body's frame
        along.y = 0;
        const double l = length(along);
        m.along = l < 1e-9 ? _V(0, 0, 1) : scale(along, 1.0 / l);  // on its tail: any heading
        m.across = cross(_V(0, 1, 0), m.along);
    }
}

bool touching(const Body &b) {
    for (const ContactPoint &c : b.contacts)
        if (depthOf(b, c.r) >= -kContactTolerance) return true;
    return false;
}

// Forces applied to a body other than gravity and the ground.
struct Applied {
    VECTOR3 force{};   // global
    VECTOR3 torque{};  // body frame, about the centre of mass
};

}  // namespace

ContactPoints contactPoints(const Vessel &v) {
    static constexpr VECTOR3 origin = {{0, 0, 0}};  // constant: no guard on every call
    return v.touchdownSet ? ContactPoints{v.touchdown.data(), v.touchdown.size()} : ContactPoints{&origin, 1};
}

bool groundContact(const Vessel &v) {
    for (const VECTOR3 &p : contactPoints(v))
        if (add(v.position, mul(v.rotation, p)).y <= kContactTolerance) return true;
    return false;
}

namespace {

// The lowest of a vessel's contact points, the hull point at its origin
// included, as a height above its origin (global axes).
double lowestPoint(const Vessel &v) {
    double lowest = 0;  // the origin: the hull point, or the only contact point
    for (const VECTOR3 &p : contactPoints(v)) lowest = std::min(lowest, mul(v.rotation, p).y);
    return lowest;
}

}  // namespace

// A vessel set down as landed stands where its springs carry its weight,
// as the real host sets a landed vessel on its compressed touchdown points:
// the height at which the points under the ground push up its weight, at
// its attitude (on its lowest point when nothing pushes).
void World::Impl::settleOnGround(Vessel &v) {
    double height = -lowestPoint(v);
    const double weight = vesselMass(v) * settings.gravity;  // N
    const ContactPoints points = contactPoints(v);
    unsigned pushing = (1u << points.size()) - 1;  // the points that carry (at most 32 looked at)
    for (int round = 0; round < 4 && pushing != 0 && weight > 0 && points.size() <= 32; ++round) {
        double stiffness = 0, lifted = 0;  // N/m, N
        for (size_t k = 0; k < points.size(); ++k)
            if (pushing & (1u << k)) {
                const double s = contactLaw(v, k).stiffness;
                stiffness += s;
                lifted += s * mul(v.rotation, points[k]).y;
            }
        if (!(stiffness > 0)) break;
        height = -(weight + lifted) / stiffness;
        unsigned next = 0;
        for (size_t k = 0; k < points.size(); ++k)
            if ((pushing & (1u << k)) && height + mul(v.rotation, points[k]).y < 0) next |= 1u << k;
        if (next == pushing) break;
        pushing = next;
    }
    v.position.y = height;
    v.velocity = _V(0, 0, 0);
    v.angularVelocity = _V(0, 0, 0);
    v.landed = true;
    v.placed = false;
}

// The plain is the same everywhere: a vessel at rest, set down elsewhere on
// it as it stood (the same height, the same tilt: a turn about the vertical
// at most) and without motion, has the same contacts carrying the same
// weight, and rests there too. A crew vessel that walks by setting its place
// every step is then not a body to integrate. Docked vessels are left to the
// physics, which keeps their relative places.
bool World::Impl::standsAsItRested(const Vessel &v, double heightBefore, const MATRIX3 &rotationBefore,
                                   bool restingBefore) const {
    return settings.dynamics && restingBefore && v.position.y == heightBefore &&
           v.rotation.m21 == rotationBefore.m21 && v.rotation.m22 == rotationBefore.m22 &&
           v.rotation.m23 == rotationBefore.m23 && isZero(v.velocity) && isZero(v.angularVelocity) && !docked(v);
}

namespace {

// Thrust and added forces of one sub-step; thrusters draw their propellant.
Applied appliedForces(World::Impl &w, const Body &b, double h) {
    Applied a;
    VECTOR3 local{};  // body frame
    const bool alone = b.members.size() == 1;  // the vessel's frame is the body's
    for (const Member &m : b.members) {
        Vessel &v = *m.vessel;
        for (auto &t : v.thrusters) {
            if (t->level <= 0) {
                t->starved = false;
                continue;
            }
            Vessel::Propellant *tank = t->tank;
            double thrust = t->level * t->maxThrust;  // N
            double share = 0;                         // of the sub-step the thruster burns
            if (tank != nullptr && tank->mass > 0) {
                share = 1;
                if (t->isp0 > 0) {
                    double efficiency = tank->efficiency > 0 ? tank->efficiency : 1;
                    double burn = thrust / (t->isp0 * efficiency) * h;  // kg
                    if (burn > tank->mass) share = tank->mass / burn;
                    tank->mass = std::max(0.0, tank->mass - burn * share);
                }
            }
            if (share == 0) {
                if (!t->starved) w.note(v.name + ": a thruster at level " + formatNumber(t->level) +
                                        " has no propellant and gives no thrust");
                t->starved = true;
                continue;
            }
            t->starved = false;
            const VECTOR3 f = scale(unit(t->dir), thrust * share);
            local = add(local, alone ? f : mul(m.q, f));
            a.torque = add(a.torque, alone ? cross(t->pos, f) : cross(add(mul(m.q, t->pos), m.o), mul(m.q, f)));
        }
        for (const Vessel::Force &f : v.forcesThisStep) {
            local = add(local, alone ? f.force : mul(m.q, f.force));
            a.torque = add(a.torque, alone ? cross(f.point, f.force)
                                           : cross(add(mul(m.q, f.point), m.o), mul(m.q, f.force)));
        }
    }
    a.force = mul(b.R, local);
    return a;
}

// The angular velocity (body frame) after a sub-step under a torque held
// through it: Euler's equations, I dw/dt = torque - w x I w, by a classical
// Runge-Kutta step.
VECTOR3 spun(const Body &b, const VECTOR3 &torque, double h) {
    if (isZero(b.w) && isZero(torque)) return b.w;
    auto rate = [&](const VECTOR3 &w) {
        if (b.members.size() == 1) {  // principal axes: I and its inverse diagonal
            const VECTOR3 momentum = _V(b.I.m11 * w.x, b.I.m22 * w.y, b.I.m33 * w.z);
            const VECTOR3 t = sub(torque, cross(w, momentum));
            return _V(b.Iinv.m11 * t.x, b.Iinv.m22 * t.y, b.Iinv.m33 * t.z);
        }
        return mul(b.Iinv, sub(torque, cross(w, mul(b.I, w))));
    };
    const VECTOR3 k1 = rate(b.w);
    const VECTOR3 k2 = rate(add(b.w, scale(k1, h / 2)));
    const VECTOR3 k3 = rate(add(b.w, scale(k2, h / 2)));
    const VECTOR3 k4 = rate(add(b.w, scale(k3, h)));
    return add(b.w, scale(add(add(k1, k4), scale(add(k2, k3), 2)), h / 6));
}

// R M R^T: an inverse inertia turned from the body frame to the global one.
MATRIX3 turnedInertia(const MATRIX3 &R, const MATRIX3 &M) {
    const MATRIX3 a = mul(R, M);
    MATRIX3 g;
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j)
            g.data[i * 3 + j] = g.data[j * 3 + i] = a.data[i * 3] * R.data[j * 3] + a.data[i * 3 + 1] * R.data[j * 3 + 1] +
                                                    a.data[i * 3 + 2] * R.data[j * 3 + 2];
    return g;
}

// The body's points below the ground, from its state as the sub-step starts
// (v0 global, w0 body frame): friction and springs both act on them.
void pressDown(Body &b, const VECTOR3 &v0, const VECTOR3 &w0) {
    b.pressed.clear();
    for (const ContactPoint &c : b.contacts) {
        const VECTOR3 r = mul(b.R, c.r);
        const double depth = -(b.x.y + r.y);
        if (depth <= 0) continue;
        b.pressed.push_back({&c, r, depth, add(v0, mul(b.R, cross(w0, c.r)))});
    }
}

// The real host's friction over one sub-step, from the velocities at its
// start (v0 global, w0 body frame): at each point below the ground, along
// and across its vessel, the coefficient times the spring's push at no more
// than kFrictionDepth of compression, against the point's speed there and
// fading as the square root of that speed below kFadeSpeed. Each vessel's
// total along each axis is held to what would stop its centre of mass in
// kFrictionStopTime, when it opposes that motion, by scaling every point's
// force alike; a vessel whose centre of mass does not move along an axis
// has no friction along it. The forces act as impulses through the sub-step.
// inverseInertia: the body's, in the global frame.
void friction(Body &b, const VECTOR3 &v0, const VECTOR3 &w0, double h, const MATRIX3 &inverseInertia) {
    b.rubs.clear();
    auto fade = [](double speed) {  // the friction's share at this speed (m/s)
        const double s = std::fabs(speed);
        return s < kFadeSpeed ? std::sqrt(kFadeScale * s) : 1.0;
    };
    for (const Pressed &p : b.pressed) {
        const ContactPoint &c = *p.point;
        const Member &m = b.members[c.member];
        const double along = dot(p.velocity, m.along), across = dot(p.velocity, m.across);
        const double press = std::min(p.depth, kFrictionDepth) * c.stiffness;  // N
        const double fAlong = c.muAlong * press * fade(along), fAcross = c.muAcross * press * fade(across);
        b.rubs.push_back({p.r, along > 0 ? -fAlong : fAlong, across > 0 ? -fAcross : fAcross, c.member});
    }
    if (b.rubs.empty()) return;
    for (size_t i = 0; i < b.members.size(); ++i) {
        const Member &m = b.members[i];
        const VECTOR3 centre = add(v0, mul(b.R, cross(w0, m.o)));  // its centre of mass's velocity
        double totalAlong = 0, totalAcross = 0;
        for (const Rub &f : b.rubs)
            if (f.member == i) {
                totalAlong += f.along;
                totalAcross += f.across;
            }
        // The force that would stop the centre along the axis in the stop
        // time; a total beyond it, against the motion, is scaled to it. The
        // host's test also takes a centre exactly at rest as one to hold,
        // which leaves it no friction at all; on its planet-centred
        // coordinates rounding never leaves a centre exactly at rest, and on
        // this exact plain a pure turn would, so here a centre at rest is
        // not held (docs/real-host.md).
        auto held = [&](double total, double speed) {
            if (speed == 0) return 1.0;
            const double most = -speed * m.mass / kFrictionStopTime;  // N
            return (most > 0 && total > most) || (most < 0 && total < most) ? most / total : 1.0;
        };
        const double scaleAlong = held(totalAlong, dot(centre, m.along));
        const double scaleAcross = held(totalAcross, dot(centre, m.across));
        if (scaleAlong == 1.0 && scaleAcross == 1.0) continue;
        for (Rub &f : b.rubs)
            if (f.member == i) {
                f.along *= scaleAlong;
                f.across *= scaleAcross;
            }
    }
    VECTOR3 w = mul(b.R, b.w);  // global while the impulses act
    for (const Rub &f : b.rubs) {
        const Member &m = b.members[f.member];
        const VECTOR3 impulse = scale(add(scale(m.along, f.along), scale(m.across, f.across)), h);  // N s
        b.v = add(b.v, scale(impulse, 1.0 / b.mass));
        w = add(w, mul(inverseInertia, cross(f.r, impulse)));
    }
    b.w = tmul(b.R, w);
}

// The springs and dampers of the points below the ground, as impulses on
// the body's velocities. inverseInertia: the body's, in the global frame.
void contact(Body &b, double h, const MATRIX3 &inverseInertia) {
    if (b.pressed.empty()) return;
    ContactSolver &solver = b.solver;
    solver.start(h, 1.0 / b.mass, inverseInertia);
    for (const Pressed &p : b.pressed)
        solver.add(p.r, p.depth, p.velocity.y, p.point->stiffness, p.point->damping);
    VECTOR3 w = mul(b.R, b.w);  // global while the impulses act
    solver.solve(b.v, w);
    b.w = tmul(b.R, w);
}

// Whether a vessel that is a body of its own touches the ground: what
// makeBody, findContacts and touching find for it, computed in place (its
// centre of mass as makeBody rounds it), since most vessels of a scene stand
// at rest and are asked every step. mass: the body's, as the caller summed it.
bool aloneTouching(const Vessel &v, double mass) {
    const double y = (v.position.y * mass) * (1.0 / mass);
    for (const VECTOR3 &p : contactPoints(v))
        if (-(y + mul(v.rotation, p).y) >= -kContactTolerance) return true;
    // The hull point at the vessel's origin.
    return v.touchdownSet && -(y + mul(v.rotation, _V(0, 0, 0)).y) >= -kContactTolerance;
}

// A body at rest with no thrust and no added force stays as it is for the
// whole step: nothing to integrate.
bool restingIdle(const std::vector<Vessel *> &group, double mass) {
    for (const Vessel *v : group) {
        if (!v->landed || !isZero(v->velocity) || !isZero(v->angularVelocity) || !v->forcesThisStep.empty())
            return false;
        for (const auto &t : v->thrusters)
            if (t->level > 0) return false;
    }
    if (group.size() == 1) return aloneTouching(*group[0], mass);
    Body &b = makeBody(group);
    findContacts(b);
    return touching(b);
}

// Brings a body's mass, and what follows from it, up to date after its
// thrusters drew propellant. A docked body is made afresh: its centre of
// mass moves with the members' masses.
void refreshMass(Body &b, std::vector<Vessel *> &group) {
    if (group.size() == 1) {
        const double mass = vesselMass(*group[0]);
        if (mass == b.mass) return;
        Member &m = b.members[0];
        m.mass = b.mass = mass;
        const VECTOR3 p = principalMoments(*m.vessel, mass);
        b.I = MATRIX3{{p.x, 0, 0, 0, p.y, 0, 0, 0, p.z}};
        b.Iinv = MATRIX3{{1 / p.x, 0, 0, 0, 1 / p.y, 0, 0, 0, 1 / p.z}};
        findContacts(b);  // how fast the springs ring with this mass
        return;
    }
    double mass = 0;
    for (const Vessel *v : group) mass += vesselMass(*v);
    if (mass == b.mass) return;
    writeBack(b);
    makeBody(group);
    findContacts(b);
}

// Whether anything but gravity and the ground acts on the body's vessels:
// a thruster that has propellant at a level, or a force or torque added.
bool engaged(const std::vector<Vessel *> &group) {
    for (const Vessel *v : group) {
        for (const auto &t : v->thrusters)
            if (t->level > 0 && t->maxThrust != 0 && t->tank != nullptr && t->tank->mass > 0) return true;
        for (const Vessel::Force &f : v->forcesThisStep)
            if (!isZero(f.force)) return true;
    }
    return false;
}

// One sub-step of a body; false when it stayed at rest through it.
bool subStep(World::Impl &world, Body &b, double h) {
    if (b.resting) return false;
    Applied a = appliedForces(world, b, h);
    const double g = world.settings.gravity;
    orientFriction(b);

    const VECTOR3 v0 = b.v, w0 = b.w;
    pressDown(b, v0, w0);
    b.v = add(b.v, scale(add(a.force, _V(0, -g * b.mass, 0)), h / b.mass));
    b.w = spun(b, a.torque, h);
    const MATRIX3 inverseInertia = turnedInertia(b.R, b.Iinv);
    friction(b, v0, w0, h, inverseInertia);
    contact(b, h, inverseInertia);
    b.x = add(b.x, scale(add(v0, b.v), h / 2));
    b.R = orthonormal(turned(b.R, scale(add(w0, b.w), 0.5), h));

    return true;
}

// The next sub-step's length, with `left` of the host step still to go:
// at most one radian of the fastest contact spring, at most kMaxTurn of
// the body's turn, at most kMaxSubStep; what is left shared evenly.
double subStepLength(const Body &b, double left) {
    double longest = kMaxSubStep;
    if (b.fastestContact * longest > kContactRadians) longest = kContactRadians / b.fastestContact;
    const double spin2 = dot(b.w, b.w);  // (rad/s)^2
    if (spin2 * longest * longest > kMaxTurn * kMaxTurn) longest = std::max(kMinSubStep, kMaxTurn / std::sqrt(spin2));
    return left / std::ceil(left / longest - 1e-9);
}

// Moves a body through one host step. A body at rest that a force now acts
// on is released, and stands still for kReleaseTime before it moves, as the
// real host releases a landed vessel in one frame and moves it from the
// next.
void integrate(World::Impl &world, std::vector<Vessel *> &group, double dt) {
    Body &b = makeBody(group);
    if (!(b.mass > 0)) return;  // nothing to move: see physics()
    Vessel &root = *group[0];
    findContacts(b);
    if (b.resting) {
        const bool onGround = touching(b);  // a test may have lifted it: then it falls at once
        if (onGround && !engaged(group)) return;
        for (Vessel *v : group) {
            v->landed = false;
            v->quietTime = 0;
        }
        b.resting = false;
        root.releaseLeft = onGround ? kReleaseTime : 0;
    }
    bool moved = false;  // a body that stays at rest keeps its state to the bit
    for (double left = dt; left > 0;) {
        if (root.releaseLeft > 0) {  // released: still standing
            const double h = std::min(left, root.releaseLeft);
            // Rounding left over from a sum of steps is no time to stand.
            root.releaseLeft = root.releaseLeft - h > 1e-9 ? root.releaseLeft - h : 0;
            left = left - h > 1e-9 ? left - h : 0;
            continue;
        }
        if (left < dt) refreshMass(b, group);
        const double h = subStepLength(b, left);
        moved = subStep(world, b, h) || moved;
        left = h < left ? left - h : 0;
    }
    if (!moved) return;
    // Coming to rest where it stands, as the real host lands a vessel: it
    // looks at where the vessel stands from one step to the next (what a
    // module set in between included), as the host looks from frame to frame.
    // The turn between the two attitudes is at most kLandingTurn dt where
    // the cosine of its angle, (trace - 1) / 2, is at least that angle's;
    // the trace of turnedFrom^T R is the sum of their elements' products.
    auto turnCosine = [&b](const MATRIX3 &turnedFrom) {
        double trace = 0;
        for (int i = 0; i < 9; ++i) trace += turnedFrom.data[i] * b.R.data[i];
        return (trace - 1) / 2;
    };
    const VECTOR3 moved3 = sub(b.x, root.stepEndPosition);
    const bool quiet = dot(moved3, moved3) <= kLandingCreep * kLandingCreep * dt * dt &&
                       turnCosine(root.stepEndRotation) >= std::cos(std::min(kLandingTurn * dt, 3.0)) &&
                       !engaged(group) && touching(b);
    root.quietTime = quiet ? root.quietTime + dt : 0;
    root.stepEndPosition = b.x;
    root.stepEndRotation = b.R;
    if (root.quietTime >= kLandingTime - 1e-9) {
        b.v = _V(0, 0, 0);
        b.w = _V(0, 0, 0);
        root.quietTime = 0;
        b.resting = true;
    }
    writeBack(b);
}

// A vessel placed below the ground is put on it, with its docked vessels:
// placed there, it did not get there by moving, and the energy of the
// springs' depth would be energy added.
void putOnGround(World::Impl &world, std::vector<Vessel *> &group) {
    for (Vessel *v : group) v->placed = false;
    double depth = 0;  // m below the ground of the deepest point
    const Vessel *deepest = nullptr;
    for (Vessel *v : group) {
        double d = -(v->position.y + lowestPoint(*v));
        if (d > depth) {
            depth = d;
            deepest = v;
        }
    }
    double compression = 0;  // m, the deepest a vessel of the group sinks under its own weight
    for (const Vessel *v : group) {
        double stiffness = 0;  // N/m
        for (size_t k = 0; k < contactPoints(*v).size(); ++k) stiffness += contactLaw(*v, k).stiffness;
        if (stiffness > 0) compression = std::max(compression, vesselMass(*v) * world.settings.gravity / stiffness);
    }
    if (depth <= std::max(kContactTolerance, kPlacedDepth * compression)) return;
    for (Vessel *v : group) v->position.y += depth;
    char metres[32];
    std::snprintf(metres, sizeof metres, "%.3f", depth);
    world.note("warning: " + deepest->name + ": placed " + metres + " m below the ground, set on it");
}

}  // namespace

void World::Impl::physics(double dt) {
    auto move = [&](std::vector<Vessel *> &group) {
        double mass = 0;
        for (Vessel *v : group) mass += vesselMass(*v);
        if (!settings.dynamics || !(mass > 0)) {
            // Kinematic: each vessel moves on with its own velocities.
            for (Vessel *v : group) {
                v->position = add(v->position, scale(v->velocity, dt));
                v->rotation = turned(v->rotation, v->angularVelocity, dt);
            }
        } else {
            bool placed = false;
            for (const Vessel *v : group) placed = placed || v->placed;
            if (placed) putOnGround(*this, group);
            if (!restingIdle(group, mass)) integrate(*this, group, dt);
        }
        for (Vessel *v : group) v->forcesThisStep.clear();
    };

    // The bodies, in the host's list order: a vessel docked to none is a
    // body of its own; vessels joined by docks, directly or through others,
    // are one. Docking is recorded on both sides, so a vessel docked to
    // none is in no other body.
    std::vector<Vessel *> &group = bodyVessels;
    std::vector<Vessel *> &joined = movedDocked;  // docked vessels are few: a list will do
    joined.clear();
    auto place = [&](Vessel *v) {
        if (std::find(joined.begin(), joined.end(), v) != joined.end()) return false;
        joined.push_back(v);
        return true;
    };
    for (auto &p : vessels) {
        Vessel *first = p.get();
        group.clear();
        if (!docked(*first)) {
            group.push_back(first);
            move(group);
            continue;
        }
        if (!place(first)) continue;
        group.push_back(first);
        for (size_t i = 0; i < group.size(); ++i)
            for (auto &d : group[i]->docks)
                if (Vessel *other = find(d->docked); other != nullptr && place(other)) group.push_back(other);
        move(group);
    }
}

}  // namespace sim
