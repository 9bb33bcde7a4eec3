// The transfer exchange file as a rover's arrival scan reads it: a transfer
// crew vessel addressed to the rover stands in its airlock box, and the
// file holds the input's bytes, any number of them.
//
// Properties: the scan takes at most one member, and only from a whole
// record (104 bytes or more); the roster stays whole; the file is gone
// after the scan and the crew vessel after the step, whatever the file held.
#include <filesystem>

#include "crew_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzcrew::installOnce();
    linkCounter = 0;
    sim::World world(fuzzcrew::settings());
    CrewManager crew{};
    OBJHANDLE rover = fuzzcrew::readyRover(world, "Rover", crew);
    world.step();  // a step has passed: the host reports its length

    // The crew vessel the add-on makes for a transfer to "Rover", with the
    // point it has from its creation and the one carrying the member's data.
    VESSELSTATUS status{};
    status.rpos = world.find(rover)->position;
    OBJHANDLE carrier = world.createVessel("UMmuTRover", "UMmu", status);
    FUZZ_CHECK(carrier != nullptr);
    VESSEL *v = oapiGetVesselInterface(carrier);
    v->CreateAttachment(true, _V(0, 0, 0), _V(0, 1, 0), _V(0, 0, 1), "UMmuP");
    v->CreateAttachment(true, _V(35, 72, 80), _V(0, 0, 0), _V(0, 0, 0), "U-Mm");

    fuzzsupport::writeFile("Config/UMmutmpT.cfg", data, size);
    const int32_t found = fuzzcrew::scanNow(crew);
    FUZZ_CHECK(found == 0 || found == 2);
    FUZZ_CHECK(crew.crewCount == (found == 2 ? 1 : 0));
    if (size < 104) FUZZ_CHECK(found == 0);
    fuzzcrew::checkRoster(crew, rover);
    FUZZ_CHECK(!std::filesystem::exists("Config/UMmutmpT.cfg"));
    world.step();
    FUZZ_CHECK(world.find(carrier) == nullptr);
    return 0;
}
