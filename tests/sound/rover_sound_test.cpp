// The rover's sound connection as the host runs it: the built rover modules
// loaded by the stand-in host, with or without a sound add-on stand-in
// loaded as a plug-in before any vessel exists.
#include <gtest/gtest.h>

#include <cstdio>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/world.h"
#include "sound_addon.h"
#include "test_support.h"
#include "vessel/rover.h"  // built as DUSTRIDER for this test

namespace fs = std::filesystem;
using namespace soundtest;

namespace {

// Runs the built rover modules in a simulated world inside a scratch folder and checks their sound
// connection from both ends: the sound id and log file on the rover's side, the recorded option
// calls on the add-on's side. A rover connects while it is being created, so a test that wants an
// add-on must call loadAddon before createRover. Each test gets its own folder and world, so the
// first rover to connect has id 0 and the log is absent until a rover writes it or the test puts
// something there.
class RoverSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch.linkRuntime();
        world = std::make_unique<sim::World>();
    }

    // Loads a sound add-on stand-in the way the host loads its plug-ins.
    AddonRecord loadAddon(const char *path) {
        sim::LoadResult loaded = world->loadPlugin(path);
        // Throws because gtest's ASSERT macros only work in functions returning void; gtest
        // reports the exception as a failure of the test.
        if (loaded.module == nullptr) throw std::runtime_error(loaded.error);
        return AddonRecord(loaded.module->handle);
    }

    OBJHANDLE createRover(const std::string &name, const std::string &className = "DUSTRIDER") {
        VESSELSTATUS status{};
        status.status = 1;  // landed
        std::string error;
        OBJHANDLE h = world->createVessel(name, className, status, &error);
        EXPECT_NE(h, nullptr) << error;
        return h;
    }

    DUSTRIDER &rover(OBJHANDLE h) {
        Vessel *v = world->find(h);
        if (v == nullptr || v->iface == nullptr) throw std::runtime_error("no such rover");
        // The cast is unchecked and uses the DUSTRIDER layout this test was built with, so pass
        // only handles of that class.
        return *static_cast<DUSTRIDER *>(v->iface);
    }

    std::string log() const { return asText(scratch.read(kLogFile)); }

    testsupport::ScratchDir scratch;  // first in, last out: the world's working directory
    std::unique_ptr<sim::World> world;
};

// The calls one rover makes on connecting, in order. Vectors compare element by element, so a
// changed order fails as well as a missing call: id 1 gives (1, 5, 0), (1, 6, 0) and so on to (1,
// 17, 0).
std::vector<OptionCall> roverOptionsOff(int id) {
    std::vector<OptionCall> calls;
    for (int option : {5, 6, 7, 1, 13, 14, 16, 17}) calls.push_back({id, option, 0});
    return calls;
}

// ---------------------------------------------------------------- connection

TEST_F(RoverSoundTest, WithoutTheAddonTheRoverLogsOnceAndHasNoSoundId) {
    OBJHANDLE h = createRover("Rover1");
    EXPECT_EQ(rover(h).soundId, -1);
    EXPECT_EQ(log(), logWithEntries({kErrNotInstalled}));
    world->run(10);
    EXPECT_EQ(log(), logWithEntries({kErrNotInstalled}));  // only post-creation connects
}

TEST_F(RoverSoundTest, ExistingLogGetsTheEntryAfterItsOldOnes) {
    const std::string old = logWithEntries({kErrNotInstalled});
    scratch.write(kLogFile, old);
    createRover("Rover1");
    // The old text must survive byte for byte, and the new entry adds only a separator, its
    // message and a blank line.
    EXPECT_EQ(log(), old + "--------------------------------------\n" + kErrNotInstalled + "\n\n");
}

TEST_F(RoverSoundTest, WithTheAddonEachRoverSwitchesItsOptionsOffForItsOwnId) {
    AddonRecord addon = loadAddon(kFullAddon);
    OBJHANDLE first = createRover("Rover1");
    OBJHANDLE second = createRover("Rover2");
    EXPECT_EQ(rover(first).soundId, 0);
    EXPECT_EQ(rover(second).soundId, 1);
    EXPECT_EQ(addon.vesselOf(1), second);
    // All eight calls for id 0 come before the first for id 1, since the first rover has connected
    // before the second is created.
    std::vector<OptionCall> expected = roverOptionsOff(0);
    for (const OptionCall &c : roverOptionsOff(1)) expected.push_back(c);
    EXPECT_EQ(addon.optionCalls(), expected);
    EXPECT_FALSE(scratch.exists(kLogFile));
}

