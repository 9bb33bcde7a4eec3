// Crew start-up: the presence test of the crew add-on, the start values,
// and the module-wide link table handed out in order, never shared.
#include <filesystem>

#include "crew_fixture.h"

using crewtest::CrewWorld;

namespace {

// A copy of a table entry, to show that it was not touched.
struct EntrySnapshot {
    unsigned char bytes[sizeof(AirlockLink)];
    explicit EntrySnapshot(int32_t i) { std::memcpy(bytes, &airlockLinkTable[i], sizeof bytes); }
    bool unchanged(int32_t i) const { return std::memcmp(bytes, &airlockLinkTable[i], sizeof bytes) == 0; }
};

TEST(CrewStartUp, StartValues) {
    CrewWorld w;
    OBJHANDLE rover = w.vessel();
    CrewManager crew;
    std::memset(&crew, 0x5A, sizeof crew);  // every member must be set by init
    ASSERT_EQ(crew.init(rover), 1);

    EXPECT_TRUE(crewtest::allZero(crew.roster, sizeof crew.roster));
    EXPECT_EQ(crew.stateFlags, 1);
    EXPECT_FALSE(crew.ready());
    EXPECT_EQ(crew.crewCount, 0);
    EXPECT_EQ(crew.maxSeats, 8);
    EXPECT_EQ(crew.crewWeightTotal, 0.0);
    EXPECT_EQ(crew.loadedLineCount, -1);
    EXPECT_EQ(crew.massAccounting, 1);
    EXPECT_EQ(crew.airlockOpen, 1);
    EXPECT_EQ(crew.evaSpawnValue, 100);
    EXPECT_STREQ(crew.evaMeshName, "UMmu\\UMMu");
    const VECTOR3 *vectors[] = {&crew.evaPosition, &crew.evaRotation, &crew.ejectPosition,
                                &crew.ejectRotation, &crew.ejectVelocity};
    const double want[][3] = {{0, 0, 3}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 2, 0}};
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(vectors[i]->data[k], want[i][k]) << i << "," << k;
    EXPECT_EQ(crew.emptyText[0], '\0');
    EXPECT_TRUE(crewtest::allZero(crew.lastDepartedName, sizeof crew.lastDepartedName));
    EXPECT_TRUE(crewtest::allZero(crew.lastArrivedName, sizeof crew.lastArrivedName));
    EXPECT_EQ(crew.vesselHandle, rover);
    EXPECT_EQ(crew.linkIndex, 0);
    EXPECT_EQ(linkCounter, 1);
    EXPECT_EQ(airlockLinkTable[0].vesselHandle, rover);
    EXPECT_EQ(airlockLinkTable[0].vessel, oapiGetVesselInterface(rover));
    // The link publishes nothing yet: it has no point until defineAirlock.
    EXPECT_TRUE(w.airlockPoints(rover).empty());
}

TEST(CrewStartUp, PresenceFileOfTheCrewAddon) {
    struct Case {
        const char *file;  // relative to the working directory; null: none
        int32_t want;
    } cases[] = {
        {nullptr, -999},
        {"Modules/UMmu.dll", 1},
        {"modules/umMU.DLL", 1},  // the host's platform ignores letter case
        {"Modules/UMmu.dll.bak", -999},
        {"Modules/Plugin/UMmu.dll", -999},
        {"UMmu.dll", -999},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(none)");
        CrewWorld w(false);
        if (c.file != nullptr) w.dir.write(c.file, "x");
        EXPECT_EQ(AirlockLink::crewAddonPresent(), c.want);
        EXPECT_EQ(CrewManager::crewAddonPresent(), c.want);
    }
}

TEST(CrewStartUp, WithoutCrewAddon) {
    CrewWorld w(false);
    OBJHANDLE rover = w.vessel();
    CrewManager crew = CrewManager();
    EXPECT_EQ(crew.init(rover), -999);
    EXPECT_EQ(crew.stateFlags, 0);
    EXPECT_EQ(linkCounter, 0);
    EXPECT_EQ(crew.getCrewCount(), 0);
    EXPECT_EQ(crewtest::defineRoverAirlock(crew), 0);
    EXPECT_EQ(crew.setMaxSeats(1), 0);
    EXPECT_EQ(crew.addMember("Amos Trell", 41, 65, 74, "Capt"), 0);
    EXPECT_EQ(crew.loadLine("UMMUCREW Capt-Amos_Trell-41-65-74"), 0);  // left to the host
    EXPECT_TRUE(w.airlockPoints(rover).empty());
    EXPECT_EQ(w.emptyMass(rover), crewtest::kBareMass);

    // Installed later, the next start takes the entry the failed one left.
    w.dir.installCrewAddon();
    EXPECT_EQ(crew.init(rover), 1);
    EXPECT_EQ(crew.linkIndex, 0);
    EXPECT_EQ(linkCounter, 1);
}

TEST(CrewStartUp, RefusedHandles) {
    CrewWorld w;
    CrewManager crew = CrewManager();
    CrewManager before;
    std::memcpy(&before, &crew, sizeof crew);

    // No handle: refused before anything is touched.
    EntrySnapshot entry0(0);
    EXPECT_EQ(crew.init(nullptr), -1);
    EXPECT_TRUE(entry0.unchanged(0));
    EXPECT_EQ(std::memcmp(&before, &crew, sizeof crew), 0);
    EXPECT_EQ(linkCounter, 0);

    // A handle without vessel interface: the entry got start values, but
    // neither the counter nor the manager moved.
    OBJHANDLE stale = w.staleHandle();
    EXPECT_EQ(crew.init(stale), -1);
    EXPECT_EQ(linkCounter, 0);
    EXPECT_EQ(std::memcmp(&before, &crew, sizeof crew), 0);
    EXPECT_EQ(airlockLinkTable[0].vessel, nullptr);
    EXPECT_EQ(crewtest::defineRoverAirlock(crew), 0);

    // The next rover receives that same entry.
    OBJHANDLE rover = w.vessel();
    CrewManager next = CrewManager();
    ASSERT_EQ(next.init(rover), 1);
    EXPECT_EQ(next.linkIndex, 0);
    EXPECT_EQ(airlockLinkTable[0].vesselHandle, rover);
}

