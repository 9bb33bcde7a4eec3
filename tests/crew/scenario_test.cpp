// The crew's scenario lines: the writer, the reader's cases, the first-line
// reset, the seat limit, and random rosters saved and read back.
#include <strings.h>

#include <memory>
#include <random>

#include "crew_fixture.h"

using crewtest::CrewWorld;
using crewtest::kBareMass;

namespace {

struct ScenarioWorld : crewtest::ReadyCrewWorld {
    using ReadyCrewWorld::ReadyCrewWorld;

    // Expects the save to succeed, so it suits a crew with something to write. The refusals are
    // tested with a writer of their own.
    std::vector<std::string> save() {
        sim::ScenarioWriter writer;
        EXPECT_EQ(crew.saveLines(writer.handle()), 1);
        return writer.lines();
    }
};

// A line has two leading spaces, the key, then role, name, age, pulse and weight joined by dashes.
// Spaces in the name become underscores one for one, so the double space in "Old  Timer 2"
// survives as two. An empty role leaves the dash in front of the name.
TEST(CrewLines, WriterFormat) {
    ScenarioWorld w;
    ASSERT_EQ(w.crew.addMember("Amos Trell", 41, 65, 74, "Capt"), 1);
    ASSERT_EQ(w.crew.addMember("Ann Lee", 30, 70, 80, nullptr), 1);
    ASSERT_EQ(w.crew.addMember("Old  Timer 2", 140, 0, 300, "Eng"), 1);
    EXPECT_EQ(w.save(), (std::vector<std::string>{
                            "  UMMUCREW Capt-Amos_Trell-41-65-74",
                            "  UMMUCREW -Ann_Lee-30-70-80",
                            "  UMMUCREW Eng-Old__Timer_2-140-0-300",
                        }));
}

TEST(CrewLines, WriterRefusals) {
    ScenarioWorld w;
    sim::ScenarioWriter writer;
    EXPECT_EQ(w.crew.saveLines(writer.handle()), 0);  // no one aboard
    ASSERT_EQ(w.crew.addMember("Amos Trell", 41, 65, 74, "Capt"), 1);
    // Someone is aboard by now, so the null handle is the sole reason for this refusal.
    EXPECT_EQ(w.crew.saveLines(nullptr), 0);
    EXPECT_TRUE(writer.lines().empty());
}

TEST(CrewLines, ReaderCases) {
    struct Case {
        std::string line;
        bool taken;
        const char *role = "", *name = "";
        int32_t age = 0, pulse = 0;
        double weight = 0;
    };
    const std::string longName(30, 'N');
    // The reader refuses numbers out of range where addMember would clamp them: age 141 drops the
    // line, and so does pulse 0. A number is read from at most five characters of its field up to
    // the first that does not fit, so "4x1" gives 4, "74.9" gives 74 and "0000041" gives 0. Text
    // after the weight is ignored, blanks after the key are optional, and an empty role is allowed
    // but not an empty name.
    const Case cases[] = {
        {"UMMUCREW Capt-Amos_Trell-41-65-74", true, "Capt", "Amos Trell", 41, 65, 74},
        {"ummucrew Capt-Amos_Trell-41-65-74", true, "Capt", "Amos Trell", 41, 65, 74},
        {"UmmuCrew \t Capt-Amos-41-65-74   trailing words", true, "Capt", "Amos", 41, 65, 74},
        {"UMMUCREWCapt-Amos-41-65-74", true, "Capt", "Amos", 41, 65, 74},
        {"UMMUCREW Medic-Name-30-70-80", true, "Medi", "Name", 30, 70, 80},
        {"UMMUCREW Ca-Name-30-70-80", true, "Ca", "Name", 30, 70, 80},
        {"UMMUCREW -Ann_Lee-30-70-80", true, "", "Ann Lee", 30, 70, 80},
        {"UMMUCREW Capt-Name-30-70-80-more-fields", true, "Capt", "Name", 30, 70, 80},
        {"UMMUCREW Capt-" + longName + "-30-70-80", true, "Capt", "NNNNNNNNNNNNNNNNNNNNNNNNN", 30, 70, 80},
        {"UMMUCREW Capt-A'b.c\xC3\xA9-30-70-80", true, "Capt", "A b c  ", 30, 70, 80},
        {"UMMUCREW Capt-___-30-70-80", true, "Capt", "   ", 30, 70, 80},
        {"UMMUCREW Capt-Name-1-1-5", true, "Capt", "Name", 1, 1, 5},
        {"UMMUCREW Capt-Name-140-180-300", true, "Capt", "Name", 140, 180, 300},
        {"UMMUCREW Capt-Name-+41-065-74.9", true, "Capt", "Name", 41, 65, 74},
        {"UMMUCREW Capt-Name-4x1-65-74", true, "Capt", "Name", 4, 65, 74},
        {"UMMUCREW Capt-Name-0000041-65-74", false},  // five-character window: 0
        {"UMMUCREW Capt-Name-00041-65-74", true, "Capt", "Name", 41, 65, 74},
        {"UMMUCREW Capt-Amos_Trell-41-0-74", false},  // a dead member
        {"UMMUCREW Capt-Name-0-65-74", false},
        {"UMMUCREW Capt-Name-141-65-74", false},
        {"UMMUCREW Capt-Name-41-181-74", false},
        {"UMMUCREW Capt-Name-41-65-4", false},
        {"UMMUCREW Capt-Name-41-65-301", false},
        {"UMMUCREW Capt-Name-abc-65-74", false},
        {"UMMUCREW Capt-Name--41-65-74", false},
        {"UMMUCREW Capt--41-65-74", false},
        {"UMMUCREW Capt-Name-41", false},
        {"UMMUCREW Capt-Name-41-65", false},
        {"UMMUCREW Capt", false},
        {"UMMUCREW", false},
        {"UMMUCREW    ", false},
        {"UMMUCRE", false},
        {"UMMUCREX Capt-Name-41-65-74", false},
        {" UMMUCREW Capt-Name-41-65-74", false},
        {"STATUS Landed Moon", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        ScenarioWorld w;
        // Spends the one-time reset on a line that is not a crew line. Otherwise the case's own
        // line would be the first and would clear Amos away, leaving the new member in slot 0
        // instead of slot 1.
        ASSERT_EQ(w.crew.loadLine("STATUS Landed Moon"), 0);  // the first line resets
        // Old bytes in the slot the line is read into.
        ASSERT_EQ(w.crew.addMember("Amos Trell", 41, 65, 74, "Capt"), 1);
        ASSERT_EQ(w.crew.addMember("Bea Holm", 35, 70, 60, "Eng"), 1);
        // Removing the last member lowers the count but leaves her bytes in slot 1. The case's
        // line is read over them, so leftovers from a longer old text or a field that was not
        // written would show up in the checks below.
        ASSERT_EQ(w.crew.removeMember("Bea Holm"), 1);
        w.scribble(w.rover);

        EXPECT_EQ(w.crew.loadLine(c.line.c_str()), c.taken ? 1 : 0);
        const CrewMember &slot = w.crew.roster[1];
        if (c.taken) {
            EXPECT_EQ(w.crew.crewCount, 2);
            EXPECT_STREQ(slot.role, c.role);
            EXPECT_STREQ(slot.name, c.name);
            EXPECT_EQ(slot.age, c.age);
            EXPECT_EQ(slot.pulse, c.pulse);
            EXPECT_EQ(slot.weight, c.weight);
            EXPECT_EQ(w.crew.loadedLineCount, 1);
            EXPECT_EQ(w.emptyMass(w.rover), kBareMass + 74 + c.weight);
            // Eight seats less Amos and the new member leave 6. The scribbled -777 has been
            // replaced, so taking a line does publish.
            EXPECT_EQ(w.published(w.rover).v[8], 6.0);
        } else {
            EXPECT_EQ(w.crew.crewCount, 1);
            EXPECT_EQ(w.crew.loadedLineCount, 0);
            EXPECT_EQ(w.emptyMass(w.rover), kBareMass + 74);
            EXPECT_EQ(w.published(w.rover).v[8], -777.0);  // nothing sent
            // A crew line that failed leaves its slot zeroed; another line
            // never reaches the slot.
            bool crewLine = c.line.size() >= 8 && strncasecmp(c.line.c_str(), "UMMUCREW", 8) == 0;
            // A line counts as a crew line by its first eight characters in any case, even if
            // nothing follows them. Its slot is cleared before the fields are judged, hence the
            // zeros after a refusal. " UMMUCREW" with a leading space or the shorter "UMMUCRE"
            // does not get that far, and Bea's old bytes remain.
            if (crewLine) {
                EXPECT_TRUE(crewtest::allZero(&slot, sizeof slot));
            } else {
                EXPECT_STREQ(slot.name, "Bea Holm");
            }
        }
        EXPECT_EQ(w.crew.crewWeightTotal, crewtest::rosterWeight(w.crew));
    }
}

TEST(CrewLines, ReaderIsBoundedWhateverTheLine) {
    ScenarioWorld w;
    // A value far beyond what is read: only its first 399 characters count.
    const std::string fits = "UMMUCREW Capt-" + std::string(380, 'A') + "-41-65-74";
    // With 390 letters the value is 5 + 390 + 9 = 404 characters long, so the cut at 399 loses
    // "65-74" and the line is refused. With 380 it is 394 characters, fits whole, and the name is
    // then shortened to 25.
    const std::string beyond = "UMMUCREW Capt-" + std::string(390, 'A') + "-41-65-74";
    EXPECT_EQ(w.crew.loadLine(beyond.c_str()), 0);
    EXPECT_EQ(w.crew.loadLine(fits.c_str()), 1);
    EXPECT_STREQ(w.crew.getNameBySlot(0), std::string(25, 'A').c_str());
    std::string huge = "UMMUCREW Capt-Name-41-65-" + std::string(200000, '7');
    EXPECT_EQ(w.crew.loadLine(huge.c_str()), 0);  // weight window 77777
    // Starts at 1 because a zero byte would end the text early. The dash occurs once among these
    // 255 bytes, so the line cannot be split into the five fields and is refused.
    std::string bytes = "UMMUCREW ";
    for (int i = 1; i < 256; ++i) bytes += static_cast<char>(i);
    EXPECT_EQ(w.crew.loadLine(bytes.c_str()), 0);
    EXPECT_EQ(w.crew.loadLine(nullptr), 0);
    EXPECT_EQ(w.crew.crewCount, 1);

    // Lines shorter than the key end where they end (on the heap, so the
    // address sanitizer would see a read past them).
    for (size_t n = 0; n < 8; ++n) {
        // The block holds n characters and the terminator, nothing more. Comparing all eight
        // characters of the key without stopping at the terminator would leave the block for every
        // n below 7.
        std::unique_ptr<char[]> shortLine(new char[n + 1]);
        std::memcpy(shortLine.get(), "UMMUCREW", n);
        shortLine[n] = '\0';
        EXPECT_EQ(w.crew.loadLine(shortLine.get()), 0);
    }
}

TEST(CrewLines, FirstLineReplacesTheSetUpCrew) {
    // With a crew line: the default captain is replaced.
    {
        ScenarioWorld w(1);
        ASSERT_EQ(w.crew.addMember("Amos Trell", 41, 65, 74, "Capt"), 1);
        // The single seat is taken by the default captain, so the reset has to come before the
        // check for a free seat. In the other order Bea would be refused and the saved crew lost.
        ASSERT_EQ(w.crew.loadLine("UMMUCREW Eng-Bea_Holm-35-70-60"), 1);
        EXPECT_EQ(w.crew.getCrewCount(), 1);
        EXPECT_STREQ(w.crew.getNameBySlot(0), "Bea Holm");
        EXPECT_EQ(w.crew.crewWeightTotal, 60.0);
        EXPECT_EQ(w.emptyMass(w.rover), kBareMass + 60);
        EXPECT_EQ(w.published(w.rover).v[8], 0.0);
        EXPECT_EQ(w.crew.loadedLineCount, 1);
    }
    // With no crew line at all: the rover comes back empty.
    {
        ScenarioWorld w(1);
        ASSERT_EQ(w.crew.addMember("Amos Trell", 41, 65, 74, "Capt"), 1);
        // The auxiliary value is set to 7 so that the 0 expected below proves that the reset wrote
        // it, and not that it had been 0 all along.
        ASSERT_EQ(airlockLinkTable[w.crew.linkIndex].setAuxValue(7), 1);  // the reset publishes 0
        w.scribble(w.rover);
        EXPECT_EQ(w.crew.loadLine("STATUS Landed Moon"), 0);
        EXPECT_EQ(w.crew.getCrewCount(), 0);
        // The whole roster is cleared, not just the count, so no bytes of the set-up crew remain
        // in any slot.
        EXPECT_TRUE(crewtest::allZero(w.crew.roster, sizeof w.crew.roster));
        EXPECT_EQ(w.crew.crewWeightTotal, 0.0);
        EXPECT_EQ(w.emptyMass(w.rover), kBareMass);
        EXPECT_EQ(w.published(w.rover), crewtest::wire(-2, 2, -2, 2, -2, 2, 1, 0, 1));
        // The count moves from -1 to 0 although no crew line was taken. From then on the reset is
        // spent, which is why Amos, added next, survives the "POS" line.
        EXPECT_EQ(w.crew.loadedLineCount, 0);
        // Once only: later lines leave the crew alone.
        ASSERT_EQ(w.crew.addMember("Amos Trell", 41, 65, 74, "Capt"), 1);
        EXPECT_EQ(w.crew.loadLine("POS 1 2"), 0);
        EXPECT_EQ(w.crew.getCrewCount(), 1);
    }
    // Before the crew is ready nothing is reset.
    {
        CrewWorld w;
        CrewManager crew{};
        ASSERT_EQ(crew.init(w.vessel()), 1);
        EXPECT_EQ(crew.loadLine("STATUS Landed Moon"), 0);
        // The count stays at -1, the value that marks a crew whose first line has not come yet. A
        // line that arrives too early does not use up the reset.
        EXPECT_EQ(crew.loadedLineCount, -1);
    }
}

TEST(CrewLines, LinesBeyondTheSeatLimitGoToTheHost) {
    ScenarioWorld w(1);
    ASSERT_EQ(w.crew.loadLine("UMMUCREW Capt-Amos_Trell-41-65-74"), 1);
    w.scribble(w.rover);
    // Refused for want of a seat although the line itself is well formed. Slot 1 is still left
    // zeroed, and count, mass and published values stay as they were.
    EXPECT_EQ(w.crew.loadLine("UMMUCREW Eng-Bea_Holm-35-70-60"), 0);
    EXPECT_EQ(w.crew.getCrewCount(), 1);
    EXPECT_STREQ(w.crew.getNameBySlot(0), "Amos Trell");
    EXPECT_TRUE(crewtest::allZero(&w.crew.roster[1], sizeof(CrewMember)));
    EXPECT_EQ(w.crew.loadedLineCount, 1);
    EXPECT_EQ(w.emptyMass(w.rover), kBareMass + 74);
    EXPECT_EQ(w.published(w.rover).v[8], -777.0);
}

TEST(CrewLines, AMemberOnHisWayHereIsSavedAndReadApartFromTheCrew) {
    // One seat, taken: the member on his way waits for it, weighs nothing
    // yet, and the seat he will take is not offered.
    ScenarioWorld w(1);
    ASSERT_EQ(w.crew.loadLine("UMMUCREW Doc-Bo_Rand-50-61-90"), 1);
    // The rows share one rover, so their order matters. The first two must fail without occupying
    // the single place for a member on his way, the third takes it, and the fourth is refused
    // because it is taken. Unlike UMMUCREW, this key needs a blank after it.
    struct Case {
        const char *line;
        int32_t taken;
    } cases[] = {
        {"UMMUTRANSFERCapt-Amos_Trell-41-65-74", 0},  // the key is a word of its own
        {"UMMUTRANSFER Capt-Amos_Trell-41-0-74", 0},   // the crew line's ranges
        {"ummutransfer  Capt-Amos_Trell-41-65-74", 1},
        {"UMMUTRANSFER Eng-Ann_Lee-35-72-80", 0},     // one such member a rover
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(w.crew.loadLine(c.line), c.taken);
    }
    EXPECT_EQ(w.crew.getCrewCount(), 1);
    EXPECT_EQ(w.crew.loadedLineCount, 1);  // crew lines only
    // Bo's 90 is the only weight counted; the 74 of the member on his way is left out until he is
    // aboard.
    EXPECT_EQ(w.emptyMass(w.rover), kBareMass + 90);
    EXPECT_EQ(w.published(w.rover).v[8], 0.0);
    EXPECT_EQ(w.save(), (std::vector<std::string>{"  UMMUCREW Doc-Bo_Rand-50-61-90",
                                                  "  UMMUTRANSFER Capt-Amos_Trell-41-65-74"}));
    // Bo leaves: the free seat is kept for the one on his way.
    ASSERT_EQ(w.crew.removeMember("Bo Rand"), 1);
    // One seat, nobody aboard, one place kept: 1 - 0 - 1 = 0 free seats. The save that follows
    // succeeds with an empty roster, because the member on his way still has a line to write.
    EXPECT_EQ(w.published(w.rover).v[8], 0.0);
    EXPECT_EQ(w.save(), (std::vector<std::string>{"  UMMUTRANSFER Capt-Amos_Trell-41-65-74"}));
}

TEST(CrewLines, DeadMemberIsSavedButNotRestored) {
    ScenarioWorld w;
    ASSERT_EQ(w.crew.addMember("Amos Trell", 41, 65, 74, "Capt"), 1);
    // The setter accepts 0 and the writer stores it, but the reader wants a pulse of at least 1. A
    // member saved like this is dropped on loading.
    ASSERT_EQ(w.crew.setPulseBySlot(0, 0), 1);
    auto lines = w.save();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "  UMMUCREW Capt-Amos_Trell-41-0-74");

    CrewManager other{};
    crewtest::makeReady(other, w.vessel("Other"));
    // Saved lines begin with two spaces, which loadLine itself does not accept. They have to pass
    // through the scenario reader first, as they do in the host, or the line would be refused for
    // its spaces and not for its pulse.
    sim::ScenarioReader reader(lines);
    char *line = nullptr;
    ASSERT_TRUE(oapiReadScenario_nextline(reader.handle(), line));
    EXPECT_EQ(other.loadLine(line), 0);
    EXPECT_EQ(other.getCrewCount(), 0);
}

// Random rosters written and read back through the host's scenario reader
// come back as the same members in the same slots.
TEST(CrewLines, RandomRostersRoundTrip) {
    CrewWorld w;
    std::mt19937 rng(7771u);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // These characters come back unchanged: a space travels as an underscore, while a dash would
    // split the field and other signs would turn into spaces. The role characters leave out the
    // dash for the same reason.
    const std::string nameChars = "ABCXYZabcxyz0189 ";
    const std::string roleChars = "ACEGcdeg0129";

    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // Both crews get the same seat limit, so the published free seats can be compared at the
        // end and each saved member finds a seat.
        const int32_t seats = pick(1, 100);
        OBJHANDLE from = w.vessel("From" + std::to_string(round));
        OBJHANDLE to = w.vessel("To" + std::to_string(round));
        CrewManager saved{}, loaded{};
        crewtest::makeReady(saved, from, seats);
        crewtest::makeReady(loaded, to, seats);
        ASSERT_EQ(loaded.addMember("Default", 41, 65, 74, "Capt"), 1);  // replaced on load

        const int32_t members = pick(1, seats);
        for (int32_t i = 0; i < members; ++i) {
            // The length starts at 1 because the reader refuses an empty name; a name made of
            // spaces alone is accepted. The numbers drawn below stay within the reader's ranges,
            // with pulse from 1 and not 0, so no member may be lost on the way.
            std::string name(pick(1, 25), ' ');
            for (char &c : name) c = nameChars[pick(0, nameChars.size() - 1)];
            std::string role(pick(0, 4), ' ');
            for (char &c : role) c = roleChars[pick(0, roleChars.size() - 1)];
            ASSERT_EQ(saved.addMember(name.c_str(), pick(1, 140), pick(1, 180), pick(5, 300),
                                      role.c_str()),
                      1);
        }
        // Some removals, so that the slots are reordered before saving.
        for (int k = pick(0, 3); k > 0 && saved.crewCount > 1; --k)
            ASSERT_EQ(saved.removeMember(saved.getNameBySlot(pick(0, saved.crewCount - 1))), 1);

        sim::ScenarioWriter writer;
        // The removal loop above stops at one member, so there is something to save; with an empty
        // roster saveLines would return 0.
        ASSERT_EQ(saved.saveLines(writer.handle()), 1);
        ASSERT_EQ(writer.lines().size(), static_cast<size_t>(saved.crewCount));
        // The "STATUS" line comes first, so the default member is cleared by a line that is not a
        // crew line, and the crew lines then fill the slots from 0 in the order they were saved.
        std::vector<std::string> block = {"STATUS Landed Moon"};
        block.insert(block.end(), writer.lines().begin(), writer.lines().end());
        sim::ScenarioReader reader(block);
        char *line = nullptr;
        // Adds up the results of loadLine: the "STATUS" line gives 0 and a crew line that is taken
        // gives 1, so the sum must equal the number of members saved.
        int taken = 0;
        while (oapiReadScenario_nextline(reader.handle(), line)) taken += loaded.loadLine(line);

        EXPECT_EQ(taken, saved.crewCount);
        ASSERT_EQ(loaded.crewCount, saved.crewCount);
        for (int32_t i = 0; i < saved.crewCount; ++i) {
            SCOPED_TRACE(i);
            EXPECT_STREQ(loaded.roster[i].name, saved.roster[i].name);
            EXPECT_STREQ(loaded.roster[i].role, saved.roster[i].role);
            EXPECT_EQ(loaded.roster[i].age, saved.roster[i].age);
            EXPECT_EQ(loaded.roster[i].pulse, saved.roster[i].pulse);
            EXPECT_EQ(loaded.roster[i].weight, saved.roster[i].weight);
        }
        EXPECT_EQ(loaded.crewWeightTotal, saved.crewWeightTotal);
        EXPECT_EQ(w.emptyMass(to), w.emptyMass(from));
        EXPECT_EQ(w.published(to), w.published(from));
    }
}

}  // namespace
