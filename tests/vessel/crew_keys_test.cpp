// Keys E and Escape, the EVA suit by role, and the arrival report: the
// rover's crew leaving and coming aboard through the stand-in host, with
// the crew vessels and exchange files the crew subsystem produces.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "crew/crew_addon.h"
#include "drive_fixture.h"

namespace {

using rovertest::Rover;
using rovertest::RoverSim;

constexpr const char kEvaFile[] = "Config/UMmutmp.cfg";

// The mesh field (bytes 40..79) and the ejection flag (bytes 100..103) of
// an exchange file, read from its bytes.
struct ExchangeFile {
    bool present = false;
    std::string mesh;
    int32_t ejected = -1;
};

ExchangeFile readExchange(const testsupport::ScratchDir &dir, const char *relative) {
    ExchangeFile f;
    if (!dir.exists(relative)) return f;
    const std::string b = dir.read(relative);
    if (b.size() != 104) return f;
    f.present = true;
    f.mesh = std::string(b.c_str() + 40, strnlen(b.c_str() + 40, 40));
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<unsigned char>(b[100 + i])) << (8 * i);
    f.ejected = static_cast<int32_t>(u);
    return f;
}

int crewVessels(sim::World &world) {
    int n = 0;
    for (OBJHANDLE h : world.vessels()) n += world.find(h)->className == "UMmu";
    return n;
}

// A second member aboard as roster state (the rover's own seat limit is 1).
void addSecondMember(Rover &r, const char *name, const char *role, int age) {
    CrewManager &crew = r.crew;
    crew.maxSeats = 2;
    crew.roster[1] = crew.roster[0];
    std::snprintf(crew.roster[1].name, sizeof crew.roster[1].name, "%s", name);
    std::snprintf(crew.roster[1].role, sizeof crew.roster[1].role, "%s", role);
    crew.roster[1].age = age;
    crew.crewWeightTotal += crew.roster[1].weight;
    crew.crewCount = 2;
}

// A rover with the focus, its captain aboard, and what a case docks to it.
struct KeyWorld {
    explicit KeyWorld(bool crewAddon = true) : sim(crewAddon) {
        rover = sim.create("Rider");
        sim.world.setFocus(rover);
    }
    Rover &r() { return sim.rover(rover); }
    int press(DWORD key) { return sim.world.pressKey(key); }

    // Another rover at port 0, empty or with its captain, its airlock open or closed.
    void dockRover(bool crewed, bool open) {
        std::vector<std::string> lines = {"STATUS Landed", "POS 0 0 3"};
        if (crewed) lines.push_back("UMMUCREW Eng-Bea_Holm-35-70-60");
        other = sim.createFromLines("Other", lines, "RIDERUMMU");
        if (!open) {
            sim.world.setFocus(other);
            EXPECT_EQ(sim.world.pressKey(OAPI_KEY_D), 1);
            EXPECT_EQ(sim.rover(other).crew.airlockOpen, 0);
            sim.world.setFocus(rover);
        }
        ASSERT_TRUE(sim.world.dock(rover, 0, other, 0));
    }
    // A ship with a docking port and no crew airlock.
    void dockPlainShip() {
        other = sim.createPlain("Plain Ship");
        oapiGetVesselInterface(other)->CreateDock(_V(0, 0, 1), _V(0, 0, 1), _V(0, 1, 0));
        ASSERT_TRUE(sim.world.dock(rover, 0, other, 0));
    }

    RoverSim sim;
    OBJHANDLE rover = nullptr, other = nullptr;
};

const std::string kAddress = crew_addon::kDownloadAddress;

