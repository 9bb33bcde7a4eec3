// Motion of the stand-in host's vessels: rigid bodies on a flat plain.
//
// Whatever the host's step, the motion is integrated in sub-steps chosen from
// what the body needs, so that the result does not depend on the step and a
// step of 10 s is as stable as one of 1 ms. Vessels docked to each other,
// directly or through others, move as one rigid body; docking joins their
// momenta.
//
// The sub-step. Each touchdown point is a spring and damper whose stiffness
// comes from a fixed natural frequency with the share of the weight the
// point carries; seen from the point, where turning the body about its
// centre of mass makes it lighter, the spring rings faster. The contacts are
// integrated implicitly (contact_solver.h), which keeps them stable at any
// sub-step; for accuracy a sub-step spans at most one radian of the fastest
// of these oscillations, a turn of the body of kMaxTurn, and kMaxSubStep. A
// rover on its three wheels takes one sub-step per 20 ms host step, where an
// explicit spring would need 1 ms sub-steps.
//
// One sub-step of a body:
//  1. applied forces: thrusters (level times maximum thrust along their
//     direction, at their position, while their tank holds propellant, which
//     they draw at thrust / (Isp x efficiency)), the AddForce calls of the
//     host step, gravity. The velocity takes them; the angular velocity takes
//     the torque with the gyroscopic term, by a fourth-order Runge-Kutta step
//     of Euler's equations, so that a body spinning freely keeps its energy
//     at long sub-steps too;
//  2. ground contact, for the points below the ground only: springs, dampers
//     and friction, as impulses (contact_solver.h);
//  3. position and attitude follow the mean of the velocities at both ends of
//     the sub-step: exact under constant forces, and at rest where both are 0.
//
// Rest: a body that has stayed in contact and slower than kQuietSpeed for
// kQuietTime comes to rest: velocity and angular velocity exactly 0, status
// landed, set on its lowest contact point at the ground, as a vessel landed
// by a scenario stands. A resting body does not move at all, to the bit,
// until its applied forces exceed what static friction (and its weight)
// holds, or a test moves it (anything but zero velocity, or no contact,
// wakes it), or a module sets its state other than as it stood: a state set
// that moves it along the plain and turns it about the vertical, without a
// velocity, leaves it at rest (World::Impl::standsAsItRested).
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
constexpr double kQuietSpeed = 1e-3;        // m/s, and rad/s
constexpr double kQuietTime = 0.2;          // s quiet in contact before coming to rest
constexpr double kContactTolerance = 1e-3;  // m above the ground still counts as contact
// A vessel placed deeper than this many times the compression under its own
// weight is set on the ground: the springs would push it out faster than it
// would fall from that depth, where from shallower they push it out gently,
// never off the ground.
constexpr double kPlacedDepth = 4.0;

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
    VECTOR3 forward, across;  // its points' horizontal friction axes, global frame, this sub-step
};

struct ContactPoint {
    VECTOR3 r;      // from the centre of mass, body frame
    double mass;    // kg the point carries at rest (its spring's share)
    size_t member;  // the member it belongs to
};

