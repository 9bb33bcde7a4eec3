// The per-step update seen through the stand-in host: wheels, control
// parts, tilting part, brake and crash check, with the inputs set as world
// state (velocity, attitude, height, thruster levels, rudder).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "drive_fixture.h"

namespace {

using rovertest::DriveRig;
using rovertest::Rover;

// ---------------------------------------------------------------- wheels

// Which wheel animations a step set, and to what (all to the wheel state).
enum Shown { kNone = 0, kRightFwd = 1, kLeftFwd = 2, kRightRev = 4, kLeftRev = 8 };

struct WheelCase {
    const char *what;
    double speed;   // m/s along the rover's forward axis (negative: backward)
    double rudder;
    double main, retro;
    double start;                  // wheel state before the step
    double lastFwd, lastBack;      // drive flags before the step
    double expected;               // wheel state after the step
    double expFwd, expBack;        // drive flags after the step
    int shown;                     // animations set by the step
    int times = 1;                 // how often the step set each of them
};

TEST(Wheels, OneStepOfEachKindOfMotion) {
    const WheelCase cases[] = {
        {"0.15 m/s moves nothing", 0.15, 0, 1, 0, 0.3, 0, 0, 0.3, 0, 0, kNone},
        {"0.16 m/s rolls forward", 0.16, 0, 1, 0, 0.3, 0, 0, 0.3 + 0.0016, 1, 0, kRightFwd | kLeftFwd},
        {"55 m/s", 55, 0, 1, 0, 0.2, 0, 0, 0.2 + 0.55, 1, 0, kRightFwd | kLeftFwd},
        {"60 m/s counts as 55", 60, 0, 1, 0, 0.2, 0, 0, 0.2 + 0.55, 1, 0, kRightFwd | kLeftFwd},
        {"retro rolls backward", -5, 0, 0, 1, 0.3, 1, 0, 0.3 - 0.05, 0, 1, kRightFwd | kLeftFwd},
        {"retro at 0.15 m/s", -0.15, 0, 0, 1, 0.3, 1, 0, 0.3, 1, 0, kNone},
        {"rudder 0.1 with thrust: no wheel", 5, 0.1, 1, 0, 0.3, 0, 0, 0.3, 0, 0, kNone},
        {"rudder -0.15 is not beyond", 5, -0.15, 0, 0, 0.3, 1, 0, 0.3, 1, 0, kNone},
        {"standing, rudder -1: rests at 1", 0, -1, 0, 0, 0.3, 0, 0, 1.0, 0, 0, kRightRev | kLeftFwd},
        {"standing, rudder 1: rests at 1", 0, 1, 0, 0, 0.3, 0, 0, 1.0, 0, 0, kRightFwd | kLeftRev},
        {"0.05 m/s, rudder -1", 0.05, -1, 0, 0, 0.5, 0, 0, 0.5 - 0.0105, 0, 0, kRightRev | kLeftFwd},
        {"5 m/s, rudder 0.5", 5, 0.5, 0, 0, 0.5, 1, 0, 0.5 - 0.06, 1, 0, kRightFwd | kLeftRev},
        {"turning wraps below 0 first", 5, -1, 0, 0, -0.01, 0, 0, 1 - 0.06, 0, 0, kRightRev | kLeftFwd},
        {"both thrusters: up, then down", 5, 0, 1, 1, 0.3, 0, 0, 0.3 + 0.05 - 0.05, 0, 1,
         kRightFwd | kLeftFwd, 2},
        {"coasting after forward drive", 5, 0, 0, 0, 0.3, 1, 0, 0.35, 1, 0, kRightFwd | kLeftFwd},
        {"coasting after backward drive", -5, 0, 0, 0, 0.3, 0, 1, 0.25, 0, 1, kRightFwd | kLeftFwd},
        {"coasting, never driven", 5, 0, 0, 0, 0.3, 0, 0, 0.3, 0, 0, kNone},
        {"coasting at 0.15 m/s", 0.15, 0, 0, 0, 0.3, 1, 0, 0.3, 1, 0, kNone},
        {"coasting with rudder", 5, 0.1, 0, 0, 0.3, 1, 0, 0.3, 1, 0, kNone},
        {"forward: past 1 wraps first", 5, 0, 1, 0, 1.02, 0, 0, 0.05, 1, 0, kRightFwd | kLeftFwd},
        {"forward: may pass 1", 5, 0, 1, 0, 0.98, 0, 0, 0.98 + 0.05, 1, 0, kRightFwd | kLeftFwd},
        {"forward: wraps even too slow", 0.1, 0, 1, 0, 1.2, 0, 0, 0, 0, 0, kNone},
        {"backward: below 0 wraps first", -5, 0, 0, 1, -0.01, 0, 0, 0.95, 0, 1, kRightFwd | kLeftFwd},
        {"backward: may pass 0", -5, 0, 0, 1, 0.02, 0, 0, 0.02 - 0.05, 0, 1, kRightFwd | kLeftFwd},
        {"coasting back wraps first", -5, 0, 0, 0, -0.02, 0, 1, 0.95, 0, 1, kRightFwd | kLeftFwd},
        {"coasting on wraps first", 5, 0, 0, 0, 1.03, 1, 0, 0.05, 1, 0, kRightFwd | kLeftFwd},
    };
    DriveRig rig;
    Rover &r = rig.rover();
    const UINT ids[] = {r.animWheelsRightFwd, r.animWheelsLeftFwd, r.animWheelsRightRev,
                        r.animWheelsLeftRev};
    const int bits[] = {kRightFwd, kLeftFwd, kRightRev, kLeftRev};
    for (const WheelCase &c : cases) {
        SCOPED_TRACE(c.what);
        rig.roll(c.speed);
        rig.thrust(c.main, c.retro);
        rig.rudder(c.rudder);
        r.wheelPosition = c.start;
        r.lastDriveForward = c.lastFwd;
        r.lastDriveBackward = c.lastBack;
        int before[4];
        for (int i = 0; i < 4; ++i) before[i] = rig.setCount(ids[i]);
        rig.step();
        EXPECT_NEAR(r.wheelPosition, c.expected, 1e-12);
        EXPECT_EQ(r.lastDriveForward, c.expFwd);
        EXPECT_EQ(r.lastDriveBackward, c.expBack);
        EXPECT_EQ(r.rudderLevel, c.rudder);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const bool set = (c.shown & bits[i]) != 0;
            EXPECT_EQ(rig.setCount(ids[i]) - before[i], set ? c.times : 0);
            if (set) {
                EXPECT_EQ(rig.anim(ids[i]), r.wheelPosition);
            }
        }
    }
}

