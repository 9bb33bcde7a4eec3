// The crew roster: clamping, names, removal, lookups, readiness, seats, the
// weight bookkeeping, and one long random sequence checking the invariants.
#include <algorithm>
#include <cctype>
#include <climits>
#include <functional>
#include <memory>
#include <random>

#include "crew_fixture.h"

using crewtest::CrewWorld;
using crewtest::kBareMass;

namespace {

// A ready crew on a fresh vessel with the given seats.
struct RosterWorld : crewtest::ReadyCrewWorld {
    using ReadyCrewWorld::ReadyCrewWorld;

    // Index 8 is the ninth and last value given to wire, the count of free seats. Index 6 carries
    // the airlock state, as the airlock test below shows.
    double freeSeatsPublished() { return published(rover).v[8]; }
    // Checks that the crew's running total, the vessel's empty mass and the published free seats
    // all agree with the roster. Exact comparison of doubles works because the weights put in are
    // whole numbers, whose sums a double holds without rounding. The seat formula assumes no
    // member is on his way here, since such a member keeps a seat back without being counted in
    // crewCount.
    void expectBookkeeping() {
        EXPECT_EQ(crew.crewWeightTotal, crewtest::rosterWeight(crew));
        EXPECT_EQ(emptyMass(rover), kBareMass + crew.crewWeightTotal);
        EXPECT_EQ(freeSeatsPublished(), static_cast<double>(crew.maxSeats - crew.crewCount));
    }
};

// A name buffer of exactly n characters with no terminator, on the heap so
// that the address sanitizer sees any read past it.
std::unique_ptr<char[]> unterminated(size_t n, char fill = 'a') {
    // new char[n] allocates exactly n bytes and memset fills all of them, so no zero byte marks
    // the end. A callee has to stop by its own limit: reading character n is already outside the
    // allocation.
    std::unique_ptr<char[]> p(new char[n]);
    std::memset(p.get(), fill, n);
    return p;
}

// Out-of-range numbers are pulled to the nearest limit and the member is still taken: age to 1 ..
// 140, pulse to 0 .. 180, weight to 5 .. 300. So age 200 is stored as 140 and weight 2 as 5. The
// rows holding the limits themselves show that both ends are allowed, and the INT_MIN and INT_MAX
// rows that the extremes clamp correctly.
TEST(Roster, AddMemberClampsNumbers) {
    struct Case {
        int32_t age, pulse, weight;
        int32_t wantAge, wantPulse;
        double wantWeight;
    } cases[] = {
        {41, 65, 74, 41, 65, 74},        {0, 65, 74, 1, 65, 74},
        {200, 65, 74, 140, 65, 74},      {41, -5, 74, 41, 0, 74},
        {41, 250, 74, 41, 180, 74},      {41, 65, 2, 41, 65, 5},
        {41, 65, 400, 41, 65, 300},      {1, 0, 5, 1, 0, 5},
        {140, 180, 300, 140, 180, 300},  {INT_MIN, INT_MIN, INT_MIN, 1, 0, 5},
        {INT_MAX, INT_MAX, INT_MAX, 140, 180, 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.age << "/" << c.pulse << "/" << c.weight);
        RosterWorld w;
        ASSERT_EQ(w.crew.addMember("Amos Trell", c.age, c.pulse, c.weight, "Capt"), 1);
        const CrewMember &m = w.crew.roster[0];
        EXPECT_EQ(m.age, c.wantAge);
        EXPECT_EQ(m.pulse, c.wantPulse);
        EXPECT_EQ(m.weight, c.wantWeight);
        EXPECT_EQ(w.crew.getAgeBySlot(0), c.wantAge);
        // The vessel gains the clamped weight, not the one passed in: for the row with weight 400
        // the empty mass rises by 300.
        EXPECT_EQ(w.emptyMass(w.rover), kBareMass + c.wantWeight);
        w.expectBookkeeping();
    }
}

// A name keeps 25 characters and a role 4, so "Medic" is stored as "Medi". Replacement works byte
// by byte: the two bytes \xC3\xA9 of one accented letter become two spaces. An empty name is
// accepted here, and a null role is stored as an empty text.
TEST(Roster, AddMemberCutsAndSanitisesTexts) {
    struct Case {
        const char *name, *role;
        const char *wantName, *wantRole;
    } cases[] = {
        {"Ann-O'Neil_Jr", "Eng", "Ann O Neil Jr", "Eng"},
        {"\xC3\xA9mile 2", "Doc", "  mile 2", "Doc"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "Medic", "ABCDEFGHIJKLMNOPQRSTUVWXY", "Medi"},
        {"", nullptr, "", ""},
        {"Tab\there", "", "Tab here", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RosterWorld w;
        ASSERT_EQ(w.crew.addMember(c.name, 30, 70, 80, c.role), 1);
        EXPECT_STREQ(w.crew.getNameBySlot(0), c.wantName);
        EXPECT_STREQ(w.crew.getRoleBySlot(0), c.wantRole);
    }
    // Texts of any length: only the characters a field holds are read.
    RosterWorld w;
    // These buffers are exactly as long as the fields and have no terminator. Copying must
    // therefore stop on the count before looking at the next character; a strlen on the argument,
    // or a check of character 25, would read past the block.
    auto name = unterminated(25, 'n');
    auto role = unterminated(4, 'r');
    ASSERT_EQ(w.crew.addMember(name.get(), 30, 70, 80, role.get()), 1);
    EXPECT_STREQ(w.crew.getNameBySlot(0), std::string(25, 'n').c_str());
    EXPECT_STREQ(w.crew.getRoleBySlot(0), "rrrr");
    std::string huge(100000, 'x');
    ASSERT_EQ(w.crew.addMember(huge.c_str(), 30, 70, 80, huge.c_str()), 1);
    EXPECT_EQ(std::strlen(w.crew.getNameBySlot(1)), 25u);
    EXPECT_EQ(std::strlen(w.crew.getRoleBySlot(1)), 4u);
}

// The text is changed in place and keeps its length: letters, digits and spaces stay, and other
// bytes turn into one space apiece. For example "a-b_c'd.e" becomes "a b c d e". Bytes from \x80
// up are replaced too, whether or not char is signed.
TEST(Roster, SanitizeName) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Amos Trell 7", "Amos Trell 7"},
        {"a-b_c'd.e", "a b c d e"},
        {std::string("x\x7f\x80\xff") + "y", "x   y"},
        {"", ""},
    };
    for (const Case &c : cases) {
        std::string text = c.in;
        CrewManager::sanitizeName(text.data());
        EXPECT_EQ(text, c.out);
        EXPECT_EQ(text.size(), c.in.size());
    }
    CrewManager::sanitizeName(nullptr);  // does nothing
}

