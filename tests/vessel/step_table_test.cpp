// The rover's own forces (brake, grip across, turn limit) at every host step
// a player can get, from 1 ms to the 2 s of time acceleration: the same
// timelines played at each step in the stand-in host, whose own motion does
// not depend on its step, give the same motion as at 1 ms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "rover_fixture.h"
#include "vessel/surface.h"

namespace {

using rovertest::Rover;
using rovertest::RoverSim;

constexpr double kDegrees = 180 / std::numbers::pi;

// What a player holds when, on a timeline of simulation time.
struct Phase {
    double until;  // s from the start
    double main;   // level
    double yawLeft, yawRight;
};

// What the run shows: every figure sampled at the end of each host step.
struct Figures {
    double distance = 0;    // m, over the ground from the start to the end
    double topSpeed = 0;    // m/s
    double endSpeed = 0;    // m/s
    double turned = 0;      // deg, heading change (left negative... to the right positive)
    double topRate = 0;     // rad/s, turn rate
    double widestSlip = 0;  // deg, the largest angle between heading and travel while faster than 1 m/s
    double endSlip = 0;     // deg, that angle at the end
    double lowest = 1e9;    // m, lowest height of the rover's origin
    double highest = -1e9;  // m, highest
    double upright = 1;     // the lowest cosine of the tilt of its up axis from the vertical
    int alive = 0;          // crew members with a pulse at the end
};

// The rover landed at heading 30 with its captain on the plain, then the
// phases played at the host step.
Figures play(double step, const std::vector<Phase> &phases) {
    RoverSim sim(true, 1, false, step, true);
    OBJHANDLE h = sim.createFromLines("Rider", {"STATUS Landed", "POS 0 0 0", "HEADING 30", "PRPLEVEL 0:1.000000",
                                                "UMMUCREW Capt-Amos_Trell-41-65-74"});
    sim::World &w = sim.world;
    Vessel &v = sim.record(h);
    const VECTOR3 start = v.position;
    auto heading = [&] { return std::atan2(v.rotation.m13, v.rotation.m33); };  // rad, to the right
    Figures f;
    double last = heading();
    double t = 0;
    for (const Phase &p : phases) {
        w.setThrusterGroupLevel(h, THGROUP_MAIN, p.main);
        w.setThrusterGroupLevel(h, THGROUP_ATT_YAWLEFT, p.yawLeft);
        w.setThrusterGroupLevel(h, THGROUP_ATT_YAWRIGHT, p.yawRight);
        const int steps = static_cast<int>(std::lround((p.until - t) / step));
        for (int n = 0; n < steps; ++n) {
            w.run(1);
            const double now = heading();
            f.turned += std::remainder(now - last, 2 * std::numbers::pi) * kDegrees;
            last = now;
            const double speed = std::hypot(v.velocity.x, v.velocity.z);
            f.topSpeed = std::max(f.topSpeed, std::sqrt(speed * speed + v.velocity.y * v.velocity.y));
            f.topRate = std::max(f.topRate, std::fabs(v.angularVelocity.y));
            f.lowest = std::min(f.lowest, v.position.y);
            f.highest = std::max(f.highest, v.position.y);
            f.upright = std::min(f.upright, v.rotation.m22);
            f.endSlip = 0;
            if (speed > 1.0) {
                const double travel = std::atan2(v.velocity.x, v.velocity.z);
                f.endSlip = std::fabs(std::remainder(travel - now, 2 * std::numbers::pi)) * kDegrees;
                f.widestSlip = std::max(f.widestSlip, f.endSlip);
            }
        }
        t = p.until;
    }
    f.distance = std::hypot(v.position.x - start.x, v.position.z - start.z);
    f.endSpeed = std::hypot(v.velocity.x, v.velocity.z);
    Rover &r = sim.rover(h);
    for (int slot = 0; slot < r.crew.crewCount; ++slot) f.alive += r.crew.roster[slot].pulse > 0;
    return f;
}

const std::vector<Phase> kDrive = {{30, 1, 0, 0}};
const std::vector<Phase> kSpin = {{2, 0, 1, 0}, {8, 0, 0, 0}};
const std::vector<Phase> kTurnAtSpeed = {{16, 1, 0, 0}, {22, 1, 0, 1}, {28, 1, 0, 0}};
// The timelines scripts/real-port-timeacc.sh plays in the port, to the time
// its figures are cut at.
const std::vector<Phase> kPortDrive = {{1, 0, 0, 0}, {30, 1, 0, 0}};
const std::vector<Phase> kPortSpin = {{1, 0, 0, 0}, {3, 0, 1, 0}, {7, 0, 0, 0}};
const std::vector<Phase> kPortTurn = {{1, 0, 0, 0}, {13, 1, 0, 0}, {18, 1, 0, 1}, {22, 1, 0, 0}};

// Each timeline at each step against the same at 1 ms.
TEST(StepTable, EveryStepUpToTwoSecondsDrivesSpinsAndTurnsAsAtOneMillisecond) {
    const Figures drive0 = play(0.001, kDrive), spin0 = play(0.001, kSpin), turn0 = play(0.001, kTurnAtSpeed);
    // The reference itself: the brake holds 8 m/s, the spin is the quarter
    // turn a second, the turn at speed a curve the grip holds.
    EXPECT_NEAR(drive0.topSpeed, 8.0, 0.05);
    EXPECT_GT(spin0.turned, -160.0);
    EXPECT_LT(spin0.turned, -130.0);
    EXPECT_GT(turn0.turned, 20.0);
    for (const double step : {0.02, 0.05, 0.1, 0.25, 0.5, 1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "step " << step << " s");
        const Figures drive = play(step, kDrive), spin = play(step, kSpin), turn = play(step, kTurnAtSpeed);
        for (const Figures *f : {&drive, &spin, &turn}) {
            EXPECT_EQ(f->alive, 1) << "the captain lives";
            EXPECT_GT(f->upright, std::cos(3.0 / kDegrees)) << "upright";
            EXPECT_GT(f->lowest, 0.70) << "on its wheels";
            EXPECT_LT(f->highest, 0.76) << "never off the ground";
        }
        // 30 s of full thrust: as far, never faster than the brake lets it.
        EXPECT_NEAR(drive.distance, drive0.distance, 0.02 * drive0.distance);
        EXPECT_LT(drive.topSpeed, 8.05);
        EXPECT_NEAR(drive.endSpeed, drive0.endSpeed, 0.05 * drive0.endSpeed);
        // 2 s of full yaw from rest, then 6 s: as far, no faster than the
        // limit; a single step of 2 s turns less (the ground's friction
        // acts over the whole step before the rover has seen it), never more.
        EXPECT_LE(spin.topRate, surface::kTurnRateLimit * 1.001);
        if (step <= 1.0) {
            EXPECT_NEAR(spin.turned, spin0.turned, 0.07 * std::fabs(spin0.turned));
        } else {
            EXPECT_LT(spin.turned, 0.5 * spin0.turned);
            EXPECT_GE(spin.turned, spin0.turned * 1.01);
        }
        // 6 s of yaw right at 8 m/s, then 6 s straight: the same curve, the
        // travel within 20 degrees of the heading, rolling on along it.
        EXPECT_NEAR(turn.turned, turn0.turned, 0.1 * turn0.turned);
        EXPECT_LT(turn.widestSlip, 20.0);
        EXPECT_LT(turn.endSlip, 1.0);
        EXPECT_NEAR(turn.distance, turn0.distance, 0.05 * turn0.distance);
        // Printed for the guide's tables (this timeline's, and the port's).
        std::printf("step %5.3f s: drive %.1f m, top %.2f m/s; spin %.1f deg, top %.2f rad/s; "
                    "turn %.1f deg, widest slip %.1f deg, end slip %.2f deg\n",
                    step, drive.distance, drive.topSpeed, spin.turned, spin.topRate, turn.turned, turn.widestSlip,
                    turn.endSlip);
    }
    for (const double step : {1.0 / 60, 0.1, 0.5, 1.0}) {
        const Figures drive = play(step, kPortDrive), spin = play(step, kPortSpin), turn = play(step, kPortTurn);
        EXPECT_EQ(drive.alive + spin.alive + turn.alive, 3);
        std::printf("the port's timelines at %.4f s: drive %.1f m, top %.2f m/s; spin %.1f deg, top %.1f deg/s; "
                    "turn %.1f deg, widest slip %.2f deg\n",
                    step, drive.distance, drive.topSpeed, std::fabs(spin.turned), spin.topRate * kDegrees,
                    turn.turned, turn.widestSlip);
    }
}

}  // namespace
