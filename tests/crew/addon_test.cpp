// The crew add-on stand-in in the stand-in host: crew vessels created by the
// rover's own spawn hold the member the record names, walk, board when told,
// and an ejected one flies clear and lands.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "clear_of_rover.h"
#include "movement_fixture.h"

using namespace crewtest;

namespace {

constexpr double kStep = 0.02;  // s

sim::Settings addonSettings() {
    sim::Settings s;
    s.dynamics = true;
    s.step = kStep;
    return s;
}

// A rover (a plain vessel with the crew) standing on the ground, turned,
// with the runtime's crew add-on installed.
struct AddonWorld {
    AddonWorld() : world(addonSettings()) {
        dir.linkRuntime();
        dir.installCrewAddon();
        VESSELSTATUS status{};
        status.status = 1;
        rover = world.createVessel("Rover", "CrewTestVessel", status);
        VESSEL *r = oapiGetVesselInterface(rover);
        r->SetEmptyMass(kBareMass);
        r->SetTouchdownPoints(_V(0, -1, 2), _V(-1.5, -1, -2), _V(1.5, -1, -2));
        Vessel *v = world.find(rover);
        v->rotation = rotY(0.7);
        v->position = _V(40, 1, -25);
        makeReady(crew, rover, 4);
        EXPECT_EQ(crew.setEvaPosRot(_V(-1.138, 0.371, -0.171), _V(0, 0, 0)), 1);
        EXPECT_EQ(crew.setEvaMeshName("ummu/engsuit"), 1);
        EXPECT_EQ(crew.addMember("Ann Lee", 35, 72, 80, "Eng"), 1);
        EXPECT_EQ(crew.addMember("Bo", 50, 61, 90, "Doc"), 1);
    }

    Vessel *leave(const char *vesselName) {
        EXPECT_EQ(crew.evaMember(vesselName[5] == 'E' ? "Ann Lee" : "Bo"), 1);
        Vessel *v = world.findByName(vesselName);
        EXPECT_NE(v, nullptr) << vesselName;
        return v;
    }
    // Steps until the crew vessel stands still on the ground (or the limit):
    // landed once it has been still for 5 s, as the real host lands it.
    void settle(Vessel *v, int maxSteps = 1500) {
        for (int i = 0; i < maxSteps && !(v->landed && oapiGetVesselInterface(v->handle)->GroundContact()); ++i)
            world.step();
    }
    // Steps until the vessel reports that it stands (its walk is over).
    int walk(Vessel *v, int maxSteps) {
        for (int i = 1; i <= maxSteps; ++i) {
            world.step();
            auto r = world.vesselReport(v->handle);
            if (std::find(r.begin(), r.end(), "standing") != r.end()) return i;
        }
        return -1;
    }
    // Position of the vessel in the rover's frame.
    VECTOR3 inRoverFrame(Vessel *v) {
        VECTOR3 local;
        oapiGetVesselInterface(rover)->Global2Local(v->position, local);
        return local;
    }
    int32_t scan() {
        airlockLinkTable[crew.linkIndex].scanTimer = 1.0;
        return crew.processArrival();
    }
    // Whether the log holds a line with this text since the last look.
    bool logged(const std::string &text) {
        const auto &log = world.log();
        bool found = false;
        for (; seenLog < log.size(); ++seenLog) found = found || log[seenLog].text.find(text) != std::string::npos;
        return found;
    }
    bool hasBoardingPoint(Vessel *v) {
        return v->parentPoints.size() == 2 && v->parentPoints.back()->id == "U-Mm";
    }

