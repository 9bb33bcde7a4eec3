// The stand-in host against the real host: the runs scripts/real-port-ground.sh
// makes in the host's Linux port (a drive, a stop with retro, a coast to
// rest, a yaw burn and its run-down, a tap of yaw while rolling, yaw while
// driving, a drop, a docked pair driven) run here
// on the same timeline, at the same steps, with the rover itself; each
// figure within 5 % of the port's recorded one (tests/host/data/real-port-ground.txt).
// The figures are worked out from a trace as scripts/real-port-ground.awk
// works them out from the port's: keep the two alike.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sim/world.h"
#include "test_support.h"

namespace {

constexpr double kPortGravity = 1.6231;  // m/s^2, the port's Moon (its mass and radius)
constexpr double kPi = 3.14159265358979323846;

struct Row {
    double t, x, z, alt, speed, heading, yawRate;  // s, m, m, m, m/s, deg, rad/s
};
using Trace = std::map<std::string, std::vector<Row>>;

struct Event {
    double time;
    std::string vessel;
    THGROUP_TYPE group;
    double level;  // < 0: the lift the rover drops from
};

// The lift, as scripts/real-port-ground.sh adds it in the port: a push of
// 1 N for one step frees the rover from rest, and half a second later a
// force up through its centre of mass lifts it for a second.
constexpr double kFreeingForce = 1;   // N
constexpr double kLiftForce = 600;    // N
constexpr double kLiftDelay = 0.5;    // s
constexpr double kLiftTime = 1;       // s

const std::string kRover =
    ":DUSTRIDER\n  STATUS Landed\n  POS 0 0 0\n  HEADING 0\n  PRPLEVEL 0:1.000000\n  UMMUCREW Capt-Amos_Trell-41-65-74\n";

// One run: the scenario's vessels, the events, rows each frame until `end`.
Trace runHere(const std::string &ships, const std::vector<Event> &events, double end, double step) {
    testsupport::ScratchDir dir;
    dir.linkRuntime();
    dir.installCrewAddon();
    sim::Settings settings;
    settings.root = dir.path();
    settings.step = step;
    settings.gravity = kPortGravity;
    sim::World world(settings);
    std::string error;
    EXPECT_TRUE(world.loadScenarioText("BEGIN_SHIPS\n" + ships + "END_SHIPS\n", &error)) << error;
    std::vector<std::string> names;
    for (OBJHANDLE h : world.vessels()) names.push_back(world.find(h)->name);
    Trace trace;
    size_t next = 0;
    OBJHANDLE lifted = nullptr;
    double liftStart = 0, liftEnd = 0;  // s
    while (world.simTime() < end) {
        for (; next < events.size() && world.simTime() >= events[next].time - step / 2; ++next) {
            const Event &e = events[next];
            Vessel *v = world.findByName(e.vessel);
            if (e.level < 0) {
                lifted = v->handle;
                world.addForce(lifted, _V(0, kFreeingForce, 0), _V(0, 0, 0));
                liftStart = e.time + kLiftDelay;
                liftEnd = liftStart + kLiftTime;
            } else {
                world.setThrusterGroupLevel(v->handle, e.group, e.level);
            }
        }
        if (lifted != nullptr && world.simTime() >= liftStart - step / 2 && world.simTime() < liftEnd - step / 2)
            world.addForce(lifted, _V(0, kLiftForce, 0), _V(0, 0, 0));
        for (const std::string &n : names) {
            const Vessel &v = *world.findByName(n);
            trace[n].push_back({world.simTime(), v.position.x, v.position.z, v.position.y,
                                std::hypot(v.velocity.x, v.velocity.z),
                                std::atan2(v.rotation.m13, v.rotation.m33) * 180 / kPi, v.angularVelocity.y});
        }
        world.step();
    }
    return trace;
}

const Row &at(const std::vector<Row> &rows, double t) {
    size_t best = 0;
    for (size_t i = 1; i < rows.size(); ++i)
        if (std::fabs(rows[i].t - t) < std::fabs(rows[best].t - t)) best = i;
    return rows[best];
}
double distance(const std::vector<Row> &rows, double t0, double t1) {
    const Row &a = at(rows, t0), &b = at(rows, t1);
    return std::hypot(b.x - a.x, b.z - a.z);
}

// A turn by the yaw thrusters firing from t0 to t1, as the awk script's
// steer() works it out.
struct Steer {
    double highestRate = 0, meanRate = 0, turned = 0, settleTime = 0;  // deg/s, deg/s, deg, s
};
Steer steer(const std::vector<Row> &rows, double t0, double t1) {
    constexpr double kDegPerRad = 180 / kPi;
    Steer s;
    double sum = 0, mean = 0, last = t1;
    int counted = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        const Row &w = rows[i];
        if (w.t < t0) continue;
        sum += std::remainder(w.heading - rows[i - 1].heading, 360.0);
        s.highestRate = std::max(s.highestRate, std::fabs(w.yawRate) * kDegPerRad);
        if (w.t >= t0 + 0.5 && w.t <= t1) {
            mean += std::fabs(w.yawRate) * kDegPerRad;
            ++counted;
        }
        if (w.t > t1 && std::fabs(w.yawRate) * kDegPerRad >= 1) last = w.t;
    }
    s.meanRate = counted > 0 ? mean / counted : 0;
    s.turned = std::fabs(sum);
    s.settleTime = last - t1;
    return s;
}