// With one seat the first add fills the crew and the five that follow return 0, so a set-up may
// offer its whole default list without counting seats. The published values end in 1, 0, 0:
// airlock open, auxiliary value 0, no free seat.
TEST(Roster, SetUpTakesOnlyTheFirstDefaultMember) {
    RosterWorld w(1);
    EXPECT_EQ(w.crew.addMember("Amos Trell", 41, 65, 74, "Capt"), 1);
    EXPECT_EQ(w.crew.addMember("Bea Holm", 35, 70, 60, "Eng"), 0);
    EXPECT_EQ(w.crew.addMember("Cal Dorn", 29, 72, 80, "Doc"), 0);
    EXPECT_EQ(w.crew.addMember("Dee Marr", 50, 60, 90, "Sci"), 0);
    EXPECT_EQ(w.crew.addMember("Eli Voss", 44, 66, 70, "Pil"), 0);
    EXPECT_EQ(w.crew.addMember("Fay Lund", 38, 64, 65, "Tech"), 0);
    EXPECT_EQ(w.crew.getCrewCount(), 1);
    EXPECT_EQ(w.emptyMass(w.rover), kBareMass + 74);
    EXPECT_EQ(w.published(w.rover), crewtest::wire(-2, 2, -2, 2, -2, 2, 1, 0, 0));
}