// A rigid body: one vessel, or vessels docked together.
struct Body {
    std::vector<Member> members;
    double mass = 0;
    VECTOR3 x{}, v{}, w{};  // centre of mass (global), its velocity (global), angular velocity (body frame)
    MATRIX3 R{}, I{}, Iinv{};
    std::vector<ContactPoint> contacts;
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

// The share of a vessel's weight each touchdown point carries when it stands
// level: the barycentric weights of the centre of mass among the points
// (seen from above), so that a level vessel rests level. Each share at least
// kLeastShare, so that every point stays a spring.
std::array<double, 3> restingShares(const ContactPoints &points) {
    constexpr double kLeastShare = 0.1;
    const double equal = 1.0 / static_cast<double>(points.size());
    std::array<double, 3> shares = {equal, equal, equal};
    if (points.size() != 3) return shares;
    const VECTOR3 &a = points[0], &b = points[1], &c = points[2];
    double det = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
    if (std::fabs(det) < 1e-9) return shares;  // in a line: equal shares
    const double inverse = 1.0 / det;
    double wb = ((0 - a.x) * (c.z - a.z) - (c.x - a.x) * (0 - a.z)) * inverse;
    double wc = ((b.x - a.x) * (0 - a.z) - (0 - a.x) * (b.z - a.z)) * inverse;
    shares = {1 - wb - wc, wb, wc};
    if (shares[0] >= kLeastShare && shares[1] >= kLeastShare && shares[2] >= kLeastShare) return shares;
    for (double &s : shares) s = std::max(kLeastShare, s);
    double total = shares[0] + shares[1] + shares[2];
    for (double &s : shares) s /= total;
    return shares;
}

// How fast a contact point's spring rings, squared ((rad/s)^2), as the
// point sees the body: its stiffness over the body's effective mass at the
// point, pushed upward (up: the global vertical in the body frame).
double ringing(const Body &b, const ContactPoint &c, const VECTOR3 &up) {
    const VECTOR3 arm = cross(c.r, up);
    return kContactFrequency * kContactFrequency * c.mass * (1.0 / b.mass + dot(arm, mul(b.Iinv, arm)));
}

// The body's contact points and how fast the fastest of them rings.
void findContacts(Body &b) {
    b.contacts.clear();
    for (size_t i = 0; i < b.members.size(); ++i) {
        const Member &m = b.members[i];
        const ContactPoints points = contactPoints(*m.vessel);
        const std::array<double, 3> shares = restingShares(points);
        const bool alone = b.members.size() == 1;  // its frame is the body's
        for (size_t k = 0; k < points.size(); ++k)
            b.contacts.push_back({alone ? points[k] : add(mul(m.q, points[k]), m.o), m.mass * shares[k], i});
        // The hull: a vessel over on its side or back rests on its centre
        // rather than falling through the plain.
        if (m.vessel->touchdownSet) b.contacts.push_back({m.o, m.mass, i});
    }
    const VECTOR3 up = tmul(b.R, _V(0, 1, 0));
    double fastest = 0;  // squared
    for (const ContactPoint &c : b.contacts) fastest = std::max(fastest, ringing(b, c, up));
    b.fastestContact = std::sqrt(fastest);
}

// Each member's friction axes from its attitude now: forward is the
// vessel's nose over the ground.
void orientFriction(Body &b) {
    for (Member &m : b.members) {
        VECTOR3 forward = mul(b.R, _V(m.q.m13, m.q.m23, m.q.m33));
        forward.y = 0;
        m.forward = length(forward) < 1e-9 ? _V(0, 0, 1) : unit(forward);  // on its tail: any heading
        m.across = cross(_V(0, 1, 0), m.forward);
    }
}

bool touching(const Body &b) {
    for (const ContactPoint &c : b.contacts)
        if (depthOf(b, c.r) >= -kContactTolerance) return true;
    return false;
}

// Sets a body down with its lowest contact point on the ground.
void restOnGround(Body &b) {
    double lowest = 0;
    bool first = true;
    for (const ContactPoint &c : b.contacts) {
        double y = b.x.y + mul(b.R, c.r).y;
        if (first || y < lowest) lowest = y;
        first = false;
    }
    b.x.y -= lowest;
}

// Forces applied to a body other than gravity and the ground.
struct Applied {
    VECTOR3 force{};   // global
    VECTOR3 torque{};  // body frame, about the centre of mass
};

}  // namespace

