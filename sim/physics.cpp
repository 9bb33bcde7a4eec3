// Motion of the stand-in host's vessels: rigid bodies on a flat plain.
//
// Whatever the host's step, the motion is integrated in fixed sub-steps of
// at most kMaxSubStep, so that the result does not depend on the step and a
// step of 10 s is as stable as one of 1 ms. Vessels docked to each other,
// directly or through others, move as one rigid body; docking joins their
// momenta.
//
// One sub-step of a body:
//  1. applied forces: thrusters (level times maximum thrust along their
//     direction, at their position, while their tank holds propellant, which
//     they draw at thrust / (Isp x efficiency)), the AddForce calls of the
//     host step, gravity; velocity and angular velocity (with the gyroscopic
//     term) take them (semi-implicit Euler);
//  2. ground contact at the touchdown points: a spring and damper per point
//     below the ground, its stiffness from a fixed natural frequency (not
//     from gravity), pushes up;
//  3. friction: Coulomb friction per point along the vessel's forward axis
//     (little, rolling) and across it (much), solved as impulses that at
//     most stop each point, point after point (Gauss-Seidel), so that static
//     friction holds a point still and sliding friction brakes it;
//  4. position and attitude follow the new velocities.
//
// Rest: a body that has stayed in contact and slower than kQuietSpeed for
// kQuietTime comes to rest: velocity and angular velocity exactly 0, status
// landed. A resting body does not move at all until its applied forces
// exceed what static friction (and its weight) holds, or a test moves it
// (anything but zero velocity, or no contact, wakes it).
#include <algorithm>
#include <cmath>

#include "internal.h"

