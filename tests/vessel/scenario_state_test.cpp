// The rover's scenario block: the host's lines and the crew lines.
#include "rover_fixture.h"

namespace rovertest {
namespace {

// What the host itself writes for this vessel, as the file would hold it.
std::vector<std::string> hostDefaultLines(Vessel &v) {
    sim::ScenarioWriter writer;
    v.iface->SaveDefaultState(writer.handle());
    return writer.lines();
}

TEST(ScenarioSave, HostLinesThenOneCrewLine) {
    for (const bool addon : {true, false}) {
        SCOPED_TRACE(addon ? "crew ready" : "crew not ready");
        RoverSim sim(addon);
        OBJHANDLE h = sim.create("R1");
        std::vector<std::string> expected = hostDefaultLines(sim.record(h));
        ASSERT_FALSE(expected.empty());
        if (addon) expected.push_back("  UMMUCREW Capt-Amos_Trell-41-65-74");
        EXPECT_EQ(sim.world.saveVesselLines(h), expected);
    }
}

// Every line is offered to the crew first; what it does not take reaches the
// host's parser unchanged and in order. The host keeps lines its parser does
// not know in unparsedLines, and applies the ones it knows.
TEST(ScenarioLoad, CrewLinesFirstTheRestToTheHost) {
    const std::string boris = "UMMUCREW Eng-Boris_Lanne-27-67-55";
    const std::string emil = "UMMUCREW Doc-Emil_Norrack-45-70-45";
    struct Case {
        const char *what;
        bool addon;
        std::vector<std::string> block;
        std::vector<std::string> aboard;
        double emptyMass;  // kg
        std::vector<std::string> unparsed;
        bool positionApplied;
    };
    const Case cases[] = {
        {"no crew line: the default crew is replaced by nobody", true,
         {"STATUS Landed", "POS 1 0 2", "FOO 1"}, {}, 100.0, {"FOO 1"}, true},
        {"no line at all: the default crew stays", true, {}, {"Amos Trell"}, 174.0, {}, false},
        {"two crew lines for one seat: the second goes to the host", true,
         {"FOO 1", boris, "POS 1 0 2", "BAR two  words", emil, "STATUS Landed"},
         {"Boris Lanne"}, 155.0, {"FOO 1", "BAR two  words", emil}, true},
        {"crew not ready: it takes no line", false, {boris, "FOO 1", "POS 1 0 2"}, {}, 100.0,
         {boris, "FOO 1"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RoverSim sim(c.addon);
        OBJHANDLE h = sim.createFromLines("R1", c.block);
        const Vessel &v = sim.record(h);
        const Rover &r = sim.rover(h);
        std::vector<std::string> aboard;
        for (int i = 0; i < r.crew.crewCount; ++i) aboard.push_back(r.crew.roster[i].name);
        EXPECT_EQ(aboard, c.aboard);
        EXPECT_EQ(v.emptyMass, c.emptyMass);
        EXPECT_EQ(v.unparsedLines, c.unparsed);
        if (c.positionApplied) {
            EXPECT_EQ(v.position.x, 1.0);
            EXPECT_EQ(v.position.z, 2.0);
        }
    }
}

TEST(ScenarioLoad, SavedBlockLoadsBackTheSameCrew) {
    RoverSim sim;
    OBJHANDLE first = sim.createFromLines("R1", {"POS 3 0 -4", "UMMUCREW -Zed_Nobody_2-30-70-80"});
    ASSERT_EQ(sim.rover(first).crew.crewCount, 1);
    OBJHANDLE second = sim.createFromLines("R2", sim.world.saveVesselLines(first));
    const Rover &r = sim.rover(second);
    ASSERT_EQ(r.crew.crewCount, 1);
    EXPECT_STREQ(r.crew.roster[0].name, "Zed Nobody 2");
    EXPECT_STREQ(r.crew.roster[0].role, "");
    EXPECT_EQ(sim.record(second).emptyMass, 180.0);
    EXPECT_EQ(sim.record(second).position.x, 3.0);
    EXPECT_TRUE(sim.record(second).unparsedLines.empty());
}

}  // namespace
}  // namespace rovertest
