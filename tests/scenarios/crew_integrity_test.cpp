// Crew members across saves, loads and faults, run end to end as a user
// runs them: the command-line program with both rover deliverables and the
// crew add-on stand-in, a scenario, and a script whose checks carry most of
// each case (the program's exit code says whether they passed).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace {

using testsupport::HostRun;

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

size_t count(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A scratch installation with the crew add-on.
struct Installation {
    Installation() {
        dir.linkRuntime();
        dir.installCrewAddon();
    }
    HostRun run(const std::string &scenario, const std::string &script, const std::string &more = "") {
        dir.write("run.scn", scenario);
        dir.write("run.txt", script);
        return testsupport::runProgram(SIMHOST_PROGRAM, "--root=. --scenariox=run.scn --script=run.txt " + more);
    }
    testsupport::ScratchDir dir;
};

// Two rovers of the two deliverables, turned, each with one member.
const char kTwoRovers[] =
    "BEGIN_SHIPS\n"
    "Rider-1:DUSTRIDER\n  STATUS Landed\n  POS 0 0 0\n  HEADING 30\n  UMMUCREW Capt-Amos_Trell-41-65-74\nEND\n"
    "Rider-2:RIDERUMMU\n  STATUS Landed\n  POS 12 0 5\n  HEADING 200\n  UMMUCREW Eng-Ann_Lee-35-72-80\nEND\n"
    "END_SHIPS\n";

TEST(CrewIntegrity, TwoWalkersOutWhenSavedComeBackEachAsHimself) {
    // Both go out (Ann last, so the exchange file names her), walk away, and
    // the scenario is saved and loaded. Each walker brings back his own
    // member from the saved scenario, and boards his rover as he left it.
    Installation inst;
    const std::string outAndSaved =
        "0.5 focus Rider-1\n0.5 key E\n"
        "1 focus Rider-2\n1 key E\n"
        "2 walk UMmu_Capt-Amos_Trell 5 -6\n"
        "2 walk UMmu_Eng-Ann_Lee 10 10\n"
        "4 save out.scn\n"
        "4.5 load out.scn\n"
        "5 report UMmu_Capt-Amos_Trell\n"
        "5 report UMmu_Eng-Ann_Lee\n";
    HostRun run = inst.run(kTwoRovers, outAndSaved, "--until=6");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "4.500  loaded out.scn")) << run.output;
    for (const char *line : {"report UMmu_Capt-Amos_Trell: carries Amos_Trell (age 41, pulse 65, weight 74)",
                             "report UMmu_Eng-Ann_Lee: carries Ann_Lee (age 35, pulse 72, weight 80)",
                             "report UMmu_Capt-Amos_Trell: walking to a point"})
        EXPECT_TRUE(contains(run.output, line)) << line << "\n" << run.output;
    // The closing table says who each crew vessel carries (this one still
    // walking, by setting its place each step: moving to the host, which
    // lands a vessel only once it has stood still for 5 s).
    EXPECT_TRUE(contains(run.output, "moving         0.0  carries Amos_Trell (age 41, pulse 65, weight 74)"))
        << run.output;

    run = inst.run(kTwoRovers, outAndSaved +
                                   "6 walkto UMmu_Capt-Amos_Trell Rider-1\n"
                                   "6 walkto UMmu_Eng-Ann_Lee Rider-2\n"
                                   "16 board UMmu_Capt-Amos_Trell\n"
                                   "16 board UMmu_Eng-Ann_Lee\n"
                                   "18 expect absent UMmu_Capt-Amos_Trell\n"
                                   "18 expect absent UMmu_Eng-Ann_Lee\n"
                                   "18 expect crew Rider-1 Amos_Trell age 41 pulse 65 weight 74\n"
                                   "18 expect crew Rider-2 Ann_Lee age 35 pulse 72 weight 80\n"
                                   "18 expect value Rider-1 emptymass 174 174\n"
                                   "18 expect value Rider-2 emptymass 180 180\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "checks: 6 passed, 0 failed")) << run.output;
}

