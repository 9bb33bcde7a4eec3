// Crew vessels leaving a rover: the exchange record in its files, where the
// crew vessel is placed and how it moves and is turned.
#include "movement_fixture.h"

using namespace crewtest;

namespace {

constexpr double kTol = 1e-9;

// The EVA values of the rover's set-up.
const VECTOR3 kEvaPosition = _V(-1.138, 0.371, -0.171);

struct SpawnWorld : MovementWorld {
    using MovementWorld::MovementWorld;
    int32_t spawn(const char *display, int32_t age, int32_t spawnValue, int32_t pulse, int32_t weight,
                  const char *mesh, const VECTOR3 *pos = nullptr, const VECTOR3 *rot = nullptr,
                  const VECTOR3 *vel = nullptr) {
        return link().spawnCrewVessel(display, age, spawnValue, pulse, weight, mesh, pos, rot, vel);
    }
};

TEST(ExchangeRecord, EvaEjectionAndTransferFilesByteForByte) {
    SpawnWorld w;
    // EVA: every field, ejected 0.
    ASSERT_EQ(w.spawn("Eng-Ann Lee", 35, 100, 72, 80, "UMmu\\UMMu"), 1);
    std::string eva = w.dir.read(kEvaFile);
    EXPECT_EQ(eva.size(), 104u);
    // Compare what carries meaning: each text with its terminator, and the ints.
    auto meaningful = [](const std::string &b) {
        std::string name = b.substr(0, b.find('\0') + 1);
        std::string mesh = b.substr(40, b.find('\0', 40) - 40 + 1);
        return name + "|" + mesh + "|" + b.substr(80, 24);
    };
    EXPECT_EQ(meaningful(eva), meaningful(recordBytes("UMmu_Eng-Ann Lee", "UMmu\\UMMu", 35, 72, 100, 80, 0)));

    // Ejection: the link's eject flag goes into the record.
    w.link().setEjectMode(1);
    w.link().setEjectFlag(1);
    ASSERT_EQ(w.spawn("Doc-Bo", 50, 7, 61, 90, "ummu/doc"), 1);
    w.link().setEjectFlag(0);
    w.link().setEjectMode(0);
    EXPECT_EQ(meaningful(w.dir.read(kEvaFile)), meaningful(recordBytes("UMmu_Doc-Bo", "ummu/doc", 50, 61, 7, 90, 1)));

    // Transfer: the mesh is kept from the last write; ejected is 0; the EVA
    // file is left as it was.
    w.shipAirlock(1, 3);
    w.dockShip();
    ASSERT_EQ(w.spawn("Cy Ode", 28, 100, 66, 70, "ignored/mesh"), 2);
    std::string transfer = w.dir.read(kTransferFile);
    EXPECT_EQ(transfer.size(), 104u);
    EXPECT_EQ(meaningful(transfer), meaningful(recordBytes("UMmu_Cy Ode", "ummu/doc", 28, 66, 100, 70, 0)));
    EXPECT_EQ(readRecordFile(w.dir, kEvaFile).vesselName, "UMmu_Doc-Bo");
}

TEST(ExchangeRecord, ClampsAgePulseAndSpawnValueButNotWeight) {
    struct Case {
        int32_t age, pulse, spawnValue, weight;
        int32_t wantAge, wantPulse, wantSpawn;
    } cases[] = {
        {130, 72, 100, 80, 41, 72, 100},   // age above 120
        {-1, 72, 100, 80, 41, 72, 100},    // age below 0
        {120, 140, 4000, 80, 120, 140, 4000},  // the limits themselves pass
        {0, 0, 0, 80, 0, 0, 0},
        {35, 150, 100, 80, 35, 60, 100},   // pulse above 140
        {35, -3, 100, 80, 35, 60, 100},
        {35, 72, 4001, 80, 35, 72, 100},   // spawn value above 4000
        {35, 72, -5, 80, 35, 72, 100},
        {35, 72, 100, 900, 35, 72, 100},   // weight as given
        {35, 72, 100, -20, 35, 72, 100},
    };
    for (const Case &c : cases) {
        SpawnWorld w;
        ASSERT_EQ(w.spawn("Ann", c.age, c.spawnValue, c.pulse, c.weight, "m"), 1);
        FileRecord r = readRecordFile(w.dir, kEvaFile);
        EXPECT_EQ(r.age, c.wantAge) << c.age;
        EXPECT_EQ(r.pulse, c.wantPulse) << c.pulse;
        EXPECT_EQ(r.spawnValue, c.wantSpawn) << c.spawnValue;
        EXPECT_EQ(r.weight, c.weight);
        EXPECT_EQ(r.reserved, 0);
    }
    // The transfer's "U-Mm" point carries the clamped values too.
    SpawnWorld w;
    w.shipAirlock(1, 3);
    w.dockShip();
    ASSERT_EQ(w.spawn("Ann", 130, 5000, 150, 81, "m"), 2);
    Vessel *crew = w.world.findByName("UMmuTShip_Two");
    ASSERT_NE(crew, nullptr);
    ASSERT_FALSE(crew->parentPoints.empty());
    const auto &p = *crew->parentPoints.back();
    EXPECT_EQ(p.id, "U-Mm");
    EXPECT_TRUE(p.toParent);
    EXPECT_FALSE(p.loose);
    EXPECT_VEC_NEAR(p.pos, _V(41, 60, 81), 0);
    EXPECT_VEC_NEAR(p.dir, _V(0, 0, 0), 0);
    EXPECT_VEC_NEAR(p.rot, _V(0, 0, 0), 0);
    FileRecord r = readRecordFile(w.dir, kTransferFile);
    EXPECT_EQ(r.age, 41);
    EXPECT_EQ(r.pulse, 60);
    EXPECT_EQ(r.spawnValue, 100);
}

TEST(ExchangeRecord, TextsThatDoNotFitAreCutWithinTheirFields) {
    SpawnWorld w;
    const std::string longMesh(60, 'm');
    const std::string longName = "Capt-" + std::string(45, 'n');
    ASSERT_EQ(w.spawn(longName.c_str(), 30, 100, 70, 80, longMesh.c_str()), 1);
    FileRecord r = readRecordFile(w.dir, kEvaFile);
    EXPECT_TRUE(r.vesselNameTerminated);
    EXPECT_TRUE(r.meshNameTerminated);
    EXPECT_EQ(r.meshName, std::string(38, 'm'));
    EXPECT_EQ(r.vesselName, ("UMmu_" + longName).substr(0, 38));
    // The object name is cut the same way.
    EXPECT_NE(w.world.findByName(("UMmu_" + longName).substr(0, 38)), nullptr);

    // A record whose name field holds no terminator decodes cut at the field.
    unsigned char bytes[104];
    std::string raw = recordBytes(std::string(40, 'x'), std::string(40, 'y'), 1, 2, 3, 4, 0);
    for (int i = 0; i < 104; ++i) bytes[i] = static_cast<unsigned char>(raw[i]);
    CrewExchangeRecord rec;
    crew_exchange::decode(bytes, rec);
    EXPECT_EQ(std::string(rec.vesselName), std::string(39, 'x'));
    EXPECT_EQ(std::string(rec.meshName), std::string(39, 'y'));
    EXPECT_EQ(rec.weight, 4);
}

TEST(ExchangeRecord, AnUnwritableFileStopsTheSpawn) {
    SpawnWorld w;
    std::filesystem::create_directory(w.dir.path() + "/Config/UMmutmp.cfg");  // a folder in its place
    EXPECT_EQ(w.spawn("Ann", 30, 100, 70, 80, "m"), AirlockLink::kExchangeFileUnwritable);
    EXPECT_EQ(w.world.findByName("UMmu_Ann"), nullptr);
}

TEST(ExchangeRecord, ATransferWaitsWhileACrewVesselOfItsNameStandsForThatShip) {
    // A transfer crew vessel a scenario brought back shows no "U-Mm" point:
    // no live transfer, but a second one to its ship would share its name.
    // One brought back for another ship leaves the way free, since its
    // member is not in the file.
    SpawnWorld w;
    w.shipAirlock(1, 3);
    w.dockShip();
    VESSELSTATUS status{};
    OBJHANDLE waiting = w.world.createVessel("UMmuTShip_Two", "UMmu", status);
    ASSERT_NE(waiting, nullptr);
    w.plain("Elsewhere");
    ASSERT_NE(w.world.createVessel("UMmuTElsewhere", "UMmu", status), nullptr);
    EXPECT_EQ(w.spawn("Ann", 35, 100, 72, 80, "m"), AirlockLink::kTransferInFlight);
    EXPECT_FALSE(w.dir.exists(kTransferFile));
    w.world.deleteVessel(waiting);
    w.world.step();
    EXPECT_EQ(w.spawn("Ann", 35, 100, 72, 80, "m"), 2);
}

// ---------------------------------------------------------------- placement

TEST(Placement, EvaStandsAtTheRoversEvaPositionWithItsVelocityAndOrientation) {
    SpawnWorld w;
    Vessel *rover = w.world.find(w.rover);
    const VECTOR3 rot = _V(0, 0, 0);
    ASSERT_EQ(w.spawn("Eng-Ann Lee", 35, 100, 72, 80, "m", &kEvaPosition, &rot, nullptr), 1);
    Vessel *crew = w.world.findByName("UMmu_Eng-Ann_Lee");
    ASSERT_NE(crew, nullptr);
    EXPECT_EQ(crew->className, "UMmu");
    EXPECT_VEC_NEAR(crew->position, plus(rover->position, apply(rover->rotation, kEvaPosition)), kTol);
    EXPECT_VEC_NEAR(crew->velocity, rover->velocity, kTol);
    EXPECT_MAT_NEAR(crew->rotation, rover->rotation, kTol);  // zero angles keep it
    EXPECT_FALSE(crew->landed);
}

TEST(Placement, TurningRoverPushesTheCrewVesselAlongItsZAxis) {
    SpawnWorld w;
    Vessel *rover = w.world.find(w.rover);
    rover->angularVelocity = _V(0.1, -0.2, 0.0);  // k = 5 * (0.2 + 0.1) = 1.5 m/s
    ASSERT_EQ(w.spawn("Ann", 35, 100, 72, 80, "m", &kEvaPosition, nullptr, nullptr), 1);
    Vessel *crew = w.world.findByName("UMmu_Ann");
    ASSERT_NE(crew, nullptr);
    EXPECT_VEC_NEAR(crew->velocity, plus(rover->velocity, apply(rover->rotation, _V(0, 0, 1.5))), kTol);
    // The rest of the status is the rover's own.
    EXPECT_VEC_NEAR(crew->angularVelocity, rover->angularVelocity, kTol);

    // Except from a landed rover, whose record the host fills with its height
    // where a turn rate would be: the crew vessel would tumble on it.
    rover->landed = true;
    ASSERT_EQ(w.spawn("Bo", 35, 100, 72, 80, "m", &kEvaPosition, nullptr, nullptr), 1);
    Vessel *bo = w.world.findByName("UMmu_Bo");
    ASSERT_NE(bo, nullptr);
    EXPECT_VEC_NEAR(bo->angularVelocity, _V(0, 0, 0), 0);
    EXPECT_VEC_NEAR(bo->velocity, plus(rover->velocity, apply(rover->rotation, _V(0, 0, 1.5))), kTol);
}

TEST(Placement, EjectionThrowsClearAlongTheRoversYAxisAndNeverTransfers) {
    SpawnWorld w;
    w.shipAirlock(1, 3);
    w.dockShip();
    Vessel *rover = w.world.find(w.rover);
    rover->angularVelocity = _V(0.1, -0.2, 0.0);
    const VECTOR3 pos = _V(0, 0, 0), rot = _V(0, 0, 0), vel = _V(0, 2, 0);
    w.link().setEjectMode(1);
    w.link().setEjectFlag(1);
    ASSERT_EQ(w.spawn("Ann", 35, 100, 72, 80, "m", &pos, &rot, &vel), 1);
    Vessel *crew = w.world.findByName("UMmu_Ann");
    ASSERT_NE(crew, nullptr);
    EXPECT_VEC_NEAR(crew->position, rover->position, kTol);
    EXPECT_VEC_NEAR(crew->velocity, plus(rover->velocity, apply(rover->rotation, _V(0, 2, 1.5))), kTol);
    EXPECT_EQ(readRecordFile(w.dir, kEvaFile).ejected, 1);
    EXPECT_FALSE(w.dir.exists(kTransferFile));
}

TEST(Placement, TransferStandsAtTheCentreOfTheDockedShipsAirlockBox) {
    SpawnWorld w;
    // Box x -1..3, y -0.5..1.5, z 2..4 in the ship's frame: centre (1, 0.5, 3).
    w.shipAirlock(1, 3, _V(-1, 3, -0.5), _V(1.5, 2, 4));
    w.dockShip();
    Vessel *ship = w.world.find(w.ship);
    const VECTOR3 rot = _V(0, 0, 0);
    ASSERT_EQ(w.spawn("Ann", 35, 100, 72, 80, "m", &kEvaPosition, &rot, nullptr), 2);
    Vessel *crew = w.world.findByName("UMmuTShip_Two");
    ASSERT_NE(crew, nullptr);
    EXPECT_EQ(crew->className, "UMmu");
    EXPECT_VEC_NEAR(crew->position, plus(ship->position, apply(ship->rotation, _V(1, 0.5, 3))), kTol);
    EXPECT_VEC_NEAR(crew->velocity, ship->velocity, kTol);
    EXPECT_MAT_NEAR(crew->rotation, ship->rotation, kTol);
    EXPECT_EQ(w.world.findByName("UMmu_Ann"), nullptr);
}

TEST(Placement, TransferTakesTheFirstOpenAirlockPoint) {
    SpawnWorld w;
    w.shipAirlock(0, 3, _V(-9, -8, -9), _V(-8, -9, -8));          // closed: skipped
    w.shipAirlock(1, 3, _V(0, 2, 0), _V(2, 0, 2), "UMMU");       // other id: skipped
    w.shipAirlock(1, 3, _V(-1, 3, -0.5), _V(1.5, 2, 4));          // taken
    w.shipAirlock(1, 3, _V(10, 12, 10), _V(12, 10, 12));          // not reached
    w.dockShip();
    ASSERT_EQ(w.spawn("Ann", 35, 100, 72, 80, "m"), 2);
    Vessel *ship = w.world.find(w.ship);
    Vessel *crew = w.world.findByName("UMmuTShip_Two");
    ASSERT_NE(crew, nullptr);
    EXPECT_VEC_NEAR(crew->position, plus(ship->position, apply(ship->rotation, _V(1, 0.5, 3))), kTol);
}

TEST(Placement, RotationTurnsTheNewVesselAfterItsSourcesOrientation) {
    // Hand-computed: R0 = Rz(90 deg) = [[0,-1,0],[1,0,0],[0,0,1]];
    // Rx(90) = [[1,0,0],[0,0,1],[0,-1,0]], Ry(90) = [[0,0,1],[0,1,0],[-1,0,0]];
    // R0 * Rx * Ry * Rz(0) = [[1,0,0],[0,0,1],[0,-1,0]].
    SpawnWorld w;
    Vessel *rover = w.world.find(w.rover);
    rover->rotation = MATRIX3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    const double q = std::acos(0.0);
    const VECTOR3 rot = _V(q, q, 0);
    ASSERT_EQ(w.spawn("Ann", 35, 100, 72, 80, "m", &kEvaPosition, &rot, nullptr), 1);
    Vessel *crew = w.world.findByName("UMmu_Ann");
    ASSERT_NE(crew, nullptr);
    EXPECT_MAT_NEAR(crew->rotation, (MATRIX3{{1, 0, 0, 0, 0, 1, 0, -1, 0}}), 1e-12);

    // Zero angles keep any orientation.
    MATRIX3 before = crew->rotation = mul(rotY(0.4), rotX(-0.2));
    AirlockLink::rotateSpawnedVessel(_V(0, 0, 0), crew->handle);
    EXPECT_MAT_NEAR(crew->rotation, before, 0);
}

}  // namespace
