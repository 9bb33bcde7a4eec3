// The sample scenarios, run end to end: the command-line program loads the
// scenario with both rover deliverables, the sound add-on stand-in as a
// plug-in and the crew add-on stand-in for the crew vessels, plays the
// script and prints its log, which the cases read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "clear_of_rover.h"
#include "test_support.h"

namespace {

// One vessel's state as a "report" line gives it.
struct Report {
    bool found = false;
    double pos[3] = {}, vel[3] = {};
    double speed = 0, mass = 0;
    bool contact = false, landed = false;
    std::vector<double> anims;
};

struct ScenarioRun {
    int status = -1;
    std::string output;
    std::vector<std::pair<double, std::string>> log;  // time, text

    // The first log line at or after time that holds text; its time, or -1.
    double when(const std::string &text, double from = 0) const {
        for (const auto &[t, line] : log)
            if (t >= from - 1e-9 && line.find(text) != std::string::npos) return t;
        return -1;
    }
    bool has(const std::string &text) const { return when(text) >= 0; }
    // Every line of a vessel's report at that time ("report NAME: ...").
    std::vector<std::string> reportLines(const std::string &vessel, double time) const {
        std::vector<std::string> lines;
        const std::string prefix = "report " + vessel + ": ";
        for (const auto &[t, line] : log)
            if (std::fabs(t - time) < 1e-6 && line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
        return lines;
    }
    Report report(const std::string &vessel, double time) const {
        Report r;
        const std::vector<std::string> lines = reportLines(vessel, time);
        if (lines.empty()) return r;
        const std::string &s = lines[0];
        r.found = std::sscanf(s.c_str(), "pos (%lf, %lf, %lf) vel (%lf, %lf, %lf) speed %lf mass %lf", &r.pos[0],
                              &r.pos[1], &r.pos[2], &r.vel[0], &r.vel[1], &r.vel[2], &r.speed, &r.mass) == 8;
        r.contact = s.find(" contact") != std::string::npos;
        r.landed = s.find(" landed") != std::string::npos;
        std::istringstream anims(s.substr(s.find(" anim") + 5));
        for (double a; anims >> a;) r.anims.push_back(a);
        return r;
    }
};

// Runs scenarios/NAME.scn with scenarios/NAME.script for that many steps,
// in a scratch installation with the crew add-on present.
ScenarioRun runScenario(const testsupport::ScratchDir &dir, const std::string &name, int steps) {
    const std::string base = std::string(SCENARIO_DIR) + "/" + name;
    const std::string args = "--root=" + dir.path() + " --scenariox=" + base + ".scn --script=" + base +
                             ".script --plugin=" + SOUND_PLUGIN + " --maxframes=" + std::to_string(steps) +
                             " --save=saved.scn";
    ScenarioRun run;
    const testsupport::HostRun host = testsupport::runProgram(SIMHOST_PROGRAM, args);
    run.output = host.output;
    run.status = host.status;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        double t;
        int used = 0;
        if (std::sscanf(line.c_str(), " %lf %n", &t, &used) == 1 && used > 0) run.log.emplace_back(t, line.substr(used));
    }
    return run;
}

struct Installation {
    Installation() {
        dir.linkRuntime();
        dir.installCrewAddon();
    }
    testsupport::ScratchDir dir;
};

double distance(const Report &a, const Report &b) {
    return std::hypot(a.pos[0] - b.pos[0], a.pos[2] - b.pos[2]);
}

TEST(Scenarios, CaptainGoesOnEvaWalksAwayAndBackAndBoards) {
    Installation inst;
    const ScenarioRun run = runScenario(inst.dir, "captain-eva", 1600);
    ASSERT_EQ(run.status, 0) << run.output;
    SCOPED_TRACE(run.output);
    // Selected with 1, refused while the airlock is closed, out once D opened it.
    EXPECT_TRUE(run.has("debug: Slot 0  Capt \"Amos Trell\" aged 41 Selected for EVA or Transfer"));
    EXPECT_LT(run.when("debug: Error, airlock is closed, unable to EVA"), run.when("debug: Airlock is now open"));
    const double out = run.when("debug: EVA OK - Amos Trell left the ship");
    EXPECT_GT(out, run.when("debug: Airlock is now open"));
    EXPECT_TRUE(run.has("created UMmu_Capt-Amos_Trell (UMmu)"));
    // The crew vessel wears the captain's suit and carries the member.
    const std::vector<std::string> member = run.reportLines("UMmu_Capt-Amos_Trell", 3.0);
    EXPECT_NE(std::find(member.begin(), member.end(), "mesh ummu/ummup"), member.end());
    EXPECT_NE(std::find(member.begin(), member.end(), "age 41 pulse 65 weight 74 ejected 0"), member.end());
    // The rover without the captain's weight; the walker away, then back.
    const Report rover0 = run.report("Rider-1", 0.5), roverOut = run.report("Rider-1", 3.0);
    EXPECT_EQ(rover0.mass, 174.0);
    EXPECT_EQ(roverOut.mass, 100.0);
    EXPECT_GT(distance(run.report("UMmu_Capt-Amos_Trell", 14.0), rover0), 10.0);
    EXPECT_LT(distance(run.report("UMmu_Capt-Amos_Trell", 28.0), rover0), 2.0);
    // Boarding: the crew vessel goes, the member is aboard as before.
    const double in = run.when("debug: Capt \"Amos Trell\" aged 41 entered into our ship");
    EXPECT_GT(in, 28.0);
    EXPECT_GE(run.when("deleted UMmu_Capt-Amos_Trell"), in);
    EXPECT_EQ(run.report("Rider-1", 30.0).mass, 174.0);
    const std::string saved = inst.dir.read("saved.scn");
    EXPECT_NE(saved.find("UMMUCREW Capt-Amos_Trell-41-65-74"), std::string::npos) << saved;
}

TEST(Scenarios, TransferBetweenTwoDockedRoversOfEachDeliverable) {
    Installation inst;
    const ScenarioRun run = runScenario(inst.dir, "crew-transfer", 300);
    ASSERT_EQ(run.status, 0) << run.output;
    SCOPED_TRACE(run.output);
    EXPECT_TRUE(run.has("docked Rider-1:0 Rider-2:0"));
    EXPECT_TRUE(run.has("debug: Transfer to docked ship Ok - Amos Trell transfered"));
    EXPECT_TRUE(run.has("created UMmuTRider-2 (UMmu)"));
    // The sender's roster (and mass) down at once, the receiver's up after its scan.
    EXPECT_EQ(run.report("Rider-1", 1.5).mass, 100.0);
    EXPECT_EQ(run.report("Rider-2", 1.5).mass, 100.0);
    EXPECT_EQ(run.report("Rider-1", 3.0).mass, 100.0);
    EXPECT_EQ(run.report("Rider-2", 3.0).mass, 174.0);
    EXPECT_GT(run.when("deleted UMmuTRider-2"), 1.5);
    // The receiver shows the message once it has the focus.
    EXPECT_GT(run.when("debug: Capt \"Amos Trell\" aged 41 was transfered to our ship"), 3.0);
    EXPECT_TRUE(run.has("debug: 1 souls aboard ship Rider-2, 0 seats available"));
    const std::string saved = inst.dir.read("saved.scn");
    const size_t second = saved.find("Rider-2:RIDERUMMU");
    ASSERT_NE(second, std::string::npos) << saved;
    EXPECT_EQ(saved.find("UMMUCREW"), saved.find("UMMUCREW Capt-Amos_Trell-41-65-74", second)) << saved;
}

TEST(Scenarios, EjectedMemberFliesClearAndLands) {
    Installation inst;
    const ScenarioRun run = runScenario(inst.dir, "crew-ejection", 500);
    ASSERT_EQ(run.status, 0) << run.output;
    SCOPED_TRACE(run.output);
    EXPECT_TRUE(run.has("debug: Amos Trell EJECTED"));
    EXPECT_EQ(run.report("Rider-1", 0.5).mass, 100.0);
    const std::vector<std::string> member = run.reportLines("UMmu_Capt-Amos_Trell", 1.0);
    EXPECT_NE(std::find(member.begin(), member.end(), "age 41 pulse 65 weight 74 ejected 1"), member.end());
    const Report rising = run.report("UMmu_Capt-Amos_Trell", 1.0), top = run.report("UMmu_Capt-Amos_Trell", 1.5);
    const Report down = run.report("UMmu_Capt-Amos_Trell", 8.0);
    const Report rover = run.report("Rider-1", 0.5);
    ASSERT_TRUE(rising.found && top.found && down.found);
    EXPECT_FALSE(rising.contact);
    EXPECT_GT(rising.vel[1], 0.5);                    // thrown upward
    EXPECT_GT(top.pos[1], rover.pos[1] + 0.8);        // clear of the rover's roof
    EXPECT_TRUE(down.contact);
    EXPECT_TRUE(down.landed);
    EXPECT_LT(down.pos[1], top.pos[1]);
    // Clear of the rover, which stands at heading 45 degrees (+z toward +x),
    // and standing still.
    const double heading = 45.0 * 3.14159265358979323846 / 180.0;
    const double dx = down.pos[0] - rover.pos[0], dz = down.pos[2] - rover.pos[2];
    const double x = dx * std::cos(heading) - dz * std::sin(heading);
    const double z = dx * std::sin(heading) + dz * std::cos(heading);
    EXPECT_TRUE(testsupport::clearOfRover(x, z)) << x << ", " << z;
    EXPECT_TRUE(testsupport::atStandingHeight(down.pos[1])) << down.pos[1];
    EXPECT_NEAR(std::hypot(down.vel[0], down.vel[1], down.vel[2]), 0, 1e-3);
}

TEST(Scenarios, BrakeHoldsADrivenRoverNearEightMetresPerSecond) {
    Installation inst;
    const ScenarioRun run = runScenario(inst.dir, "speed-brake", 1100);
    ASSERT_EQ(run.status, 0) << run.output;
    SCOPED_TRACE(run.output);
    std::vector<double> wheels;
    for (const double t : {6.0, 10.0, 14.0, 18.0}) {
        SCOPED_TRACE(t);
        const Report r = run.report("Rider-1", t);
        ASSERT_TRUE(r.found);
        EXPECT_TRUE(r.contact);
        EXPECT_GT(r.speed, 6.5);
        EXPECT_LT(r.speed, 8.3);
        ASSERT_EQ(r.anims.size(), 7u);
        EXPECT_EQ(r.anims[1], 0.25);  // both control parts leaning with the thrust
        EXPECT_EQ(r.anims[2], 0.25);
        EXPECT_EQ(r.anims[3], r.anims[4]);  // right and left wheels roll together
        wheels.push_back(r.anims[3]);
    }
    // The wheels turn from step to step and between looks.
    EXPECT_NE(run.report("Rider-1", 6.0).anims[3], run.report("Rider-1", 6.02).anims[3]);
    for (size_t i = 1; i < wheels.size(); ++i) EXPECT_NE(wheels[i], wheels[i - 1]);
}

TEST(Scenarios, DropFromAHeightKillsTheCrewAndIsSavedSo) {
    Installation inst;
    const ScenarioRun run = runScenario(inst.dir, "crash-drop", 450);
    ASSERT_EQ(run.status, 0) << run.output;
    SCOPED_TRACE(run.output);
    EXPECT_FALSE(run.report("Rider-1", 1.0).contact);
    const double crash = run.when("debug: Oooh no ! Crash - All crew aboard killed");
    EXPECT_GT(crash, 1.0);
    // Down on the plain (struck at more than its springs hold, it may lie
    // over on its back, its wheels up) and nearly still.
    const Report down = run.report("Rider-1", 8.0);
    EXPECT_LT(down.pos[1], 1.0);
    EXPECT_LT(down.speed, 0.5);
    for (const char *file : {"crash-drop.saved.scn", "saved.scn"}) {
        const std::string saved = inst.dir.read(file);
        EXPECT_NE(saved.find("UMMUCREW Capt-Amos_Trell-41-0-74"), std::string::npos) << file << "\n" << saved;
    }
}

}  // namespace