// A null name is refused even while a seat is free, which is why it is tried between the two
// successful adds. With both seats taken the third member is refused, and the total stays at 74 +
// 60 = 134.
TEST(Roster, AddMemberRefusalsChangeNothing) {
    RosterWorld w(2);
    ASSERT_EQ(w.crew.addMember("Amos Trell", 41, 65, 74, "Capt"), 1);
    EXPECT_EQ(w.crew.addMember(nullptr, 41, 65, 74, "Capt"), 0);
    ASSERT_EQ(w.crew.addMember("Bea Holm", 35, 70, 60, "Eng"), 1);
    // Scribbling over the published values first makes a silent refusal visible: if the refused
    // add had sent anything, index 8 would hold 0 instead of the -777 left there.
    w.scribble(w.rover);
    EXPECT_EQ(w.crew.addMember("Cal Dorn", 29, 72, 80, "Doc"), 0);  // seats full
    EXPECT_EQ(w.crew.crewCount, 2);
    EXPECT_EQ(w.crew.crewWeightTotal, 134.0);
    EXPECT_EQ(w.emptyMass(w.rover), kBareMass + 134);
    EXPECT_EQ(w.published(w.rover).v[8], -777.0);  // nothing sent

    // One hundred seats hold one hundred members, no more.
    RosterWorld full(100);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(full.crew.addMember("Crew", 30, 70, 5, nullptr), 1) << i;
    EXPECT_EQ(full.crew.addMember("Crew", 30, 70, 5, nullptr), 0);
    EXPECT_EQ(full.crew.crewCount, 100);
    full.expectBookkeeping();
}

// Removal fills the gap with the last member rather than shifting everyone down. Taking Amos from
// slot 0 moves Cal from slot 2 to slot 0, while Bea stays in slot 1. Slot numbers held across a
// removal can thus point to someone else. The weight total goes from 214 to 140.
TEST(Roster, RemovalMovesTheLastMemberIntoTheGap) {
    RosterWorld w;
    ASSERT_EQ(w.crew.addMember("Amos Trell", 41, 65, 74, "Capt"), 1);
    ASSERT_EQ(w.crew.addMember("Bea Holm", 35, 70, 60, "Eng"), 1);
    ASSERT_EQ(w.crew.addMember("Cal Dorn", 29, 72, 80, "Doc"), 1);

    ASSERT_EQ(w.crew.removeMember("AMOS TRELL"), 1);
    EXPECT_EQ(w.crew.getCrewCount(), 2);
    EXPECT_STREQ(w.crew.getNameBySlot(0), "Cal Dorn");
    EXPECT_STREQ(w.crew.getRoleBySlot(0), "Doc");
    EXPECT_EQ(w.crew.getAgeBySlot(0), 29);
    EXPECT_EQ(w.crew.roster[0].pulse, 72);
    EXPECT_EQ(w.crew.roster[0].weight, 80.0);
    EXPECT_STREQ(w.crew.getNameBySlot(1), "Bea Holm");
    w.expectBookkeeping();
    EXPECT_EQ(w.published(w.rover).v[7], 0.0);

    // The last slot: nothing moves.
    ASSERT_EQ(w.crew.removeMember("bea holm"), 1);
    EXPECT_STREQ(w.crew.getNameBySlot(0), "Cal Dorn");
    ASSERT_EQ(w.crew.removeMember("Cal Dorn"), 1);
    EXPECT_EQ(w.crew.getCrewCount(), 0);
    EXPECT_EQ(w.crew.crewWeightTotal, 0.0);
    EXPECT_EQ(w.emptyMass(w.rover), kBareMass);
    EXPECT_EQ(w.freeSeatsPublished(), 8.0);
}

