// The rover's keys through the host's key path, once with the crew ready
// and once with the crew add-on missing: the key's result, the status text
// it leaves and, after a step, the host's debug line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drive_fixture.h"

namespace {

using rovertest::DriveRig;
using rovertest::Rover;

constexpr const char *kUnchanged = "\x01unchanged";

const char kSlot0Next[] =
    "Slot 0  Capt \"Amos Trell\" aged 41 Selected for EVA or Transfer, please press \"E\" to EVA \"ESC\" to eject";
const char kSlot0Previous[] =
    "Slot 0 Capt \"Amos Trell\" aged 41 Selected for EVA or Transfer, please press \"E\" to EVA \"ESC\" to eject";

struct KeyCase {
    DWORD key;
    int result;
    const char *ready;    // text after the key with the crew ready
    const char *missing;  // text with the crew add-on missing
};

// In this order, each from where the previous one left the rover.
const KeyCase kKeys[] = {
    {OAPI_KEY_1, 1, kSlot0Next, "Sorry no one aboard unable to select"},
    {OAPI_KEY_2, 1, kSlot0Previous, "Sorry no one aboard unable to select"},
    {OAPI_KEY_S, 1, "1 souls aboard ship Rider, 0 seats available", "0 souls aboard ship Rider, 1 seats available"},
    {OAPI_KEY_D, 1, "Airlock is now closed", "Airlock is now closed"},
    {OAPI_KEY_D, 1, "Airlock is now open", "Airlock is now closed"},
    {OAPI_KEY_G, 1, kUnchanged, kUnchanged},
    {OAPI_KEY_C, 1, "Mesh changed", "Mesh changed"},
    {OAPI_KEY_N, 1, "", ""},
    {0x10, 0, kUnchanged, kUnchanged},  // Q: not the rover's
    {OAPI_KEY_S, 1, "1 souls aboard ship Rider, 0 seats available", "0 souls aboard ship Rider, 1 seats available"},
    {0x2A, 0, kUnchanged, kUnchanged},  // left shift
};

TEST(Keys, EveryKeyItsResultAndItsText) {
    for (const bool ready : {true, false}) {
        SCOPED_TRACE(ready ? "crew ready" : "crew add-on missing");
        DriveRig rig(0.02, ready);
        Rover &r = rig.rover();
        rig.step();
        std::string before = r.StatusLine;
        for (const KeyCase &c : kKeys) {
            SCOPED_TRACE(c.key);
            EXPECT_EQ(rig.sim.world.pressKey(c.key), c.result);
            const char *expected = ready ? c.ready : c.missing;
            const std::string text = expected == kUnchanged ? before : std::string(expected);
            EXPECT_EQ(std::string(r.StatusLine), text);
            rig.step();
            EXPECT_EQ(rig.sim.world.debugText(), text);  // shown at the next step
            before = r.StatusLine;
        }
        EXPECT_EQ(r.selectedCrew, 0);
        EXPECT_EQ(r.tiltState, 3);  // G sent the tilting part on its way
        if (ready) {
            EXPECT_STREQ(r.crew.evaMeshName, "mmu");
            EXPECT_EQ(r.crew.airlockOpen, 1);
        }
    }
}

TEST(Keys, SelectionMovesBetweenTheMembersAndStaysAtEitherEnd) {
    DriveRig rig;
    Rover &r = rig.rover();
    // A second member as roster state: the rover's own seat limit is 1.
    r.crew.maxSeats = 2;
    r.crew.roster[1] = r.crew.roster[0];
    std::snprintf(r.crew.roster[1].name, sizeof r.crew.roster[1].name, "Bea Holm");
    std::snprintf(r.crew.roster[1].role, sizeof r.crew.roster[1].role, "Eng");
    r.crew.roster[1].age = 35;
    r.crew.crewCount = 2;
    const char *kBeaNext =
        "Slot 1  Eng \"Bea Holm\" aged 35 Selected for EVA or Transfer, please press \"E\" to EVA \"ESC\" to eject";
    struct Step {
        DWORD key;
        int selected;
        const char *text;
    };
    const Step steps[] = {{OAPI_KEY_2, 0, kSlot0Previous}, {OAPI_KEY_1, 1, kBeaNext},
                          {OAPI_KEY_1, 1, kBeaNext},       {OAPI_KEY_2, 0, kSlot0Previous},
                          {OAPI_KEY_2, 0, kSlot0Previous}};
    for (const Step &s : steps) {
        EXPECT_EQ(rig.sim.world.pressKey(s.key), 1);
        EXPECT_EQ(r.selectedCrew, s.selected);
        EXPECT_STREQ(r.StatusLine, s.text);
    }
    EXPECT_EQ(rig.sim.world.pressKey(OAPI_KEY_S), 1);
    EXPECT_STREQ(r.StatusLine, "2 souls aboard ship Rider, -1 seats available");
}

TEST(Keys, AKeyReleaseReturnsZeroAndChangesNothing) {
    const DWORD keys[] = {OAPI_KEY_ESCAPE, OAPI_KEY_1, OAPI_KEY_2, OAPI_KEY_E, OAPI_KEY_S,
                          OAPI_KEY_D,      OAPI_KEY_G, OAPI_KEY_C, OAPI_KEY_N, 0x10};
    DriveRig rig;
    Rover &r = rig.rover();
    std::snprintf(r.StatusLine, sizeof r.StatusLine, "before");
    for (const DWORD key : keys) {
        SCOPED_TRACE(key);
        EXPECT_EQ(rig.sim.world.pressKey(key, false), 0);
        EXPECT_STREQ(r.StatusLine, "before");
        EXPECT_EQ(r.selectedCrew, 0);
        EXPECT_EQ(r.tiltState, 0);
        EXPECT_EQ(r.crew.crewCount, 1);
        EXPECT_EQ(r.crew.airlockOpen, 1);
        EXPECT_STREQ(r.crew.evaMeshName, "UMmu\\UMMu");
    }
    EXPECT_EQ(rig.sim.world.vessels().size(), 1u);  // no one left the rover
}

// The status line holds up to 999 characters; the host's debug line 256
// bytes. The copy is cut at the debug line's end.
TEST(StatusLine, ALongTextIsCutToTheDebugLine) {
    rovertest::RoverSim sim;
    const std::string name(400, 'R');
    OBJHANDLE h = sim.create(name);
    sim.world.setFocus(h);
    Rover &r = sim.rover(h);
    EXPECT_EQ(sim.world.pressKey(OAPI_KEY_S), 1);
    const std::string full = "1 souls aboard ship " + name + ", 0 seats available";
    EXPECT_EQ(std::string(r.StatusLine), full);
    sim.world.step();
    // A write past the debug line's end stops the process (guarded memory).
    EXPECT_EQ(sim.world.debugText(), full.substr(0, 255));
}

TEST(StatusLine, ShownOnlyWhileTheRoverHasTheFocus) {
    rovertest::RoverSim sim;
    OBJHANDLE a = sim.create("Rider-A");
    OBJHANDLE b = sim.create("Rider-B");
    sim.world.setFocus(a);
    sim.world.pressKey(OAPI_KEY_S);
    sim.world.step();
    EXPECT_EQ(sim.world.debugText(), "1 souls aboard ship Rider-A, 0 seats available");
    sim.world.setFocus(b);  // A clears the debug line as it loses the focus
    sim.world.step();
    EXPECT_EQ(sim.world.debugText(), "");  // B's status line is empty, A's is not shown
    sim.world.pressKey(OAPI_KEY_D);
    sim.world.step();
    EXPECT_EQ(sim.world.debugText(), "Airlock is now closed");
    EXPECT_STREQ(sim.rover(a).StatusLine, "1 souls aboard ship Rider-A, 0 seats available");
    EXPECT_EQ(sim.rover(a).crew.airlockOpen, 1);
}

}  // namespace
