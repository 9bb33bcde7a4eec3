// The rover's turn limit: in ground contact the yaw thrusters steer it at up
// to a quarter turn a second, and a turn ends within a second of letting go.
// First the law on its own, then on a ground that holds nothing across (the
// Linux port's at a creep), then the rover in the stand-in host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "rover_fixture.h"
#include "vessel/body_figures.h"
#include "vessel/surface.h"

namespace {

using surface::kTurnRateLimit;
using surface::StepStart;

constexpr double kYawTorque = 1500.0;              // N m, one group at full level
constexpr double kMass = 100.0 + 74.0 + 10.0;      // kg, a rover with its captain and its tank
constexpr double kGravity = 1.62;                  // m/s^2, the Moon's
const double kInertia = kMass * class_caps::kPmi.y;  // kg m^2

// A step's start on flat ground: turning at rate (rad/s, to the right),
// rolling ahead at speed (m/s), the yaw thrusters at a torque.
StepStart turning(double rate, double step, bool contact = true, double thrust = 0, double speed = 0) {
    StepStart s{};
    s.groundContact = contact;
    s.velocity = _V(0, 0, speed);
    s.speed = speed;
    s.yawRate = rate;
    s.normalLoad = kMass * kGravity;
    s.mass = kMass;
    s.inertia = kInertia;
    s.thrustTorque = thrust;
    s.stepLength = step;
    return s;
}

// The rate at the end of the step the host takes with the rover's torque.
double rateAfter(const StepStart &s) {
    return s.yawRate + (s.thrustTorque + surface::turnBrakeTorque(s)) / s.inertia * s.stepLength;
}

TEST(TurnLimit, YawGroupsTurnOppositeWays) {
    EXPECT_EQ(surface::yawThrustTorque(1, 0, 0, 1), -kYawTorque);  // yaw left: right front, left rear
    EXPECT_EQ(surface::yawThrustTorque(0, 1, 1, 0), kYawTorque);   // yaw right
    EXPECT_EQ(surface::yawThrustTorque(1, 1, 1, 1), 0.0);
}

// The host adds the user's manual level within its step, after the rover's
// call before it, where a thruster still reads the last step's level: the
// coming level is the last, less its manual part, plus the new one.
TEST(TurnLimit, TheComingLevelFollowsTheKeysTheHostAddsWithinItsStep) {
    struct Case {
        const char *what;
        double lastLevel, lastManual, manual, level;
    };
    const Case cases[] = {
        {"no key", 0, 0, 0, 0},
        {"a key pressed: fires in this step", 0, 0, 1, 1},
        {"held", 1, 1, 1, 1},
        {"let go: off in this step", 1, 1, 0, 0},
        {"a group's own level, no key", 0.4, 0, 0, 0.4},
        {"a key on top of its own level", 0.4, 0, 0.3, 0.7},
        {"let go from on top of its own level", 0.7, 0.3, 0, 0.4},
        {"at most 1", 1, 0, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(surface::levelThisStep(c.lastLevel, c.lastManual, c.manual), c.level);
    }
}

// Short steps: 60 % of the thrust held back and 400 N m s of damping on the
// spot; nothing off the ground or at rest.
TEST(TurnLimit, HoldsBackTheThrustAndDampsTheTurnInGroundContactOnly) {
    struct Case {
        const char *what;
        StepStart in;
        double torque;  // N m, to the right
    };
    const double damping = 0.4 * kYawTorque / kTurnRateLimit;  // N m s
    const Case cases[] = {
        {"off the ground nothing", turning(1.0, 1e-4, false, kYawTorque), 0.0},
        {"at rest nothing", turning(0.0, 1e-4), 0.0},
        {"below the dead band nothing", turning(0.9e-3, 1e-4), 0.0},
        {"turning right: against it", turning(1.2, 1e-4), -1.2 * damping},
        {"turning left: against it", turning(-0.5, 1e-4), 0.5 * damping},
        {"thrust from rest: 60 % held back", turning(0.0, 1e-4, true, -kYawTorque), 0.6 * kYawTorque},
        {"full thrust at the limit: balanced", turning(kTurnRateLimit, 1e-4, true, kYawTorque), -kYawTorque},
        {"counter-steering", turning(1.0, 1e-4, true, -kYawTorque), 0.6 * kYawTorque - damping},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(surface::turnBrakeTorque(c.in), c.torque, 0.01 * std::fabs(c.torque) + 1e-9);
    }
}

// At any step, one step moves the rate from where it is toward the rate the
// thrust holds, by the law's own exponential, and never past it: a long
// step neither reverses a turn nor turns faster than the limit.
TEST(TurnLimit, OneStepOfAnyLengthEndsWhereTheLawDoes) {
    for (const double step : {0.001, 0.05, 0.25, 1.0, 2.0}) {
        for (const double speed : {0.0, 2.0, 8.0}) {
            SCOPED_TRACE(testing::Message() << "step " << step << " s, speed " << speed << " m/s");
            const double limit = surface::turnRateLimit(turning(0, step, true, 0, speed));
            const double damping = 0.4 * kYawTorque / limit;  // N m s
            const double decay = std::exp(-step * damping / kInertia);
            // From rest, full yaw right: toward the limit.
            EXPECT_NEAR(rateAfter(turning(0, step, true, kYawTorque, speed)), limit * (1 - decay), 1e-9);
            // Turning left at 1.2 rad/s, let go: toward rest, not past it.
            const double end = rateAfter(turning(-1.2, step, true, 0, speed));
            EXPECT_NEAR(end, -1.2 * decay, 1e-9);
            EXPECT_LE(end, 0.0);
        }
    }
}

// The limit: a quarter turn a second on the spot; at speed what the grip
// across (half the weight) holds on a curve.
TEST(TurnLimit, AtSpeedTheLimitIsWhatTheGripAcrossHolds) {
    struct Case {
        double speed;  // m/s
        double limit;  // rad/s
    };
    const double curve = 0.8 * 0.5 * kGravity;  // m/s^2
    const Case cases[] = {{0, kTurnRateLimit}, {0.3, kTurnRateLimit}, {1, curve}, {4, curve / 4}, {8, curve / 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " m/s");
        EXPECT_NEAR(surface::turnRateLimit(turning(0, 0.02, true, 0, c.speed)), c.limit, 1e-12);
    }
    StepStart upsideDown = turning(0, 0.02, true, 0, 8);
    upsideDown.normalLoad = 0;
    EXPECT_EQ(surface::turnRateLimit(upsideDown), 0.0) << "no grip, no turn to hold";
}

// A key held on a ground that holds nothing across, as the Linux port's at a
// creep: at any step from 1 ms to 2 s the turn stays bounded, goes the way
// the key sends it, turns as far as at a short step, and dies away.
struct Frictionless {
    double rate = 0, turned = 0, highest = 0, lowest = 0;  // rad/s, rad, rad/s, rad/s (signed)
    double settled = -1;  // s after the key went up when the rate stayed below 1 % of the limit
};

Frictionless holdOnFrictionlessGround(double step, double holdSeconds, double until) {
    Frictionless f;
    const int steps = static_cast<int>(std::lround(until / step));
    const int held = static_cast<int>(std::lround(holdSeconds / step));
    for (int n = 0; n < steps; ++n) {
        const double thrust = n < held ? kYawTorque : 0.0;
        const double end = rateAfter(turning(f.rate, step, true, thrust));
        f.turned += (f.rate + end) / 2 * step;  // as the host moves a body under a steady torque
        f.rate = end;
        f.highest = std::max(f.highest, std::fabs(f.rate));
        f.lowest = std::min(f.lowest, f.rate);
        if (n >= held && std::fabs(f.rate) >= 0.01 * kTurnRateLimit) f.settled = -1;
        if (n >= held && std::fabs(f.rate) < 0.01 * kTurnRateLimit && f.settled < 0) f.settled = (n + 1 - held) * step;
    }
    return f;
}

TEST(TurnLimit, OnAGroundThatHoldsNothingAcrossAKeyHeldTwoSecondsSteersAtAnyStep) {
    const Frictionless reference = holdOnFrictionlessGround(0.001, 2.0, 16.0);
    for (const double step : {0.001, 1.0 / 60, 0.02, 0.05, 0.1, 0.25, 0.5, 1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        const Frictionless f = holdOnFrictionlessGround(step, 2.0, 16.0);
        EXPECT_LT(std::fabs(f.rate), 0.01 * kTurnRateLimit) << "at rest again";
        EXPECT_GE(f.lowest, 0.0) << "never sent back the other way";
        EXPECT_LE(f.highest, kTurnRateLimit * (1 + 1e-9)) << "the rate rises to the limit and no further";
        EXPECT_NEAR(f.turned, reference.turned, 0.03 * reference.turned) << "as far as at 1 ms";
        if (step <= 0.5) {
            EXPECT_GT(f.highest, 0.95 * kTurnRateLimit);
            EXPECT_LE(f.settled, 1.0) << "a second after letting go";
        }
    }
    EXPECT_NEAR(reference.turned, kTurnRateLimit * 2.0, 0.1);
}

// ---------------------------------------------------------------- the stand-in host

using rovertest::Rover;
using rovertest::RoverSim;

// The rover landed on the plain at heading 30 with its captain, at a host
// step; yaw left at full level for a while, maybe rolling ahead first.
struct YawRun {
    double highestRate = 0;  // rad/s, while the thrusters fire
    double turned = 0;       // deg, from the start to the end of the run
    double rateAfterASecond = 0;  // rad/s, a second after the thrusters stop
    double rateAtTheEnd = 0;      // rad/s, three seconds after they stop
};

YawRun yawOnThePlain(double step, double holdSeconds, double rollSpeed) {
    RoverSim sim(true, 1, false, step, true);
    OBJHANDLE h = sim.createFromLines("Rider", {"STATUS Landed", "POS 0 0 0", "HEADING 30", "PRPLEVEL 0:1.000000",
                                                "UMMUCREW Capt-Amos_Trell-41-65-74"});
    sim::World &w = sim.world;
    Vessel &v = sim.record(h);
    auto heading = [&] { return std::atan2(v.rotation.m13, v.rotation.m33) * 180 / std::numbers::pi; };
    w.run(static_cast<int>(std::lround(0.5 / step)));  // settled on its wheels
    if (rollSpeed != 0) {
        EXPECT_TRUE(w.setVelocity(h, _V(rollSpeed * v.rotation.m13, 0, rollSpeed * v.rotation.m33)));
        w.run(1);
    }
    const double start = heading();
    YawRun r;
    w.setThrusterGroupLevel(h, THGROUP_ATT_YAWLEFT, 1);
    const int held = static_cast<int>(std::lround(holdSeconds / step));
    for (int n = 0; n < held; ++n) {
        w.run(1);
        r.highestRate = std::max(r.highestRate, std::fabs(v.angularVelocity.y));
    }
    w.setThrusterGroupLevel(h, THGROUP_ATT_YAWLEFT, 0);
    w.run(static_cast<int>(std::lround(1.0 / step)));
    r.rateAfterASecond = v.angularVelocity.y;
    w.run(static_cast<int>(std::lround(2.0 / step)));
    r.rateAtTheEnd = v.angularVelocity.y;
    r.turned = std::remainder(heading() - start, 360.0);
    return r;
}

// A turn has ended when it is slower than a degree a second: rolling on, the
// ground's friction across the rover's length keeps a trace of a turn.
constexpr double kTurnEnded = std::numbers::pi / 180;  // rad/s

TEST(TurnLimit, InTheStandInHostAYawBurnAndATapWhileRollingSteer) {
    for (const double step : {0.001, 0.02, 1.0 / 60, 0.05}) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        // Held a second from rest: a turn to the left a player can aim.
        const YawRun burn = yawOnThePlain(step, 1.0, 0);
        EXPECT_LE(burn.highestRate, kTurnRateLimit * 1.02);
        EXPECT_NEAR(burn.rateAfterASecond, 0, kTurnEnded);
        EXPECT_LT(burn.turned, -30.0) << "it turns";
        EXPECT_GT(burn.turned, -110.0) << "by about the limit for the second held and its stop";
        // A 0.1 s burst from rest ends turned the way the key sent it, not
        // kicked back by torque reckoned for a step the thrusters have left.
        const YawRun burst = yawOnThePlain(step, 0.1, 0);
        EXPECT_LT(burst.turned, -1.0);
        // A 0.3 s tap while rolling at 1 m/s.
        const YawRun tap = yawOnThePlain(step, 0.3, 1.0);
        EXPECT_LE(tap.highestRate, kTurnRateLimit * 1.02);
        EXPECT_NEAR(tap.rateAfterASecond, 0, kTurnEnded);
        EXPECT_LT(tap.turned, -5.0);
        EXPECT_GT(tap.turned, -45.0);
    }
    // Long steps (time sped up): no steering figure to speak of, and the
    // rover's torque comes a long step late, but the turn still ends.
    for (const double step : {0.2, 0.5}) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        const YawRun burn = yawOnThePlain(step, 1.0, 0);
        EXPECT_NEAR(burn.rateAtTheEnd, 0, kTurnEnded);
    }
}

}  // namespace