// The whole name must match, so the prefix "Amos" and the version with a trailing space both fail.
// The 40-character buffer has no terminator, so the search must give up by length without reading
// a 41st character. After these five refusals the weight is still 74 + 90 = 164.
TEST(Roster, RemovalRefusalsChangeNothing) {
    RosterWorld w;
    EXPECT_EQ(w.crew.removeMember("Amos Trell"), 0);  // roster empty
    ASSERT_EQ(w.crew.addMember("Amos Trell", 41, 65, 74, "Capt"), 1);
    ASSERT_EQ(w.crew.addMember("Amos Trell", 30, 70, 90, "Eng"), 1);  // duplicates allowed
    w.scribble(w.rover);
    auto tooLong = unterminated(40, 'A');
    for (const char *name : {static_cast<const char *>(nullptr), "Amos", "Amos Trell ", "Bea Holm",
                             static_cast<const char *>(tooLong.get())})
        EXPECT_EQ(w.crew.removeMember(name), 0);
    EXPECT_EQ(w.crew.crewCount, 2);
    EXPECT_EQ(w.emptyMass(w.rover), kBareMass + 164);
    EXPECT_EQ(w.published(w.rover).v[8], -777.0);

    // The lowest slot of a duplicated name goes.
    ASSERT_EQ(w.crew.removeMember("amos trell"), 1);
    // Finding "Eng" in slot 0 shows which duplicate went: the captain in slot 0 was removed and
    // the second Amos moved down into his place. Had slot 1 been removed, the role here would
    // still be "Capt".
    EXPECT_STREQ(w.crew.getRoleBySlot(0), "Eng");
    w.expectBookkeeping();
}

