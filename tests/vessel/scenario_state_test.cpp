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

// TODO: load tests once the host's default lines are known.

}  // namespace
}  // namespace rovertest
