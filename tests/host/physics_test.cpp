// Rigid-body motion of the stand-in host: step independence, exact rest,
// forces and torques in the vessel frame, friction, propellant, docked
// bodies, gravity from the scenario, and the readings in every frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <utility>

#include "host_fixture.h"

using hosttest::landedAt;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

sim::Settings withStep(double step, double gravity = 1.62) {
    sim::Settings s;
    s.step = step;
    s.gravity = gravity;
    return s;
}

VESSELSTATUS flyingAt(const VECTOR3 &pos) {
    VESSELSTATUS st = landedAt(pos.x, pos.y, pos.z);
    st.status = 0;
    return st;
}

struct Cart {
    OBJHANDLE h;
    VESSEL *v;
    PROPELLANT_HANDLE tank;
};

// A rover-like vessel of the host's default class: 100 kg empty, 10 kg of
// propellant, three touchdown points, a main, a retro and two yaw
// thrusters of 750 N, made of the vessel h as its class would.
Cart fitOut(sim::World &world, OBJHANDLE h, const MATRIX3 &attitude, double isp = 1e13, double fuel = -1) {
    VESSEL &v = *oapiGetVesselInterface(h);
    v.SetEmptyMass(100.0);
    v.SetPMI(_V(0.43, 0.45, 0.25));
    v.SetTouchdownPoints(_V(0, -0.787, 1.0), _V(-1.6, -0.798, -1.0), _V(1.6, -0.798, -1.0));
    PROPELLANT_HANDLE tank = v.CreatePropellantResource(10.0, fuel);
    THRUSTER_HANDLE th[4] = {v.CreateThruster(_V(0, 0, -4.3), _V(0, 0, 1), 750.0, tank, isp),
                             v.CreateThruster(_V(0, 0, 4.3), _V(0, 0, -1), 750.0, tank, isp),
                             v.CreateThruster(_V(1, 0, 1), _V(0, 0, 1), 750.0, tank, isp),
                             v.CreateThruster(_V(-1, 0, 1), _V(0, 0, 1), 750.0, tank, isp)};
    v.CreateThrusterGroup(th, 1, THGROUP_MAIN);
    v.CreateThrusterGroup(th + 1, 1, THGROUP_RETRO);
    v.CreateThrusterGroup(th + 2, 1, THGROUP_ATT_YAWLEFT);
    v.CreateThrusterGroup(th + 3, 1, THGROUP_ATT_YAWRIGHT);
    world.setAttitude(h, attitude);
    return {h, &v, tank};
}

// The cart, landed where it stands unless `flying`.
Cart makeCart(sim::World &world, const MATRIX3 &attitude, const VECTOR3 &pos = _V(0, 0, 0),
              bool flying = false, double isp = 1e13, double fuel = -1) {
    Cart c = fitOut(world, world.createVessel("Cart", "Plain", flyingAt(pos)), attitude, isp, fuel);
    if (!flying) world.setLanded(c.h);
    return c;
}

bool sameBits(const VECTOR3 &a, const VECTOR3 &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

VECTOR3 rotate(const MATRIX3 &m, const VECTOR3 &v) {
    return _V(m.m11 * v.x + m.m12 * v.y + m.m13 * v.z, m.m21 * v.x + m.m22 * v.y + m.m23 * v.z,
              m.m31 * v.x + m.m32 * v.y + m.m33 * v.z);
}
VECTOR3 unrotate(const MATRIX3 &m, const VECTOR3 &v) {
    return _V(m.m11 * v.x + m.m21 * v.y + m.m31 * v.z, m.m12 * v.x + m.m22 * v.y + m.m32 * v.z,
              m.m13 * v.x + m.m23 * v.y + m.m33 * v.z);
}

MATRIX3 product(const MATRIX3 &a, const MATRIX3 &b) {
    MATRIX3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int n = 0; n < 3; ++n) r.data[i * 3 + j] += a.data[i * 3 + n] * b.data[n * 3 + j];
    return r;
}

double length(const VECTOR3 &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

void expectNear(const VECTOR3 &a, const VECTOR3 &b, double tolerance, const std::string &what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.data[i], b.data[i], tolerance) << what << " component " << i;
}

// A heading other than 0, with pitch and roll.
const MATRIX3 kTilted = sim::attitude(30 * kDeg, 10 * kDeg, 20 * kDeg);
const MATRIX3 kHeading30 = sim::attitude(30 * kDeg, 0, 0);

// The real host's rolling friction on a level vessel, worked out apart from
// the host: the deceleration of coefficient mu at speed v (m/s) under
// gravity g, fading as sqrt(0.1 v) below 10 m/s.
double rollingDeceleration(double mu, double g, double v) {
    return mu * g * (std::fabs(v) < 10 ? std::sqrt(0.1 * std::fabs(v)) : 1.0);
}

// Speed and distance of a level vessel along a straight line under a push
// of `accel` (m/s^2) less the real host's lengthwise friction (0.1), from
// speed v for the given time, in fine steps; it does not roll backward.
void rollOn(double &v, double &x, double accel, double seconds, double g = 1.62, double mu = 0.1) {
    constexpr double h = 1e-5;
    for (double t = 0; t < seconds - h / 2; t += h) {
        const double a = accel - (v > 0 ? rollingDeceleration(mu, g, v) : 0);
        const double next = std::max(0.0, v + a * h);
        x += (v + next) / 2 * h;
        v = next;
    }
}

// ---------------------------------------------------------------- rest and step independence

TEST(Rest, AnIdleLandedVesselStaysExactlyPutForAnHourAtAnyStep) {
    for (double step : {0.001, 0.02, 0.1, 1.0, 10.0}) {
        sim::World world(withStep(step));
        Cart c = makeCart(world, kHeading30, _V(5, 0, -3));
        world.run(static_cast<int>(std::lround(2.0 / step)) + 1);  // settling, if any
        Vessel &rec = *world.find(c.h);
        VECTOR3 pos = rec.position;
        MATRIX3 rot = rec.rotation;
        world.run(static_cast<int>(std::lround(3600.0 / step)));
        EXPECT_TRUE(sameBits(rec.position, pos)) << step;
        EXPECT_EQ(std::memcmp(&rec.rotation, &rot, sizeof rot), 0) << step;
        EXPECT_TRUE(sameBits(rec.velocity, _V(0, 0, 0))) << step;
        EXPECT_EQ(c.v->GetAirspeed(), 0.0) << step;
        VESSELSTATUS st;
        c.v->GetStatus(st);
        EXPECT_EQ(st.status, 1) << step;
        EXPECT_TRUE(c.v->GroundContact()) << step;
    }
}

TEST(Rest, HugeAndTinyStepsStayFiniteAndBounded) {
    for (double step : {0.001, 10.0}) {
        sim::World world(withStep(step));
        Cart c = makeCart(world, kTilted, _V(0, 3, 0), true);
        world.setThrusterGroupLevel(c.h, THGROUP_ATT_YAWLEFT, 1.0);
        world.run(static_cast<int>(std::lround(20.0 / step)));
        const Vessel &rec = *world.find(c.h);
        for (double x : {rec.position.x, rec.position.y, rec.position.z, rec.velocity.x, rec.velocity.y,
                         rec.velocity.z, rec.angularVelocity.y})
            EXPECT_TRUE(std::isfinite(x)) << step;
        EXPECT_GT(rec.position.y, 0.0) << "stays above the ground";
        EXPECT_LT(rec.position.y, 3.0) << "fell and did not bounce away";
    }
}

// Half thrust for 1.5 s, then coasting to 5 s: the same distance at any step.
TEST(Rest, TheSameDriveCoversTheSameDistanceAtEveryStep) {
    double distance[3];
    const double steps[3] = {0.005, 0.02, 0.1};
    for (int i = 0; i < 3; ++i) {
        sim::World world(withStep(steps[i]));
        Cart c = makeCart(world, kHeading30);
        world.setThrusterGroupLevel(c.h, THGROUP_MAIN, 0.5);
        world.run(static_cast<int>(std::lround(1.5 / steps[i])));
        world.setThrusterGroupLevel(c.h, THGROUP_MAIN, 0.0);
        world.run(static_cast<int>(std::lround(3.5 / steps[i])));
        EXPECT_NEAR(world.simTime(), 5.0, 1e-9);
        VECTOR3 p = world.find(c.h)->position;
        distance[i] = std::hypot(p.x, p.z);
        EXPECT_NEAR(std::atan2(p.x, p.z), 30 * kDeg, 1e-3) << "along its heading";
    }
    EXPECT_GT(distance[0], 10.0);
    for (int i = 1; i < 3; ++i) EXPECT_NEAR(distance[i], distance[0], 0.01 * distance[0]) << steps[i];
}