TEST(Wheels, StandingTurnHoldsAtOneEveryStepAndSlowTurnFallsEveryStep) {
    DriveRig rig;
    Rover &r = rig.rover();
    rig.roll(0);
    rig.rudder(-1);
    for (int i = 0; i < 5; ++i) {
        rig.step();
        EXPECT_EQ(r.wheelPosition, 1.0);
        EXPECT_EQ(rig.anim(r.animWheelsRightRev), 1.0);
    }
    rig.roll(0.05);
    for (int i = 1; i <= 5; ++i) {
        rig.roll(0.05);  // the same speed each step, back at the origin
        rig.step();
        EXPECT_NEAR(r.wheelPosition, 1.0 - i * 0.0105, 1e-12);
    }
}

// ---------------------------------------------------------------- control parts

TEST(ControlParts, DrivePositionLeansWithThrustAndComesBack) {
    DriveRig rig;
    Rover &r = rig.rover();
    auto both = [&](double expected) {
        EXPECT_NEAR(r.controlDrivePos, expected, 1e-9);
        EXPECT_EQ(rig.anim(r.animControlRight), r.controlDrivePos);
        EXPECT_EQ(rig.anim(r.animControlLeft), r.controlDrivePos);
    };
    rig.roll(3);
    rig.thrust(1, 0);
    rig.step();
    both(0.49);
    rig.step(30);
    EXPECT_EQ(r.controlDrivePos, 0.25);  // held at its end, exactly
    both(0.25);
    // Reversed: back toward neutral by 0.02 a step, then on to 0.75 by 0.01.
    rig.thrust(0, 1);
    rig.step();
    both(0.27);
    rig.step(11);
    both(0.49);
    rig.step();
    both(0.51);  // 0.5 reached by the return, then 0.01 further by the retro
    rig.step(40);
    EXPECT_EQ(r.controlDrivePos, 0.75);
    // Reversed again: 0.02 a step toward neutral.
    rig.thrust(1, 0);
    rig.step();
    both(0.73);
    // Released: back to neutral by 0.01, then held there.
    rig.thrust(0, 0);
    rig.step();
    both(0.72);
    rig.step(40);
    EXPECT_EQ(r.controlDrivePos, 0.5);
    const int sets = rig.setCount(r.animControlRight);
    rig.step();
    EXPECT_EQ(rig.setCount(r.animControlRight), sets + 1);  // neutral is shown again each step
    both(0.5);
}

