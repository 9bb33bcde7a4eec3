// What a peer vessel presents to a rover's crew code: the class name, object
// name and attachment ids of a vessel in the airlock box (the arrival scan),
// and the name and attachment ids of a docked ship (the pre-check before a
// member leaves toward it, and the transfer). The input holds them as
// newline-separated fields:
//
//   class name, object name, first parent id, last parent id,
//   ship name, first child id, second child id, then one byte: who leaves
//
// Properties: each roster stays whole whatever the peer presents; and a
// member who leaves toward a ship that publishes a crew airlock arrives on
// that ship, with name, role, age and weight unchanged, whatever the ship's
// name is: no member is lost in a transfer.
#include <cstring>
#include <string>
#include <vector>

#include "crew/crew_exchange.h"
#include "crew_fixture.h"

namespace {

struct Member {
    const char *name, *role;
    int32_t age, pulse, weight;
};
constexpr Member kCrew[] = {
    {"Ann Lee", "Eng", 35, 72, 80}, {"Mira Vos", "", 41, 65, 62}, {"Kai", "Capt", 50, 70, 90}};

void place(sim::World &world, OBJHANDLE h, OBJHANDLE at, VECTOR3 offset) {
    const VECTOR3 p = world.find(at)->position;
    world.setPosition(h, _V(p.x + offset.x, p.y + offset.y, p.z + offset.z));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzcrew::installOnce();
    std::vector<std::string> f = fuzzsupport::split(data, size, '\n', 8);
    f.resize(8);
    const std::string &className = f[0], &objectName = f[1], &firstParentId = f[2],
                      &lastParentId = f[3], &shipName = f[4], &firstChildId = f[5],
                      &secondChildId = f[6];
    const size_t leaving = f[7].empty() ? 0 : static_cast<unsigned char>(f[7][0]) % 3;

    linkCounter = 0;
    sim::World world(fuzzcrew::settings());
    CrewManager crew{};
    OBJHANDLE rover = fuzzcrew::readyRover(world, "Rover", crew);
    for (const Member &m : kCrew) FUZZ_CHECK(crew.addMember(m.name, m.age, m.pulse, m.weight, m.role) == 1);
    world.step();

    // A vessel in the airlock box, presenting the input's names.
    VESSELSTATUS status{};
    OBJHANDLE walker = world.createVessel(objectName, className, status);
    if (walker != nullptr) {
        place(world, walker, rover, _V(0.5, 0.3, -0.4));
        VESSEL *v = oapiGetVesselInterface(walker);
        v->CreateAttachment(true, _V(0, 0, 0), _V(0, 1, 0), _V(0, 0, 1), firstParentId.c_str());
        v->CreateAttachment(true, _V(33, 70, 77), _V(0, 0, 0), _V(0, 0, 0), lastParentId.c_str());
        const int32_t before = crew.crewCount;
        const int32_t found = fuzzcrew::scanNow(crew);
        FUZZ_CHECK(found >= 0 && found <= 2);
        FUZZ_CHECK(crew.crewCount == before + (found > 0 ? 1 : 0));
        fuzzcrew::checkRoster(crew, rover);
        world.deleteVessel(walker);
        world.step();
    }

    // A ship of the input's name docked to the rover, publishing the input's
    // ids; its first point is an open crew airlock when its id says so.
    OBJHANDLE ship = world.createVessel(shipName, "Plain", status);
    if (ship == nullptr) return 0;
    oapiSetEmptyMass(ship, fuzzcrew::kBareMass);
    CrewManager shipCrew{};
    const bool shipCrewReady = shipCrew.init(ship) == 1 &&
                               shipCrew.defineAirlock(1, -2.f, 2.f, -2.f, 2.f, -2.f, 2.f) == 1;
    FUZZ_CHECK(shipCrewReady);
    VESSEL *roverIface = oapiGetVesselInterface(rover), *shipIface = oapiGetVesselInterface(ship);
    roverIface->CreateDock(_V(0, 0, 2), _V(0, 0, 1), _V(0, 1, 0));
    shipIface->CreateDock(_V(0, 0, -2), _V(0, 0, -1), _V(0, 1, 0));
    place(world, ship, rover, _V(0, 0, 4));
    FUZZ_CHECK(world.dock(rover, 0, ship, 0));
    shipIface->CreateAttachment(false, _V(-1, 1, -1), _V(1, -1, 1), _V(1, 0, 3), firstChildId.c_str());
    shipIface->CreateAttachment(false, _V(-1, 1, -1), _V(1, -1, 1), _V(0, 0, 5), secondChildId.c_str());

    const std::string leaverName = crew.roster[leaving].name, leaverRole = crew.roster[leaving].role;
    const int32_t leaverAge = crew.roster[leaving].age, leaverWeight = static_cast<int32_t>(crew.roster[leaving].weight);
    const int32_t before = crew.crewCount;
    const int32_t left = crew.evaMember(leaverName.c_str());
    fuzzcrew::checkRoster(crew, rover);
    FUZZ_CHECK(crew.crewCount == before - (left == 1 || left == 2 ? 1 : 0));
    if (left != 2) return 0;

    // The transfer crew vessel, with the point the add-on gives it at its
    // creation, is taken aboard the ship by the ship's scan.
    OBJHANDLE carrier = nullptr;
    for (OBJHANDLE h : world.vessels())
        if (h != rover && h != ship) carrier = h;
    FUZZ_CHECK(carrier != nullptr);
    oapiGetVesselInterface(carrier)->CreateAttachment(true, _V(0, 0, 0), _V(0, 1, 0), _V(0, 0, 1), "UMmuP");
    place(world, carrier, ship, _V(0, 0, 0));
    FUZZ_CHECK(fuzzcrew::scanNow(shipCrew) == 2);
    fuzzcrew::checkRoster(shipCrew, ship);
    FUZZ_CHECK(shipCrew.crewCount == 1);
    const CrewMember &arrived = shipCrew.roster[0];
    FUZZ_CHECK(leaverName == arrived.name);
    FUZZ_CHECK(leaverRole == arrived.role);
    FUZZ_CHECK(arrived.age == leaverAge && static_cast<int32_t>(arrived.weight) == leaverWeight);
    return 0;
}