TEST(CrewStartUp, EntriesHandedOutInOrder) {
    CrewWorld w;
    OBJHANDLE a = w.vessel("A"), b = w.vessel("B"), c = w.vessel("C");
    CrewManager crewA{}, crewB{}, failed{}, crewC{};
    crewtest::makeReady(crewA, a);
    crewtest::makeReady(crewB, b);
    EXPECT_EQ(failed.init(nullptr), -1);
    EXPECT_EQ(failed.init(w.staleHandle()), -1);
    crewtest::makeReady(crewC, c);
    EXPECT_EQ(crewA.linkIndex, 0);
    EXPECT_EQ(crewB.linkIndex, 1);
    EXPECT_EQ(crewC.linkIndex, 2);
    EXPECT_EQ(linkCounter, 3);

    // Each rover publishes on its own point only.
    ASSERT_EQ(crewB.setMaxSeats(5), 1);
    ASSERT_EQ(crewB.addMember("Bea Holm", 35, 70, 60, "Eng"), 1);
    EXPECT_EQ(w.published(a).v[8], 8.0);
    EXPECT_EQ(w.published(b).v[8], 4.0);
    EXPECT_EQ(w.published(c).v[8], 8.0);
    EXPECT_EQ(w.emptyMass(a), crewtest::kBareMass);
    EXPECT_EQ(w.emptyMass(b), crewtest::kBareMass + 60);
}

TEST(CrewStartUp, RoverAfterTheLastEntryStaysInert) {
    CrewWorld w;
    std::vector<OBJHANDLE> rovers;
    std::vector<CrewManager> crews(kAirlockLinkCount + 1);
    for (int32_t i = 0; i < kAirlockLinkCount; ++i) {
        // Not "R" + std::to_string(i): GCC 12 at -O3 warns falsely (-Wrestrict) about it.
        rovers.push_back(w.vessel(std::string("R").append(std::to_string(i))));
        crewtest::makeReady(crews[i], rovers.back());
        ASSERT_EQ(crews[i].linkIndex, i);
    }
    ASSERT_EQ(linkCounter, 100);
    ASSERT_EQ(crews[0].addMember("Amos Trell", 41, 65, 74, "Capt"), 1);
    const crewtest::Wire firstPoint = w.published(rovers[0]);

    std::vector<EntrySnapshot> entries;
    for (int32_t i = 0; i < kAirlockLinkCount; ++i) entries.emplace_back(i);
    OBJHANDLE late = w.vessel("Late");
    CrewManager &crew = crews[kAirlockLinkCount];
    CrewManager before;
    std::memcpy(&before, &crew, sizeof crew);

    // The whole set-up the rover runs, whatever init said.
    EXPECT_EQ(crew.init(late), -1);
    EXPECT_EQ(crewtest::defineRoverAirlock(crew), 0);
    EXPECT_EQ(crew.setEvaPosRot(_V(-1.138, 0.371, -0.171), _V(0, 0, 0)), 0);
    EXPECT_EQ(crew.setMaxSeats(1), 0);
    EXPECT_EQ(crew.addMember("Amos Trell", 41, 65, 74, "Capt"), 0);
    EXPECT_EQ(crew.loadLine("UMMUCREW Capt-Amos_Trell-41-65-74"), 0);

    EXPECT_EQ(std::memcmp(&before, &crew, sizeof crew), 0);
    EXPECT_EQ(linkCounter, 100);
    for (int32_t i = 0; i < kAirlockLinkCount; ++i) EXPECT_TRUE(entries[i].unchanged(i)) << i;
    EXPECT_TRUE(w.airlockPoints(late).empty());
    EXPECT_EQ(w.emptyMass(late), crewtest::kBareMass);
    EXPECT_EQ(w.published(rovers[0]), firstPoint);
    EXPECT_EQ(w.emptyMass(rovers[0]), crewtest::kBareMass + 74);
}

TEST(CrewStartUp, FailedRestartKeepsTheLinkItHas) {
    CrewWorld w;
    OBJHANDLE rover = w.vessel();
    CrewManager crew{};
    crewtest::makeReady(crew, rover, 2);
    ASSERT_EQ(crew.addMember("Amos Trell", 41, 65, 74, "Capt"), 1);
    CrewManager before;
    std::memcpy(&before, &crew, sizeof crew);

    EXPECT_EQ(crew.init(w.staleHandle()), -1);
    std::filesystem::remove(w.dir.path() + "/Modules/UMmu.dll");
    EXPECT_EQ(crew.init(rover), -999);
    // Still ready on entry 0; entry 1 stays free for the next rover.
    EXPECT_EQ(std::memcmp(&before, &crew, sizeof crew), 0);
    EXPECT_EQ(linkCounter, 1);
    EXPECT_EQ(crew.getCrewCount(), 1);
    EXPECT_EQ(crew.removeMember("Amos Trell"), 1);
    EXPECT_EQ(w.published(rover).v[8], 2.0);
}

}  // namespace