TEST(ControlParts, SteeringPartsThemAndBringsThemBack) {
    struct Case {
        double rudder;
        double right1, left1;  // after one step
        double rightEnd, leftEnd;
    };
    const Case cases[] = {{0.1, 0.45, 0.55, 0.0, 1.0}, {1.0, 0.45, 0.55, 0.0, 1.0},
                          {-0.05, 0.55, 0.45, 1.0, 0.0}, {-1.0, 0.55, 0.45, 1.0, 0.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rudder);
        DriveRig rig;
        Rover &r = rig.rover();
        rig.roll(5);
        rig.thrust(1, 0);  // thrust with any rudder: the control parts steer
        rig.rudder(c.rudder);
        const double wheel = r.wheelPosition;
        rig.step();
        EXPECT_NEAR(r.controlRightSteerPos, c.right1, 1e-12);
        EXPECT_NEAR(r.controlLeftSteerPos, c.left1, 1e-12);
        EXPECT_EQ(r.controlDrivePos, 0.5);
        EXPECT_EQ(rig.anim(r.animControlRight), r.controlRightSteerPos);
        EXPECT_EQ(rig.anim(r.animControlLeft), r.controlLeftSteerPos);
        if (c.rudder == 0.1 || c.rudder == -0.05) {
            EXPECT_EQ(r.wheelPosition, wheel);
        }
        rig.step(20);
        EXPECT_EQ(r.controlRightSteerPos, c.rightEnd);
        EXPECT_EQ(r.controlLeftSteerPos, c.leftEnd);
        // Rudder back to 0: both return to 0.5 by 0.05 a step and stay.
        rig.rudder(0);
        rig.thrust(0, 0);
        rig.step();
        EXPECT_NEAR(r.controlRightSteerPos, c.rightEnd == 0 ? 0.05 : 0.95, 1e-12);
        rig.step(20);
        // The right part ends the return exactly at 0.5; the left one moves in
        // step with it and so ends within rounding of 0.5.
        EXPECT_EQ(r.controlRightSteerPos, 0.5);
        EXPECT_NEAR(r.controlLeftSteerPos, 0.5, 1e-12);
    }
}

// ---------------------------------------------------------------- tilting part

TEST(Tilt, KeyGFollowsTheStateTable) {
    // From each state, key G gives the next state.
    const int next[] = {3, 2, 3, 2};
    DriveRig rig;
    Rover &r = rig.rover();
    for (int state = 0; state < 4; ++state) {
        SCOPED_TRACE(state);
        r.tiltState = state;
        r.tiltPosition = 0.5;
        EXPECT_EQ(rig.sim.world.pressKey(OAPI_KEY_G), 1);
        EXPECT_EQ(r.tiltState, next[state]);
        EXPECT_EQ(r.tiltPosition, 0.5);  // the key only changes the state
    }
    // At rest nothing moves and the animation is left alone.
    for (const int state : {0, 1}) {
        r.tiltState = state;
        r.tiltPosition = 0.5;
        const int sets = rig.setCount(r.animTilt);
        rig.step(3);
        EXPECT_EQ(r.tiltState, state);
        EXPECT_EQ(r.tiltPosition, 0.5);
        EXPECT_EQ(rig.setCount(r.animTilt), sets);
    }
    // Moving, a step at an end comes to rest there.
    r.tiltState = 3;
    r.tiltPosition = 1.0;
    rig.step();
    EXPECT_EQ(r.tiltState, 1);
    r.tiltState = 2;
    r.tiltPosition = 0.0;
    rig.step();
    EXPECT_EQ(r.tiltState, 0);
}