// Half thrust for 1.5 s, then coasting to 5 s, from the host's shortest step
// to a long one: the distance within 1 % of the 1 ms one, and of the drive
// worked out apart (released after one frame of 0.05 s, thrust less the
// fading rolling friction, then that friction alone).
TEST(Rest, TheDriveAtHalfASecondStepIsTheDriveAtOneMillisecond) {
    const double steps[] = {0.001, 0.02, 0.1, 0.5};
    double distance[4];
    for (int i = 0; i < 4; ++i) {
        sim::World world(withStep(steps[i]));
        Cart c = makeCart(world, kHeading30);
        for (auto [level, seconds] : {std::pair{0.5, 1.5}, std::pair{0.0, 3.5}}) {  // main thruster
            world.setThrusterGroupLevel(c.h, THGROUP_MAIN, level);
            world.run(static_cast<int>(std::lround(seconds / steps[i])));
        }
        VECTOR3 p = world.find(c.h)->position;
        distance[i] = std::hypot(p.x, p.z);
        EXPECT_NEAR(std::atan2(p.x, p.z), 30 * kDeg, 1e-3) << steps[i] << ": along its heading";
    }
    double v = 0, x = 0;
    rollOn(v, x, 375.0 / 110.0, 1.45);
    rollOn(v, x, 0.0, 3.5);
    EXPECT_NEAR(distance[0], x, 0.01 * x);
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(distance[i], distance[0], 0.01 * distance[0]) << steps[i];
}

// A vessel that came to rest through the integration stays exactly where
// it is at any host step while nothing but gravity acts on it. A force
// releases it, as the real host releases a landed vessel: it stands still
// for one frame of 0.05 s and then moves, whatever the host's step.
TEST(Rest, AVesselBroughtToRestStaysExactlyPutUntilAForceReleasesIt) {
    for (double step : {0.001, 0.02, 0.5, 10.0}) {
        sim::World world(withStep(step));
        Cart c = makeCart(world, kTilted, _V(3, 1.2, -4), true);  // dropped, tilted
        world.run(static_cast<int>(std::lround(40.0 / step)));
        Vessel &rec = *world.find(c.h);
        ASSERT_TRUE(rec.landed) << step;
        const VECTOR3 pos = rec.position;
        const MATRIX3 rot = rec.rotation;
        world.run(static_cast<int>(std::lround(100.0 / step)));
        EXPECT_TRUE(sameBits(rec.position, pos)) << step;
        EXPECT_EQ(std::memcmp(&rec.rotation, &rot, sizeof rot), 0) << step;
        EXPECT_TRUE(sameBits(rec.velocity, _V(0, 0, 0))) << step;
        EXPECT_TRUE(sameBits(rec.angularVelocity, _V(0, 0, 0))) << step;
        // 10 N sideways: released, still for one frame, then moving.
        const double still = 0.05;
        int steps = 0;
        for (double t = 0; t < still - 1e-9; t += step, ++steps) {
            c.v->AddForce(_V(10, 0, 0), _V(0, 0, 0));
            world.step();
            if (steps == 0) {
                EXPECT_FALSE(rec.landed) << step << ": released";
            }
            if (t + step <= still + 1e-9) {
                EXPECT_TRUE(sameBits(rec.position, pos)) << step << ": still in its first frame";
            }
        }
        c.v->AddForce(_V(10, 0, 0), _V(0, 0, 0));
        world.step();
        EXPECT_FALSE(sameBits(rec.position, pos)) << step << ": moving after it";
    }
}

TEST(Rest, ADropLandsWithTheSpeedOfItsFallThenComesToRest) {
    sim::World world;  // 20 ms, lunar
    const double height = 2.0;  // m the touchdown points fall
    Cart c = makeCart(world, kHeading30, _V(0, 0.798 + height, 0), true);
    const double impact = std::sqrt(2 * 1.62 * height);  // 2.5 m/s
    VESSEL &v = *c.v;
    int steps = 0;
    while (!v.GroundContact() && steps < 1000) {
        VECTOR3 h;
        v.GetHorizonAirspeedVector(h);
        EXPECT_GT(h.y, -impact - 1e-9);
        world.step();
        ++steps;
    }
    ASSERT_TRUE(v.GroundContact());
    VECTOR3 horizon;
    v.GetHorizonAirspeedVector(horizon);
    EXPECT_LT(horizon.y, -2.3) << "the contact reports the fall: " << horizon.y;
    EXPECT_GT(horizon.y, -impact - 0.05);
    VESSELSTATUS st;
    v.GetStatus(st);
    EXPECT_EQ(st.status, 0) << "not landed while it strikes";
    world.run(1500);  // 30 s
    v.GetStatus(st);
    EXPECT_EQ(st.status, 1);
    EXPECT_TRUE(sameBits(world.find(c.h)->velocity, _V(0, 0, 0)));
    const double rested = world.find(c.h)->position.y;
    world.setLanded(c.h);  // where a landed vessel stands, on its springs
    EXPECT_NEAR(rested, world.find(c.h)->position.y, 2e-3);
    EXPECT_LT(rested, 0.798 - 0.02) << "pressed into its springs";
}

// How far a vessel turned from one attitude to another (rad), exact for
// small turns too: the sine of the angle, from the skew part of a^T b.
double turnBetween(const MATRIX3 &a, const MATRIX3 &b) {
    const MATRIX3 at{{a.m11, a.m21, a.m31, a.m12, a.m22, a.m32, a.m13, a.m23, a.m33}};
    const MATRIX3 r = product(at, b);
    return std::asin(std::min(1.0, std::hypot(r.m32 - r.m23, r.m13 - r.m31, r.m21 - r.m12) / 2));
}

// The real host lands a vessel in contact that no force moves once it has
// crept slower than 1e-4 m^2/s of squared distance over 0.1 s and turned
// slower than 1e-4 rad/s for 5 s. A cart rolled off at 0.5 m/s, or nudged
// to a creep of 1 cm/s, is reckoned quiet here from its readings step by
// step; its status flips to landed at the step its quiet time reaches 5 s,
// not before, at the host's shortest step, its fixed one and a long one.
// A step within 5 % of either limit may count either way (the host's test
// of the turn, by the cosine of an angle of 1e-7 rad at the shortest step,
// resolves it to about 1 %): the quiet time is reckoned both ways, the
// strict way must be short of 5 s while the cart is not landed, the loose
// way must have reached it when it is.
TEST(Rest, AVesselComesToRestFiveSecondsAfterItStopsAtAnyStep) {
    const double creep = std::sqrt(1e-4 / 0.1), turning = 1e-4, restTime = 5.0;  // m/s, rad/s, s
    for (double speed : {0.5, 0.01}) {
        for (double step : {0.001, 0.05, 0.5}) {
            const std::string what =
                "from " + std::to_string(speed) + " m/s at a step of " + std::to_string(step) + " s";
            sim::World world(withStep(step));
            Cart c = makeCart(world, kHeading30);
            const Vessel &rec = *world.find(c.h);
            world.setVelocity(c.h, rotate(kHeading30, _V(0, 0, speed)));
            VECTOR3 from = rec.position;
            MATRIX3 turnedFrom = rec.rotation;
            double strict = 0, loose = 0, t = 0;  // s
            do {
                world.step();
                t += step;
                const VECTOR3 moved = _V(rec.position.x - from.x, rec.position.y - from.y, rec.position.z - from.z);
                // Each as a share of its limit.
                const double creeping = length(moved) / (creep * step);
                const double turned = turnBetween(turnedFrom, rec.rotation) / (turning * step);
                const bool contact = c.v->GroundContact();
                strict = contact && creeping <= 0.95 && turned <= 0.95 ? strict + step : 0;
                loose = contact && creeping <= 1.05 && turned <= 1.05 ? loose + step : 0;
                from = rec.position;
                turnedFrom = rec.rotation;
                if (!rec.landed) {
                    EXPECT_LT(strict, restTime - 1e-9) << what << ": not landed at " << t << " s";
                }
            } while (t < 60 && !rec.landed);
            ASSERT_TRUE(rec.landed) << what;
            EXPECT_GE(loose, restTime - 1e-9) << what << ": landed at " << t << " s, quiet for " << loose
                                              << " s at most";
            EXPECT_TRUE(sameBits(rec.velocity, _V(0, 0, 0))) << what;
            EXPECT_GT(t, restTime + 1.0) << what << ": it rolled or rocked first";
        }
    }
}

// Dropped pitched and rolled at a heading, a vessel rights itself on its
// three points and comes to rest level, where it landed.
TEST(Rest, ATiltedDropSettlesLevelOnItsPoints) {
    for (double step : {0.01, 0.1}) {
        sim::World world(withStep(step));
        Cart c = makeCart(world, sim::attitude(30 * kDeg, 8 * kDeg, -12 * kDeg), _V(4, 1.5, -2), true);
        world.run(static_cast<int>(std::lround(40.0 / step)));
        const Vessel &rec = *world.find(c.h);
        VESSELSTATUS st;
        c.v->GetStatus(st);
        EXPECT_EQ(st.status, 1) << step;
        for (const VECTOR3 &p : rec.touchdown) {
            VECTOR3 g;
            c.v->Local2Rel(p, g);
            EXPECT_LT(g.y, -0.01) << step << ": each of its points pressed in";
            EXPECT_GT(g.y, -0.06) << step << ": by its share of the weight";
        }
        EXPECT_NEAR(rec.rotation.m22, 1.0, 1e-3) << step << ": level";
        EXPECT_NEAR(std::hypot(rec.position.x - 4, rec.position.z + 2), 0.0, 0.3) << step;
    }
}

