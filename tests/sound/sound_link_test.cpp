// The sound add-on client on its own: connection, option calls and the log,
// against the add-on stand-in loaded into the test process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sound/sound_link.h"
#include "sound_addon.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace soundtest;

namespace {

// Any non-null value serves as a vessel handle: the module only passes it on.
int vesselA, vesselB;
OBJHANDLE const kVesselA = &vesselA;
OBJHANDLE const kVesselB = &vesselB;

// Each test gets its own ScratchDir, built before the body runs and removed after it, so the log's
// relative name resolves in an empty working directory. The fixture resets neither soundLink nor
// soundLogCount; the exact counts expected below assume both start fresh.
class SoundLinkTest : public ::testing::Test {
protected:
    testsupport::ScratchDir scratch;
    // Reading an absent file gives an empty string, so tests that expect no log ask scratch.exists
    // instead.
    std::string log() const { return asText(scratch.read(kLogFile)); }
};

// ---------------------------------------------------------------- connection

TEST_F(SoundLinkTest, FailedConnectionsWriteOneEntryEachAndGiveMinusOne) {
    // No add-on is loaded here either, yet the null handle is what gets logged: that check comes
    // first.
    EXPECT_EQ(connectSoundAddon(nullptr), -1);
    EXPECT_EQ(connectSoundAddon(kVesselA), -1);  // no add-on loaded
    EXPECT_EQ(soundLink.module, nullptr);
    EXPECT_EQ(soundLogCount, 2);
    EXPECT_EQ(log(), logWithEntries({kErrNullHandle, kErrNotInstalled}));
}

TEST_F(SoundLinkTest, ExistingLogGetsNoSecondHeaderAndTheEntryFollowsTheOldOnes) {
    // The old text lacks the header's row of asterisks, so a header that was rewritten or
    // completed would show in the comparison.
    const std::string old = "Orbiter Sound Log Started\nearlier run\n";
    scratch.write(kLogFile, old);
    EXPECT_EQ(connectSoundAddon(kVesselA), -1);
    EXPECT_EQ(log(), old + "--------------------------------------\n" + kErrNotInstalled + "\n\n");
}

TEST_F(SoundLinkTest, ConnectedAddonHandsOutOneIdPerVesselAndLogsNothing) {
    LoadedAddon addon(kFullAddon);
    EXPECT_EQ(connectSoundAddon(kVesselA), 0);
    EXPECT_EQ(connectSoundAddon(kVesselB), 1);
    // Asking again for a known vessel returns its first id, 0, instead of using up id 2.
    EXPECT_EQ(connectSoundAddon(kVesselA), 0);  // every rover refreshes the shared link
    EXPECT_EQ(addon.vesselOf(1), kVesselB);
    EXPECT_NE(soundLink.module, nullptr);
    for (int i = 0; i < kSoundEntryCount; ++i) EXPECT_NE(soundLink.entry[i], nullptr) << i;
    // Success leaves no file at all, not even one with just the header.
    EXPECT_FALSE(scratch.exists(kLogFile));
    EXPECT_EQ(soundLogCount, 0);
}

struct Variant {
    const char *name;
    const char *path;
    int expectedId;         // -1 when the connection fails
    const char *logEntry;   // the failure's text, or null
    int expectedIdCalls;    // "GetVesselSoundID3" calls that reach the add-on
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Variant's namespace;
// without it a failing case would be printed as raw bytes.
void PrintTo(const Variant &v, std::ostream *os) { *os << v.name; }

class SoundAddonVariantTest : public SoundLinkTest, public ::testing::WithParamInterface<Variant> {};

TEST_P(SoundAddonVariantTest, ConnectsOrLogsItsFailure) {
    const Variant &v = GetParam();
    LoadedAddon addon(v.path);
    const int id = connectSoundAddon(kVesselA);
    EXPECT_EQ(id, v.expectedId);
    EXPECT_EQ(addon.soundIdCalls(), v.expectedIdCalls);
    // Called even after a failed connection: with id -1 no option may reach the add-on.
    switchOffRoverSoundOptions(id);
    if (v.logEntry != nullptr) {
        EXPECT_EQ(log(), logWithEntries({v.logEntry}));
        EXPECT_TRUE(addon.optionCalls().empty());  // even where "SoundOption3" was found
    } else {
        EXPECT_FALSE(scratch.exists(kLogFile));
        EXPECT_EQ(addon.optionCalls().size(), 8u);
    }
}

// Only the first gap is tolerated. The other two fail before an id is requested, hence 0 id calls.
// The names become part of the test names, so they must be unique and free of spaces and dashes.
INSTANTIATE_TEST_SUITE_P(
    Variants, SoundAddonVariantTest,
    ::testing::Values(
        Variant{"WithoutGetVersion", kAddonWithoutVersion, 0, nullptr, 1},
        Variant{"WithoutSetFrequency", kAddonWithoutFrequency, -1, kErrMissingRoutines, 0},
        Variant{"WithoutGetVesselSoundId", kAddonWithoutSoundId, -1, kErrMissingSoundId, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SoundLinkTest, AnAddonNoLongerLoadedLeavesNothingToCall) {
    LoadedAddon addon(kFullAddon);
    ASSERT_EQ(connectSoundAddon(kVesselA), 0);
    addon.unload();
    // Reconnecting is what clears the stale pointers. Id 0 and option 1 are both in range, so the
    // 0 returned below comes from the cleared entry and not from a range check.
    EXPECT_EQ(connectSoundAddon(kVesselA), -1);
    EXPECT_EQ(soundLink.entry[kSoundOption], nullptr);
    EXPECT_EQ(setSoundOption(0, 1, 0), 0);  // would call into the unloaded module otherwise
    EXPECT_EQ(log(), logWithEntries({kErrNotInstalled}));
}

// ---------------------------------------------------------------- options

TEST_F(SoundLinkTest, RoverSwitchesItsEightOptionsOffInOrder) {
    LoadedAddon addon(kFullAddon);
    // Vessel A takes id 0 first, so the 1 in each expected call shows that the given id is passed
    // on, not a default of zero.
    connectSoundAddon(kVesselA);
    const int id = connectSoundAddon(kVesselB);
    switchOffRoverSoundOptions(id);
    EXPECT_EQ(addon.optionCalls(), (std::vector<OptionCall>{{1, 5, 0}, {1, 6, 0}, {1, 7, 0},
                                                            {1, 1, 0}, {1, 13, 0}, {1, 14, 0},
                                                            {1, 16, 0}, {1, 17, 0}}));
}

TEST_F(SoundLinkTest, OptionsAndIdsOutOfRangeAreRefusedWithoutACall) {
    LoadedAddon addon(kFullAddon);
    ASSERT_EQ(connectSoundAddon(kVesselA), 0);
    struct Case {
        int id, option;
    };
    // The accepted ranges are ids 0 to 59 and options 1 to 17; the cases sit just outside each
    // limit and further off.
    for (Case c : {Case{0, 0}, Case{0, 18}, Case{-1, 1}, Case{60, 1}, Case{59, -5}, Case{1000, 17}})
        EXPECT_EQ(setSoundOption(c.id, c.option, 3), 0) << c.id << "/" << c.option;
    EXPECT_TRUE(addon.optionCalls().empty());

    EXPECT_EQ(setSoundOption(0, 1, 4), 1);  // the add-on's own result comes back
    EXPECT_EQ(setSoundOption(59, 17, 2), 0);  // passed on; the stand-in never gave out 59
    // Id 59 also returned 0, like a refusal, so only this record tells a call passed on from one
    // held back.
    EXPECT_EQ(addon.optionCalls(), (std::vector<OptionCall>{{0, 1, 4}, {59, 17, 2}}));
}

TEST_F(SoundLinkTest, NoOptionCallBeforeAConnection) {
    LoadedAddon addon(kFullAddon);
    // Loading the add-on is not enough: the entries are filled by connecting.
    EXPECT_EQ(setSoundOption(0, 1, 0), 0);
    EXPECT_TRUE(addon.optionCalls().empty());
}

// ---------------------------------------------------------------- log file

TEST_F(SoundLinkTest, LogTakesAtMost101EntriesPerLoad) {
    for (int i = 0; i < 101; ++i) ASSERT_EQ(writeSoundLog("entry", nullptr), 1) << i;
    EXPECT_EQ(writeSoundLog("one too many", nullptr), 0);
    // The full log drops this entry, but the connection still reports its own failure.
    EXPECT_EQ(connectSoundAddon(kVesselA), -1);
    EXPECT_EQ(soundLogCount, 101);
    std::string expected = "Orbiter Sound Log Started\n*****************************\n\n";
    // One line end per entry: a null second text adds nothing, whereas a connection's entry ends
    // with a blank line.
    for (int i = 0; i < 101; ++i) expected += "--------------------------------------\nentry\n";
    EXPECT_EQ(log(), expected);
}

TEST_F(SoundLinkTest, AbsentTextsAreLeftOut) {
    // With both texts null the separator is still written, and the entry counts as a success.
    EXPECT_EQ(writeSoundLog(nullptr, nullptr), 1);
    EXPECT_EQ(writeSoundLog(nullptr, "second"), 1);
    EXPECT_EQ(log(),
              "Orbiter Sound Log Started\n*****************************\n\n"
              "--------------------------------------\n"
              "--------------------------------------\nsecond\n");
}

// A folder in the log file's place cannot be opened or created as a file,
// whatever the user's rights.
TEST_F(SoundLinkTest, UnopenableLogDropsTheEntryUncountedUntilItCanBeWritten) {
    fs::create_directory(kLogFile);
    // The result tells the cases apart: 1 is written, 0 is over the limit, -1 is a file that
    // failed.
    EXPECT_EQ(writeSoundLog("lost", ""), -1);
    EXPECT_EQ(connectSoundAddon(kVesselA), -1);
    EXPECT_EQ(soundLogCount, 0);
    // With the folder gone the next entry creates the file, so it gets the header although earlier
    // attempts failed.
    fs::remove(kLogFile);
    EXPECT_EQ(connectSoundAddon(kVesselA), -1);
    EXPECT_EQ(soundLogCount, 1);
    EXPECT_EQ(log(), logWithEntries({kErrNotInstalled}));
}

// A log that opens but takes no bytes (the full device) is not counted.
TEST_F(SoundLinkTest, LogThatCannotBeWrittenIsNotCounted) {
#ifdef _WIN32
    GTEST_SKIP() << "needs the full device /dev/full, which Windows has no counterpart of";
#else
    struct stat st;
    if (stat("/dev/full", &st) != 0) GTEST_SKIP() << "no /dev/full";
    // Opening the device succeeds and writing to it fails for lack of space, so the error arises
    // later than in the folder case. Cleaning up the scratch folder removes the link, not its
    // target.
    fs::create_symlink("/dev/full", kLogFile);
    EXPECT_EQ(writeSoundLog("lost", ""), -1);
    EXPECT_EQ(connectSoundAddon(kVesselA), -1);
    EXPECT_EQ(soundLogCount, 0);
#endif
}

}  // namespace
