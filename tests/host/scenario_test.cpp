// Scenario files on the stand-in host: block reading and writing, the host's
// default state lines, and whole scenarios.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "host_fixture.h"

using hosttest::landedAt;

namespace {

// Reads until the call returns false. Pushing the char pointer into a vector of strings copies the
// text, so the result no longer depends on the reader's buffer.
std::vector<std::string> readAll(sim::ScenarioReader &reader) {
    std::vector<std::string> out;
    char *line = nullptr;
    while (oapiReadScenario_nextline(reader.handle(), line)) out.push_back(line);
    return out;
}

TEST(ScenarioFiles, ReadingTrimsLeadingSpaceAndStopsAtEnd) {
    struct Case {
        std::vector<std::string> block;
        std::vector<std::string> expected;
    };
    // Only leading blanks are cut: the two spaces after the name survive. An empty line is data
    // and not the end of the block. END counts in any letter case and after trimming, but only as
    // the whole word, so "ENDING" is an ordinary line and reading goes on to "B".
    const Case cases[] = {
        {{"  POS 1 2 3", "\tUMMUCREW Capt-Amos  ", "", "x"}, {"POS 1 2 3", "UMMUCREW Capt-Amos  ", "", "x"}},
        {{"A", "end", "B"}, {"A"}},
        {{"A", "  End  ", "B"}, {"A"}},
        {{"A", "ENDING", "B"}, {"A", "ENDING", "B"}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        sim::ScenarioReader reader(c.block);
        EXPECT_EQ(readAll(reader), c.expected);
        char *line = nullptr;
        EXPECT_FALSE(oapiReadScenario_nextline(reader.handle(), line)) << "stays at the end";
    }
    char *line = nullptr;
    EXPECT_FALSE(oapiReadScenario_nextline(reinterpret_cast<FILEHANDLE>(0x40), line)) << "unknown handle";
}

TEST(ScenarioFiles, WritingPutsTwoSpacesItemSpaceValue) {
    sim::ScenarioWriter writer;
    char item[] = "UMMUCREW", value[] = "Capt-Amos_Trell-41-65-74";
    oapiWriteScenario_string(writer.handle(), item, value);
    // A null value still writes the item and its separating space, which is why the second
    // expected line ends in a blank.
    oapiWriteScenario_string(writer.handle(), item, nullptr);
    oapiWriteScenario_string(reinterpret_cast<FILEHANDLE>(0x40), item, value);  // unknown: ignored
    EXPECT_EQ(writer.lines(), (std::vector<std::string>{"  UMMUCREW Capt-Amos_Trell-41-65-74", "  UMMUCREW "}));
}

// Saves a vessel, checks the text, then parses it twice into a second vessel: first into a status
// record, then straight into the vessel. Both tanks of the copy start at levels other than the
// saved ones, so a match can only come from the parsed lines.
TEST(DefaultState, SavedLinesReadBackIntoTheSameState) {
    testsupport::ScratchDir dir;
    sim::World world;
    OBJHANDLE h = world.createVessel("A", "Plain", landedAt(0, 0, 0));
    VESSEL &v = *oapiGetVesselInterface(h);
    // 2.5 of 10 is saved as level 0.25. The next tank is given no mass and starts full, hence 1:1
    // in the PRPLEVEL line.
    v.CreatePropellantResource(10.0, 2.5);
    v.CreatePropellantResource(4.0);
    Vessel &rec = *world.find(h);
    rec.position = _V(12.5, 0.1, -3);
    rec.velocity = _V(0.1, 0, 2);
    rec.angularVelocity = _V(0, 0.2, 0);
    // The matrix is stored row by row. Its third column is (1, 0, 0), so the ship's own +z points
    // along the world's +x, and its up axis stays upright; that is why a single HEADING line is
    // enough here.
    rec.rotation = MATRIX3{{0, 0, 1, 0, 1, 0, -1, 0, 0}};  // heading 90

    sim::ScenarioWriter writer;
    v.SaveDefaultState(writer.handle());
    std::vector<std::string> saved = writer.lines();
    // The checks below index up to saved[5], so a wrong count has to end the test here.
    ASSERT_EQ(saved.size(), 6u);
    EXPECT_EQ(saved[0], "  STATUS Landed");
    EXPECT_EQ(saved[1], "  POS 12.5 0.1 -3");
    EXPECT_EQ(saved[2], "  VEL 0.1 0 2");
    EXPECT_EQ(saved[3], "  HEADING 90");
    // Only the keyword is compared as text. The value is checked after parsing, with a small
    // tolerance.
    EXPECT_EQ(saved[4].substr(0, 7), "  VROT ");
    EXPECT_EQ(saved[5], "  PRPLEVEL 0:0.25 1:1");

    OBJHANDLE copy = world.createVessel("B", "Plain", landedAt(0, 0, 0));
    VESSEL &c = *oapiGetVesselInterface(copy);
    c.CreatePropellantResource(10.0);
    // Starts empty, so the 4.0 expected at the end has to come from "1:1"; the full first tank
    // likewise has to come down to 2.5.
    c.CreatePropellantResource(4.0, 0.0);
    auto status = sim::makeScenarioStatus();
    // The loop takes each line by value: the parser gets a writable buffer of its own and the
    // saved lines stay intact for the second pass.
    for (std::string line : saved) c.ParseScenarioLineEx(line.data(), status.get());
    EXPECT_TRUE(status->landed.value_or(false));
    ASSERT_TRUE(status->position.has_value());
    EXPECT_EQ(status->position->x, 12.5);
    // Without a status record of the host's the line applies to the vessel at once.
    Vessel &crec = *world.find(copy);
    for (std::string line : saved) c.ParseScenarioLineEx(line.data(), nullptr);
    // Compared bit for bit, so the saved text must carry enough digits for 12.5, 0.1 and -3 to
    // read back as the very same doubles. Rotation and spin are allowed a rounding error of 1e-15.
    EXPECT_EQ(std::memcmp(&crec.position, &rec.position, sizeof(VECTOR3)), 0);
    EXPECT_EQ(std::memcmp(&crec.velocity, &rec.velocity, sizeof(VECTOR3)), 0);
    EXPECT_NEAR(crec.angularVelocity.y, 0.2, 1e-15);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(crec.rotation.data[i], rec.rotation.data[i], 1e-15);
    EXPECT_EQ(crec.tanks[0]->mass, 2.5);
    EXPECT_EQ(crec.tanks[1]->mass, 4.0);
    EXPECT_TRUE(crec.unparsedLines.empty());
    // Lines are recorded on both passes, with a status record and without: 2 * 6 = 12.
    EXPECT_EQ(crec.parsedLines.size(), 2 * saved.size());

    // A tilted vessel saves its full attitude.
    rec.rotation = MATRIX3{{1, 0, 0, 0, 0, -1, 0, 1, 0}};
    // The ship's up axis now lies along the world's +z, which no heading can express. AROT takes
    // HEADING's place at index 3.
    sim::ScenarioWriter tilted;
    v.SaveDefaultState(tilted.handle());
    EXPECT_EQ(tilted.lines()[3], "  AROT 90 0 0");
}

// Of the six lines only "pos 4 5 6" is applied. The rest are kept in the order given, without
// their leading blanks: an unknown keyword, a POS one number short, an unknown status, a crew line
// and a level of 2. A refused POS does not stop a later good one from taking effect.
TEST(DefaultState, UnknownAndMalformedLinesAreKeptInOrder) {
    sim::World world;
    OBJHANDLE h = world.createVesselFromLines(
        "A", "Plain", {"  FOO 1", "POS 1 2", "STATUS Flying", "pos 4 5 6", "UMMUCREW Eng-Ann-30-70-60", "PRPLEVEL 0:2"});
    Vessel &rec = *world.find(h);
    EXPECT_EQ(rec.unparsedLines, (std::vector<std::string>{"FOO 1", "POS 1 2", "STATUS Flying",
                                                           "UMMUCREW Eng-Ann-30-70-60", "PRPLEVEL 0:2"}));
    EXPECT_EQ(rec.position.z, 6.0) << "keywords in any letter case";
}

TEST(Scenarios, LoadCreatesEveryShipWithDocksAndFocus) {
    testsupport::ScratchDir dir;
    sim::World world;
    // Line ends are mixed on purpose, \n in the description and \r\n after it, and an empty line
    // stands between the ships. In the focus block the word "Ship" comes before the name, so the
    // focus is the vessel "Two".
    const std::string text =
        "BEGIN_DESC\nnot read\nEND_DESC\n"
        "BEGIN_FOCUS\r\n  Ship Two\r\nEND_FOCUS\r\n"
        "BEGIN_SHIPS\r\n"
        "One:Plain\r\n  STATUS Orbiting\r\n  POS 1 0 0\r\nEND\r\n"
        "\r\n"
        "Two:Plain\r\n  POS 2 0 0\r\n  KEEP me\r\nEND\r\n"
        "END_SHIPS\r\n";
    std::string error;
    ASSERT_TRUE(world.loadScenarioText(text, &error)) << error;
    ASSERT_EQ(world.vessels().size(), 2u);
    Vessel *one = world.findByName("One");
    Vessel *two = world.findByName("Two");
    ASSERT_TRUE(one && two);
    EXPECT_FALSE(one->landed);
    EXPECT_EQ(two->position.x, 2.0);
    EXPECT_EQ(two->unparsedLines, std::vector<std::string>{"KEEP me"});
    EXPECT_EQ(world.focus(), two->handle);

    // Docked ships: each side's DOCKINFO names the other; the later one is
    // resolved once it exists.
    sim::World docked;
    OBJHANDLE a = docked.createVessel("A", "Plain", landedAt(0, 0, 0));
    // The two ports face opposite ways, up on A and down on B, and share the same reference
    // direction, so they can mate.
    oapiGetVesselInterface(a)->CreateDock(_V(0, 1, 0), _V(0, 1, 0), _V(0, 0, 1));
    OBJHANDLE b = docked.createVessel("B", "Plain", landedAt(0, 2, 0));
    oapiGetVesselInterface(b)->CreateDock(_V(0, -1, 0), _V(0, -1, 0), _V(0, 0, 1));
    ASSERT_TRUE(docked.dock(a, 0, b, 0));
    // Taken while docked: these lines are what restores the joint after the undocking below.
    std::vector<std::string> savedA = docked.saveVesselLines(a);
    EXPECT_EQ(savedA.back(), "  DOCKINFO 0:0,B");
    docked.undock(a, 0);
    // Proves that the joint is really gone, so the docked state found at the end can only come
    // from parsing A's lines again.
    EXPECT_EQ(oapiGetVesselInterface(a)->GetDockStatus(oapiGetVesselInterface(a)->GetDockHandle(0)), nullptr);
    for (std::string line : savedA) oapiGetVesselInterface(a)->ParseScenarioLineEx(line.data(), nullptr);
    // Only A's lines were parsed, yet B must see the joint as well: docking updates both sides.
    EXPECT_EQ(oapiGetVesselInterface(b)->GetDockStatus(oapiGetVesselInterface(b)->GetDockHandle(0)), a);
}

TEST(Scenarios, ADockNamingALaterShipIsMadeOnceThatShipExists) {
    // A name may hold spaces: the saved DOCKINFO line must read back.
    for (const std::string name : {"B", "Ship Two 1"}) {
        SCOPED_TRACE(name);
        hosttest::ProbeWorld p;
        std::string error;
        // A names a ship listed two blocks later. C is created in between and must neither take
        // the dock nor make the loader drop it.
        ASSERT_TRUE(p.world.loadScenarioText(
            "BEGIN_SHIPS\nA:Probe\n  DOCKINFO 0:0," + name + "\nEND\nC:Probe\nEND\n" + name + ":Probe\nEND\nEND_SHIPS\n",
            &error))
            << error;
        VESSEL &a = *oapiGetVesselInterface(p.world.findByName("A")->handle);
        VESSEL &b = *oapiGetVesselInterface(p.world.findByName(name)->handle);
        EXPECT_EQ(a.GetDockStatus(a.GetDockHandle(0)), b.GetHandle());
        EXPECT_EQ(b.GetDockStatus(b.GetDockHandle(0)), a.GetHandle());
        // The text saved with the joint in place must itself load without an error.
        const std::string saved = p.world.saveScenarioText();
        hosttest::ProbeWorld reloaded;
        ASSERT_TRUE(reloaded.world.loadScenarioText(saved, &error)) << error << "\n" << saved;
    }
}

// Ships with several ports: a saved scenario docks each port of each ship to
// the same port of the same ship again, whichever ship the file lists first.
TEST(Scenarios, SavedDocksKeepWhichPortOfWhichShipIsWhich) {
    hosttest::ProbeWorld p;
    std::string error;
    ASSERT_TRUE(p.world.loadScenarioText("BEGIN_SHIPS\nhubA:Probe\nEND\nhubB:Probe\nEND\nC:Probe\nEND\nEND_SHIPS\n", &error))
        << error;
    // Handles belong to one world, so ships are looked up by name in the world being checked. The
    // name must exist, as the result is used without a test.
    auto handle = [](sim::World &w, const char *name) { return w.findByName(name)->handle; };
    // The hubs are joined twice, through unlike port numbers: 2 to 1 and 1 to 0. Mixing up the two
    // numbers, or taking the first free port, would show in the table below.
    ASSERT_TRUE(p.world.dock(handle(p.world, "hubA"), 2, handle(p.world, "hubB"), 1));
    ASSERT_TRUE(p.world.dock(handle(p.world, "hubA"), 0, handle(p.world, "C"), 0));
    ASSERT_TRUE(p.world.dock(handle(p.world, "hubB"), 0, handle(p.world, "hubA"), 1));
    const std::string saved = p.world.saveScenarioText();
    // Each port: the ship and the port it is docked to, or nothing.
    struct Port {
        const char *ship;
        UINT port;
        const char *mate;
        UINT matePort;
    };
    // Three docks seen from both sides give six rows, and hubB's port 2, which must stay free, is
    // the seventh.
    const Port ports[] = {{"hubA", 0, "C", 0},    {"hubA", 1, "hubB", 0}, {"hubA", 2, "hubB", 1},
                          {"hubB", 0, "hubA", 1}, {"hubB", 1, "hubA", 2}, {"hubB", 2, nullptr, 0},
                          {"C", 0, "hubA", 0}};
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "ships listed in reverse" : "ships as saved");
        std::string text = saved;
        if (reversed) {
            // hubB's block, then C's, then hubA's: each dock is made from the other side first.
            const size_t a = text.find("hubA:Probe"), b = text.find("hubB:Probe"), end = text.find("END_SHIPS");
            text = text.substr(0, a) + text.substr(b, end - b) + text.substr(a, b - a) + text.substr(end);
        }
        hosttest::ProbeWorld reloaded;
        ASSERT_TRUE(reloaded.world.loadScenarioText(text, &error)) << error << "\n" << text;
        for (const Port &port : ports) {
            SCOPED_TRACE(std::string(port.ship) + " port " + std::to_string(port.port));
            const Vessel::Dock &dock = *reloaded.world.findByName(port.ship)->docks[port.port];
            if (port.mate == nullptr) {
                EXPECT_EQ(dock.docked, nullptr);
                continue;
            }
            EXPECT_EQ(dock.docked, handle(reloaded.world, port.mate));
            EXPECT_EQ(dock.dockedPort, port.matePort);
        }
        // The same docking lines; where the ships stand follows the dock that
        // joined them first (a ship docking is laid out at its port).
        auto dockLines = [](const std::vector<std::string> &lines) {
            std::vector<std::string> docks;
            for (const std::string &l : lines)
                if (l.find("DOCKINFO") != std::string::npos) docks.push_back(l);
            return docks;
        };
        for (const char *ship : {"hubA", "hubB", "C"})
            EXPECT_EQ(dockLines(reloaded.world.saveVesselLines(handle(reloaded.world, ship))),
                      dockLines(p.world.saveVesselLines(handle(p.world, ship))))
                << ship;
    }
}