TEST(KeyE, EveryResultCodeWithItsTextAndSelection) {
    struct Case {
        const char *what;
        int code;
        std::string text;
        int selectedAfter;
        int crewAfter;
        int crewVesselsAfter;
    };
    const Case cases[] = {
        {"EVA", 1, "EVA OK - Amos Trell left the ship", 0, 0, 1},
        {"transfer", 2, "Transfer to docked ship Ok - Amos Trell transfered", 0, 0, 1},
        {"no one aboard", 0, "Error, no one on board, unable to EVA", 0, 0, 1},
        {"airlock closed", -1, "Error, airlock is closed, unable to EVA", 1, 2, 0},
        {"docked airlock closed", -2, "Error, docked ship's airlock is closed, unable to transfer", 0, 1, 0},
        {"docked ship full", -3, "Error, docked ship is already full transfer failed", 0, 1, 0},
        {"no such name", -4, "Error, no crew by this name in ship", 5, 1, 0},
        {"no crew protocol", -5, "Error, docked ship do not use UMmu 1.5, ask author to add it See " + kAddress, 0, 1, 0},
        {"crew add-on missing", -6, "Misc error with UMMU See " + kAddress + " to install it again", 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KeyWorld w(c.code != -6);
        Rover &r = w.r();
        switch (c.code) {
        case 2: w.dockRover(false, true); break;
        case 0: ASSERT_EQ(w.press(OAPI_KEY_E), 1); break;  // the captain leaves first
        case -1:
            addSecondMember(r, "Bea Holm", "Eng", 35);
            w.press(OAPI_KEY_1);
            ASSERT_EQ(r.selectedCrew, 1);
            w.press(OAPI_KEY_D);
            break;
        case -2: w.dockRover(false, false); break;
        case -3: w.dockRover(true, true); break;
        case -4: r.selectedCrew = 5; break;  // a slot no one is in
        case -5: w.dockPlainShip(); break;
        default: break;
        }
        EXPECT_EQ(w.press(OAPI_KEY_E), 1);
        EXPECT_EQ(std::string(r.StatusLine), c.text);
        EXPECT_EQ(r.selectedCrew, c.selectedAfter);
        EXPECT_EQ(r.crew.crewCount, c.crewAfter);
        EXPECT_EQ(crewVessels(w.sim.world), c.crewVesselsAfter);
        w.sim.world.step();
        EXPECT_EQ(w.sim.world.debugText(), c.text);
    }
}

TEST(KeyE, TheSuitFollowsTheRoleInBothDeliverables) {
    struct Case {
        const char *role;
        const char *suit;  // null: the deliverable's own RG09 suit
    };
    const Case cases[] = {
        {"", "ummu/ummu"},          {"Capt", "ummu/ummup"},    {"Ast", "ummu/ummu"},
        {"Sec", "ummu/ummuSEC"},    {"Vip", "ummu/ummuVIP"},   {"Sci", "ummu/ummuSCI"},
        {"Bio", "ummu/ummuSCI"},    {"Doc", "ummu/ummuMED"},   {"Med", "ummu/ummu"},
        {"Geo", "ummu/ummuSCI"},    {"Exo", "ummu/ummuSCI"},   {"Clim", "ummu/ummuSCI"},
        {"APhy", "ummu/ummuSCI"},   {"Chem", "ummu/ummuSCI"},  {"Eng", "ummu/ummuTECH"},
        {"Min", "ummu/ummuTECH"},   {"Tech", "ummu/ummuTECH"}, {"Spe", "ummu/ummuTECH"},
        {"RG09", nullptr},          {"ast", "ummu/ummu"},      {"capt", "ummu/ummu"},
        {"Pilo", "ummu/ummu"},
    };
    struct Deliverable {
        const char *cls, *rg09;
    };
    for (const Deliverable d : {Deliverable{"DUSTRIDER", "ummu/regolith9evab"},
                                Deliverable{"RIDERUMMU", "ummu/regolith9evaB"}}) {
        RoverSim sim;
        int n = 0;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(d.cls) + " " + c.role);
            const std::string expected = c.suit != nullptr ? c.suit : d.rg09;
            // Not "R" + std::to_string(n): GCC 12 at -O3 warns falsely (-Wrestrict) about it.
            OBJHANDLE h = sim.createFromLines(std::string("R").append(std::to_string(n++)),
                                              {"STATUS Landed", std::string("UMMUCREW ") + c.role + "-Ann_Lee-30-70-80"},
                                              d.cls);
            sim.world.setFocus(h);
            ASSERT_EQ(sim.rover(h).crew.crewCount, 1);
            ASSERT_EQ(sim.world.pressKey(OAPI_KEY_E), 1);
            EXPECT_STREQ(sim.rover(h).StatusLine, "EVA OK - Ann Lee left the ship");
            EXPECT_EQ(std::string(sim.rover(h).crew.evaMeshName), expected);
            const ExchangeFile f = readExchange(sim.dir, kEvaFile);
            EXPECT_TRUE(f.present);
            EXPECT_EQ(f.mesh, expected);  // what the crew vessel was handed
        }
    }
}

TEST(KeyEscape, EjectsTheSelectedMemberAndAlwaysResetsTheSelection) {
    {
        SCOPED_TRACE("ejected");
        KeyWorld w;
        Rover &r = w.r();
        w.press(OAPI_KEY_D);  // the airlock closed does not hold an ejection
        EXPECT_EQ(w.press(OAPI_KEY_ESCAPE), 1);
        EXPECT_STREQ(r.StatusLine, "Amos Trell EJECTED");
        EXPECT_EQ(r.crew.crewCount, 0);
        EXPECT_EQ(crewVessels(w.sim.world), 1);
        EXPECT_EQ(readExchange(w.sim.dir, kEvaFile).ejected, 1);
        w.sim.world.step();
        EXPECT_EQ(w.sim.world.debugText(), "Amos Trell EJECTED");
    }
    for (const bool crewAddon : {true, false}) {
        SCOPED_TRACE(crewAddon ? "no one in the selected slot" : "crew add-on missing");
        KeyWorld w(crewAddon);
        Rover &r = w.r();
        std::snprintf(r.StatusLine, sizeof r.StatusLine, "before");
        r.selectedCrew = 3;
        EXPECT_EQ(w.press(OAPI_KEY_ESCAPE), 1);
        EXPECT_STREQ(r.StatusLine, "before");  // a failed ejection writes nothing
        EXPECT_EQ(r.selectedCrew, 0);
        EXPECT_EQ(r.crew.crewCount, crewAddon ? 1 : 0);
        EXPECT_EQ(crewVessels(w.sim.world), 0);
    }
}