    testsupport::ScratchDir dir;
    sim::World world;
    OBJHANDLE rover = nullptr;
    CrewManager crew{};
    size_t seenLog = 0;
};

TEST(CrewAddon, CrewVesselHoldsTheMemberItsRecordNames) {
    AddonWorld w;
    Vessel *ann = w.leave("UMmu_Eng-Ann_Lee");
    ASSERT_NE(ann, nullptr);
    ASSERT_NE(ann->module, nullptr);  // the add-on's own module, not a plain vessel
    EXPECT_EQ(w.world.vesselReport(ann->handle),
              (std::vector<std::string>{"member Eng-Ann Lee", "mesh ummu/engsuit",
                                        "age 35 pulse 72 weight 80 ejected 0", "standing"}));
    EXPECT_EQ(ann->emptyMass, 80 + 70.0);  // member and suit
    ASSERT_EQ(ann->meshes.size(), 1u);
    EXPECT_EQ(ann->meshes[0].name, "ummu/engsuit");

    // Bo leaves next: his vessel reads the record as it is now.
    Vessel *bo = w.leave("UMmu_Doc-Bo");
    ASSERT_NE(bo, nullptr);
    EXPECT_EQ(w.world.vesselReport(bo->handle)[2], "age 50 pulse 61 weight 90 ejected 0");
    EXPECT_EQ(w.world.vesselReport(ann->handle)[0], "member Eng-Ann Lee");  // kept

    // A crew vessel whose record names someone else carries nobody, and
    // says so; so does a transfer crew vessel without a transfer record.
    VESSELSTATUS status{};
    for (const char *name : {"UMmu_Eng-Cy", "UMmuTRover"}) {
        SCOPED_TRACE(name);
        OBJHANDLE h = w.world.createVessel(name, "UMmu", status);
        EXPECT_EQ(w.world.vesselReport(h)[0], "no member");
        EXPECT_EQ(w.world.find(h)->emptyMass, 70.0);  // the suit alone
        EXPECT_EQ(w.world.vesselCommand(h, "board"), 0);
        EXPECT_EQ(w.world.find(h)->parentPoints.size(), 1u);
        EXPECT_TRUE(w.logged(std::string("log: ") + name + ": "));
    }
}

TEST(CrewAddon, AfterAReloadEachCrewVesselHoldsItsOwnMemberAndGoesOnWithWhatItWasDoing) {
    AddonWorld w;
    Vessel *ann = w.leave("UMmu_Eng-Ann_Lee");
    Vessel *bo = w.leave("UMmu_Doc-Bo");  // the exchange file now names Bo
    ASSERT_TRUE(ann != nullptr && bo != nullptr);
    w.settle(ann);
    w.settle(bo);
    ASSERT_EQ(w.world.vesselCommand(ann->handle, "walk 60 -20"), 1);
    ASSERT_EQ(w.world.vesselCommand(bo->handle, "walkto Rover"), 1);
    ASSERT_EQ(w.world.vesselCommand(bo->handle, "board"), 1);
    w.world.step();
    struct Saved {
        std::string name;
        std::vector<std::string> lines, report;
        double mass;
    };
    std::vector<Saved> saved;
    for (Vessel *v : {ann, bo}) {
        saved.push_back({v->name, w.world.saveVesselLines(v->handle), w.world.vesselReport(v->handle), v->emptyMass});
        w.world.deleteVessel(v->handle);
    }
    w.world.step();
    for (const Saved &s : saved) {
        SCOPED_TRACE(s.name);
        std::vector<std::string> lines = s.lines;
        for (std::string &l : lines) l.erase(0, l.find_first_not_of(' '));
        OBJHANDLE h = w.world.createVesselFromLines(s.name, "UMmu", lines);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(w.world.vesselReport(h), s.report);
        EXPECT_EQ(w.world.find(h)->emptyMass, s.mass);
        EXPECT_TRUE(w.world.find(h)->unparsedLines.empty());  // every line its own or the host's
    }
    EXPECT_EQ(saved[0].report, (std::vector<std::string>{"member Eng-Ann Lee", "mesh ummu/engsuit",
                                                         "age 35 pulse 72 weight 80 ejected 0", "walking to a point"}));
    EXPECT_EQ(saved[1].report.back(), "asked to board");
    EXPECT_TRUE(w.hasBoardingPoint(w.world.findByName("UMmu_Doc-Bo")));

    // A block without its member lines, or with only some of them, is a
    // crew vessel without a member, not whoever the exchange file names.
    for (const std::vector<std::string> &lines :
         {std::vector<std::string>{"STATUS Landed", "POS 45 0 -25"},
          std::vector<std::string>{"STATUS Landed", "MEMBER Eng-Ann Lee", "AGE 35", "PULSE 72", "BOARD"}}) {
        SCOPED_TRACE(lines.size());
        OBJHANDLE h = w.world.createVesselFromLines("UMmu_Eng-Ann_Lee2", "UMmu", lines);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(w.world.vesselReport(h)[0], "no member");
        EXPECT_EQ(w.world.find(h)->parentPoints.size(), 1u);  // and it cannot board
        EXPECT_TRUE(w.logged("log: UMmu_Eng-Ann_Lee2: its scenario block holds no whole member"));
        w.world.deleteVessel(h);
        w.world.step();
    }
}

TEST(CrewAddon, BoardsOnlyWhenToldSoTheLeaverIsNotTakenStraightBack) {
    AddonWorld w;
    Vessel *ann = w.leave("UMmu_Eng-Ann_Lee");
    ASSERT_NE(ann, nullptr);
    w.settle(ann);
    ASSERT_EQ(ann->parentPoints.size(), 1u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w.scan(), 0);  // in the open box, not asking to board
    EXPECT_EQ(w.crew.crewCount, 1);

    // Key E with the focus asks to board.
    w.world.setFocus(ann->handle);
    EXPECT_EQ(w.world.pressKey(OAPI_KEY_E), 1);
    ASSERT_TRUE(w.hasBoardingPoint(ann));
    EXPECT_VEC_NEAR(ann->parentPoints.back()->pos, _V(35, 72, 80), 0);
    EXPECT_EQ(w.scan(), 1);
    EXPECT_EQ(w.crew.crewCount, 2);
    EXPECT_STREQ(w.crew.getLastArrivedName(), "Ann Lee");
    EXPECT_EQ(w.world.focus(), w.rover);
}

TEST(CrewAddon, WalksToAPointAtAWalkingPace) {
    AddonWorld w;
    Vessel *ann = w.leave("UMmu_Eng-Ann_Lee");
    ASSERT_NE(ann, nullptr);
    w.settle(ann);
    ASSERT_TRUE(ann->landed);
    const VECTOR3 start = ann->position;
    const VECTOR3 target = _V(start.x + 6, 0, start.z - 8);  // 10 m away
    ASSERT_EQ(w.world.vesselCommand(ann->handle, "walk " + std::to_string(target.x) + " " +
                                                     std::to_string(target.z)), 1);
    w.world.run(50);  // 1 s
    const double walked = std::hypot(ann->position.x - start.x, ann->position.z - start.z);
    EXPECT_NEAR(walked, 1.4, 0.03);
    const int steps = w.walk(ann, 1000);
    EXPECT_NEAR((50 + steps) * kStep, 10 / 1.4, 0.05);
    EXPECT_NEAR(ann->position.x, target.x, 1e-6);
    EXPECT_NEAR(ann->position.z, target.z, 1e-6);
    EXPECT_NEAR(ann->position.y, start.y, 0.05);  // on the ground all the way
    EXPECT_EQ(w.world.vesselCommand(ann->handle, "fly away"), 0);
}

TEST(CrewAddon, WalksIntoTheRoversAirlockBoxAndIsTakenAboardAfterAskingToBoard) {
    AddonWorld w;
    Vessel *ann = w.leave("UMmu_Eng-Ann_Lee");
    ASSERT_NE(ann, nullptr);
    w.settle(ann);
    ASSERT_EQ(w.world.vesselCommand(ann->handle, "walk 52 -31"), 1);
    ASSERT_GT(w.walk(ann, 2000), 0);
    VECTOR3 away = w.inRoverFrame(ann);
    EXPECT_GT(std::fabs(away.x) + std::fabs(away.z), 4.0);  // outside the box

    EXPECT_EQ(w.world.vesselCommand(ann->handle, "walkto Nobody"), 0);
    ASSERT_EQ(w.world.vesselCommand(ann->handle, "walkto Rover"), 1);
    ASSERT_GT(w.walk(ann, 2000), 0);
    VECTOR3 d = w.inRoverFrame(ann);
    // The box is -2 .. 2 m on every axis; the walk ends at its centre (the
    // rover rocks a little on its contact springs meanwhile), on the ground.
    EXPECT_NEAR(d.x, 0, 0.01);
    EXPECT_NEAR(d.z, 0, 0.01);
    EXPECT_LE(std::fabs(d.y), 2.0);
    EXPECT_EQ(w.scan(), 0);  // not yet asking to board
    EXPECT_FALSE(w.hasBoardingPoint(ann));
    ASSERT_EQ(w.world.vesselCommand(ann->handle, "board"), 1);
    EXPECT_TRUE(w.hasBoardingPoint(ann));
    EXPECT_EQ(w.scan(), 1);
    EXPECT_EQ(w.crew.crewCount, 2);
}

// The player's keys, while the crew vessel has the focus: the arrows walk and
// turn it for as long as they are held, E asks to board.
TEST(CrewAddon, WalksAndTurnsUnderThePlayersKeysWhileTheyAreHeld) {
    AddonWorld w;
    Vessel *ann = w.leave("UMmu_Eng-Ann_Lee");
    ASSERT_NE(ann, nullptr);
    w.settle(ann);
    w.world.setFocus(ann->handle);
    auto heading = [&] { return std::atan2(ann->rotation.m13, ann->rotation.m33); };  // from north (z) toward east (x)
    auto hold = [&](DWORD key, int steps) {
        EXPECT_EQ(w.world.pressKey(key, true), 1);
        w.world.run(steps);
        EXPECT_EQ(w.world.pressKey(key, false), 1);
    };
    const double startHeading = heading();  // the rover's: 0.7 rad
    VECTOR3 start = ann->position;

    hold(OAPI_KEY_UP, 50);  // 1 s ahead, along its heading
    EXPECT_NEAR(ann->position.x - start.x, 1.4 * std::sin(startHeading), 0.03);
    EXPECT_NEAR(ann->position.z - start.z, 1.4 * std::cos(startHeading), 0.03);
    EXPECT_NEAR(ann->position.y, start.y, 0.02);
    const VECTOR3 released = ann->position;
    w.world.run(50);
    EXPECT_NEAR(std::hypot(ann->position.x - released.x, ann->position.z - released.z), 0, 1e-3) << "stands";

    hold(OAPI_KEY_RIGHT, 25);  // half a second to the right, on the spot
    EXPECT_NEAR(heading() - startHeading, 0.5, 0.03);
    EXPECT_NEAR(std::hypot(ann->position.x - released.x, ann->position.z - released.z), 0, 1e-3);
    hold(OAPI_KEY_LEFT, 50);
    EXPECT_NEAR(heading() - startHeading, -0.5, 0.03);

    start = ann->position;
    hold(OAPI_KEY_DOWN, 25);  // back, half a second
    EXPECT_NEAR(ann->position.x - start.x, -0.7 * std::sin(startHeading - 0.5), 0.03);
    EXPECT_NEAR(ann->position.z - start.z, -0.7 * std::cos(startHeading - 0.5), 0.03);

    // A key held while the focus moves away no longer walks it.
    EXPECT_EQ(w.world.pressKey(OAPI_KEY_UP, true), 1);
    w.world.setFocus(w.rover);
    start = ann->position;
    w.world.run(50);
    EXPECT_NEAR(std::hypot(ann->position.x - start.x, ann->position.z - start.z), 0, 1e-3);

    w.world.setFocus(ann->handle);
    EXPECT_FALSE(w.hasBoardingPoint(ann));
    EXPECT_EQ(w.world.pressKey(OAPI_KEY_E, true), 1);
    EXPECT_TRUE(w.hasBoardingPoint(ann));
    EXPECT_EQ(w.world.pressKey(OAPI_KEY_S, true), 0) << "not the crew vessel's";
}

// Left with a lean (a landed rover's attitude read back in another frame, in
// the Linux port), a member stands up straight and walks across the ground,
// not into it.
TEST(CrewAddon, StandsUprightAndWalksAcrossTheGroundWhateverItsLean) {
    AddonWorld w;
    Vessel *ann = w.leave("UMmu_Eng-Ann_Lee");
    ASSERT_NE(ann, nullptr);
    w.settle(ann);
    const double heading = std::atan2(ann->rotation.m13, ann->rotation.m33);
    ann->rotation = mul(ann->rotation, mul(rotX(0.3), rotZ(-0.2)));  // leaning forward and to the side
    const VECTOR3 start = ann->position;
    w.world.setFocus(ann->handle);
    EXPECT_EQ(w.world.pressKey(OAPI_KEY_UP, true), 1);
    w.world.run(50);
    EXPECT_EQ(w.world.pressKey(OAPI_KEY_UP, false), 1);
    // Its up axis is the world's, and it faces the same way, to what the
    // ground's contact does in the step after the last one it set.
    EXPECT_NEAR(ann->rotation.m12, 0, 1e-4);
    EXPECT_NEAR(ann->rotation.m22, 1, 1e-4);
    EXPECT_NEAR(ann->rotation.m32, 0, 1e-4);
    EXPECT_NEAR(std::atan2(ann->rotation.m13, ann->rotation.m33), heading, 1e-3) << "the same way ahead";
    EXPECT_NEAR(ann->position.x - start.x, 1.4 * std::sin(heading), 0.03);
    EXPECT_NEAR(ann->position.z - start.z, 1.4 * std::cos(heading), 0.03);
    EXPECT_NEAR(ann->position.y, start.y, 0.02);
}

// A ground that holds little at a creep (the Linux port's) leaves a standing
// member sliding at a centimetre a second or so: he stands instead. Faster,
// he was thrown, and flies on.
TEST(CrewAddon, StandsInsteadOfCreepingButFliesWhenThrown) {
    AddonWorld w;
    Vessel *ann = w.leave("UMmu_Eng-Ann_Lee");
    ASSERT_NE(ann, nullptr);
    w.settle(ann);
    const VECTOR3 start = ann->position;
    ann->landed = false;
    ann->velocity = _V(0.03, 0, -0.04);  // 5 cm/s over the ground
    w.world.step();
    EXPECT_NEAR(std::hypot(ann->velocity.x, ann->velocity.z), 0, 1e-9);
    EXPECT_NEAR(std::hypot(ann->position.x - start.x, ann->position.z - start.z), 0, 1e-3);

    ann->landed = false;
    ann->velocity = _V(0.3, 0, -0.4);  // 0.5 m/s: faster than a creep
    w.world.step();
    EXPECT_GT(std::hypot(ann->position.x - start.x, ann->position.z - start.z), 0.005);
}

// After the given steps, an ejected member stands upright on the ground,
// clear of the rover, and still.
void expectLandedClearAndStanding(AddonWorld &w, Vessel *member, int steps) {
    for (int i = 0; i < steps; ++i) w.world.step();
    EXPECT_TRUE(member->landed);
    EXPECT_TRUE(oapiGetVesselInterface(member->handle)->GroundContact());
    const VECTOR3 d = w.inRoverFrame(member);
    EXPECT_TRUE(testsupport::clearOfRover(d.x, d.z)) << d.x << ", " << d.z;
    EXPECT_TRUE(testsupport::atStandingHeight(member->position.y)) << member->position.y;  // the plain is at 0
    EXPECT_TRUE(testsupport::upright(member->rotation.m22)) << member->rotation.m22;
    EXPECT_NEAR(std::hypot(member->velocity.x, member->velocity.y, member->velocity.z), 0, 1e-3);
}

// An ejected member is thrown clear of the rover and stands upright where
// he lands, whatever the rover's heading: the rover does not turn here, so
// only the throw along the member's own frame carries him out of the rover.
TEST(CrewAddon, EjectedCrewVesselIsThrownClearAndStandsUpright) {
    for (const double heading : {0.7, 2.6, -1.9}) {  // rad
        SCOPED_TRACE(testing::Message() << "heading " << heading);
        AddonWorld w;
        w.world.find(w.rover)->rotation = rotY(heading);
        ASSERT_EQ(w.crew.ejectMember("Bo"), 1);
        Vessel *bo = w.world.findByName("UMmu_Doc-Bo");
        ASSERT_NE(bo, nullptr);
        EXPECT_EQ(w.world.vesselReport(bo->handle)[2], "age 50 pulse 61 weight 90 ejected 1");
        const VECTOR3 start = bo->position;
        double highest = start.y;
        bool leftTheGround = false;
        for (int i = 0; i < 500; ++i) {
            w.world.step();
            highest = std::max(highest, bo->position.y);
            if (!oapiGetVesselInterface(bo->handle)->GroundContact()) leftTheGround = true;
        }
        EXPECT_TRUE(leftTheGround);
        EXPECT_GT(highest - start.y, 1.0);  // 2 m/s up under 1.62 m/s^2: about 1.2 m
        expectLandedClearAndStanding(w, bo, 0);
        EXPECT_LT(w.inRoverFrame(bo).x, 0) << "thrown to the rover's left";
    }
}

// A save taken at any step of his way out brings him back on it: saved in
// the step between his crew vessel's creation and his throw (where he stands
// on the rover's centre), in flight, or landed, and loaded again, he is
// thrown once and stands beside the rover, once, with his own values.
TEST(CrewAddon, AnEjectedMemberSavedOnHisWayOutGoesOnFromThereAfterTheReload) {
    for (const int stepsBeforeTheSave : {0, 20, 500}) {
        SCOPED_TRACE(testing::Message() << stepsBeforeTheSave << " steps before the save");
        AddonWorld w;
        ASSERT_EQ(w.crew.ejectMember("Bo"), 1);
        Vessel *bo = w.world.findByName("UMmu_Doc-Bo");
        ASSERT_NE(bo, nullptr);
        for (int i = 0; i < stepsBeforeTheSave; ++i) w.world.step();
        const VECTOR3 saved = bo->position;
        std::vector<std::string> lines = w.world.saveVesselLines(bo->handle);
        const std::vector<std::string> report = w.world.vesselReport(bo->handle);
        w.world.deleteVessel(bo->handle);
        w.world.step();
        ASSERT_EQ(w.world.findByName("UMmu_Doc-Bo"), nullptr);
        for (std::string &l : lines) l.erase(0, l.find_first_not_of(' '));
        const OBJHANDLE h = w.world.createVesselFromLines("UMmu_Doc-Bo", "UMmu", lines);
        ASSERT_NE(h, nullptr);
        Vessel *back = w.world.find(h);
        EXPECT_EQ(w.world.vesselReport(h), report);
        EXPECT_EQ(back->emptyMass, 90 + 70.0);
        EXPECT_TRUE(back->unparsedLines.empty());  // every line its own or the host's
        expectLandedClearAndStanding(w, back, 500);
        if (stepsBeforeTheSave == 0) {
            EXPECT_LT(w.inRoverFrame(back).x, 0) << "thrown to the rover's left";
        } else if (stepsBeforeTheSave == 500) {  // landed: he stays where he stood, not thrown again
            EXPECT_NEAR(std::hypot(back->position.x - saved.x, back->position.z - saved.z), 0, 0.01);
        }
        const std::vector<OBJHANDLE> all = w.world.vessels();
        EXPECT_EQ(std::count_if(all.begin(), all.end(),
                                [&](OBJHANDLE v) { return w.world.find(v)->name == "UMmu_Doc-Bo"; }),
                  1);
    }
}

}  // namespace