ContactPoints contactPoints(const Vessel &v) {
    static constexpr VECTOR3 origin = {{0, 0, 0}};  // constant: no guard on every call
    return v.touchdownSet ? ContactPoints{v.touchdown, 3} : ContactPoints{&origin, 1};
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

void World::Impl::settleOnGround(Vessel &v) {
    v.position.y = -lowestPoint(v);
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

// Whether static friction and the body's weight hold it still against the
// applied forces: each share of the available friction (along, across, and
// against turning about the vertical) adds up to no more than all of it.
bool heldAtRest(const Body &b, const Applied &a, double g) {
    double weight = b.mass * g - a.force.y;  // N the ground carries
    if (weight <= 0) return isZero(a.force) && isZero(a.torque);
    const Member &first = b.members[0];
    double turning = 0;  // N m static friction can resist about the vertical
    for (const ContactPoint &c : b.contacts) {
        if (depthOf(b, c.r) < -kContactTolerance) continue;  // carries nothing
        double n = weight * c.mass / b.mass;
        VECTOR3 d = mul(b.R, c.r);
        const Member &m = b.members[c.member];
        turning += n * (kFrictionAcross * std::fabs(dot(d, m.forward)) + kFrictionForward * std::fabs(dot(d, m.across)));
    }
    double along = std::fabs(dot(a.force, first.forward)) / (kFrictionForward * weight);
    double side = std::fabs(dot(a.force, first.across)) / (kFrictionAcross * weight);
    double yaw = std::fabs(mul(b.R, a.torque).y);
    double twist = turning > 0 ? yaw / turning : (yaw > 0 ? 2 : 0);
    return along + side + twist <= 1;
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

// Ground contact of one sub-step: the springs, dampers and friction of the
// points below the ground, as impulses on the body's velocities.
void contact(Body &b, double h, double gravity) {
    ContactSolver &solver = b.solver;
    bool any = false;
    for (const ContactPoint &c : b.contacts) {
        const VECTOR3 r = mul(b.R, c.r);
        const double depth = -(b.x.y + r.y);
        if (depth <= 0) continue;
        if (!any) solver.start(h, 1.0 / b.mass, turnedInertia(b.R, b.Iinv), gravity);
        any = true;
        const Member &m = b.members[c.member];
        solver.add(r, depth, c.mass, m.forward, m.across);
    }
    if (!any) return;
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
        findContacts(b);  // the springs' shares of the mass
        return;
    }
    double mass = 0;
    for (const Vessel *v : group) mass += vesselMass(*v);
    if (mass == b.mass) return;
    writeBack(b);
    makeBody(group);
    findContacts(b);
}

// One sub-step of a body; false when it stayed at rest through it.
bool subStep(World::Impl &world, Body &b, double h) {
    Applied a = appliedForces(world, b, h);
    const double g = world.settings.gravity;
    orientFriction(b);
    if (b.resting) {
        if (touching(b) && heldAtRest(b, a, g)) return false;
        b.resting = false;
    }

    const VECTOR3 v0 = b.v, w0 = b.w;
    b.v = add(b.v, scale(add(a.force, _V(0, -g * b.mass, 0)), h / b.mass));
    b.w = spun(b, a.torque, h);
    contact(b, h, g);
    b.x = add(b.x, scale(add(v0, b.v), h / 2));
    b.R = orthonormal(turned(b.R, scale(add(w0, b.w), 0.5), h));

    // Coming to rest.
    Vessel &root = *b.members[0].vessel;
    constexpr double kQuiet2 = kQuietSpeed * kQuietSpeed;
    bool quiet = dot(b.v, b.v) < kQuiet2 && dot(b.w, b.w) < kQuiet2 && touching(b) && heldAtRest(b, a, g);
    root.quietTime = quiet ? root.quietTime + h : 0;
    if (root.quietTime >= kQuietTime) {
        b.v = _V(0, 0, 0);
        b.w = _V(0, 0, 0);
        root.quietTime = 0;
        restOnGround(b);
        b.resting = true;
    }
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

// Moves a body through one host step.
void integrate(World::Impl &world, std::vector<Vessel *> &group, double dt) {
    Body &b = makeBody(group);
    if (!(b.mass > 0)) return;  // nothing to move: see physics()
    findContacts(b);
    bool moved = false;  // a body that stays at rest keeps its state to the bit
    for (double left = dt; left > 0;) {
        if (left < dt) refreshMass(b, group);
        const double h = subStepLength(b, left);
        moved = subStep(world, b, h) || moved;
        left = h < left ? left - h : 0;
    }
    if (moved) writeBack(b);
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
    if (depth <= std::max(kContactTolerance, kPlacedDepth * world.settings.gravity / (kContactFrequency * kContactFrequency)))
        return;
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