TEST(KeyC, PlainSuitForTheNextEjectionThenTheNextEvaSetsTheSuitByRoleAgain) {
    KeyWorld w;
    Rover &r = w.r();
    addSecondMember(r, "Bea Holm", "Doc", 35);
    EXPECT_EQ(w.press(OAPI_KEY_C), 1);
    EXPECT_STREQ(r.StatusLine, "Mesh changed");
    EXPECT_EQ(w.press(OAPI_KEY_ESCAPE), 1);  // slot 0: the captain
    EXPECT_STREQ(r.StatusLine, "Amos Trell EJECTED");
    EXPECT_EQ(readExchange(w.sim.dir, kEvaFile).mesh, "mmu");
    EXPECT_EQ(w.press(OAPI_KEY_E), 1);  // Bea Holm, now in slot 0
    EXPECT_STREQ(r.StatusLine, "EVA OK - Bea Holm left the ship");
    const ExchangeFile f = readExchange(w.sim.dir, kEvaFile);
    EXPECT_EQ(f.mesh, "ummu/ummuMED");
    EXPECT_EQ(f.ejected, 0);
}

// ---------------------------------------------------------------- arrivals

// A walking crew vessel as the crew add-on makes them: class "UMmu", two
// points for parents, the last one "U-Mm" carrying age, pulse and weight.
OBJHANDLE walkingCrewVessel(sim::World &world, const std::string &name, VECTOR3 globalPos) {
    VESSELSTATUS status{};
    status.rpos = globalPos;
    OBJHANDLE h = world.createVessel(name, "UMmu", status);
    VESSEL *v = oapiGetVesselInterface(h);
    v->CreateAttachment(true, _V(0, 0, 0), _V(0, 1, 0), _V(0, 0, 1), "XX");
    v->CreateAttachment(true, _V(35.9, 72.0, 80.4), _V(0, 1, 0), _V(0, 0, 1), "U-Mm");
    return h;
}

TEST(Arrival, AWalkInAndATransferAreReported) {
    RoverSim sim;
    // Walk-in: an empty rover at a heading, the crew vessel inside its airlock box.
    OBJHANDLE empty = sim.createFromLines("Empty", {"STATUS Landed", "POS 40 0 0", "HEADING 60"});
    OBJHANDLE sender = sim.create("Sender");
    sim.world.setFocus(sender);
    Vessel &rec = sim.record(empty);
    OBJHANDLE walker = walkingCrewVessel(sim.world, "UMmu_Eng-Ann_Lee",
                                         _V(rec.position.x + 1.2, rec.position.y + 0.5, rec.position.z - 1.5));
    ASSERT_NE(walker, nullptr);
    const char kEntered[] = "Eng \"Ann Lee\" aged 35 entered into our ship";
    for (int i = 0; i < 100 && sim.rover(empty).crew.crewCount == 0; ++i) sim.world.step();
    Rover &r = sim.rover(empty);
    ASSERT_EQ(r.crew.crewCount, 1);
    EXPECT_STREQ(r.StatusLine, kEntered);
    EXPECT_EQ(sim.world.focus(), empty);  // a walk-in brings the focus to the rover
    EXPECT_EQ(sim.world.debugText(), kEntered);
    sim.world.step();
    EXPECT_EQ(sim.world.find(walker), nullptr);

    // Transfer: the sender's captain crosses to a docked empty rover.
    OBJHANDLE receiver = sim.createFromLines("Receiver", {"STATUS Landed", "POS -30 0 0"}, "RIDERUMMU");
    ASSERT_TRUE(sim.world.dock(sender, 0, receiver, 0));
    sim.world.setFocus(sender);
    ASSERT_EQ(sim.world.pressKey(OAPI_KEY_E), 1);
    EXPECT_EQ(sim.rover(sender).crew.crewCount, 0) << sim.rover(sender).StatusLine;  // down at once
    EXPECT_EQ(sim.rover(receiver).crew.crewCount, 0);
    // The host's plain crew vessel has only the point the spawn gave it; a
    // crew add-on's vessel has its own as well.
    Vessel *crossing = sim.world.findByName("UMmuTReceiver");
    ASSERT_NE(crossing, nullptr);
    oapiGetVesselInterface(crossing->handle)->CreateAttachment(true, _V(0, 0, 0), _V(0, 1, 0), _V(0, 0, 1), "XX");
    for (int i = 0; i < 100 && sim.rover(receiver).crew.crewCount == 0; ++i) sim.world.step();
    ASSERT_EQ(sim.rover(receiver).crew.crewCount, 1);
    EXPECT_STREQ(sim.rover(receiver).StatusLine, "Capt \"Amos Trell\" aged 41 was transfered to our ship");
    EXPECT_EQ(sim.world.focus(), sender);  // a transfer leaves the focus where it was
}

}  // namespace