// Where a vessel comes to rest, on its own or set down as landed, it stands
// where its springs carry its weight: a landed scenario and a run that came
// to rest agree, pitched or level, at any heading.
TEST(Rest, AVesselAtRestStandsOnItsSpringsWhereALandedOneWouldStand) {
    struct Case {
        const char *what;
        MATRIX3 attitude;
        VECTOR3 pos;
        VECTOR3 velocity;           // global, set at the start
        THGROUP_TYPE first, then;  // each at 0.3 for 2 s, before the vessel is left alone (hover: none)
    };
    const Case cases[] = {
        {"dropped pitched and rolled", sim::attitude(30 * kDeg, 8 * kDeg, -12 * kDeg), _V(4, 1.5, -2), _V(0, 0, 0),
         THGROUP_HOVER, THGROUP_HOVER},
        {"driven, then stopped", sim::attitude(200 * kDeg, 0, 0), _V(0, 0, 0), _V(0, 0, 0), THGROUP_MAIN,
         THGROUP_RETRO},
        {"sliding sideways", sim::attitude(-70 * kDeg, 0, 0), _V(0, 0, 0), rotate(sim::attitude(-70 * kDeg, 0, 0), _V(2, 0, 0)),
         THGROUP_HOVER, THGROUP_HOVER},
    };
    for (const Case &k : cases) {
        sim::World world;
        Cart c = makeCart(world, k.attitude, k.pos, k.pos.y > 0);
        world.setVelocity(c.h, k.velocity);
        for (THGROUP_TYPE group : {k.first, k.then}) {
            world.setThrusterGroupLevel(c.h, group, 0.3);
            world.run(100);
            world.setThrusterGroupLevel(c.h, group, 0.0);
        }
        world.run(3000);  // 60 s
        Vessel &rec = *world.find(c.h);
        ASSERT_TRUE(rec.landed) << k.what;
        for (const VECTOR3 &p : rec.touchdown)
            EXPECT_LT(rec.position.y + rotate(rec.rotation, p).y, 0.0) << k.what << ": on its points, pressed in";
        const VECTOR3 rested = rec.position;
        world.setLanded(c.h);  // as a scenario's landed status sets it down
        expectNear(rec.position, rested, 2e-3, k.what);
    }
}

// A module that moves a vessel by setting its state (a crew vessel walking)
// sets down a vessel at rest elsewhere on the plain as it stood: it stays at
// rest there, to the bit, since the plain is the same everywhere. Set at
// another height, at another tilt or with a velocity, it is woken, moves,
// and comes to rest on its points again.
TEST(Rest, AVesselSetDownAsItStoodStaysAtRestAndOtherwiseIsWoken) {
    struct Case {
        const char *what;
        VECTOR3 shift;     // m, global
        double turn;       // rad about the vertical
        double tilt;       // rad about the vessel's own x axis
        VECTOR3 velocity;  // m/s, global
        bool staysAtRest;
    };
    const Case cases[] = {
        {"moved along the plain and turned", _V(3, 0, 2), 40 * kDeg, 0, _V(0, 0, 0), true},
        {"lifted 0.5 m", _V(0, 0.5, 0), 0, 0, _V(0, 0, 0), false},
        {"tilted 10 degrees", _V(0, 0, 0), 0, 10 * kDeg, _V(0, 0, 0), false},
        {"given a speed", _V(0, 0, 0), 0, 0, _V(0.5, 0, 0), false},
    };
    for (const Case &k : cases) {
        sim::World world;
        Cart c = makeCart(world, sim::attitude(30 * kDeg, 5 * kDeg, 0), _V(5, 0, -3));  // pitched, at rest
        world.run(10);
        VESSELSTATUS st;
        c.v->GetStatus(st);
        ASSERT_EQ(st.status, 1) << k.what;
        MATRIX3 R;
        c.v->GetRotationMatrix(R);
        st.rpos = _V(st.rpos.x + k.shift.x, st.rpos.y + k.shift.y, st.rpos.z + k.shift.z);
        st.rvel = k.velocity;
        st.status = 0;  // as a walking crew vessel sets itself: free flight
        c.v->DefSetState(&st);
        // Turned about the global vertical, tilted about its own x axis.
        const MATRIX3 set = product(product(sim::attitude(k.turn, 0, 0), R), sim::attitude(0, k.tilt, 0));
        c.v->SetRotationMatrix(set);
        const Vessel &rec = *world.find(c.h);
        const VECTOR3 placed = rec.position;
        world.run(1);
        if (k.staysAtRest) {
            world.run(500);  // 10 s
            c.v->GetStatus(st);
            EXPECT_EQ(st.status, 1) << k.what;
            EXPECT_TRUE(sameBits(rec.position, placed)) << k.what;
            EXPECT_EQ(std::memcmp(&rec.rotation, &set, sizeof set), 0) << k.what;
            continue;
        }
        c.v->GetStatus(st);
        EXPECT_EQ(st.status, 0) << k.what << ": woken";
        EXPECT_FALSE(sameBits(rec.position, placed)) << k.what << ": moving";
        world.run(1500);  // 30 s
        c.v->GetStatus(st);
        EXPECT_EQ(st.status, 1) << k.what << ": at rest again";
        for (const VECTOR3 &p : rec.touchdown)
            EXPECT_LT(rec.position.y + rotate(rec.rotation, p).y, 0.015) << k.what << ": on its points";
    }
}

// A vessel placed below the ground, by a scenario or by setting its state,
// ends on the ground and never comes up faster than it would fall from the
// depth it was placed at (or from where it was placed to where it rests); placed deeper than its springs would hold it, it is
// set on the ground with a warning.
TEST(Rest, AVesselPlacedBelowTheGroundEndsOnItSlowerThanItWouldFall) {
    struct Case {
        const char *what;
        double depth;  // m of its lowest point below the ground
        bool byScenario, warned;
    };
    const Case cases[] = {
        {"50 m down, by a scenario", 50.0, true, true},
        {"50 m down, by a state set", 50.0, false, true},
        {"1 m down", 1.0, false, true},
        {"1 cm down: the springs push it out", 0.01, false, false},
    };
    const MATRIX3 attitude = sim::attitude(30 * kDeg, 10 * kDeg, 0);  // nose up: a rear corner lowest
    double lowestPoint = 0;  // of the cart in that attitude, below its origin
    for (const VECTOR3 &p : {_V(0, -0.787, 1.0), _V(-1.6, -0.798, -1.0), _V(1.6, -0.798, -1.0)})
        lowestPoint = std::min(lowestPoint, rotate(attitude, p).y);
    for (const Case &k : cases) {
        sim::World world;
        const double y = -k.depth - lowestPoint;
        Cart c{};
        if (k.byScenario) {
            std::string error;
            ASSERT_TRUE(world.loadScenarioText("BEGIN_SHIPS\nDeep:Plain\n  STATUS Orbiting\n  POS 2 " +
                                                   std::to_string(y) + " 1\nEND\nEND_SHIPS\n",
                                               &error))
                << error;
            c = fitOut(world, world.findByName("Deep")->handle, attitude);
        } else {
            c = makeCart(world, attitude, _V(2, 5, 1), true);
            world.setPosition(c.h, _V(2, y, 1));
        }
        // m/s from that depth, or from the height its centre was placed at
        // above where it rests, pressed into its springs (tilted, it drops
        // onto its other points).
        const double fall = std::sqrt(2 * 1.62 * std::max(k.depth, y - 0.75));
        double fastest = 0;                                 // m/s upward
        for (int i = 0; i < 2000; ++i) {                    // 40 s
            world.step();
            fastest = std::max(fastest, world.find(c.h)->velocity.y);
        }
        const Vessel &rec = *world.find(c.h);
        EXPECT_LT(fastest, fall) << k.what;
        EXPECT_TRUE(rec.landed) << k.what;
        EXPECT_NEAR(rec.position.y, 0.77, 0.02) << k.what << ": on its points, pressed in";
        EXPECT_NEAR(rec.position.x, 2.0, 0.2) << k.what << ": where it was put";
        bool warned = false;
        for (const auto &e : world.log()) warned |= e.text.find("below the ground") != std::string::npos;
        EXPECT_EQ(warned, k.warned) << k.what;
    }
}