// The figures of every run at one step, as the awk script names them (with
// those it keeps for the guide only).
std::map<std::string, double> figuresHere(double step) {
    std::map<std::string, double> f;
    const std::string rover1 = "Rover1" + kRover + "END\n";
    {
        const Trace tr = runHere(rover1,
                                 {{1, "Rover1", THGROUP_MAIN, 1}, {21, "Rover1", THGROUP_MAIN, 0},
                                  {21, "Rover1", THGROUP_RETRO, 1}, {22, "Rover1", THGROUP_RETRO, 0}},
                                 24, step);
        const auto &r = tr.at("Rover1");
        f["landed_height"] = r.front().alt;
        f["drive_distance_20s"] = distance(r, 1, 21);
        f["drive_speed_20s"] = at(r, 21).speed;
        f["retro_speed_lost_1s"] = at(r, 21).speed - at(r, 22).speed;
    }
    {
        const Trace tr = runHere(rover1, {{1, "Rover1", THGROUP_MAIN, 1}, {11, "Rover1", THGROUP_MAIN, 0}}, 160, step);
        const auto &r = tr.at("Rover1");
        f["coast_slowing_at_11s"] = at(r, 11.5).speed - at(r, 12.5).speed;
        f["coast_rest_distance"] = distance(r, 1, r.back().t);
    }
    {
        const Trace tr = runHere(rover1,
                                 {{1, "Rover1", THGROUP_ATT_YAWLEFT, 1}, {2, "Rover1", THGROUP_ATT_YAWLEFT, 0}}, 80, step);
        const auto &r = tr.at("Rover1");
        double last = 1;
        for (const Row &w : r)
            if (w.t >= 1 && std::fabs(w.yawRate) > 0.01) last = w.t;
        const Steer s = steer(r, 1, 2);
        f["yaw_turns"] = s.turned / 360;
        f["yaw_spin_time"] = last - 1;
        f["yaw_highest_rate"] = s.highestRate;
        f["yaw_settle_time"] = s.settleTime;
    }
    {
        // Rolling at about 1 m/s after a burst of main thrust, a tap of left
        // yaw. The port holds a released vessel for one of its steps, the
        // stand-in host for 0.05 s at any step: the burst is lengthened by
        // the difference, so that the rover rolls as fast as in the port at
        // every step (the turn limit at speed depends on it).
        const double burstEnd = 1.3 + (0.05 - step);  // s
        const Trace tr = runHere(rover1,
                                 {{1, "Rover1", THGROUP_MAIN, 1}, {burstEnd, "Rover1", THGROUP_MAIN, 0},
                                  {2, "Rover1", THGROUP_ATT_YAWLEFT, 1}, {2.3, "Rover1", THGROUP_ATT_YAWLEFT, 0}},
                                 8, step);
        const auto &r = tr.at("Rover1");
        f["yawtap_speed"] = at(r, 2).speed;
        const Steer s = steer(r, 2, 2.3);
        f["yawtap_highest_rate"] = s.highestRate;
        f["yawtap_turned"] = s.turned;
        f["yawtap_settle_time"] = s.settleTime;
    }
    {
        // Main thrust and right yaw together: the rover drives round in circles.
        const Trace tr = runHere(rover1,
                                 {{1, "Rover1", THGROUP_MAIN, 1}, {1, "Rover1", THGROUP_ATT_YAWRIGHT, 1},
                                  {11, "Rover1", THGROUP_MAIN, 0}, {11, "Rover1", THGROUP_ATT_YAWRIGHT, 0}},
                                 16, step);
        const Steer s = steer(tr.at("Rover1"), 1, 11);
        f["yawdrive_mean_rate"] = s.meanRate;
        f["yawdrive_turned"] = s.turned;
        f["yawdrive_highest_rate"] = s.highestRate;
        f["yawdrive_settle_time"] = s.settleTime;
    }
    {
        // Freed at 1 s and lifted from 1.5 s, the rover falls from its
        // highest point, bounces and settles.
        const Trace tr = runHere(rover1, {{1, "Rover1", THGROUP_MAIN, -1}}, 20, step);
        const auto &r = tr.at("Rover1");
        const double rest = r.back().alt;
        size_t top = 0;
        for (size_t i = 0; i < r.size(); ++i)
            if (r[i].alt > r[top].alt) top = i;
        double low = 1e30, peak = -1e30, last = r[top].t;
        bool fell = false;
        for (size_t i = top; i < r.size(); ++i) {
            const Row &w = r[i];
            if (!fell) {
                if (w.alt < low) low = w.alt;
                else if (w.alt > low + 0.01) fell = true;  // risen 1 cm from its lowest: the bounce
            }
            if (fell && w.alt > peak) peak = w.alt;
            if (std::fabs(w.alt - rest) > 0.005) last = w.t;
        }
        f["drop_height"] = r[top].alt - rest;
        f["drop_rest_height"] = rest;
        f["drop_bounce"] = peak - rest;
        f["drop_settle_time"] = last - r[top].t;
    }
    {
        const Trace tr = runHere("Rover1" + kRover + "  DOCKINFO 0:0,Rover2\nEND\nRover2" + kRover +
                                     "  DOCKINFO 0:0,Rover1\nEND\n",
                                 {{1, "Rover1", THGROUP_MAIN, 1}, {11, "Rover1", THGROUP_MAIN, 0}}, 15, step);
        // Driven, the pair tips over its end and tumbles on: the run is
        // chaotic after the first tumble, so its figures are taken before.
        f["docked_distance_2s"] = distance(tr.at("Rover1"), 1, 3);
        double top = -1e30;
        for (const Row &w : tr.at("Rover1"))
            if (w.t <= 4.5) top = std::max(top, w.alt);
        f["docked_first_tumble_height"] = top;
        f["docked_second_above"] = at(tr.at("Rover2"), 1).alt - at(tr.at("Rover1"), 1).alt;
    }
    return f;
}