namespace sim {

namespace {

constexpr double kMaxSubStep = 1e-3;        // s
constexpr double kContactFrequency = 20.0;  // rad/s, each contact point's spring with its share of the mass
constexpr double kDampingRatio = 0.7;       // of each contact spring
constexpr double kFrictionForward = 0.02;   // along the vessel's forward axis (rolling)
constexpr double kFrictionAcross = 0.8;     // across it
constexpr int kFrictionIterations = 8;      // Gauss-Seidel sweeps over the contact points
constexpr double kQuietSpeed = 1e-3;        // m/s, and rad/s
constexpr double kQuietTime = 0.2;          // s quiet in contact before coming to rest
constexpr double kContactTolerance = 1e-3;  // m above the ground still counts as contact

VECTOR3 unit(const VECTOR3 &v) {
    double l = length(v);
    return l > 0 ? scale(v, 1.0 / l) : _V(0, 0, 0);
}

bool isZero(const VECTOR3 &v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// Keeps R a rotation: Gram-Schmidt on its columns.
MATRIX3 orthonormal(const MATRIX3 &r) {
    VECTOR3 x = unit(_V(r.m11, r.m21, r.m31));
    VECTOR3 y = _V(r.m12, r.m22, r.m32);
    y = unit(sub(y, scale(x, dot(x, y))));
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
    MATRIX3 q;  // vessel frame -> body frame
    VECTOR3 o;  // vessel origin from the centre of mass, body frame
};

struct ContactPoint {
    VECTOR3 r;                // from the centre of mass, body frame
    VECTOR3 forward, across;  // horizontal friction axes, global frame
    double mass;              // kg the point carries at rest (its spring's share)
    double normal = 0;        // N, this sub-step
};

// Friction along one horizontal axis of a contact point in one sub-step.
struct Axis {
    VECTOR3 dir;
    double limit, total = 0, effectiveMass = 0;
};

// A rigid body: one vessel, or vessels docked together.
struct Body {
    std::vector<Member> members;
    double mass = 0;
    VECTOR3 x{}, v{}, w{};  // centre of mass (global), its velocity (global), angular velocity (body frame)
    MATRIX3 R{}, I{}, Iinv{};
    std::vector<ContactPoint> contacts;
    std::vector<std::array<Axis, 2>> axes;  // contact()'s, one pair per contact point

    VECTOR3 pointVelocity(const VECTOR3 &r) const { return add(v, mul(R, cross(w, r))); }
    void applyImpulse(const VECTOR3 &j, const VECTOR3 &r) {  // j global, r body frame
        v = add(v, scale(j, 1.0 / mass));
        w = add(w, mul(Iinv, cross(r, tmul(R, j))));
    }
};

// The one body record the physics fills for each body and sub-step in turn:
// its lists keep their capacity, so that moving bodies allocates nothing
// once they have grown. It holds nothing from one use to the next.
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
    b.axes.clear();
    b.mass = 0;
    b.x = b.v = b.w = VECTOR3{};
    b.R = b.I = b.Iinv = MATRIX3{};
    Vessel &root = *vessels[0];
    b.R = root.rotation;
    for (Vessel *v : vessels) {
        double m = vesselMass(*v);
        b.members.push_back({v, m, {}, {}});
        b.mass += m;
        b.x = add(b.x, scale(v->position, m));
        b.v = add(b.v, scale(v->velocity, m));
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
    double wb = ((0 - a.x) * (c.z - a.z) - (c.x - a.x) * (0 - a.z)) / det;
    double wc = ((b.x - a.x) * (0 - a.z) - (0 - a.x) * (b.z - a.z)) / det;
    shares = {std::max(kLeastShare, 1 - wb - wc), std::max(kLeastShare, wb), std::max(kLeastShare, wc)};
    double total = shares[0] + shares[1] + shares[2];
    for (double &s : shares) s /= total;
    return shares;
}

void findContacts(Body &b) {
    b.contacts.clear();
    for (const Member &m : b.members) {
        VECTOR3 forward = mul(m.vessel->rotation, _V(0, 0, 1));
        forward.y = 0;
        forward = length(forward) < 1e-9 ? _V(0, 0, 1) : unit(forward);  // on its tail: any heading
        VECTOR3 across = cross(_V(0, 1, 0), forward);
        const ContactPoints points = contactPoints(*m.vessel);
        const std::array<double, 3> shares = restingShares(points);
        for (size_t i = 0; i < points.size(); ++i)
            b.contacts.push_back({add(mul(m.q, points[i]), m.o), forward, across, m.mass * shares[i]});
        // The hull: a vessel over on its side or back rests on its centre
        // rather than falling through the plain.
        if (m.vessel->touchdownSet) b.contacts.push_back({m.o, forward, across, m.mass});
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
    return v.touchdownSet ? ContactPoints{v.touchdown, 3} : ContactPoints{&origin, 1};
}

bool groundContact(const Vessel &v) {
    for (const VECTOR3 &p : contactPoints(v))
        if (add(v.position, mul(v.rotation, p)).y <= kContactTolerance) return true;
    return false;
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
    v.velocity = _V(0, 0, 0);
    v.angularVelocity = _V(0, 0, 0);
    v.landed = true;
}

namespace {

// Thrust and added forces of one sub-step; thrusters draw their propellant.
Applied appliedForces(World::Impl &w, const Body &b, double h) {
    Applied a;
    VECTOR3 local{};  // body frame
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
            VECTOR3 f = mul(m.q, scale(unit(t->dir), thrust * share));
            local = add(local, f);
            a.torque = add(a.torque, cross(add(mul(m.q, t->pos), m.o), f));
        }
        for (const Vessel::Force &f : v.forcesThisStep) {
            VECTOR3 fb = mul(m.q, f.force);
            local = add(local, fb);
            a.torque = add(a.torque, cross(add(mul(m.q, f.point), m.o), fb));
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
    const ContactPoint &first = b.contacts[0];
    double turning = 0;  // N m static friction can resist about the vertical
    for (const ContactPoint &c : b.contacts) {
        if (depthOf(b, c.r) < -kContactTolerance) continue;  // carries nothing
        double n = weight * c.mass / b.mass;
        VECTOR3 d = mul(b.R, c.r);
        turning += n * (kFrictionAcross * std::fabs(dot(d, c.forward)) + kFrictionForward * std::fabs(dot(d, c.across)));
    }
    double along = std::fabs(dot(a.force, first.forward)) / (kFrictionForward * weight);
    double side = std::fabs(dot(a.force, first.across)) / (kFrictionAcross * weight);
    double yaw = std::fabs(mul(b.R, a.torque).y);
    double twist = turning > 0 ? yaw / turning : (yaw > 0 ? 2 : 0);
    return along + side + twist <= 1;
}

// Ground contact of one sub-step: springs and dampers push up, then friction
// impulses stop or brake each point.
void contact(Body &b, double h) {
    bool any = false;
    for (ContactPoint &p : b.contacts) {
        double depth = depthOf(b, p.r);
        p.normal = 0;
        if (depth <= 0) continue;
        double k = p.mass * kContactFrequency * kContactFrequency;  // N/m
        double c = 2 * kDampingRatio * p.mass * kContactFrequency;  // N s/m
        p.normal = std::max(0.0, k * depth - c * b.pointVelocity(p.r).y);
        any = true;
    }
    if (!any) return;
    for (ContactPoint &p : b.contacts)
        if (p.normal > 0) b.applyImpulse(_V(0, p.normal * h, 0), p.r);

    std::vector<std::array<Axis, 2>> &axes = b.axes;
    axes.clear();
    for (ContactPoint &p : b.contacts) {
        std::array<Axis, 2> pair = {Axis{p.forward, kFrictionForward * p.normal * h},
                                    Axis{p.across, kFrictionAcross * p.normal * h}};
        for (Axis &a : pair) {
            VECTOR3 arm = cross(p.r, tmul(b.R, a.dir));
            a.effectiveMass = 1.0 / (1.0 / b.mass + dot(arm, mul(b.Iinv, arm)));
        }
        axes.push_back(pair);
    }
    for (int sweep = 0; sweep < kFrictionIterations; ++sweep)
        for (size_t i = 0; i < b.contacts.size(); ++i) {
            if (b.contacts[i].normal <= 0) continue;
            for (Axis &a : axes[i]) {
                double speed = dot(b.pointVelocity(b.contacts[i].r), a.dir);
                double total = std::clamp(a.total - speed * a.effectiveMass, -a.limit, a.limit);
                double impulse = total - a.total;
                a.total = total;
                if (impulse != 0) b.applyImpulse(scale(a.dir, impulse), b.contacts[i].r);
            }
        }
}

}  // namespace

namespace {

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

bool docked(const Vessel &v) {
    for (const auto &d : v.docks)
        if (d->docked != nullptr) return true;
    return false;
}

}  // namespace

void World::Impl::subStep(std::vector<Vessel *> &group, double h) {
    Body &b = makeBody(group);
    if (!(b.mass > 0)) return;  // nothing to move: see kinematic()
    findContacts(b);
    Applied a = appliedForces(*this, b, h);
    const double g = settings.gravity;

    bool resting = touching(b);
    for (Vessel *v : group)
        resting = resting && v->landed && isZero(v->velocity) && isZero(v->angularVelocity);
    if (resting && heldAtRest(b, a, g)) return;
    for (Vessel *v : group) v->landed = false;

    b.v = add(b.v, scale(add(a.force, _V(0, -g * b.mass, 0)), h / b.mass));
    VECTOR3 spin = sub(a.torque, cross(b.w, mul(b.I, b.w)));  // with the gyroscopic term
    b.w = add(b.w, scale(mul(b.Iinv, spin), h));
    contact(b, h);
    b.x = add(b.x, scale(b.v, h));
    b.R = orthonormal(turned(b.R, b.w, h));

    // Coming to rest.
    Vessel &root = *group[0];
    bool quiet = touching(b) && length(b.v) < kQuietSpeed && length(b.w) < kQuietSpeed && heldAtRest(b, a, g);
    root.quietTime = quiet ? root.quietTime + h : 0;
    if (root.quietTime >= kQuietTime) {
        b.v = _V(0, 0, 0);
        b.w = _V(0, 0, 0);
        root.quietTime = 0;
        writeBack(b);
        for (Vessel *v : group) {
            v->velocity = _V(0, 0, 0);
            v->angularVelocity = _V(0, 0, 0);
            v->landed = true;
        }
        return;
    }
    writeBack(b);
}

void World::Impl::physics(double dt) {
    const int count = static_cast<int>(std::ceil(dt / kMaxSubStep - 1e-9));
    const double h = dt / count;
    auto move = [&](std::vector<Vessel *> &group) {
        double mass = 0;
        for (Vessel *v : group) mass += vesselMass(*v);
        if (!settings.dynamics || !(mass > 0)) {
            // Kinematic: each vessel moves on with its own velocities.
            for (Vessel *v : group) {
                v->position = add(v->position, scale(v->velocity, dt));
                v->rotation = turned(v->rotation, v->angularVelocity, dt);
            }
        } else if (!restingIdle(group, mass)) {
            for (int i = 0; i < count; ++i) subStep(group, h);
        }
        for (Vessel *v : group) v->forcesThisStep.clear();
    };

    // The bodies, in the host's list order: a vessel docked to none is a
    // body of its own; vessels joined by docks, directly or through others,
    // are one. Docking is recorded on both sides, so a vessel docked to
    // none is in no other body.
    std::vector<Vessel *> &group = bodyVessels;
    std::vector<Vessel *> &placed = movedDocked;  // docked vessels are few: a list will do
    placed.clear();
    auto place = [&](Vessel *v) {
        if (std::find(placed.begin(), placed.end(), v) != placed.end()) return false;
        placed.push_back(v);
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