// The host's run report shows what reached the add-on, call by call.
TEST_F(RoverSoundTest, TheHostsReportListsTheOptionCalls) {
    loadAddon(kFullAddon);
    OBJHANDLE rover = createRover("Rover1");
    const std::string file = testsupport::moduleFile("OrbiterSound");
    std::vector<std::string> expected{file + ": 8 SoundOption3 calls"};
    for (int option : {5, 6, 7, 1, 13, 14, 16, 17})
        expected.push_back(file + ": SoundOption3(id 0, option " + std::to_string(option) + ", value 0)");
    // The handle is a pointer that can differ from run to run, so the expected text is formatted
    // from the live value.
    char handle[64];
    std::snprintf(handle, sizeof handle, "%p", static_cast<void *>(rover));
    expected.push_back(file + ": sound id 0: vessel " + handle);
    EXPECT_EQ(world->pluginReports(), expected);
}

// Both deliverables carry the same sound code, each with its own state.
TEST_F(RoverSoundTest, BothDeliverablesConnect) {
    AddonRecord addon = loadAddon(kFullAddon);
    OBJHANDLE rider = createRover("Rider", "RIDERUMMU");
    OBJHANDLE dust = createRover("Dust", "DUSTRIDER");
    // The RIDERUMMU vessel is checked through the add-on's record, because rover() would cast it
    // to the wrong class.
    EXPECT_EQ(addon.vesselOf(0), rider);
    EXPECT_EQ(rover(dust).soundId, 1);
    std::vector<OptionCall> expected = roverOptionsOff(0);
    for (const OptionCall &c : roverOptionsOff(1)) expected.push_back(c);
    EXPECT_EQ(addon.optionCalls(), expected);
}

struct Variant {
    const char *name;
    const char *path;
    const char *logEntry;  // null: connects
};

// gtest finds this by argument-dependent lookup and prints the variant's name in place of the
// struct's raw bytes.
void PrintTo(const Variant &v, std::ostream *os) { *os << v.name; }

class RoverSoundVariantTest : public RoverSoundTest, public ::testing::WithParamInterface<Variant> {};

TEST_P(RoverSoundVariantTest, ConnectsOrLogsWithoutSettingOptions) {
    const Variant &v = GetParam();
    AddonRecord addon = loadAddon(v.path);
    OBJHANDLE h = createRover("Rover1");
    if (v.logEntry == nullptr) {
        EXPECT_EQ(rover(h).soundId, 0);
        EXPECT_EQ(addon.optionCalls(), roverOptionsOff(0));
        EXPECT_FALSE(scratch.exists(kLogFile));
    } else {
        EXPECT_EQ(rover(h).soundId, -1);
        // A refused add-on must not be left half configured: no option call may come before the
        // check that fails.
        EXPECT_TRUE(addon.optionCalls().empty());
        EXPECT_EQ(log(), logWithEntries({v.logEntry}));
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, RoverSoundVariantTest,
                         ::testing::Values(Variant{"WithoutGetVersion", kAddonWithoutVersion, nullptr},
                                           Variant{"WithoutSetFrequency", kAddonWithoutFrequency,
                                                   kErrMissingRoutines},
                                           Variant{"WithoutGetVesselSoundId", kAddonWithoutSoundId,
                                                   kErrMissingSoundId}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- log limits

TEST_F(RoverSoundTest, ScenarioOf102RoversWithoutTheAddonLogs101Entries) {
    std::string scenario = "BEGIN_SHIPS\n";
    // Creates one rover more than the log takes entries: 102 attempts leave 101 entries, and the
    // last rover still loads, with sound id -1.
    for (int i = 1; i <= 102; ++i) scenario += "Rover" + std::to_string(i) + ":DUSTRIDER\nEND\n";
    scenario += "END_SHIPS\n";
    std::string error;
    ASSERT_TRUE(world->loadScenarioText(scenario, &error)) << error;
    ASSERT_EQ(world->vessels().size(), 102u);
    EXPECT_EQ(log(), logWithEntries(std::vector<std::string>(101, kErrNotInstalled)));
    for (OBJHANDLE h : world->vessels()) EXPECT_EQ(rover(h).soundId, -1);
}

// A folder in the log file's place cannot be opened as a file, even by root.
TEST_F(RoverSoundTest, UnwritableLogLocationLeavesTheRoverRunning) {
    // Must come before createRover, which is when the rover tries to write its log.
    fs::create_directory(kLogFile);
    OBJHANDLE h = createRover("Rover1");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(rover(h).soundId, -1);
    world->run(50);
    ASSERT_NE(world->find(h), nullptr);
    EXPECT_EQ(rover(h).soundId, -1);
    EXPECT_TRUE(fs::is_directory(kLogFile));
    // Still a folder and still empty: the failed write neither replaced it nor left a file inside.
    EXPECT_TRUE(fs::is_empty(kLogFile));
}

}  // namespace