TEST(Roster, LookupsAndTheirRefusalValues) {
    RosterWorld w;
    ASSERT_EQ(w.crew.addMember("Amos Trell", 41, 65, 74, "Capt"), 1);
    ASSERT_EQ(w.crew.addMember("Bea Holm", 35, 70, 60, ""), 1);
    // A refused text lookup hands back one fixed address. The checks below use EXPECT_EQ on the
    // pointers, which compares addresses, not characters, so a different empty string would fail
    // them.
    const char *empty = w.crew.getNameBySlot(-1);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");

    // Two members are aboard, so slot 2 is the first invalid one: the bound is the crew count, not
    // the seat limit of 8. The remaining values cover negative slots, one beyond the largest
    // roster and both integer extremes.
    for (int32_t slot : {-1, 2, 3, 101, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(w.crew.getNameBySlot(slot), empty);
        EXPECT_EQ(w.crew.getRoleBySlot(slot), empty);
        EXPECT_EQ(w.crew.getAgeBySlot(slot), -1);
        EXPECT_EQ(w.crew.setPulseBySlot(slot, 50), -1);
    }

    // Names: whole text, ASCII letters in any case.
    EXPECT_EQ(w.crew.getAgeByName("aMoS tReLl"), 41);
    EXPECT_STREQ(w.crew.getRoleByName("BEA HOLM"), "");
    EXPECT_STREQ(w.crew.getRoleByName("amos trell"), "Capt");
    auto tooLong = unterminated(40, 'B');
    auto longest = unterminated(39, 'B');
    struct Case {
        const char *name;
        bool nullRole;
    } misses[] = {{"Amos", false}, {"Amos Trell!", false}, {tooLong.get(), false}, {nullptr, true}};
    // A name that finds nobody gives the shared empty text as role, but a null name gives nullptr.
    // Callers that print the role have to allow for both. The age is -1 in either case.
    for (const Case &c : misses) {
        EXPECT_EQ(w.crew.getAgeByName(c.name), -1);
        const char *role = w.crew.getRoleByName(c.name);
        EXPECT_EQ(role, c.nullRole ? nullptr : empty);
    }
    // The 39-character buffer has no terminator, so the string is built with an explicit length
    // and adds one itself. 39 characters is the longest name still searched; the 40-character one
    // above is turned away for its length.
    std::string longestName(longest.get(), 39);
    EXPECT_EQ(w.crew.getAgeByName(longestName.c_str()), -1);  // searched, no match

    // setPulseBySlot clamps to 0 .. 130.
    const std::pair<int32_t, int32_t> pulses[] = {{200, 130}, {-3, 0}, {130, 130}, {88, 88}};
    // The upper limit of 130 is lower than the 180 that addMember and the crew lines accept. A
    // member can therefore join with a pulse of 180, yet setting 180 afterwards would store 130.
    for (auto [in, want] : pulses) {
        EXPECT_EQ(w.crew.setPulseBySlot(1, in), 1);
        EXPECT_EQ(w.crew.roster[1].pulse, want);
    }

    // An empty roster refuses name lookups with the same values.
    ASSERT_EQ(w.crew.removeMember("Amos Trell"), 1);
    ASSERT_EQ(w.crew.removeMember("Bea Holm"), 1);
    EXPECT_EQ(w.crew.getAgeByName("Amos Trell"), -1);
    EXPECT_EQ(w.crew.getRoleByName("Amos Trell"), empty);
    // Two members have been removed by now and others added, yet both names are still empty: plain
    // adding and removing does not count as departing or arriving.
    EXPECT_STREQ(w.crew.getLastDepartedName(), "");
    EXPECT_STREQ(w.crew.getLastArrivedName(), "");
}

// Every operation that needs readiness, with its refusal value.
void expectEverythingRefused(CrewManager &crew) {
    sim::ScenarioWriter writer;
    const char *empty = crew.emptyText;
    EXPECT_EQ(crew.addMember("Amos Trell", 41, 65, 74, "Capt"), 0);
    EXPECT_EQ(crew.removeMember("Amos Trell"), 0);
    EXPECT_EQ(crew.getCrewCount(), 0);
    EXPECT_EQ(crew.getNameBySlot(0), empty);
    EXPECT_EQ(crew.getAgeBySlot(0), -1);
    EXPECT_EQ(crew.getRoleBySlot(0), empty);
    EXPECT_EQ(crew.setPulseBySlot(0, 60), -1);
    EXPECT_EQ(crew.getAgeByName("Amos Trell"), -1);
    EXPECT_EQ(crew.getRoleByName("Amos Trell"), nullptr);
    EXPECT_EQ(crew.getAirlockState(), -1);
    EXPECT_EQ(crew.setAirlockState(0), -1);
    EXPECT_EQ(crew.setMaxSeats(4), 0);
    EXPECT_EQ(crew.setEvaPosRot(_V(1, 2, 3), _V(0, 0, 0)), 0);
    EXPECT_EQ(crew.setEvaMeshName("mmu"), 0);
    EXPECT_EQ(crew.loadLine("UMMUCREW Capt-Amos_Trell-41-65-74"), 0);
    EXPECT_EQ(crew.saveLines(writer.handle()), 0);
    EXPECT_TRUE(writer.lines().empty());
}

TEST(Roster, EverythingRefusesUntilReady) {
    CrewWorld w;
    OBJHANDLE rover = w.vessel();

    // Value-initialised, as the vessel object holds it: no link either.
    CrewManager crew = CrewManager();
    CrewManager before;
    // Copying with memcpy takes the padding bytes along as well, so the memcmp below reports a
    // change in the object's fields and not chance differences between them. The copy is taken
    // again after init, which does alter the object.
    std::memcpy(&before, &crew, sizeof crew);
    expectEverythingRefused(crew);
    // Defining the airlock before init is refused too, and entry 0 of the link table stays zero,
    // so the failed attempt has not claimed a link.
    EXPECT_EQ(crewtest::defineRoverAirlock(crew), 0);
    EXPECT_EQ(std::memcmp(&before, &crew, sizeof crew), 0);
    EXPECT_TRUE(crewtest::allZero(&airlockLinkTable[0], sizeof(AirlockLink)));

    // Started but the airlock not yet defined.
    ASSERT_EQ(crew.init(rover), 1);
    std::memcpy(&before, &crew, sizeof crew);
    expectEverythingRefused(crew);
    EXPECT_EQ(std::memcmp(&before, &crew, sizeof crew), 0);
    EXPECT_TRUE(w.airlockPoints(rover).empty());
    EXPECT_EQ(w.emptyMass(rover), kBareMass);

    // A refused shape leaves it not ready.
    EXPECT_EQ(crew.defineAirlock(3, -2.f, 2.f, -2.f, 2.f, -2.f, 2.f), 0);
    EXPECT_EQ(crew.defineAirlock(1, 2.f, -2.f, -2.f, 2.f, -2.f, 2.f), 0);
    EXPECT_EQ(std::memcmp(&before, &crew, sizeof crew), 0);

    EXPECT_EQ(crew.defineAirlock(0, -2.f, 2.f, -2.f, 2.f, -2.f, 2.f), 1);
    EXPECT_TRUE(crew.ready());
    EXPECT_EQ(crew.airlockOpen, 0);
    EXPECT_EQ(crew.getAirlockState(), 0);
}

// The limit must lie in 1 .. 100 and may not drop below the number aboard. With three members 2 is
// refused, 3 is accepted and leaves no free seat, and 100 leaves 97. An accepted change is
// published at once.
TEST(Roster, SeatLimit) {
    RosterWorld w;
    for (int32_t bad : {0, -1, 101, INT_MIN, INT_MAX}) EXPECT_EQ(w.crew.setMaxSeats(bad), 0) << bad;
    EXPECT_EQ(w.crew.maxSeats, 8);
    ASSERT_EQ(w.crew.addMember("Amos Trell", 41, 65, 74, "Capt"), 1);
    ASSERT_EQ(w.crew.addMember("Bea Holm", 35, 70, 60, "Eng"), 1);
    ASSERT_EQ(w.crew.addMember("Cal Dorn", 29, 72, 80, "Doc"), 1);
    EXPECT_EQ(w.crew.setMaxSeats(2), 0);
    EXPECT_EQ(w.crew.maxSeats, 8);
    w.scribble(w.rover);
    EXPECT_EQ(w.crew.setMaxSeats(3), 1);
    EXPECT_EQ(w.published(w.rover), crewtest::wire(-2, 2, -2, 2, -2, 2, 1, 0, 0));
    EXPECT_EQ(w.crew.setMaxSeats(100), 1);
    EXPECT_EQ(w.freeSeatsPublished(), 97.0);
    EXPECT_EQ(w.crew.setMaxSeats(1), 0);
}

TEST(Roster, AirlockStateThroughTheCrew) {
    RosterWorld w;
    EXPECT_EQ(w.crew.getAirlockState(), 1);
    EXPECT_EQ(w.crew.setAirlockState(0), 1);
    EXPECT_EQ(w.crew.airlockOpen, 0);
    EXPECT_EQ(w.published(w.rover).v[6], 0.0);
    EXPECT_EQ(w.crew.getAirlockState(), 0);

    // A state the link refuses is reported as refused and changes nothing.
    w.scribble(w.rover);
    EXPECT_EQ(w.crew.setAirlockState(5), -1);
    EXPECT_EQ(w.crew.airlockOpen, 0);
    EXPECT_EQ(w.crew.getAirlockState(), 0);
    EXPECT_EQ(w.published(w.rover).v[6], -777.0);

    // The airlock key's toggle: request the other state, report what is read back.
    EXPECT_EQ(w.crew.setAirlockState(w.crew.getAirlockState() == 0 ? 1 : 0), 1);
    EXPECT_EQ(w.crew.getAirlockState(), 1);
    EXPECT_EQ(w.published(w.rover), crewtest::wire(-2, 2, -2, 2, -2, 2, 1, 0, 8));

    // The link's own state is what the crew reads.
    airlockLinkTable[w.crew.linkIndex].airlockState = 0;
    EXPECT_EQ(w.crew.getAirlockState(), 0);
    EXPECT_EQ(w.crew.airlockOpen, 0);
}

// Setting the EVA position and rotation leaves the ejection velocity alone. A mesh name holds up
// to 150 characters: a longer one is cut, a null one is refused and keeps the old name. The
// unterminated buffer of 150 shows that no further character is read.
TEST(Roster, EvaPositionAndMesh) {
    RosterWorld w;
    EXPECT_EQ(w.crew.setEvaPosRot(_V(-1.138, 0.371, -0.171), _V(0.1, 0.2, 0.3)), 1);
    EXPECT_EQ(w.crew.evaPosition.x, -1.138);
    EXPECT_EQ(w.crew.evaPosition.z, -0.171);
    EXPECT_EQ(w.crew.evaRotation.y, 0.2);
    EXPECT_EQ(w.crew.ejectVelocity.y, 2.0);  // untouched

    EXPECT_EQ(w.crew.setEvaMeshName("mmu"), 1);
    EXPECT_STREQ(w.crew.evaMeshName, "mmu");
    EXPECT_EQ(w.crew.setEvaMeshName(nullptr), 0);
    EXPECT_STREQ(w.crew.evaMeshName, "mmu");
    auto mesh = unterminated(150, 'm');
    EXPECT_EQ(w.crew.setEvaMeshName(mesh.get()), 1);
    EXPECT_EQ(std::string(w.crew.evaMeshName), std::string(150, 'm'));
    std::string longer(5000, 'q');
    EXPECT_EQ(w.crew.setEvaMeshName(longer.c_str()), 1);
    EXPECT_EQ(std::string(w.crew.evaMeshName), std::string(150, 'q'));
}

// A long random sequence of adds, removals, seat changes, pulse changes and
// scenario lines; after every operation the bookkeeping holds.
TEST(Roster, BookkeepingHoldsThroughRandomOperations) {
    RosterWorld w;
    // A fixed seed lets a failing step be repeated with the same build. Other standard libraries
    // may draw different numbers, because uniform_int_distribution is not specified exactly, so
    // the checks rely on rules and loose minimum counts, not on particular values.
    std::mt19937 rng(20240611u);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const char *names[] = {"Amos Trell", "Bea Holm", "Cal Dorn", "Dee Marr", "Eli Voss", "Fay Lund"};
    auto nameVariant = [&]() {
        std::string n = names[pick(0, 5)];
        for (char &c : n)
            if (pick(0, 1)) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return n;
    };

    int added = 0, removed = 0, loaded = 0;
    for (int step = 0; step < 20000; ++step) {
        SCOPED_TRACE(step);
        const int32_t countBefore = w.crew.crewCount;
        switch (pick(0, 4)) {
        case 0: {
            int r = w.crew.addMember(nameVariant().c_str(), pick(-10, 200), pick(-10, 300),
                                     pick(-10, 500), pick(0, 1) ? "Eng" : nullptr);
            // A free seat alone decides whether the add succeeds. The ages, pulses and weights
            // drawn here often lie out of range, but they are clamped and do not cause a refusal.
            // The count has to be taken before the call, which raises it.
            EXPECT_EQ(r == 1, countBefore < w.crew.maxSeats);
            added += r;
            break;
        }
        case 1:
            removed += w.crew.removeMember(nameVariant().c_str());
            break;
        case 2:
            // The range includes -1, 0 and 101, which are refused, and many limits below the
            // current crew, which are refused as well. The checks after the switch hold either
            // way, so the result is not needed.
            w.crew.setMaxSeats(pick(-1, 101));
            break;
        case 3:
            // The guard keeps the range valid: with nobody aboard, pick(0, -1) would break the
            // distribution's rule that the lower bound may not exceed the upper.
            if (w.crew.crewCount > 0) w.crew.setPulseBySlot(pick(0, w.crew.crewCount - 1), pick(-50, 300));
            break;
        case 4: {
            std::string name = nameVariant();
            std::replace(name.begin(), name.end(), ' ', '_');
            // About one line in four starts with another key and is not taken. Negative numbers
            // put two dashes in a row, so they leave an empty field and spoil the line. The first
            // line given to loadLine also empties the roster, whatever its key, and the
            // bookkeeping must survive that too.
            std::string line = std::string(pick(0, 3) ? "UMMUCREW " : "STATUS ") +
                               (pick(0, 1) ? "Eng" : "") + "-" + name + "-" +
                               std::to_string(pick(-5, 150)) + "-" + std::to_string(pick(-5, 190)) +
                               "-" + std::to_string(pick(0, 320));
            loaded += w.crew.loadLine(line.c_str());
            break;
        }
        }
        // ASSERT ends the test at the first step that breaks a rule; otherwise one wrong total
        // would be reported again for thousands of later steps.
        ASSERT_LE(w.crew.crewCount, w.crew.maxSeats);
        ASSERT_LE(w.crew.maxSeats, 100);
        ASSERT_EQ(w.crew.crewWeightTotal, crewtest::rosterWeight(w.crew));
        ASSERT_EQ(w.emptyMass(w.rover), kBareMass + w.crew.crewWeightTotal);
        ASSERT_EQ(w.freeSeatsPublished(), static_cast<double>(w.crew.maxSeats - w.crew.crewCount));
    }
    // The sequence really exercised every path.
    EXPECT_GT(added, 100);
    EXPECT_GT(removed, 100);
    EXPECT_GT(loaded, 100);
}

}  // namespace
