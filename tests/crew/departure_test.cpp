// EVA, transfer and ejection: the checks, their order, and the roster, the
// empty mass and lastDepartedName after every result.
#include <cstring>
#include <functional>

#include "movement_fixture.h"

using namespace crewtest;

namespace {

// Ann weighs 80 kg and Bo 90 kg, so the rover starts at 350 + 170 = 520 kg. Because the weights
// differ, the mass left after a departure tells which of the two went.
struct DepartureWorld : MovementWorld {
    explicit DepartureWorld(CrewClass crewClass = CrewClass::Creatable) : MovementWorld(crewClass) {
        EXPECT_EQ(crew.addMember("Ann Lee", 35, 72, 80, "Eng"), 1);
        EXPECT_EQ(crew.addMember("Bo", 50, 61, 90, "Doc"), 1);
        // A marker that splits the refusals in two: still "earlier" after a call means it was
        // refused before the field was touched, while "" means the field was cleared and a later
        // check refused. Only a departure puts a name there.
        std::strcpy(crew.lastDepartedName, "earlier");
    }
};

// The tables fill this by position, so a change to the field order must be carried into every row.
struct Outcome {
    int32_t result;
    int32_t crewCount;
    // 170 with both aboard, 90 once Ann has left, 80 once Bo has left.
    double addedMass;         // kg above the bare mass
    const char *lastDeparted;
    int crewVessels;          // of class "UMmu" after the call
};

// The result is passed in, already computed, so the crew, mass and vessel count read here are
// those after the call. The trace puts the row's name on each failure.
void expectOutcome(DepartureWorld &w, int32_t result, const Outcome &want, const char *what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(result, want.result);
    EXPECT_EQ(w.crew.crewCount, want.crewCount);
    EXPECT_EQ(oapiGetEmptyMass(w.rover), kBareMass + want.addedMass);
    EXPECT_STREQ(w.crew.lastDepartedName, want.lastDeparted);
    EXPECT_EQ(w.crewVesselCount(), want.crewVessels);
}

// The tables keep only the c_str() pointer, so the string has to outlive them; at namespace scope
// it does.
const std::string k40(40, 'a');

// Rows with two faults at once fix the order of the checks. A 40-character name with nobody aboard
// gives -4, not 0; an empty crew behind a closed airlock gives 0, not -1; an unknown name beside a
// full docked ship gives -3, not -4. Several causes share -6, so the row's other values matter as
// much as the code.
TEST(Departure, EvaResultCodesInTheirOrder) {
    constexpr CrewClass kCreatable = CrewClass::Creatable, kNotCreated = CrewClass::NotCreated;
    struct Case {
        const char *what;
        CrewClass crewClass;
        std::function<void(DepartureWorld &)> setUp;
        const char *name;
        Outcome want;
    } cases[] = {
        {"not ready", kCreatable, [](DepartureWorld &w) { w.crew.stateFlags = CrewManager::kStarted; }, "Ann Lee",
         {-6, 2, 170, "earlier", 0}},
        {"name of 40 characters, even with nobody aboard", kCreatable,
         [](DepartureWorld &w) { w.crew.removeMember("Ann Lee"); w.crew.removeMember("Bo");
                                 // The marker is written again after the removals, so the row
                                 // starts from "earlier" whatever removeMember does to that field.
                                 std::strcpy(w.crew.lastDepartedName, "earlier"); },
         k40.c_str(), {-4, 0, 0, "earlier", 0}},
        {"nobody aboard, even with the airlock closed", kCreatable,
         [](DepartureWorld &w) { w.crew.removeMember("Ann Lee"); w.crew.removeMember("Bo");
                                 w.crew.setAirlockState(0); std::strcpy(w.crew.lastDepartedName, "earlier"); },
         "Ann Lee", {0, 0, 0, "earlier", 0}},
        {"airlock closed", kCreatable, [](DepartureWorld &w) { w.crew.setAirlockState(0); }, "Ann Lee",
         {-1, 2, 170, "", 0}},
        {"docked ship full, checked before the name", kCreatable,
         [](DepartureWorld &w) { w.shipAirlock(1, 0); w.dockShip(); }, "Nobody", {-3, 2, 170, "", 0}},
        {"docked ship without crew protocol", kCreatable, [](DepartureWorld &w) { w.dockShip(); }, "Ann Lee",
         {-5, 2, 170, "", 0}},
        {"docked ship's airlock closed", kCreatable,
         [](DepartureWorld &w) { w.shipAirlock(0, 3); w.shipAirlock(0, 2); w.dockShip(); }, "Ann Lee",
         {-2, 2, 170, "", 0}},
        {"not aboard", kCreatable, [](DepartureWorld &) {}, "Cy", {-4, 2, 170, "", 0}},
        {"no interface for the transfer crew vessel", kNotCreated,
         [](DepartureWorld &w) { w.shipAirlock(1, 3); w.dockShip(); }, "Ann Lee", {-6, 2, 170, "", 0}},
        {"the host creates no EVA crew vessel", kNotCreated, [](DepartureWorld &) {}, "Ann Lee",
         {-6, 2, 170, "", 0}},
        {"no vessel interface on the link", kCreatable, [](DepartureWorld &w) { w.link().vessel = nullptr; },
         "Ann Lee", {-6, 2, 170, "", 0}},
        {"EVA, any letter case", kCreatable, [](DepartureWorld &) {}, "aNN lEE", {1, 1, 90, "Ann Lee", 1}},
        {"transfer", kCreatable, [](DepartureWorld &w) { w.shipAirlock(1, 3); w.dockShip(); }, "Bo",
         {2, 1, 80, "Bo", 1}},
    };
    for (const Case &c : cases) {
        // A new world for each row, since the set-up and the departure both change the roster, the
        // mass and the vessels present.
        DepartureWorld w(c.crewClass);
        c.setUp(w);
        const int32_t result = w.crew.evaMember(c.name);
        expectOutcome(w, result, c.want, c.what);
    }
}

TEST(Departure, EvaAndTransferPublishTheFreedSeatAndNameTheCrewVessel) {
    DepartureWorld w;
    ASSERT_EQ(w.crew.evaMember("Ann Lee"), 1);
    EXPECT_NE(w.world.findByName("UMmu_Eng-Ann_Lee"), nullptr);
    EXPECT_EQ(w.link().freeSeats, 7);  // 8 seats, one aboard
    // Ann held slot 0; when she leaves, Bo moves down, so the roster stays without gaps and slots
    // may not be kept across a departure.
    EXPECT_STREQ(w.crew.getNameBySlot(0), "Bo");

    // A member without a role leaves as a crew vessel without a hyphen.
    ASSERT_EQ(w.crew.addMember("Cy Ode", 30, 70, 75, ""), 1);
    ASSERT_EQ(w.crew.evaMember("Cy Ode"), 1);
    EXPECT_NE(w.world.findByName("UMmu_Cy_Ode"), nullptr);
    // The record file keeps the space in the name, while the host knows the same vessel by an
    // underscore.
    EXPECT_EQ(readRecordFile(w.dir, kEvaFile).vesselName, "UMmu_Cy Ode");
}

// Ejection shares the readiness, name and empty-crew results with EVA, but skips the airlock and
// docked-ship checks: the last two rows would give -1 and -3 from evaMember and give 1 here.
TEST(Departure, EjectionResultCodes) {
    struct Case {
        const char *what;
        std::function<void(DepartureWorld &)> setUp;
        const char *name;
        Outcome want;
    } cases[] = {
        {"not ready", [](DepartureWorld &w) { w.crew.stateFlags = CrewManager::kStarted; }, "Bo",
         {-6, 2, 170, "earlier", 0}},
        {"name of 40 characters", [](DepartureWorld &) {}, k40.c_str(), {-4, 2, 170, "earlier", 0}},
        {"nobody aboard", [](DepartureWorld &w) { w.crew.removeMember("Ann Lee"); w.crew.removeMember("Bo");
                                                  std::strcpy(w.crew.lastDepartedName, "earlier"); },
         "Bo", {0, 0, 0, "earlier", 0}},
        {"not aboard", [](DepartureWorld &) {}, "Cy", {-4, 2, 170, "", 0}},
        {"spawn failed", [](DepartureWorld &w) { w.link().vessel = nullptr; }, "Bo", {-6, 2, 170, "", 0}},
        {"airlock closed does not matter", [](DepartureWorld &w) { w.crew.setAirlockState(0); }, "Bo",
         {1, 1, 80, "Bo", 1}},
        {"docked to a full ship does not matter", [](DepartureWorld &w) { w.shipAirlock(1, 0); w.dockShip(); },
         "Bo", {1, 1, 80, "Bo", 1}},
    };
    for (const Case &c : cases) {
        DepartureWorld w;
        c.setUp(w);
        const int32_t result = w.crew.ejectMember(c.name);
        expectOutcome(w, result, c.want, c.what);
        // Both eject fields must be back at 0 after a refusal or a failed spawn too, or the next
        // plain EVA could be taken for an ejection.
        EXPECT_EQ(w.link().ejectMode, 0) << c.what;
        EXPECT_EQ(w.link().ejectFlag, 0) << c.what;
    }
}

TEST(Departure, EjectionWhileDockedNeverTransfers) {
    DepartureWorld w;
    w.shipAirlock(1, 3);
    w.dockShip();
    ASSERT_EQ(w.crew.ejectMember("Bo"), 1);
    Vessel *crew = w.world.findByName("UMmu_Doc-Bo");
    ASSERT_NE(crew, nullptr);
    Vessel *rover = w.world.find(w.rover);
    EXPECT_VEC_NEAR(crew->position, rover->position, 1e-9);
    // The member leaves at 2 m/s along the rover's own y axis, turned into the world's axes and
    // added to the rover's velocity.
    EXPECT_VEC_NEAR(crew->velocity, plus(rover->velocity, apply(rover->rotation, _V(0, 2, 0))), 1e-9);
    EXPECT_EQ(readRecordFile(w.dir, kEvaFile).ejected, 1);
    EXPECT_FALSE(w.dir.exists(kTransferFile));
    // The next EVA writes ejected 0 again.
    ASSERT_EQ(w.crew.setAirlockState(1), 1);
    // Still docked to a ship with three free seats, evaMember would transfer Ann and return 2
    // instead of making an EVA.
    w.world.undock(w.rover, 0);
    ASSERT_EQ(w.crew.evaMember("Ann Lee"), 1);
    EXPECT_EQ(readRecordFile(w.dir, kEvaFile).ejected, 0);
}

// A host asked for a vessel of a class it has no configuration for ends the
// whole simulation: without the crew vessel class's file, every way out is
// refused before the host is asked, and the member stays aboard.
TEST(Departure, NoCrewVesselIsAskedForWhileItsClassHasNoConfiguration) {
    struct Case {
        const char *what;
        bool docked;  // to a ship with an open airlock and free seats
        bool eject;
    } cases[] = {{"EVA", false, false}, {"transfer", true, false}, {"ejection", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DepartureWorld w(CrewClass::NoClassFile);
        if (c.docked) {
            w.shipAirlock(1, 3);
            w.dockShip();
        }
        const int32_t result = c.eject ? w.crew.ejectMember("Bo") : w.crew.evaMember("Bo");
        // The same -6 as any failed spawn, with the name cleared, both members aboard and the full
        // 170 kg still counted.
        expectOutcome(w, result, {-6, 2, 170, "", 0}, c.what);
        EXPECT_FALSE(w.dir.exists(kEvaFile));
        EXPECT_FALSE(w.dir.exists(kTransferFile));
        for (const sim::LogEntry &e : w.world.log())
            EXPECT_EQ(e.text.find("UMmu"), std::string::npos) << "the host was asked: " << e.text;
        // Called directly, the link reports the missing class with its own code, which evaMember
        // and ejectMember turn into -6.
        EXPECT_EQ(w.link().spawnCrewVessel("Doc-Bo", 50, 100, 61, 90, "mmu", nullptr, nullptr, nullptr),
                  AirlockLink::kCrewClassMissing);
    }

    // The host's second place for a class configuration counts too.
    DepartureWorld w(CrewClass::NoClassFile);
    // Written once the crew is already set up, so the class file has to be looked for at the time
    // of the departure.
    w.dir.write("Config/UMmu.cfg", "ClassName = UMmu\n");
    EXPECT_EQ(w.crew.evaMember("Bo"), 1);
    EXPECT_NE(w.world.findByName("UMmu_Doc-Bo"), nullptr);
}

TEST(Departure, DockedShipFreeSeats) {
    DepartureWorld w;
    // -1 says that no seat count could be read, which differs from 0 for a full ship; evaMember
    // likewise keeps -5 apart from -3.
    EXPECT_EQ(w.link().dockedShipFreeSeats(0), -1);  // nothing docked
    w.dockShip();
    EXPECT_EQ(w.link().dockedShipFreeSeats(0), -1);  // no "UMmu" point
    w.shipAirlock(0, 4.9, _V(0, 1, 0), _V(1, 0, 1), "UMmuX");
    w.shipAirlock(0, 4.9);  // closed does not matter here
    w.shipAirlock(1, 7);
    // 4.9 is cut down to 4, not rounded to 5, and the later point offering 7 is not used: the
    // first "UMmu" point decides.
    EXPECT_EQ(w.link().dockedShipFreeSeats(0), 4);
    EXPECT_EQ(w.link().dockedShipFreeSeats(1), -1);  // no such port
}

}  // namespace
