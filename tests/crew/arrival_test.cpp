// Crew coming aboard: walking crew vessels in the open airlock box and
// transfer crew vessels addressed to the rover.
#include <cstring>
#include <limits>

#include "movement_fixture.h"

using namespace crewtest;

namespace {

struct ArrivalWorld : MovementWorld {
    ArrivalWorld() {
        world.step();  // a step has passed: the host reports its length
        link().scanTimer = 0.0;
    }

    // A crew vessel of class "UMmu" standing at local (rover frame, m);
    // with data, its last parent point is "U-Mm" carrying (age, pulse, weight).
    OBJHANDLE crewVessel(const std::string &name, VECTOR3 local, const VECTOR3 *data = nullptr,
                         OBJHANDLE near = nullptr) {
        VESSELSTATUS status{};
        OBJHANDLE h = world.createVessel(name, "UMmu", status);
        EXPECT_NE(h, nullptr) << name;
        VESSEL *v = oapiGetVesselInterface(h);
        v->CreateAttachment(true, _V(0, 0, 0), _V(0, 1, 0), _V(0, 0, 1), "UMmuP");
        if (data != nullptr) v->CreateAttachment(true, *data, _V(0, 0, 0), _V(0, 0, 0), "U-Mm");
        Vessel *at = world.find(near != nullptr ? near : rover);
        world.find(h)->position = plus(at->position, apply(at->rotation, local));
        return h;
    }
    OBJHANDLE walker(const std::string &name, VECTOR3 local, VECTOR3 data = _V(35.9, 72.0, 80.4),
                     OBJHANDLE near = nullptr) {
        return crewVessel(name, local, &data, near);
    }

    // The transfer crew vessel the last transfer created, with the parent
    // point a crew vessel of the add-on has from its creation.
    OBJHANDLE carrier(const std::string &name) {
        Vessel *v = world.findByName(name);
        EXPECT_NE(v, nullptr) << name;
        if (v == nullptr) return nullptr;
        v->iface->CreateAttachment(true, _V(0, 0, 0), _V(0, 1, 0), _V(0, 0, 1), "UMmuP");
        return v->handle;
    }

    // The next processArrival call scans.
    int32_t scanNow(CrewManager &c) {
        airlockLinkTable[c.linkIndex].scanTimer = 1.0;
        return c.processArrival();
    }
    int32_t scanNow() { return scanNow(crew); }

    bool removedAfterStep(OBJHANDLE h) {
        world.step();
        return world.find(h) == nullptr;
    }
};

TEST(Arrival, WalkingCrewVesselBoardsWithItsNameSplitAtTheFirstHyphen) {
    struct Case {
        const char *vessel;
        const char *name, *role;
    } cases[] = {
        {"UMmu_Eng-Ann_Lee", "Ann Lee", "Eng"},
        {"UMmu_Jo-Anne", "Anne", "Jo"},           // no role code: split all the same
        {"UMmu_Mira_Vos", "Mira Vos", ""},
        {"UMmu_Pilot-Sam", "Sam", "Pilo"},        // five characters taken, four kept
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vessel);
        ArrivalWorld w;
        OBJHANDLE other = w.plain("Other");
        w.world.setFocus(other);
        OBJHANDLE h = w.walker(c.vessel, _V(0.5, -0.3, 1.2));
        EXPECT_EQ(w.scanNow(), 1);
        ASSERT_EQ(w.crew.crewCount, 1);
        EXPECT_STREQ(w.crew.roster[0].name, c.name);
        EXPECT_STREQ(w.crew.roster[0].role, c.role);
        EXPECT_EQ(w.crew.roster[0].age, 35);
        EXPECT_EQ(w.crew.roster[0].pulse, 72);
        EXPECT_EQ(w.crew.roster[0].weight, 80.0);
        EXPECT_STREQ(w.crew.getLastArrivedName(), c.name);
        EXPECT_EQ(oapiGetEmptyMass(w.rover), kBareMass + 80);
        EXPECT_EQ(w.world.focus(), w.rover);  // a walk-in takes the focus
        EXPECT_TRUE(w.removedAfterStep(h));
    }
}