struct Recorded {
    std::string figure;
    double step, value;
};

std::vector<Recorded> recordedFigures() {
    std::ifstream in(REAL_PORT_FIGURES);
    std::vector<Recorded> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        Recorded r;
        if (words >> r.figure >> r.step >> r.value) rows.push_back(r);
    }
    return rows;
}

TEST(RealPort, EveryRecordedFigureOfThePortWithinFivePercent) {
    const std::vector<Recorded> recorded = recordedFigures();
    // Every figure recorded at the port's fixed step, at least.
    std::map<std::string, int> atFixedStep;
    for (const Recorded &r : recorded)
        if (r.step == 0.05) ++atFixedStep[r.figure];
    for (const char *figure :
         {"landed_height", "drive_distance_20s", "drive_speed_20s", "retro_speed_lost_1s", "coast_slowing_at_11s",
          "coast_rest_distance", "yaw_turns", "yaw_spin_time", "yawtap_speed", "yawtap_highest_rate", "yawtap_turned",
          "yawdrive_mean_rate", "yawdrive_turned", "drop_height", "drop_rest_height", "drop_bounce",
          "drop_settle_time", "docked_distance_2s", "docked_first_tumble_height", "docked_second_above"})
        EXPECT_EQ(atFixedStep[figure], 1) << figure << " at 0.05 s in " << REAL_PORT_FIGURES;
    std::map<double, std::map<std::string, double>> here;  // by step
    for (const Recorded &r : recorded) {
        if (here.find(r.step) == here.end()) here[r.step] = figuresHere(r.step);
        const auto &figures = here[r.step];
        const auto found = figures.find(r.figure);
        ASSERT_NE(found, figures.end()) << r.figure;
        std::printf("%s at %g s: port %g, stand-in host %g (%+.1f %%)\n", r.figure.c_str(), r.step, r.value,
                    found->second, (found->second - r.value) / r.value * 100);
        // Times counted in the port's frames agree to 5 % or two frames.
        const bool counted = r.figure.size() > 5 && r.figure.compare(r.figure.size() - 5, 5, "_time") == 0;
        const double tolerance = std::max(0.05 * std::fabs(r.value), counted ? 2 * r.step + 1e-9 : 0.0);
        EXPECT_NEAR(found->second, r.value, tolerance)
            << r.figure << " at " << r.step << " s: port " << r.value << ", stand-in host " << found->second;
    }
    // The figures the guide shows beside the port's but the data file does
    // not hold (scripts/real-port-ground.awk says why): printed, not compared.
    for (const auto &[step, figures] : here)
        for (const auto &[figure, value] : figures) {
            bool isRecorded = false;
            for (const Recorded &r : recorded) isRecorded = isRecorded || (r.step == step && r.figure == figure);
            if (!isRecorded) std::printf("%s at %g s: stand-in host %g (not recorded)\n", figure.c_str(), step, value);
        }
}

}  // namespace