// Step independence where the ground acts all the time: a coast to rest, a
// yaw run-down on the ground, and a drop followed through its impact and
// bounce. Each reading at host steps of 0.1 s and 0.5 s within 1 % of the
// 1 ms run's (of the largest value of its kind, where a reading passes
// through 0).
TEST(Rest, CoastYawRunDownAndDropThroughImpactAtAnyStep) {
    struct Reading {
        double time;  // s, a multiple of every step
        double value;
    };
    struct Case {
        const char *what;
        std::function<void(sim::World &, const Cart &)> start;
        std::function<double(const Vessel &)> read;
        std::vector<double> times;
        double scale;  // of the readings, for the tolerance
    };
    const auto planar = [](const Vessel &r) { return std::hypot(r.position.x, r.position.z); };
    const Case cases[] = {
        {"coast from 7 m/s: distance",
         [](sim::World &w, const Cart &c) { w.setVelocity(c.h, rotate(kHeading30, _V(0, 0, 7))); }, planar,
         {2, 10, 30, 60}, 0},
        {"coast from 7 m/s: speed",
         [](sim::World &w, const Cart &c) { w.setVelocity(c.h, rotate(kHeading30, _V(0, 0, 7))); },
         [](const Vessel &r) { return length(r.velocity); }, {2, 10, 30, 60}, 7},
        {"yaw run-down from 6 rad/s: turn rate",
         [](sim::World &w, const Cart &c) { w.setAngularVelocity(c.h, _V(0, 6, 0)); },
         [](const Vessel &r) { return r.angularVelocity.y; }, {0.5, 1, 2, 3, 4}, 6},
        {"drop from 2 m: height", [](sim::World &w, const Cart &c) { w.setPosition(c.h, _V(0, 2.798, 0)); },
         [](const Vessel &r) { return r.position.y; }, {1.5, 2, 2.5, 3, 4, 6}, 0},
        {"drop from 2 m: vertical speed", [](sim::World &w, const Cart &c) { w.setPosition(c.h, _V(0, 2.798, 0)); },
         [](const Vessel &r) { return r.velocity.y; }, {1.5, 2, 2.5, 3, 4, 6}, std::sqrt(2 * 1.62 * 2)},
    };
    for (const Case &k : cases) {
        std::vector<double> at[3];
        const double steps[3] = {0.001, 0.1, 0.5};
        for (int i = 0; i < 3; ++i) {
            sim::World world(withStep(steps[i]));
            Cart c = makeCart(world, kHeading30, _V(0, 0, 0), true);
            world.setLanded(c.h);
            k.start(world, c);
            double t = 0;
            for (double until : k.times) {
                const int n = static_cast<int>(std::lround((until - t) / steps[i]));
                world.run(n);
                t += n * steps[i];
                at[i].push_back(k.read(*world.find(c.h)));
            }
        }
        for (size_t j = 0; j < k.times.size(); ++j) {
            const double scale = k.scale > 0 ? k.scale : std::fabs(at[0][j]);
            for (int i = 1; i < 3; ++i)
                EXPECT_NEAR(at[i][j], at[0][j], 0.01 * scale) << k.what << " at " << k.times[j] << " s, step " << steps[i];
        }
        EXPECT_GT(std::fabs(at[0][0]), 0.1) << k.what << ": under way at the first reading";
    }
}

// The three ways a vessel sets its touchdown points, as the real host
// takes them: the three-point form derives each point's stiffness from the
// empty mass at the time of the call (20 N/m per kg; 1e6 N/m at the host's
// default of 1000 kg) and damping of a tenth of it, so that mass added
// later (a crew member) sinks the vessel deeper; the list form takes each
// point's own values; the friction setter changes every point's friction.
TEST(Friction, TouchdownFormsSetStiffnessDampingAndFrictionAsTheRealHostDoes) {
    struct Case {
        const char *what;
        std::function<void(VESSEL &)> setUp;  // after the cart's own set-up (100 kg, three points)
        double stiffness;                     // N/m per point the vessel then stands on
        int points;
        double muAlong;                       // what slows it rolling
    };
    const Case cases[] = {
        {"three points from 100 kg, 74 kg added after", [](VESSEL &v) { v.SetEmptyMass(174); }, 2000, 3, 0.1},
        {"three points from 174 kg",
         [](VESSEL &v) {
             v.SetEmptyMass(174);
             v.SetTouchdownPoints(_V(0, -0.8, 1.0), _V(-1.6, -0.8, -1.0), _V(1.6, -0.8, -1.0));
         },
         3480, 3, 0.1},
        {"three points from the default 1000 kg",
         [](VESSEL &v) {
             v.SetEmptyMass(1000);
             v.SetTouchdownPoints(_V(0, -0.8, 1.0), _V(-1.6, -0.8, -1.0), _V(1.6, -0.8, -1.0));
         },
         1e6, 3, 0.1},
        {"four points of their own",
         [](VESSEL &v) {
             TOUCHDOWNVTX p[4] = {{_V(0, -0.8, 1.0), 5000, 500, 0.6, 0.3},
                                  {_V(-1.6, -0.8, -1.0), 5000, 500, 0.6, 0.3},
                                  {_V(1.6, -0.8, -1.0), 5000, 500, 0.6, 0.3},
                                  {_V(0, -0.8, -1.0), 5000, 500, 0.6, 0.3}};
             v.SetTouchdownPoints(p, 4);
         },
         5000, 4, 0.35},  // along: 0.3 at three points (1/2, 1/6, 1/6 of the weight), 0.6 at the fourth (1/6)
        {"the friction setter", [](VESSEL &v) { v.SetSurfaceFrictionCoeff(0.2, 0.7); }, 2000, 3, 0.2},
    };
    for (const Case &k : cases) {
        sim::World world(withStep(0.01));
        Cart c = makeCart(world, kHeading30);
        // Level points, all of them on the ground whatever the stiffness.
        c.v->SetTouchdownPoints(_V(0, -0.8, 1.0), _V(-1.6, -0.8, -1.0), _V(1.6, -0.8, -1.0));
        k.setUp(*c.v);
        world.setLanded(c.h);
        Vessel &rec = *world.find(c.h);
        const double weight = (rec.emptyMass + 10.0) * 1.62;  // N
        double depth = 0;  // m, the points' mean
        for (const VECTOR3 &p : rec.touchdown) depth -= rec.position.y + rotate(rec.rotation, p).y;
        depth /= static_cast<double>(rec.touchdown.size());
        EXPECT_EQ(static_cast<int>(rec.touchdown.size()), k.points) << k.what;
        EXPECT_NEAR(depth, weight / (k.points * k.stiffness), 0.05 * depth + 1e-6) << k.what << ": pressed in";
        // Rolling at 4 m/s.
        world.setVelocity(c.h, rotate(kHeading30, _V(0, 0, 4)));
        world.run(20);
        const double slowing = (4 - length(world.find(c.h)->velocity)) / 0.2;
        EXPECT_NEAR(slowing, rollingDeceleration(k.muAlong, 1.62, 4 - slowing * 0.1), 0.08 * slowing) << k.what;
    }
}

// The real host counts at most 1 m of a touchdown point's compression: a
// point pressed deeper pushes no harder than one pressed 1 m. A level
// vessel on three soft points (40 N/m, no damping; its origin 5 m above
// them, clear of the ground), set still with its points at each depth, is
// pushed through one host step by 3 x 40 N/m x min(depth, 1 m): its change
// of velocity, with gravity's added back, is that push over its mass. (Its
// weight would press the points 1.35 m, so that 5.4 m is no depth the host
// sets a vessel on the ground from.)
TEST(Ground, APointPressedPastOneMetrePushesNoHarderThanAtOneMetre) {
    constexpr double kStiffness = 40.0, kMass = 100.0, kMaxCompression = 1.0;  // N/m per point, kg, m
    for (double step : {0.001, 0.01}) {
        double atOneMetre = 0;  // N
        for (double depth : {0.25, 0.5, 0.9, 1.0, 1.1, 1.5, 2.5, 4.0}) {
            sim::World world(withStep(step));
            OBJHANDLE h = world.createVessel("Soft", "Plain", flyingAt(_V(0, 5.0 - depth, 0)));
            VESSEL &v = *oapiGetVesselInterface(h);
            v.SetEmptyMass(kMass);
            v.SetPMI(_V(2, 2, 2));
            TOUCHDOWNVTX p[3] = {{_V(0, -5, 1.5), kStiffness, 0, 0.5, 0.1},
                                 {_V(-1.3, -5, -0.75), kStiffness, 0, 0.5, 0.1},
                                 {_V(1.3, -5, -0.75), kStiffness, 0, 0.5, 0.1}};
            v.SetTouchdownPoints(p, 3);
            world.step();
            const Vessel &rec = *world.find(h);
            ASSERT_NEAR(rec.position.y, 5.0 - depth, 1e-3) << step << ", " << depth << " m: not set on the ground";
            const double push = kMass * (rec.velocity.y / step + 1.62);  // N
            const double expected = 3 * kStiffness * std::min(depth, kMaxCompression);
            EXPECT_NEAR(push, expected, 1e-3 * expected) << "step " << step << ", pressed " << depth << " m";
            if (depth == 1.0) atOneMetre = push;
            if (depth > 1.0) {
                EXPECT_NEAR(push, atOneMetre, 1e-3 * atOneMetre) << "step " << step << ", pressed " << depth
                                                                  << " m: no harder than at 1 m";
            }
            EXPECT_NEAR(std::hypot(rec.velocity.x, rec.velocity.z), 0.0, 1e-12) << "straight up";
        }
    }
}

// ---------------------------------------------------------------- forces, torques and frames