// ---------------------------------------------------------------- the host's script

namespace {

using testsupport::HostRun;

HostRun runHost(const std::string &args) { return testsupport::runProgram(SIMHOST_PROGRAM, args); }

// The x and z of a vessel's POS line in a saved scenario.
bool savedPosition(const std::string &scenario, const std::string &vessel, double &x, double &z) {
    size_t at = scenario.find(vessel + ":");
    if (at == std::string::npos) return false;
    at = scenario.find("POS ", at);
    double y;
    return at != std::string::npos && std::sscanf(scenario.c_str() + at, "POS %lf %lf %lf", &x, &y, &z) == 3;
}

TEST(CrewAddonScript, CrewVesselsWalkAndBoardOnTheScriptsCommands) {
    testsupport::ScratchDir dir;
    dir.linkRuntime();
    dir.installCrewAddon();
    dir.write("crew.scn",
              "BEGIN_SHIPS\n"
              "Rover:DUSTRIDER\n  STATUS Landed\n  POS 0 0 0\n  HEADING 30\nEND\n"
              "UMmu_Eng-Ann_Lee:UMmu\n  STATUS Landed\n  POS 20 0 0\nEND\n"
              "END_SHIPS\n");
    dir.write("crew.script",
              "0 walk UMmu_Eng-Ann_Lee 20 7\n"
              "6 save walked.scn\n"
              "6 walkto UMmu_Eng-Ann_Lee Rover\n"
              "22 save arrived.scn\n"
              "22 board UMmu_Eng-Ann_Lee\n"
              "22 board Rover\n");
    HostRun run = runHost("--root=. --scenariox=crew.scn --script=crew.script --maxframes=1150 --step=0.02");
    ASSERT_EQ(run.status, 0) << run.output;
    double x = 0, z = 0;
    ASSERT_TRUE(savedPosition(dir.read("walked.scn"), "UMmu_Eng-Ann_Lee", x, z));
    EXPECT_NEAR(x, 20, 0.05);
    EXPECT_NEAR(z, 7, 0.05);
    ASSERT_TRUE(savedPosition(dir.read("arrived.scn"), "UMmu_Eng-Ann_Lee", x, z));
    EXPECT_LT(std::hypot(x, z), 2.0);  // in the rover's box, -2 .. 2 m around it
    EXPECT_TRUE(run.output.find("Rover takes no crew commands: board") != std::string::npos) << run.output;

    dir.write("bad.script", "0 walkto UMmu_Eng-Ann_Lee Nobody\n");
    run = runHost("--root=. --scenariox=crew.scn --script=bad.script --maxframes=2");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.output.find("no vessel Nobody") != std::string::npos) << run.output;
    dir.write("bad.script", "0 walk UMmu_Eng-Ann_Lee north 3\n");
    EXPECT_EQ(runHost("--root=. --scenariox=crew.scn --script=bad.script --maxframes=2").status, 2);
}

}  // namespace
