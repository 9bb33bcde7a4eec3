// Crew conservation over a short run of seeds (scripts/fuzz.sh plays a long
// one): after each whole session every member is in exactly one place with
// his own values, and each rover weighs its bare mass and its crew. A
// failing seed prints the script that plays it again in the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "crew_conservation.h"
#include "test_support.h"

namespace {

constexpr uint64_t kSeeds = 40;  // the short run: seconds, in the sanitizer build too

std::string failuresFolder() {
    std::filesystem::create_directories(CONSERVATION_FAILURES_DIR);
    return CONSERVATION_FAILURES_DIR;
}

TEST(CrewConservation, EveryMemberInExactlyOnePlaceWithHisOwnValuesAfterEachSession) {
    int members = 0, actions = 0, loads = 0, transfers = 0, aboard = 0;
    for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
        testsupport::ScratchDir dir;
        dir.linkRuntime();
        dir.installCrewAddon();
        const conservation::Session s = conservation::run(seed);
        if (!s.problems.empty())
            ADD_FAILURE() << conservation::reproduction(s, failuresFolder(), SIMHOST_PROGRAM);
        members += s.members;
        actions += s.actions;
        loads += s.loads;
        transfers += s.transfers;
        aboard += s.aboardAtTheEnd;
    }
    std::printf("%llu sessions: %d members, %d actions, %d loads, %d transfers; %d members aboard at the end\n",
                static_cast<unsigned long long>(kSeeds), members, actions, loads, transfers, aboard);
    // The run reaches what it is there for.
    EXPECT_GT(loads, 0);
    EXPECT_GT(transfers, 0);
}

TEST(CrewConservation, TheScriptASessionWritesPlaysTheSameSessionInTheProgram) {
    testsupport::ScratchDir dir;
    dir.linkRuntime();
    dir.installCrewAddon();
    const conservation::Session s = conservation::run(3);
    ASSERT_TRUE(s.problems.empty()) << conservation::reproduction(s, failuresFolder(), SIMHOST_PROGRAM);
    // Afresh: the session's files alone, in a new installation.
    testsupport::ScratchDir again;
    again.linkRuntime();
    again.installCrewAddon();
    again.write(s.scenarioFile, s.scenario);
    again.write(s.scriptFile, s.script);
    const testsupport::HostRun run = testsupport::runProgram(
        SIMHOST_PROGRAM, "--root=. --quiet --scenariox=" + s.scenarioFile + " --script=" + s.scriptFile +
                             " --maxframes=" + std::to_string(s.frames) + " --save=end.scn");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(again.read("end.scn"), s.finalScenario);
}

}  // namespace