TEST(Scenarios, ErrorsNameTheProblem) {
    testsupport::ScratchDir dir;
    struct Case {
        std::string text;
        std::string mentions;
    };
    // In turn: a heading with no colon, text that ends inside a ship's block, a closed ship in an
    // unclosed section, and a focus on a ship that is not there. The focus block comes before the
    // ships, so that last error can only be known after they are read.
    const Case cases[] = {
        {"BEGIN_SHIPS\nJustAName\nEND\nEND_SHIPS\n", "expected Name:Class"},
        {"BEGIN_SHIPS\nA:Plain\n  POS 0 0 0\n", "not closed by END"},
        {"BEGIN_SHIPS\nA:Plain\nEND\n", "END_SHIPS"},
        {"BEGIN_FOCUS\n  Ship Nobody\nEND_FOCUS\nBEGIN_SHIPS\nA:Plain\nEND\nEND_SHIPS\n", "Nobody"},
    };
    for (const Case &c : cases) {
        sim::World world;
        std::string error;
        EXPECT_FALSE(world.loadScenarioText(c.text, &error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
    sim::Settings strict;
    // With this off, a class without a config file fails the load, and the error must name the
    // file looked for.
    strict.plainVesselForUnknownClass = false;
    sim::World world(strict);
    std::string error;
    EXPECT_FALSE(world.loadScenarioText("BEGIN_SHIPS\nA:Nowhere\nEND\nEND_SHIPS\n", &error));
    EXPECT_NE(error.find(testsupport::nativePath("Config/Vessels/Nowhere.cfg")), std::string::npos) << error;
    EXPECT_FALSE(world.loadScenario("missing.scn", &error));
    EXPECT_NE(error.find("missing.scn"), std::string::npos) << error;
}

TEST(Scenarios, SavedScenarioLoadsBackTheSameShips) {
    testsupport::ScratchDir dir;
    sim::World world;
    world.createVesselFromLines("A", "Plain", {"POS 1 0 0", "HEADING 30"});
    world.createVesselFromLines("B", "Plain", {"STATUS Orbiting", "POS 0 5 0", "VEL 1 0 0"});
    // The focus goes to the second ship, so a loader that simply took the first one would fail.
    world.setFocus(world.findByName("B")->handle);
    std::string saved = world.saveScenarioText();

    sim::World again;
    std::string error;
    ASSERT_TRUE(again.loadScenarioText(saved, &error)) << error;
    // Comparing text with text covers whatever is saved, and shows that HEADING 30 comes through
    // the rotation matrix and back unchanged.
    EXPECT_EQ(again.saveScenarioText(), saved);
    EXPECT_EQ(again.focus(), again.findByName("B")->handle);
}

}  // namespace