TEST(Tilt, FourSecondsFromZeroToOneThenOneStepToRestAtEitherStepLength) {
    for (const double step : {0.125, 0.03125}) {
        SCOPED_TRACE(step);
        DriveRig rig(step);
        Rover &r = rig.rover();
        ASSERT_EQ(r.tiltRate, 0.25);
        rig.sim.world.pressKey(OAPI_KEY_G);
        const int steps = static_cast<int>(4.0 / step);
        rig.step(steps - 1);
        EXPECT_LT(r.tiltPosition, 1.0);
        EXPECT_NEAR(r.tiltPosition, 1.0 - 0.25 * step, 1e-12);
        rig.step();
        EXPECT_EQ(r.tiltPosition, 1.0);
        EXPECT_EQ(r.tiltState, 3);  // still moving: it comes to rest one step later
        EXPECT_EQ(rig.anim(r.animTilt), 1.0);
        rig.step();
        EXPECT_EQ(r.tiltState, 1);
        // And back.
        rig.sim.world.pressKey(OAPI_KEY_G);
        rig.step(steps);
        EXPECT_EQ(r.tiltPosition, 0.0);
        EXPECT_EQ(r.tiltState, 2);
        rig.step();
        EXPECT_EQ(r.tiltState, 0);
        EXPECT_EQ(rig.anim(r.animTilt), 0.0);
    }
}

TEST(Tilt, KeyGWhileMovingReversesFromWhereItIs) {
    DriveRig rig(0.125);
    Rover &r = rig.rover();
    rig.sim.world.pressKey(OAPI_KEY_G);
    rig.step(8);  // 1 s: a quarter of the way
    EXPECT_EQ(r.tiltPosition, 0.25);
    rig.sim.world.pressKey(OAPI_KEY_G);
    EXPECT_EQ(r.tiltState, 2);
    rig.step();
    EXPECT_EQ(r.tiltPosition, 0.25 - 0.03125);
    EXPECT_EQ(rig.anim(r.animTilt), 0.25 - 0.03125);
    rig.step(7);
    EXPECT_EQ(r.tiltPosition, 0.0);
    rig.step();
    EXPECT_EQ(r.tiltState, 0);
}

// ---------------------------------------------------------------- brake

// The brake, added before the host's step for that step: against the
// forward motion, what takes the excess over 8 m/s the step would end with
// (thrust along the travel included), at most 9000 N, never more than the
// forward motion itself.
TEST(Brake, TakesTheExcessOverEightMetresPerSecondTheStepWouldEndWithAtMost9000N) {
    constexpr double kMass = 100 + 74 + 10;  // kg: the rover, its captain, its tank
    struct Case {
        const char *what;
        double heading, pitch;  // degrees
        VECTOR3 velocity;       // m/s, rover frame
        double height;          // m above the ground (0: in contact)
        bool exact;             // use the exact quarter turn instead
        double main, retro;     // thruster levels
        double step;            // s
        double forceZ;          // N, rover frame
    };
    auto excess = [](const VECTOR3 &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) - 8.0; };
    const VECTOR3 climbing = _V(1.5, 0.4, 9), diving = _V(2, 0, 8.5), skidding = _V(8.6, 0, 0.3);
    const Case cases[] = {
        {"exactly 8.0 m/s, no thrust", 0, 0, _V(0, 0, 8.0), 0, true, 0, 0, 0.02, 0},
        {"8.01 m/s forward: the excess", 0, 0, _V(0, 0, 8.01), 0, true, 0, 0, 0.02, -kMass * 0.01 / 0.02},
        {"8.01 m/s backward", 0, 0, _V(0, 0, -8.01), 0, true, 0, 0, 0.02, kMass * 0.01 / 0.02},
        {"12 m/s forward: 9000 N", 0, 0, _V(0, 0, 12), 0, true, 0, 0, 0.02, -9000},
        {"12 m/s backward: 9000 N", 0, 0, _V(0, 0, -12), 0, true, 0, 0, 0.02, 9000},
        {"forward, heading 120, nose up 12", 120, 12, climbing, 0, false, 0, 0, 0.02, -9000},
        {"forward, heading 200, nose down 15", 200, -15, diving, 0, false, 0, 0, 0.02,
         -kMass * excess(diving) / 0.02},
        {"exactly 8.0 m/s with full main: the thrust", 0, 0, _V(0, 0, 8.0), 0, true, 1, 0, 0.02, -750},
        {"7.9 m/s with full main, 1 s: what passes 8", 0, 0, _V(0, 0, 7.9), 0, true, 1, 0, 1.0,
         -(750 - kMass * 0.1)},
        {"7.9 m/s with full main, 0.02 s: not reaching 8", 0, 0, _V(0, 0, 7.9), 0, true, 1, 0, 0.02, 0},
        {"9 m/s with retro: the retro does it", 0, 0, _V(0, 0, 9), 0, true, 0, 1, 0.5, 0},
        {"9 m/s, a 2 s step", 0, 0, _V(0, 0, 9), 0, true, 0, 0, 2.0, -kMass * 1.0 / 2.0},
        {"skidding: no more than the forward motion", 0, 0, skidding, 0, true, 0, 0, 0.5, -kMass * 0.3 / 0.5},
        {"sideways only: forward part exactly 0", 0, 0, _V(9, 0, 0), 0, true, 0, 0, 0.02, 0},
        {"fast, out of ground contact", 120, 12, _V(0, 0, 12), 5, false, 0, 0, 0.02, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DriveRig rig(c.step);
        const MATRIX3 attitude = c.exact ? rovertest::quarterTurn() : rovertest::attitude(c.heading, c.pitch);
        rig.place(attitude, c.velocity, c.height);
        rig.thrust(c.main, c.retro);
        rig.record().forcesThisStep.clear();
        // Through the object the module gave the host, by its table: the
        // rover's code lives in the module, not in this program.
        static_cast<VESSEL2 *>(rig.record().iface)->clbkPreStep(0, c.step, 0);
        // The brake is the force along z at the origin; the turn limit's
        // pair acts off it, the grip across along x.
        double brake = 0;
        int brakes = 0;
        for (const Vessel::Force &f : rig.record().forcesThisStep) {
            if (f.point.x != 0 || f.point.y != 0 || f.point.z != 0 || f.force.z == 0) continue;
            EXPECT_EQ(f.force.x, 0.0);
            EXPECT_EQ(f.force.y, 0.0);
            brake += f.force.z;
            ++brakes;
        }
        EXPECT_EQ(brakes, c.forceZ != 0 ? 1 : 0);
        EXPECT_NEAR(brake, c.forceZ, 1e-6 * std::fabs(c.forceZ) + 1e-9);
    }
}