TEST(Arrival, OnlyVesselsInsideTheBoxFacesIncludedAreTakenAboard) {
    // An off-centre box, x 0..2, y -1..1, z 1..3 m in the rover's frame. The
    // faces are checked on a rover turned by a right angle (exact in
    // floating point), the rest on the rover turned and pitched.
    const MATRIX3 quarterTurn = {{0, 0, 1, 0, 1, 0, -1, 0, 0}};
    struct Case {
        VECTOR3 local;
        bool onFace;
        int32_t want;
    } cases[] = {
        {_V(2, 0, 2), true, 1},      {_V(0, 0, 2), true, 1},     {_V(1, 1, 2), true, 1},
        {_V(1, -1, 3), true, 1},     {_V(1, 0, 1), true, 1},
        // 1 cm outside each of the six faces
        {_V(-0.01, 0, 2), true, 0},  {_V(2.01, 0, 2), true, 0},  {_V(1, -1.01, 2), true, 0},
        {_V(1, 1.01, 2), true, 0},   {_V(1, 0, 0.99), true, 0},  {_V(1, 0, 3.01), true, 0},
        {_V(1.9, 0.9, 2.9), false, 1}, {_V(0.1, -0.9, 1.1), false, 1},
        {_V(-1, 0, -2), false, 0},   {_V(1, 1.2, 2), false, 0},   {_V(2, 0, -2), false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.local.x << ", " << c.local.y << ", " << c.local.z);
        ArrivalWorld w;
        ASSERT_EQ(w.crew.defineAirlock(1, 0.f, 2.f, -1.f, 1.f, 1.f, 3.f), 1);
        if (c.onFace) w.world.find(w.rover)->rotation = quarterTurn;
        OBJHANDLE h = w.walker("UMmu_Ann", c.local);
        EXPECT_EQ(w.scanNow(), c.want);
        EXPECT_EQ(w.crew.crewCount, c.want);
        EXPECT_EQ(w.removedAfterStep(h), c.want == 1);
    }
}

TEST(Arrival, PassesOverVesselsThatDoNotShowACrewMember) {
    ArrivalWorld w;
    const VECTOR3 data = _V(30, 70, 75);
    w.crewVessel("UMmu_NoBoarding", _V(0, 0, 0));                           // one parent point
    OBJHANDLE wrongId = w.crewVessel("UMmu_WrongId", _V(0, 0, 0));
    oapiGetVesselInterface(wrongId)->CreateAttachment(true, data, _V(0, 0, 0), _V(0, 0, 0), "U-MM");
    w.crewVessel("UMmu_", _V(0, 0, 0), &data);                             // nothing after the prefix
    w.crewVessel("UMmu_" + std::string(35, 'x'), _V(0, 0, 0), &data);      // 40 characters
    OBJHANDLE plainOne = w.plain("UMmu_Plain");                            // class "Plain"
    oapiGetVesselInterface(plainOne)->CreateAttachment(true, data, _V(0, 0, 0), _V(0, 0, 0), "x");
    oapiGetVesselInterface(plainOne)->CreateAttachment(true, data, _V(0, 0, 0), _V(0, 0, 0), "U-Mm");
    w.world.find(plainOne)->position = w.world.find(w.rover)->position;
    EXPECT_EQ(w.scanNow(), 0);
    EXPECT_EQ(w.crew.crewCount, 0);
    // A proper one behind them is found.
    w.walker("UMmu_Eng-Kai", _V(0, 0, 0));
    EXPECT_EQ(w.scanNow(), 1);
    EXPECT_STREQ(w.crew.getLastArrivedName(), "Kai");
}

TEST(Arrival, ClosedAirlockTakesNobodyUntilItOpens) {
    ArrivalWorld w;
    ASSERT_EQ(w.crew.setAirlockState(0), 1);
    OBJHANDLE h = w.walker("UMmu_Ann", _V(0, 0, 0));
    EXPECT_EQ(w.scanNow(), 0);
    EXPECT_EQ(w.crew.crewCount, 0);
    EXPECT_FALSE(w.removedAfterStep(h));
    ASSERT_EQ(w.crew.setAirlockState(1), 1);
    EXPECT_EQ(w.scanNow(), 1);
    EXPECT_EQ(w.crew.crewCount, 1);
}

