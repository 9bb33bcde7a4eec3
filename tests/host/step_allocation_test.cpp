// The host's step allocates nothing once its lists have grown: a long run of
// rovers, parked and driving, and walking crew vessels under the host's
// physics costs no heap traffic per step. Every allocation made inside the counted steps is
// counted, the modules' and the host's alike.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sim/world.h"
#include "test_support.h"

#include "allocation_counter.h"

namespace {

TEST(HostStep, RoversAndWalkingCrewAllocateNothing) {
    testsupport::ScratchDir dir;
    dir.linkRuntime();
    dir.installCrewAddon();
    sim::Settings settings;
    settings.dynamics = true;
    settings.cameraVisuals = true;  // the program's default: visuals are looked at after every step
    sim::World world(settings);
    std::vector<Vessel *> walkers;
    Vessel *driving = nullptr;
    for (int i = 0; i < 3; ++i) {
        const std::string x = std::to_string(i * 30);
        OBJHANDLE r = world.createVesselFromLines("Rider-" + std::to_string(i), "DUSTRIDER",
                                                  {"STATUS Landed", "POS " + x + " 0 0", "HEADING 35"});
        ASSERT_NE(r, nullptr);
        ASSERT_NE(world.find(r)->module, nullptr) << "the rover's own module";
        if (i == 0) {
            ASSERT_TRUE(world.setThrusterGroupLevel(r, THGROUP_MAIN, 0.5));
            driving = world.find(r);
        }
        VESSELSTATUS status{};
        status.rpos = _V(i * 30 + 10.0, 0, -10);
        status.status = 1;
        OBJHANDLE c = world.createVessel("UMmu_Eng-Crew_" + std::to_string(i), "UMmu", status);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(world.find(c)->module, nullptr) << "the crew add-on's module";
        ASSERT_EQ(world.vesselCommand(c, "walk " + std::to_string(i * 30 - 40) + " 500"), 1);
        walkers.push_back(world.find(c));
    }
    world.run(20);  // settled, walking, lists grown
    const VECTOR3 before = walkers[0]->position, roverBefore = driving->position;

    const long module = moduleAllocations, host = hostAllocations;
    {
        CountWindow window;
        world.run(50);
    }
    EXPECT_EQ(moduleAllocations - module, 0);
    EXPECT_EQ(hostAllocations - host, 0);
    // The steps did run: the crew walked, the rover drove.
    EXPECT_GT(walkers[0]->position.z - before.z, 1.0);
    EXPECT_GT(std::hypot(driving->position.x - roverBefore.x, driving->position.z - roverBefore.z), 0.1);
    EXPECT_EQ(world.postStepCalls(), 70 * 6);
}

}  // namespace