// ---------------------------------------------------------------- crash

TEST(Crash, ComingDownFasterThanThreeMetresPerSecondInContactKillsTheCrew) {
    struct Case {
        const char *what;
        double vertical;  // m/s, horizon frame, up positive
        double across;    // m/s, horizontal
        double height;    // m
        bool crash;
    };
    const Case cases[] = {
        {"exactly -3.0", -3.0, 0, 0, false},
        {"-3.01", -3.01, 0, 0, true},
        {"-3.01 in the air", -3.01, 0, 10, false},
        {"-10 with speed across the ground", -10, 4, 0, true},
        {"fast across, not down", -1, 20, 0, false},
    };
    const char kCrash[] = "Oooh no ! Crash - All crew aboard killed";
    for (const bool withCrew : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (withCrew ? ", two aboard" : ", crew add-on missing"));
            DriveRig rig(0.02, withCrew);
            Rover &r = rig.rover();
            if (withCrew) {
                // A second member, placed as roster state: the rover's own
                // seat limit is 1, and the check must go over every slot.
                CrewManager &crew = r.crew;
                crew.maxSeats = 2;
                crew.roster[1] = crew.roster[0];
                crew.roster[1].pulse = 80;
                crew.crewCount = 2;
            }
            // Pitched and turned: the rover's own frame gives another vertical speed.
            sim::World &w = rig.sim.world;
            w.setAttitude(rig.h, rovertest::attitude(75, 20));
            w.setPosition(rig.h, _V(0, c.height, 0));
            w.setVelocity(rig.h, _V(c.across, c.vertical, 0));
            rig.step();
            const std::string text = rig.sim.world.debugText();
            if (!c.crash) {
                EXPECT_EQ(text.find("Crash"), std::string::npos);
                EXPECT_EQ(std::string(r.StatusLine).find("Crash"), std::string::npos);
                if (withCrew) {
                    EXPECT_EQ(r.crew.roster[0].pulse, 65);
                    EXPECT_EQ(r.crew.roster[1].pulse, 80);
                }
                continue;
            }
            EXPECT_STREQ(r.StatusLine, kCrash);
            EXPECT_EQ(text, kCrash);  // shown in the same step
            EXPECT_EQ(r.crew.crewCount, withCrew ? 2 : 0);
            if (withCrew) {
                EXPECT_EQ(r.crew.roster[0].pulse, 0);
                EXPECT_EQ(r.crew.roster[1].pulse, 0);
            }
            // Not latched: checked again at every step.
            rig.step();
            EXPECT_STREQ(r.StatusLine, kCrash);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- docked pair

TEST(DockedPair, DebugLineWarnsWhileADockedRoverDrivesOnTheGroundAndNoLonger) {
    const char kWarning[] = "Warning: docked - a docked pair tips over when driven; undock first";
    struct Case {
        const char *what;
        bool docked;
        double height;  // m above the ground (0: in contact)
        THGROUP_TYPE group;
        double level;
        bool warns;
    };
    const Case cases[] = {
        {"docked, main thrust on the ground", true, 0, THGROUP_MAIN, 1, true},
        {"docked, retro at a tenth", true, 0, THGROUP_RETRO, 0.1, true},
        {"docked, yaw right", true, 0, THGROUP_ATT_YAWRIGHT, 1, true},
        {"docked, no thrust", true, 0, THGROUP_MAIN, 0, false},
        {"docked, off the ground", true, 5, THGROUP_MAIN, 1, false},
        {"alone, main thrust", false, 0, THGROUP_MAIN, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DriveRig rig;
        Rover &r = rig.rover();
        OBJHANDLE other = rig.sim.create("Other", "RIDERUMMU");
        if (c.docked) {
            ASSERT_TRUE(rig.sim.world.dock(rig.h, 0, other, 0));
        }
        rig.place(rovertest::attitude(40, 0), _V(0, 0, 0), c.height);
        std::snprintf(r.StatusLine, sizeof r.StatusLine, "Airlock is now open");
        rig.sim.world.setThrusterGroupLevel(rig.h, c.group, c.level);
        rig.step();
        // Shown in place of the status line, which it leaves as it was.
        EXPECT_EQ(rig.sim.world.debugText(), c.warns ? kWarning : "Airlock is now open");
        EXPECT_STREQ(r.StatusLine, "Airlock is now open");
        if (!c.warns) continue;
        // A message written while it drives waits under the warning, and
        // shows once the thrust stops.
        std::snprintf(r.StatusLine, sizeof r.StatusLine, "Airlock is now closed");
        rig.step();
        EXPECT_EQ(rig.sim.world.debugText(), kWarning);
        rig.sim.world.setThrusterGroupLevel(rig.h, c.group, 0);
        rig.step();
        EXPECT_EQ(rig.sim.world.debugText(), "Airlock is now closed");
    }
}

// A docked pair driven until it tumbles and crashes: from the step the crew
// dies, the crash is what the debug line shows, whatever still fires.
TEST(DockedPair, DrivenUntilItCrashesTheCrashIsShownNotTheWarning) {
    rovertest::RoverSim sim(true, 1, false, 0.05, true);
    OBJHANDLE a = sim.createFromLines("Rider", {"STATUS Landed", "POS 0 0 0", "HEADING 70", "PRPLEVEL 0:1.000000",
                                                "UMMUCREW Capt-Amos_Trell-41-65-74"});
    OBJHANDLE b = sim.createFromLines("Other", {"STATUS Landed", "POS 10 0 0", "HEADING 0", "PRPLEVEL 0:1.000000",
                                                "UMMUCREW Eng-Lia_Moss-33-70-60"}, "RIDERUMMU");
    sim::World &w = sim.world;
    ASSERT_TRUE(w.dock(a, 0, b, 0));
    // The upper rover, upside down on the other's roof, is the one that
    // falls: both drive, with the upper one in focus.
    w.setFocus(b);
    w.run(20);
    for (OBJHANDLE h : {a, b}) {
        w.setThrusterGroupLevel(h, THGROUP_MAIN, 1);
        w.setThrusterGroupLevel(h, THGROUP_ATT_YAWLEFT, 1);
    }
    Rover &r = sim.rover(b);
    int crashedAt = -1;
    for (int n = 0; n < 400 && crashedAt < 0; ++n) {
        w.run(1);
        if (r.crew.roster[0].pulse == 0) crashedAt = n;
    }
    ASSERT_GE(crashedAt, 0) << "the pair crashed";
    EXPECT_EQ(w.debugText(), "Oooh no ! Crash - All crew aboard killed") << "in the step the crew died";
    // It lies docked on the ground with its thrusters firing: the warning's
    // cause, which the crash outranks.
    int warningsCause = 0;
    for (int n = 0; n < 40; ++n) {
        w.run(1);
        warningsCause += r.GroundContact() && r.GetDockStatus(r.GetDockHandle(0)) != nullptr;
        ASSERT_EQ(w.debugText(), "Oooh no ! Crash - All crew aboard killed") << n + 1 << " steps later";
    }
    EXPECT_GT(warningsCause, 0);
}