// One thruster or added force on a free vessel without gravity: the change
// of velocity follows the force turned by the attitude, the change of
// angular velocity the torque in the vessel frame.
TEST(Forces, ThrustAndAddedForcesActInTheVesselFrameAtTheirPoints) {
    struct Case {
        const char *what;
        THGROUP_TYPE group;  // or an added force when hover
        VECTOR3 force, point;  // vessel frame, N and m
    };
    const Case cases[] = {
        {"main", THGROUP_MAIN, _V(0, 0, 750), _V(0, 0, -4.3)},
        {"retro", THGROUP_RETRO, _V(0, 0, -750), _V(0, 0, 4.3)},
        {"yaw left", THGROUP_ATT_YAWLEFT, _V(0, 0, 750), _V(1, 0, 1)},
        {"added, off centre", THGROUP_HOVER, _V(200, -100, 50), _V(0.5, 1, -2)},
    };
    const double dt = 0.01;
    for (const Case &k : cases) {
        sim::World world(withStep(dt, 0));
        Cart c = makeCart(world, kTilted, _V(0, 50, 0), true);
        if (k.group == THGROUP_HOVER) c.v->AddForce(k.force, k.point);
        else world.setThrusterGroupLevel(c.h, k.group, 1.0);
        world.step();
        const Vessel &rec = *world.find(c.h);
        double mass = 110.0;
        // (Exact for a force through the centre; an off-centre one turns with the vessel a little.)
        VECTOR3 dv = rotate(kTilted, _V(k.force.x * dt / mass, k.force.y * dt / mass, k.force.z * dt / mass));
        expectNear(rec.velocity, dv, 1e-3 * length(dv), k.what);
        VECTOR3 torque = _V(k.point.y * k.force.z - k.point.z * k.force.y, k.point.z * k.force.x - k.point.x * k.force.z,
                            k.point.x * k.force.y - k.point.y * k.force.x);
        VECTOR3 inertia = _V(0.43 * mass, 0.45 * mass, 0.25 * mass);
        expectNear(rec.angularVelocity,
                   _V(torque.x / inertia.x * dt, torque.y / inertia.y * dt, torque.z / inertia.z * dt),
                   1e-3 * (length(torque) / inertia.z * dt) + 1e-12, k.what);
    }
}

// The host gives and takes a turn's rate in its own sign: positive about y
// while the nose turns to the left (the Linux port's, whose torque is F x r).
// The yaw left thrusters of a level cart at heading 30 degrees turn its nose
// left; GetAngularVel, the status record and a new vessel made from it agree.
TEST(Frames, TheHostReadsATurnToTheLeftAsPositiveAboutY) {
    sim::World world(withStep(0.01, 0));
    Cart c = makeCart(world, kHeading30, _V(0, 50, 0), true);
    world.setThrusterGroupLevel(c.h, THGROUP_ATT_YAWLEFT, 1.0);
    for (int i = 0; i < 10; ++i) world.step();
    MATRIX3 r;
    c.v->GetRotationMatrix(r);
    EXPECT_LT(std::atan2(r.m13, r.m33), 30 * kDeg - 1e-3) << "the nose turned left: the heading fell";
    VECTOR3 avel;
    c.v->GetAngularVel(avel);
    EXPECT_GT(avel.y, 0.1) << "positive about y";
    VESSELSTATUS status;
    c.v->GetStatus(status);
    EXPECT_TRUE(sameBits(status.vrot, avel));
    OBJHANDLE copy = world.createVessel("Copy", "Plain", status);
    VECTOR3 copied;
    oapiGetVesselInterface(copy)->GetAngularVel(copied);
    EXPECT_TRUE(sameBits(copied, avel)) << "a status taken and given back keeps the sign";
}

TEST(Forces, SpinAboutTheIntermediateAxisTumblesFromTheGyroscopicTerm) {
    // Without the gyroscopic term a spin stays about its axis for ever.
    sim::World world(withStep(0.02, 0));
    Cart c = makeCart(world, kTilted, _V(0, 50, 0), true);
    world.setAngularVelocity(c.h, _V(2.0, 1e-3, 0));  // about x: 0.43, between 0.25 and 0.45
    const Vessel &rec = *world.find(c.h);
    double off = 0;  // the largest turn about the other axes
    for (int i = 0; i < 1500; ++i) {  // 30 s
        world.step();
        off = std::max(off, std::hypot(rec.angularVelocity.y, rec.angularVelocity.z));
    }
    EXPECT_GT(off, 0.5) << "the spin tumbles";
    double energy = 0.43 * rec.angularVelocity.x * rec.angularVelocity.x + 0.45 * rec.angularVelocity.y * rec.angularVelocity.y +
                    0.25 * rec.angularVelocity.z * rec.angularVelocity.z;
    EXPECT_NEAR(energy, 0.43 * 4.0, 0.05 * 0.43 * 4.0) << "and keeps its energy";
}

TEST(Frames, AirspeedInEveryFrameAtAnyAttitude) {
    sim::World world;
    OBJHANDLE h = world.createVessel("A", "Plain", flyingAt(_V(3, 40, -7)));
    VESSEL &v = *oapiGetVesselInterface(h);
    const VECTOR3 velocity = _V(1.5, -2.0, 4.0);  // global: east, up, north
    for (const MATRIX3 &R : {kTilted, kHeading30, sim::attitude(-120 * kDeg, -35 * kDeg, 70 * kDeg)}) {
        world.setAttitude(h, R);
        world.setVelocity(h, velocity);
        struct Case {
            REFFRAME frame;
            VECTOR3 expected;
        };
        for (const Case &k : {Case{FRAME_LOCAL, unrotate(R, velocity)}, Case{FRAME_GLOBAL, velocity},
                              Case{FRAME_REFLOCAL, velocity}, Case{FRAME_HORIZON, velocity}}) {
            VECTOR3 got;
            ASSERT_TRUE(v.GetAirspeedVector(k.frame, got));
            expectNear(got, k.expected, 1e-12, "frame " + std::to_string(k.frame));
        }
        VECTOR3 horizon, local, ahead, origin;
        v.GetHorizonAirspeedVector(horizon);
        EXPECT_EQ(horizon.y, -2.0) << "second component up";
        v.GetAirspeedVector(FRAME_LOCAL, local);
        // The vessel-frame reading agrees with the host's own frame operations.
        VECTOR3 pos;
        oapiGetGlobalPos(h, &pos);
        v.Global2Local(_V(pos.x + velocity.x, pos.y + velocity.y, pos.z + velocity.z), ahead);
        v.Global2Local(pos, origin);
        expectNear(local, _V(ahead.x - origin.x, ahead.y - origin.y, ahead.z - origin.z), 1e-12, "Global2Local");
        EXPECT_NEAR(v.GetAirspeed(), length(velocity), 1e-12);
        EXPECT_NEAR(length(local), length(velocity), 1e-12);
    }
    // No frame outside the four is asked for: REFFRAME holds 0 to 3 only, and
    // forming any other value of it is undefined (clang's sanitizer stops on it).
}

TEST(Frames, PositionsAndDirectionsConvertConsistently) {
    sim::World world;
    OBJHANDLE h = world.createVessel("A", "Plain", flyingAt(_V(3, 40, -7)));
    VESSEL &v = *oapiGetVesselInterface(h);
    const VECTOR3 points[] = {_V(-1.138, 0.371, -0.171), _V(0, 0, 1), _V(2, -3, 0.5)};
    for (const MATRIX3 &R : {kTilted, sim::attitude(200 * kDeg, 45 * kDeg, -30 * kDeg)}) {
        world.setAttitude(h, R);
        for (const VECTOR3 &p : points) {
            VECTOR3 rel, rot, back;
            v.Local2Rel(p, rel);
            v.GlobalRot(p, rot);
            expectNear(rot, rotate(R, p), 1e-12, "GlobalRot");
            expectNear(rel, _V(3 + rot.x, 40 + rot.y, -7 + rot.z), 1e-12, "Local2Rel");
            v.Global2Local(rel, back);
            expectNear(back, p, 1e-12, "Global2Local");
        }
    }
    // The nose of a vessel with heading 30 points from north toward east, raised by its pitch.
    world.setAttitude(h, sim::attitude(30 * kDeg, 10 * kDeg, 20 * kDeg));
    VECTOR3 nose;
    v.GlobalRot(_V(0, 0, 1), nose);
    EXPECT_NEAR(std::atan2(nose.x, nose.z), 30 * kDeg, 1e-12);
    EXPECT_NEAR(std::asin(nose.y), 10 * kDeg, 1e-12);
}

TEST(Frames, GroundContactFollowsTheAttitude) {
    struct Case {
        const char *what;
        MATRIX3 attitude;
        double height;  // m of the vessel's origin
        bool contact;
    };
    const Case cases[] = {
        {"level on its points", kHeading30, 0.798, true},
        {"level, 2 cm up", kHeading30, 0.818, false},
        {"rolled: one rear corner down", sim::attitude(30 * kDeg, 0, 20 * kDeg), 0.818, true},
        {"pitched nose up: the front wheel lifts, the rear corners go down", sim::attitude(30 * kDeg, 10 * kDeg, 0), 0.818, true},
        {"pitched nose down, higher", sim::attitude(30 * kDeg, -10 * kDeg, 0), 0.95, false},
        {"upside down, its points above it", sim::attitude(30 * kDeg, 0, 180 * kDeg), 0.3, false},
    };
    for (const Case &k : cases) {
        sim::World world;
        Cart c = makeCart(world, k.attitude, _V(1, k.height, 2), true);
        EXPECT_EQ(c.v->GroundContact(), k.contact) << k.what;
    }
}

