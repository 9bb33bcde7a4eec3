// The status text set when the rover's visual is created, and the debug
// line when the focus moves.
#include <cstring>

#include "crew/crew_addon.h"
#include "rover_fixture.h"

namespace rovertest {
namespace {

const std::string kAddress = crew_addon::kDownloadAddress;

TEST(VisualCreated, StatusTextFollowsTheCrewStartResult) {
    struct Case {
        bool addon;
        int forcedState;  // 0: the state the start-up gave
        std::string text;
    };
    const Case cases[] = {
        {false, 0,
         "This addon require UMMU addon wich is not installed or outdated. See " + kAddress +
             " to install it"},
        {true, 0, ""},
        {true, -1, "Misc error with UMMU See " + kAddress + " to install it again"},
        {true, 7, "Misc error with UMMU See " + kAddress + " to install it again"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        RoverSim sim(c.addon);
        OBJHANDLE h = sim.create("R1");
        Rover &r = sim.rover(h);
        if (c.forcedState != 0) r.crewStartState = c.forcedState;
        // Whatever the line held before is replaced, an earlier report included.
        std::snprintf(r.StatusLine, sizeof r.StatusLine, "%s", "earlier status text");
        sim.world.createVisual(h);
        EXPECT_EQ(std::string(r.StatusLine), c.text);
        sim.world.createVisual(h);  // a second visual writes the same again
        EXPECT_EQ(std::string(r.StatusLine), c.text);
    }
}

// The crew's link table has room for 100 rovers in one module life; the
// next one's crew does not start (-1), and its visual says so.
TEST(VisualCreated, RoverBeyondTheCrewLinksReportsTheGeneralError) {
    RoverSim sim;
    // Not "R" + std::to_string(i): GCC 12 at -O3 warns falsely (-Wrestrict) about it.
    for (int i = 0; i < 100; ++i) sim.create(std::string("R").append(std::to_string(i)));
    OBJHANDLE h = sim.create("R100");
    const Rover &r = sim.rover(h);
    EXPECT_EQ(r.crewStartState, -1);
    EXPECT_EQ(r.crew.crewCount, 0);
    EXPECT_EQ(sim.record(h).meshes.size(), 9u);
    sim.world.createVisual(h);
    EXPECT_EQ(std::string(r.StatusLine), "Misc error with UMMU See " + kAddress + " to install it again");
}

TEST(FocusChanged, LosingTheFocusEmptiesTheDebugLineGainingLeavesIt) {
    RoverSim sim;
    OBJHANDLE rover = sim.create("R1");
    OBJHANDLE other = sim.createPlain("P1");

    sim.world.setFocus(other);
    std::strcpy(sim.world.debugString(), "shown before");
    sim.world.setFocus(rover);
    ASSERT_EQ(sim.world.focus(), rover);
    EXPECT_EQ(sim.world.debugText(), "shown before");

    sim.world.setFocus(other);
    ASSERT_EQ(sim.world.focus(), other);
    EXPECT_EQ(sim.world.debugText(), "");
}

}  // namespace
}  // namespace rovertest