TEST(Arrival, ScansOnceMoreThanAQuarterSecondHasGathered) {
    ArrivalWorld w;  // steps of 0.02 s
    w.walker("UMmu_Ann", _V(0, 0, 0));
    w.walker("UMmu_Bo", _V(0, 0, 0));
    w.link().scanTimer = 0.1;  // as a random start would leave it
    auto stepsUntilArrival = [&] {
        for (int n = 1; n <= 40; ++n) {
            w.world.step();
            if (w.crew.processArrival() == 1) return n;
        }
        return -1;
    };
    EXPECT_EQ(stepsUntilArrival(), 8);   // 0.1 + 8 * 0.02 = 0.26 > 0.25
    EXPECT_EQ(stepsUntilArrival(), 13);  // from 0: 13 * 0.02 = 0.26; one member per scan
    EXPECT_EQ(w.crew.crewCount, 2);
    // With the airlock closed the opportunity passes and the timer restarts.
    ASSERT_EQ(w.link().setAirlockState(0), 1);
    w.link().scanTimer = 0.24;
    w.world.step();
    EXPECT_EQ(w.crew.processArrival(), 0);
    EXPECT_EQ(w.link().scanTimer, 0.0);
}

TEST(Arrival, NotReadyReturnsMinusOneAndNeverScans) {
    ArrivalWorld w;
    w.walker("UMmu_Ann", _V(0, 0, 0));
    w.crew.stateFlags = CrewManager::kStarted;
    w.link().scanTimer = 0.1;
    for (int i = 0; i < 30; ++i) {
        w.world.step();
        EXPECT_EQ(w.crew.processArrival(), -1);
    }
    EXPECT_EQ(w.link().scanTimer, 0.1);
    EXPECT_EQ(w.crew.crewCount, 0);
}

// ---------------------------------------------------------------- transfer

// The rover sends a member to "Ship Two", which runs a crew of its own.
struct TransferWorld : ArrivalWorld {
    CrewManager shipCrew{};
    TransferWorld() {
        makeReady(shipCrew, ship, 4);
        dockShip();
        EXPECT_EQ(crew.addMember("Ann Lee", 35, 72, 80, "Eng"), 1);
        airlockLinkTable[shipCrew.linkIndex].scanTimer = 0.0;
    }
};

TEST(Arrival, TransferCrossesToTheReceiverWithoutMovingTheFocus) {
    TransferWorld w;
    w.world.setFocus(w.rover);
    ASSERT_EQ(w.crew.evaMember("Ann Lee"), 2);
    OBJHANDLE carrier = w.carrier("UMmuTShip_Two");
    ASSERT_TRUE(w.dir.exists(kTransferFile));
    EXPECT_EQ(w.scanNow(w.shipCrew), 2);
    EXPECT_FALSE(w.dir.exists(kTransferFile));
    ASSERT_EQ(w.shipCrew.crewCount, 1);
    EXPECT_STREQ(w.shipCrew.roster[0].name, "Ann Lee");
    EXPECT_STREQ(w.shipCrew.roster[0].role, "Eng");
    EXPECT_EQ(w.shipCrew.roster[0].weight, 80.0);
    EXPECT_STREQ(w.shipCrew.getLastArrivedName(), "Ann Lee");
    EXPECT_EQ(w.world.focus(), w.rover);
    EXPECT_TRUE(w.removedAfterStep(carrier));
    EXPECT_EQ(w.crew.crewCount, 0);
}

TEST(Arrival, TransferReachesAShipWhoseNameDoesNotFitTheCrewVesselsName) {
    ArrivalWorld w;
    const std::string longName = "Long Hauler of the Outer Regolith Fields";  // 40 characters
    OBJHANDLE ship = w.plain(longName);
    w.world.find(ship)->position = _V(300, 0, 0);
    CrewManager shipCrew{};
    makeReady(shipCrew, ship, 4);
    oapiGetVesselInterface(ship)->CreateDock(_V(0, 0, -2), _V(0, 0, -1), _V(0, 1, 0));
    ASSERT_TRUE(w.world.dock(w.rover, 0, ship, 0));
    ASSERT_EQ(w.crew.addMember("Bo", 50, 61, 90, "Doc"), 1);
    ASSERT_EQ(w.crew.evaMember("Bo"), 2);
    w.carrier("UMmuTLong_Hauler_of_the_Outer_Regolith");  // cut to 38 characters
    EXPECT_EQ(w.scanNow(shipCrew), 2);
    EXPECT_EQ(shipCrew.crewCount, 1);
}