// ---------------------------------------------------------------- friction, propellant, docking

// The real host's friction: along the vessel 0.1 and across it 0.5 of the
// weight, fading as the square root of the speed below 10 m/s: a vessel
// given a speed along or across its heading slows by that law.
TEST(Friction, ItFadesAsTheSquareRootOfTheSpeedAlongAndAcross) {
    struct Case {
        const char *what;
        VECTOR3 velocity;  // vessel frame, m/s
        double mu;         // the coefficient that acts
    };
    const Case cases[] = {
        {"rolling at 4 m/s", _V(0, 0, 4), 0.1},
        {"rolling back at 0.5 m/s", _V(0, 0, -0.5), 0.1},
        {"rolling at 12 m/s: no fade", _V(0, 0, 12), 0.1},
        {"sliding across at 2 m/s", _V(2, 0, 0), 0.5},
        {"sliding across at 11 m/s: no fade", _V(-11, 0, 0), 0.5},
    };
    for (const Case &k : cases) {
        sim::World world(withStep(0.01));
        Cart c = makeCart(world, kHeading30);
        world.setVelocity(c.h, rotate(kHeading30, k.velocity));
        const double v0 = length(k.velocity), seconds = 1.0;
        world.run(static_cast<int>(std::lround(seconds / 0.01)));
        const VECTOR3 v = unrotate(kHeading30, world.find(c.h)->velocity);
        const double slowing = (v0 - length(_V(v.x, 0, v.z))) / seconds;
        double speed = v0, x = 0;
        rollOn(speed, x, 0, seconds, 1.62, k.mu);
        const double expected = (v0 - speed) / seconds;
        EXPECT_NEAR(slowing, expected, 0.05 * expected) << k.what;
        EXPECT_GT(v.data[k.velocity.x != 0 ? 0 : 2] * (k.velocity.x + k.velocity.z), 0.0) << k.what << ": no reversal";
    }
}

// A couple about the vertical on a landed vessel: it turns about its own
// vertical axis, friction at its points slows it, and it comes to rest level.
TEST(Friction, ATwistTurnsAVesselOnTheGroundAgainstFriction) {
    for (double heading : {30.0, 200.0}) {
        sim::World world;
        Cart c = makeCart(world, sim::attitude(heading * kDeg, 0, 0));
        const Vessel &rec = *world.find(c.h);
        for (int i = 0; i < 50; ++i) {  // 1 s, 400 N m about -y
            c.v->AddForce(_V(0, 0, 200), _V(1, 0, 0));
            c.v->AddForce(_V(0, 0, -200), _V(-1, 0, 0));
            world.step();
        }
        EXPECT_LT(rec.angularVelocity.y, -3.0) << heading;
        EXPECT_GT(rec.angularVelocity.y, -400.0 / 49.5) << heading << ": friction resists";
        EXPECT_LT(std::hypot(rec.angularVelocity.x, rec.angularVelocity.z), 0.3) << heading << ": about its vertical mostly";
        world.run(2000);
        VESSELSTATUS st;
        c.v->GetStatus(st);
        EXPECT_EQ(st.status, 1) << heading;
        EXPECT_NEAR(rec.rotation.m22, 1.0, 1e-3) << heading << ": level";
    }
}

TEST(Propellant, ThrustDrawsByIspAndEfficiencyAndAnEmptyTankGivesNone) {
    struct Case {
        const char *what;
        double isp, efficiency, initial;  // m/s, factor, kg
        double left;                      // kg after 2 s at full main thrust
    };
    const Case cases[] = {
        {"Isp 1000", 1000.0, 1.0, 10.0, 10.0 - 0.75 * 2},
        {"Isp 1000 at half efficiency", 1000.0, 0.5, 10.0, 10.0 - 1.5 * 2},
        {"runs dry after 1 s", 1000.0, 1.0, 0.75, 0.0},
        {"empty from the start", 1000.0, 1.0, 0.0, 0.0},
    };
    for (const Case &k : cases) {
        sim::World world(withStep(0.02, 0));
        OBJHANDLE h = world.createVessel("Tug", "Plain", flyingAt(_V(0, 100, 0)));
        VESSEL &v = *oapiGetVesselInterface(h);
        v.SetEmptyMass(100.0);
        PROPELLANT_HANDLE tank = v.CreatePropellantResource(10.0, k.initial, k.efficiency);
        THRUSTER_HANDLE main = v.CreateThruster(_V(0, 0, -1), _V(0, 0, 1), 750.0, tank, k.isp);
        v.CreateThrusterGroup(&main, 1, THGROUP_MAIN);
        world.setThrusterGroupLevel(h, THGROUP_MAIN, 1.0);
        world.run(100);
        const Vessel &rec = *world.find(h);
        EXPECT_NEAR(rec.tanks[0]->mass, k.left, 1e-9) << k.what;
        // Momentum: the thrust delivered while propellant lasted.
        double burnTime = std::min(2.0, k.initial * k.isp * k.efficiency / 750.0);
        double expected = k.isp * k.efficiency * std::log((100.0 + k.initial) / (100.0 + k.initial - 750.0 * burnTime / (k.isp * k.efficiency)));
        EXPECT_NEAR(rec.velocity.z, expected, 1e-3 * expected + 1e-12) << k.what;
        bool reported = false;
        for (const auto &e : world.log()) reported |= e.text.find("Tug: a thruster at level 1 has no propellant") == 0;
        EXPECT_EQ(reported, k.left == 0) << k.what;
    }
}

// The momentum and the angular momentum about the origin (global) of the
// vessels given, each of its empty mass and its first tank's.
void totalMomenta(const std::vector<const Vessel *> &vessels, VECTOR3 &p, VECTOR3 &l) {
    p = l = _V(0, 0, 0);
    for (const Vessel *r : vessels) {
        const double m = r->emptyMass + (r->tanks.empty() ? 0 : r->tanks[0]->mass);
        const VECTOR3 w = r->angularVelocity, own = _V(r->pmi.x * m * w.x, r->pmi.y * m * w.y, r->pmi.z * m * w.z);
        const VECTOR3 spin = rotate(r->rotation, own), x = r->position, v = r->velocity;
        p = _V(p.x + m * v.x, p.y + m * v.y, p.z + m * v.z);
        l = _V(l.x + spin.x + m * (x.y * v.z - x.z * v.y), l.y + spin.y + m * (x.z * v.x - x.x * v.z),
               l.z + spin.z + m * (x.x * v.y - x.y * v.x));
    }
}

TEST(Docking, ADockedPairMovesAsOneBodyUntilUndocked) {
    sim::World world(withStep(0.02, 0));
    Cart a = makeCart(world, kHeading30, _V(0, 50, 0), true);
    VECTOR3 ahead = rotate(kHeading30, _V(0, 0, 3));
    OBJHANDLE b = world.createVessel("Load", "Plain", flyingAt(_V(ahead.x, 50, ahead.z)));
    world.setAttitude(b, kHeading30);
    VESSEL &lb = *oapiGetVesselInterface(b);
    lb.SetEmptyMass(290.0);
    a.v->CreateDock(_V(0, 0, 1.5), _V(0, 0, 1), _V(0, 1, 0));
    lb.CreateDock(_V(0, 0, -1.5), _V(0, 0, -1), _V(0, 1, 0));
    ASSERT_TRUE(world.dock(a.h, 0, b, 0));
    world.setThrusterGroupLevel(a.h, THGROUP_MAIN, 1.0);
    world.run(100);  // 2 s at 750 N on 400 kg, along the line through both
    const Vessel &ra = *world.find(a.h), &rb = *world.find(b);
    VECTOR3 expected = rotate(kHeading30, _V(0, 0, 750.0 * 2 / 400.0));
    expectNear(ra.velocity, expected, 1e-9, "the thrusting vessel");
    expectNear(rb.velocity, expected, 1e-9, "the docked one");
    VECTOR3 apart = _V(rb.position.x - ra.position.x, rb.position.y - ra.position.y, rb.position.z - ra.position.z);
    expectNear(apart, rotate(kHeading30, _V(0, 0, 3)), 1e-9, "kept apart as docked");

    // A yaw thruster on one turns both about their common centre of mass.
    world.setThrusterGroupLevel(a.h, THGROUP_MAIN, 0.0);
    world.setThrusterGroupLevel(a.h, THGROUP_ATT_YAWLEFT, 1.0);
    world.run(50);
    EXPECT_NE(ra.angularVelocity.y, 0.0);
    expectNear(ra.angularVelocity, rb.angularVelocity, 1e-12, "one rotation");
    apart = _V(rb.position.x - ra.position.x, rb.position.y - ra.position.y, rb.position.z - ra.position.z);
    EXPECT_NEAR(length(apart), 3.0, 1e-9);

    world.setThrusterGroupLevel(a.h, THGROUP_ATT_YAWLEFT, 0.0);
    ASSERT_TRUE(world.undock(a.h, 0));
    world.setThrusterGroupLevel(a.h, THGROUP_MAIN, 1.0);
    VECTOR3 before = rb.velocity;
    world.run(10);
    expectNear(rb.velocity, before, 1e-12, "undocked: the load coasts");
}