TEST(CrewIntegrity, EvaFromAnInstallationWhoseConfigCannotBeWrittenIsRefused) {
    // The exchange file cannot be written: a folder stands in its place (the
    // tests run as root, so permission bits would stop nothing). Neither EVA
    // nor ejection lets the captain out; he stays aboard, selected, with his
    // values and weight.
    Installation inst;
    std::filesystem::create_directories(std::filesystem::path(inst.dir.path()) / "Config" / "UMmutmp.cfg");
    const HostRun run = inst.run(
        kTwoRovers,
        "0.5 focus Rider-1\n0.5 key 1\n0.5 key E\n"
        "0.6 expect debug Misc error with UMMU See docs/crew-addon.md to install it again\n"
        "0.6 expect absent UMmu_Capt-Amos_Trell\n"
        "0.7 key ESCAPE\n"
        "0.8 expect absent UMmu_Capt-Amos_Trell\n"
        "0.8 expect crew Rider-1 Amos_Trell age 41 pulse 65 weight 74\n"
        "0.8 expect value Rider-1 emptymass 174 174\n"
        "0.9 key 1\n"
        "1 expect debug Slot 0  Capt \"Amos Trell\" aged 41 Selected for EVA or Transfer, please press \"E\" "
        "to EVA \"ESC\" to eject\n",
        "--save=after.scn");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "checks: 6 passed, 0 failed")) << run.output;
    EXPECT_TRUE(contains(inst.dir.read("after.scn"), "UMMUCREW Capt-Amos_Trell-41-65-74"));
}

TEST(CrewIntegrity, TransferWaitingWhenSavedArrivesOnceAfterTheLoad) {
    // Rider-1 sends its captain across; Rider-2 closes its airlock before
    // taking him, and the scenario is saved and loaded. He comes aboard
    // Rider-2 once, as himself; a further save holds him once.
    Installation inst;
    const HostRun run = inst.run(
        "BEGIN_SHIPS\n"
        "Rider-1:DUSTRIDER\n  STATUS Landed\n  POS 0 0 0\n  HEADING 0\n  UMMUCREW Capt-Amos_Trell-41-65-74\nEND\n"
        "Rider-2:RIDERUMMU\n  STATUS Landed\n  POS 0 0 6\n  HEADING 180\nEND\n"
        "END_SHIPS\n",
        "0.1 dock Rider-1 0 Rider-2 0\n"
        "0.5 focus Rider-1\n0.5 key E\n"
        "0.5 focus Rider-2\n0.5 key D\n"
        "1 report Rider-2\n"
        "1 report UMmuTRider-2\n"
        "1 save waiting.scn\n"
        "1.5 load waiting.scn\n"
        "3 expect absent UMmuTRider-2\n"
        "3 expect crew Rider-2 Amos_Trell age 41 pulse 65 weight 74\n"
        "3 expect value Rider-2 emptymass 174 174\n"
        "3 expect value Rider-1 emptymass 100 100\n",
        "--save=after.scn");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "checks: 4 passed, 0 failed")) << run.output;
    EXPECT_TRUE(contains(run.output, "report Rider-2: arriving Amos_Trell (age 41, pulse 65, weight 74)")) << run.output;
    EXPECT_TRUE(contains(run.output, "report UMmuTRider-2: carries Amos_Trell (age 41, pulse 65, weight 74)"))
        << run.output;
    EXPECT_TRUE(contains(run.output, "debug: Capt \"Amos Trell\" aged 41 was transfered to our ship")) << run.output;
    EXPECT_TRUE(contains(inst.dir.read("waiting.scn"), "UMMUTRANSFER Capt-Amos_Trell-41-65-74"));
    const std::string after = inst.dir.read("after.scn");
    EXPECT_EQ(count(after, "Amos_Trell"), 1u) << after;
    EXPECT_EQ(count(after, "UMMUCREW Capt-Amos_Trell-41-65-74"), 1u) << after;
}

}  // namespace