TEST(Arrival, TransferForAnotherShipEndsTheScanWhileThatShipExists) {
    for (const bool carrierGoes : {true, false}) {
        SCOPED_TRACE(carrierGoes ? "the crew vessel goes" : "the ship it is addressed to goes");
        ArrivalWorld w;
        OBJHANDLE elsewhere = w.plain("Else where");
        OBJHANDLE carrier = w.crewVessel("UMmuTElse_where", _V(30, 0, 0));
        oapiGetVesselInterface(carrier)->CreateAttachment(true, _V(1, 2, 3), _V(0, 0, 0), _V(0, 0, 0), "U-Mm");
        w.walker("UMmu_Ann", _V(0, 0, 0));  // later in the host's list
        EXPECT_EQ(w.scanNow(), 0);
        EXPECT_EQ(w.scanNow(), 0);
        EXPECT_EQ(w.crew.crewCount, 0);
        // A crew vessel for a ship that is gone is taken by nobody: it no
        // longer stops the scan.
        w.world.deleteVessel(carrierGoes ? carrier : elsewhere);
        w.world.step();
        EXPECT_EQ(w.scanNow(), 1);
        EXPECT_EQ(w.world.find(carrier) != nullptr, !carrierGoes);
    }
}

TEST(Arrival, TransferWithoutAWholeRecordAddsNobodyAndClearsTheWay) {
    struct Case {
        const char *what;
        std::string file;  // empty: no file
    } cases[] = {
        {"no file", ""},
        {"a partial record", recordBytes("UMmu_Eng-Ann Lee", "m", 35, 72, 100, 80, 0).substr(0, 60)},
        {"a record naming nobody", recordBytes("UMmu_", "m", 35, 72, 100, 80, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TransferWorld w;
        // An earlier arrival left its data behind in the link and the record.
        w.walker("UMmu_Capt-Earlier_One", _V(0, 0, 0), _V(60, 60, 60));
        EXPECT_EQ(w.scanNow(), 1);
        ASSERT_EQ(w.crew.evaMember("Ann Lee"), 2);
        w.dir.write(kTransferFile, c.file);
        if (c.file.empty()) std::filesystem::remove(w.dir.path() + "/" + kTransferFile);
        OBJHANDLE carrier = w.carrier("UMmuTShip_Two");
        std::strcpy(w.shipCrew.lastArrivedName, "before");
        EXPECT_EQ(w.scanNow(w.shipCrew), 0);
        EXPECT_EQ(w.shipCrew.crewCount, 0);
        EXPECT_STREQ(w.shipCrew.getLastArrivedName(), "before");
        EXPECT_TRUE(w.removedAfterStep(carrier));  // it blocks no later scan
        EXPECT_FALSE(w.dir.exists(kTransferFile));
        w.walker("UMmu_Bo", _V(0, 0, 0), _V(50, 61, 90), w.ship);
        EXPECT_EQ(w.scanNow(w.shipCrew), 1);
        EXPECT_STREQ(w.shipCrew.getLastArrivedName(), "Bo");
    }
}

TEST(Arrival, OneCrewVesselIsNeverTakenByTwoRoversInOneStep) {
    ArrivalWorld w;
    OBJHANDLE second = w.plain("Rover Two");
    w.world.find(second)->position = w.world.find(w.rover)->position;
    CrewManager secondCrew{};
    makeReady(secondCrew, second, 4);
    w.walker("UMmu_Ann", _V(0, 0, 0));
    EXPECT_EQ(w.scanNow(), 1);
    EXPECT_EQ(w.scanNow(secondCrew), 0);
    EXPECT_EQ(w.crew.crewCount + secondCrew.crewCount, 1);
}

TEST(Arrival, AFullRoverLeavesCrewVesselsWaitingUntilASeatIsFree) {
    // Taken aboard with every seat taken, the member would be added nowhere.
    for (const bool transfer : {false, true}) {
        SCOPED_TRACE(transfer ? "a transfer crew vessel" : "a walking crew vessel");
        TransferWorld w;
        ASSERT_EQ(w.shipCrew.setMaxSeats(1), 1);
        ASSERT_EQ(w.shipCrew.addMember("Bo", 50, 61, 90, "Doc"), 1);
        OBJHANDLE arriving = nullptr;
        if (transfer) {
            ASSERT_EQ(w.shipCrew.setMaxSeats(2), 1);  // free when the rover sends Ann...
            ASSERT_EQ(w.crew.evaMember("Ann Lee"), 2);
            arriving = w.carrier("UMmuTShip_Two");
            ASSERT_EQ(w.shipCrew.addMember("Cy", 40, 66, 70, ""), 1);  // ...taken before she arrives
        } else {
            arriving = w.walker("UMmu_Eng-Kai", _V(0, 0, 0), _V(40, 70, 75), w.ship);
        }
        EXPECT_EQ(w.scanNow(w.shipCrew), 0);
        EXPECT_FALSE(w.removedAfterStep(arriving));
        ASSERT_EQ(w.shipCrew.removeMember("Bo"), 1);
        EXPECT_EQ(w.scanNow(w.shipCrew), transfer ? 2 : 1);
        EXPECT_TRUE(w.removedAfterStep(arriving));
        EXPECT_STREQ(w.shipCrew.getLastArrivedName(), transfer ? "Ann Lee" : "Kai");
    }
}

TEST(Arrival, NumbersAPeerPresentsOutOfRangeAreReadWithoutOverflow) {
    // NaN and values beyond int: a plain conversion would be undefined.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    ArrivalWorld w;
    w.walker("UMmu_Ann", _V(0, 0, 0), _V(nan, inf, -1e300));
    EXPECT_EQ(w.scanNow(), 1);
    ASSERT_EQ(w.crew.crewCount, 1);
    EXPECT_EQ(w.crew.roster[0].age, CrewManager::kMinAge);  // NaN reads as 0, then clamped
    EXPECT_EQ(w.crew.roster[0].pulse, CrewManager::kMaxPulse);
    EXPECT_EQ(w.crew.roster[0].weight, CrewManager::kMinWeight);
    // Free seats: NaN reads as none, a huge number as many.
    ASSERT_EQ(w.crew.addMember("Bo", 50, 61, 90, "Doc"), 1);
    w.dockShip();
    ATTACHMENTHANDLE point = w.shipAirlock(1, nan);
    EXPECT_EQ(w.link().dockedShipFreeSeats(0), 0);
    EXPECT_EQ(w.crew.evaMember("Bo"), -3);
    w.shipIface()->SetAttachmentParams(point, _V(-1, 3, -0.5), _V(1.5, 2, 4), _V(1, 0, 1e300));
    EXPECT_EQ(w.link().dockedShipFreeSeats(0), 2147483647);
}

TEST(Arrival, ArrivedNameCarriesNothingOfAnEarlierArrival) {
    ArrivalWorld w;
    w.walker("UMmu_Capt-Alexandra_Longname", _V(0, 0, 0));
    EXPECT_EQ(w.scanNow(), 1);
    w.walker("UMmu_Bo", _V(0, 0, 0));
    EXPECT_EQ(w.scanNow(), 1);
    EXPECT_STREQ(w.crew.getLastArrivedName(), "Bo");
    EXPECT_STREQ(w.crew.roster[1].role, "");

    // getArrivedName fills exactly the count it may, and no more.
    char buffer[12];
    std::memset(buffer, '#', sizeof buffer);
    w.link().getArrivedName(buffer, 5);
    EXPECT_EQ(std::string(buffer, 5), std::string("Bo\0\0\0", 5));
    EXPECT_EQ(buffer[5], '#');
    std::strcpy(w.link().arrivedName, "UMmu_Capt-Alexandra");
    std::memset(buffer, '#', sizeof buffer);
    w.link().getArrivedName(buffer, 6);
    EXPECT_EQ(std::string(buffer, 7), "Capt-A#");  // cut: no terminator, as documented
    std::strcpy(w.link().arrivedName, "UMm");
    std::memset(buffer, '#', sizeof buffer);
    w.link().getArrivedName(buffer, 4);
    EXPECT_EQ(std::string(buffer, 5), std::string("\0\0\0\0#", 5));  // never past the text's end
}

}  // namespace