// Two rovers in a scenario, the second naming the first in its DOCKINFO
// line, each somewhere else at its own heading: loaded, the second is laid
// out at the first's port as the real host joins them: the ports at one
// point, their approach directions opposed and their reference directions
// alike. The rover's port points up from its roof, so the second stands
// upside down 2 m above the first, at its heading; driven, the two keep
// that layout.
TEST(Docking, DockInfoLaysTheRoversOutPortToPortWhenLoaded) {
    testsupport::ScratchDir dir;
    dir.linkRuntime();
    sim::Settings settings = withStep(0.02);
    settings.root = dir.path();
    sim::World world(settings);
    std::string error;
    ASSERT_TRUE(world.loadScenarioText("BEGIN_SHIPS\nRover1:DUSTRIDER\n  STATUS Landed\n  POS 3 0 -2\n  HEADING 30\n"
                                       "  PRPLEVEL 0:1.0\nEND\nRover2:DUSTRIDER\n  STATUS Landed\n  POS 20 0 5\n"
                                       "  HEADING 100\n  DOCKINFO 0:0,Rover1\nEND\nEND_SHIPS\n",
                                       &error))
        << error;
    const Vessel &a = *world.findByName("Rover1"), &b = *world.findByName("Rover2");
    auto check = [&](const std::string &when) {
        const Vessel::Dock &da = *a.docks[0], &db = *b.docks[0];
        const VECTOR3 pa = rotate(a.rotation, da.pos), pb = rotate(b.rotation, db.pos);
        expectNear(_V(a.position.x + pa.x, a.position.y + pa.y, a.position.z + pa.z),
                   _V(b.position.x + pb.x, b.position.y + pb.y, b.position.z + pb.z), 1e-9, when + ": ports at one point");
        const VECTOR3 dirA = rotate(a.rotation, da.dir), dirB = rotate(b.rotation, db.dir);
        expectNear(dirA, _V(-dirB.x, -dirB.y, -dirB.z), 1e-9, when + ": approach directions opposed");
        expectNear(rotate(a.rotation, da.rot), rotate(b.rotation, db.rot), 1e-9, when + ": reference directions alike");
        expectNear(_V(b.position.x - a.position.x, b.position.y - a.position.y, b.position.z - a.position.z),
                   rotate(a.rotation, _V(0, 2, 0)), 1e-9, when + ": 2 m above its roof");
        expectNear(rotate(b.rotation, _V(0, 1, 0)), rotate(a.rotation, _V(0, -1, 0)), 1e-9, when + ": upside down");
        expectNear(rotate(b.rotation, _V(0, 0, 1)), rotate(a.rotation, _V(0, 0, 1)), 1e-9, when + ": at its heading");
    };
    check("loaded");
    EXPECT_NEAR(std::atan2(a.rotation.m13, a.rotation.m33), 30 * kDeg, 1e-9) << "the first stays where it was";
    EXPECT_NEAR(a.position.x, 3.0, 1e-9);
    world.setThrusterGroupLevel(a.handle, THGROUP_MAIN, 1.0);
    world.run(100);
    EXPECT_GT(length(a.velocity), 0.5) << "driven";
    check("driven");
}

// Docked while both move, at different headings and pitches, with unequal
// masses and spins, laid out at their ports as they dock: the pair keeps
// the momentum and the angular momentum of both and moves on as one body.
TEST(Docking, VesselsDockedWhileMovingKeepTheMomentumOfBoth) {
    sim::World world(withStep(0.02, 0));
    Cart a = makeCart(world, sim::attitude(30 * kDeg, 10 * kDeg, 5 * kDeg), _V(0, 50, 0), true);
    OBJHANDLE b = world.createVessel("Load", "Plain", flyingAt(_V(1, 52, 3)));
    VESSEL &lb = *oapiGetVesselInterface(b);
    lb.SetEmptyMass(290.0);
    lb.SetPMI(_V(1.2, 0.8, 0.5));
    world.setAttitude(b, sim::attitude(-20 * kDeg, -15 * kDeg, 0));
    a.v->CreateDock(_V(0, 0, 1.5), _V(0, 0, 1), _V(0, 1, 0));
    lb.CreateDock(_V(0, 0, -1.5), _V(0, 0, -1), _V(0, 1, 0));
    world.setVelocity(a.h, _V(2, 0.5, -1));
    world.setVelocity(b, _V(-1, 0, 3));
    world.setAngularVelocity(a.h, _V(0.1, 0.3, -0.2));
    world.setAngularVelocity(b, _V(0, -0.1, 0.05));
    const Vessel &ra = *world.find(a.h), &rb = *world.find(b);
    auto momenta = [&](VECTOR3 &p, VECTOR3 &l) { totalMomenta({&ra, &rb}, p, l); };
    VECTOR3 p0, l0, p, l;
    ASSERT_TRUE(world.dock(a.h, 0, b, 0));  // laid out at the ports, each with its own velocities
    momenta(p0, l0);
    const VECTOR3 apart = unrotate(ra.rotation, _V(rb.position.x - ra.position.x, rb.position.y - ra.position.y,
                                                   rb.position.z - ra.position.z));  // in a's frame
    for (int steps : {1, 99}) {
        world.run(steps);
        momenta(p, l);
        expectNear(p, p0, 1e-9 * length(p0), "momentum");
        expectNear(l, l0, 1e-6 * length(l0), "angular momentum");
        // One body: one rotation, b's velocity a's plus the turn about it.
        const VECTOR3 wa = rotate(ra.rotation, ra.angularVelocity), wb = rotate(rb.rotation, rb.angularVelocity);
        expectNear(wa, wb, 1e-9, "one rotation");
        const VECTOR3 d = _V(rb.position.x - ra.position.x, rb.position.y - ra.position.y, rb.position.z - ra.position.z);
        expectNear(unrotate(ra.rotation, d), apart, 1e-9, "held apart as docked");
        const VECTOR3 turn = _V(wa.y * d.z - wa.z * d.y, wa.z * d.x - wa.x * d.z, wa.x * d.y - wa.y * d.x);
        expectNear(rb.velocity, _V(ra.velocity.x + turn.x, ra.velocity.y + turn.y, ra.velocity.z + turn.z), 1e-9,
                   "moving with it");
    }
}

// A pair docked and moving docks, through its second vessel, to a third
// vessel earlier in the host's list, itself moving and turning: the second
// is the one laid out at the third's port, and the first, docked to it,
// goes with it, the pair's ports still at one point and its layout as it
// was. The three then move as one body: the third's momentum shared by
// all, the momentum and angular momentum of all three kept, one rotation,
// each held where it was docked, the first two still docked to each other.
TEST(Docking, AThirdVesselDockingToAMovingPairMovesWithBoth) {
    sim::World world(withStep(0.02, 0));
    OBJHANDLE hub = world.createVessel("Hub", "Plain", flyingAt(_V(10, 60, -5)));  // first in the list
    VESSEL &lc = *oapiGetVesselInterface(hub);
    lc.SetEmptyMass(500.0);
    lc.SetPMI(_V(2.0, 1.5, 1.0));
    world.setAttitude(hub, sim::attitude(-40 * kDeg, 5 * kDeg, 0));
    lc.CreateDock(_V(1.2, 0, 0.3), _V(1, 0, 0), _V(0, 1, 0));
    Cart a = makeCart(world, sim::attitude(30 * kDeg, 10 * kDeg, 5 * kDeg), _V(0, 50, 0), true);
    OBJHANDLE b = world.createVessel("Load", "Plain", flyingAt(_V(1, 52, 3)));
    VESSEL &lb = *oapiGetVesselInterface(b);
    lb.SetEmptyMass(290.0);
    lb.SetPMI(_V(1.2, 0.8, 0.5));
    a.v->CreateDock(_V(0, 0, 1.5), _V(0, 0, 1), _V(0, 1, 0));
    lb.CreateDock(_V(0, 0, -1.5), _V(0, 0, -1), _V(0, 1, 0));
    lb.CreateDock(_V(0, 0.5, 1.5), _V(0, 0, 1), _V(0, 1, 0));
    const Vessel &ra = *world.find(a.h), &rb = *world.find(b), &rc = *world.find(hub);

    ASSERT_TRUE(world.dock(a.h, 0, b, 0));
    world.setVelocity(a.h, _V(2, 0.5, -1));
    world.setVelocity(b, _V(-1, 0, 3));
    world.setAngularVelocity(b, _V(0, -0.1, 0.05));
    world.setVelocity(hub, _V(0.5, -0.2, 1.5));
    world.setAngularVelocity(hub, _V(0, 0.05, 0.02));
    world.run(10);  // the pair moving as one
    ASSERT_GT(length(ra.velocity), 0.5);
    // A vessel in b's frame: where it is and how it is turned.
    auto offset = [&](const Vessel &r) {
        return unrotate(rb.rotation, _V(r.position.x - rb.position.x, r.position.y - rb.position.y,
                                        r.position.z - rb.position.z));
    };
    auto turnedIn = [&](const Vessel &r) {
        const MATRIX3 bt{{rb.rotation.m11, rb.rotation.m21, rb.rotation.m31, rb.rotation.m12, rb.rotation.m22,
                          rb.rotation.m32, rb.rotation.m13, rb.rotation.m23, rb.rotation.m33}};
        return product(bt, r.rotation);
    };
    const VECTOR3 aFromB = offset(ra);
    const MATRIX3 aTurnedInB = turnedIn(ra);
    // Each dock's two ports at one point, approach directions opposed.
    auto joined = [&](const Vessel &x, size_t px, const Vessel &y, size_t py, const std::string &what) {
        const Vessel::Dock &dx = *x.docks[px], &dy = *y.docks[py];
        const VECTOR3 at = rotate(x.rotation, dx.pos), bt = rotate(y.rotation, dy.pos);
        expectNear(_V(x.position.x + at.x, x.position.y + at.y, x.position.z + at.z),
                   _V(y.position.x + bt.x, y.position.y + bt.y, y.position.z + bt.z), 1e-9,
                   what + ": ports at one point");
        const VECTOR3 dirX = rotate(x.rotation, dx.dir), dirY = rotate(y.rotation, dy.dir);
        expectNear(dirX, _V(-dirY.x, -dirY.y, -dirY.z), 1e-9, what + ": approach directions opposed");
        EXPECT_EQ(dx.docked, y.handle) << what;
        EXPECT_EQ(dy.docked, x.handle) << what;
    };
    joined(ra, 0, rb, 0, "the pair");

    ASSERT_TRUE(world.dock(b, 1, hub, 0));
    joined(rb, 1, rc, 0, "docked to the hub");
    joined(ra, 0, rb, 0, "the pair, after");
    expectNear(offset(ra), aFromB, 1e-9, "the first where it was docked to the second");
    const MATRIX3 aTurned = turnedIn(ra);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(aTurned.data[i], aTurnedInB.data[i], 1e-9) << "the first turned as it was docked, element " << i;

    VECTOR3 p0, l0, p, l;
    totalMomenta({&ra, &rb, &rc}, p0, l0);  // each with its own velocities yet
    const double mass = 110.0 + 290.0 + 500.0;
    const VECTOR3 cFromB = offset(rc);
    for (int steps : {1, 99}) {
        world.run(steps);
        const std::string when = " after " + std::to_string(steps) + " step(s)";
        totalMomenta({&ra, &rb, &rc}, p, l);
        expectNear(p, p0, 1e-9 * length(p0), "momentum" + when);
        expectNear(l, l0, 1e-6 * length(l0), "angular momentum" + when);
        // The centre of mass moves with the momentum of all three.
        const double masses[3] = {110.0, 290.0, 500.0};
        const Vessel *members[3] = {&ra, &rb, &rc};
        VECTOR3 centre = _V(0, 0, 0);
        for (int i = 0; i < 3; ++i) {
            const VECTOR3 v = members[i]->velocity;
            const double share = masses[i] / mass;
            centre = _V(centre.x + share * v.x, centre.y + share * v.y, centre.z + share * v.z);
        }
        expectNear(centre, _V(p0.x / mass, p0.y / mass, p0.z / mass), 1e-9, "the shared velocity" + when);
        // One body: one rotation, each where it was docked, moving with b.
        const VECTOR3 wb = rotate(rb.rotation, rb.angularVelocity);
        for (const Vessel *r : {&ra, &rc}) {
            const std::string who = r->name + when;
            expectNear(rotate(r->rotation, r->angularVelocity), wb, 1e-9, who + ": one rotation");
            const VECTOR3 d =
                _V(r->position.x - rb.position.x, r->position.y - rb.position.y, r->position.z - rb.position.z);
            const VECTOR3 turn = _V(wb.y * d.z - wb.z * d.y, wb.z * d.x - wb.x * d.z, wb.x * d.y - wb.y * d.x);
            expectNear(r->velocity, _V(rb.velocity.x + turn.x, rb.velocity.y + turn.y, rb.velocity.z + turn.z), 1e-9,
                       who + ": moving with the second");
        }
        expectNear(offset(ra), aFromB, 1e-9, "the first held where it was docked" + when);
        expectNear(offset(rc), cFromB, 1e-9, "the hub held where it was docked" + when);
        joined(ra, 0, rb, 0, "the pair" + when);
        joined(rb, 1, rc, 0, "the hub" + when);
    }
}

// ---------------------------------------------------------------- environment

TEST(Environment, GravityStepSeedAndDateComeFromTheScenarioAndGoBack) {
    testsupport::ScratchDir dir;
    sim::World world;
    std::string error;
    ASSERT_TRUE(world.loadScenarioText("BEGIN_ENVIRONMENT\n  Date MJD 60000.25\n  Gravity 9.81\n  Step 0.05\n"
                                       "  Seed 7\nEND_ENVIRONMENT\nBEGIN_SHIPS\nBall:Plain\n  STATUS Orbiting\n"
                                       "  POS 0 100 0\nEND\nEND_SHIPS\n",
                                       &error))
        << error;
    OBJHANDLE h = world.findByName("Ball")->handle;
    oapiSetEmptyMass(h, 1.0);
    world.run(20);
    EXPECT_NEAR(world.simTime(), 1.0, 1e-12) << "20 steps of 0.05 s";
    EXPECT_NEAR(world.find(h)->velocity.y, -9.81, 1e-9);
    EXPECT_NEAR(world.date(), 60000.25 + 1.0 / 86400, 1e-9);
    std::string saved = world.saveScenarioText();
    for (const char *line : {"  Gravity 9.81\n", "  Step 0.05\n", "  Seed 7\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << saved;

    sim::World again;
    ASSERT_TRUE(again.loadScenarioText(saved, &error)) << error;
    EXPECT_EQ(again.settings().gravity, 9.81);
    EXPECT_EQ(again.settings().step, 0.05);
    EXPECT_EQ(again.date(), world.date());
    EXPECT_EQ(again.saveScenarioText(), saved) << "the date loads back";
    sim::World seven(withStep(0.02));
    seven.setSeed(7);
    EXPECT_EQ(again.rand(), seven.rand());

    struct Case {
        const char *line;
        const char *mentions;
    };
    for (const Case &k : {Case{"Gravity -1", "gravity"}, Case{"Gravity nan", "gravity"}, Case{"Step inf", "step"},
                          Case{"Step 0", "step"}, Case{"Step 11", "step"}, Case{"Date MJD nan", "Date"},
                          Case{"Seed -3", "seed"}}) {
        sim::World bad;
        EXPECT_FALSE(bad.loadScenarioText(std::string("BEGIN_ENVIRONMENT\n") + k.line + "\nEND_ENVIRONMENT\n", &error)) << k.line;
        EXPECT_NE(error.find(k.mentions), std::string::npos) << error;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

TEST(Environment, NonFiniteInputsAreRefusedWhereTheyEnter) {
    const double nan = std::nan(""), inf = INFINITY;
    for (double step : {nan, inf, 0.0, 1e-4, 10.5}) {
        sim::Settings s;
        s.step = step;
        EXPECT_THROW(sim::World{s}, std::invalid_argument) << step;
    }
    sim::World world;
    Cart c = makeCart(world, kHeading30);
    Vessel &rec = *world.find(c.h);
    VECTOR3 pos = rec.position;
    EXPECT_FALSE(world.setPosition(c.h, _V(nan, 0, 0)));
    EXPECT_FALSE(world.setVelocity(c.h, _V(0, inf, 0)));
    EXPECT_FALSE(world.setThrusterGroupLevel(c.h, THGROUP_MAIN, nan));
    EXPECT_FALSE(world.setThrusterGroupLevel(c.h, THGROUP_MAIN, 1.5));
    EXPECT_FALSE(world.setRudderLevel(c.h, -inf));
    c.v->AddForce(_V(0, 0, nan), _V(0, 0, 0));
    c.v->AddForce(_V(0, 0, 1), _V(inf, 0, 0));
    c.v->SetEmptyMass(nan);
    oapiSetEmptyMass(c.h, -5);
    world.run(10);
    EXPECT_TRUE(sameBits(rec.position, pos));
    EXPECT_EQ(rec.emptyMass, 100.0);
    int refusals = 0;
    for (const auto &e : world.log()) refusals += e.text.rfind("Cart: ", 0) == 0 && e.text.find("refused") != std::string::npos;
    EXPECT_EQ(refusals, 9) << "each names the vessel";
    OBJHANDLE odd = world.createVesselFromLines("Odd", "Plain", {"STATUS Orbiting", "POS 1 nan 2", "VEL inf 0 0", "POS 3 4 5"});
    EXPECT_TRUE(sameBits(world.find(odd)->position, _V(3, 4, 5)));
    EXPECT_TRUE(sameBits(world.find(odd)->velocity, _V(0, 0, 0)));
    int lines = 0;
    for (const auto &e : world.log()) lines += e.text.rfind("Odd: scenario line refused: \"", 0) == 0;
    EXPECT_EQ(lines, 2);
    std::string error;
    EXPECT_EQ(world.createVessel("Bad", "Plain", flyingAt(_V(0, nan, 0)), &error), nullptr);
    EXPECT_NE(error.find("Bad"), std::string::npos) << error;
}

}  // namespace
