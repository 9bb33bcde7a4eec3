// Faults around crew movement, made through the stand-in host with the
// built deliverables (DUSTRIDER1 and RIDERUMMU), the crew add-on stand-in
// and a fixture module whose vessels act from inside the host's step
// (fixtures/fault_vessel.cpp). Each fault is made from state: vessels
// deleted or created, the focus taken, files and folders in the way.
//
// The host's step is 0.3 s, longer than the scan period, so every rover
// runs its arrival scan at every step: two rovers scan in the same step
// without anyone touching their timers. Motion is off (kinematic), so
// every vessel stays where it is put.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sim/world.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr double kStep = 0.3;  // s, > the 0.25 s scan period
constexpr const char kTransferFile[] = "Config/UMmutmpT.cfg";
constexpr const char kEvaFile[] = "Config/UMmutmp.cfg";

constexpr const char kAnn[] = "UMMUCREW Eng-Ann_Lee-35-72-80";
constexpr const char kBo[] = "UMMUCREW Doc-Bo_Rand-50-61-90";

sim::Settings faultSettings() {
    sim::Settings s;
    s.step = kStep;
    s.dynamics = false;
    s.plainVesselForUnknownClass = false;
    return s;
}

VESSELSTATUS at(const VECTOR3 &pos) {
    VESSELSTATUS s{};
    s.rpos = pos;
    s.status = 1;
    return s;
}

// A scratch installation: the built modules, their class configurations,
// the crew add-on, and class "Fault" of the fixture module.
struct FaultWorld {
    FaultWorld() : world(faultSettings()) {
        const fs::path root = dir.path(), runtime = testsupport::runtimeDir();
        fs::create_directories(root / "Modules");
        fs::create_directories(root / "Config" / "Vessels");
        // Class configurations are copied, since Fault.cfg joins them.
        for (const auto &e : fs::directory_iterator(runtime / "Modules"))
            if (e.path().filename() != "UMmu.dll")
                dir.placeFile(e.path().string(), "Modules/" + e.path().filename().string());
        for (const auto &e : fs::directory_iterator(runtime / "Config" / "Vessels"))
            fs::copy_file(e.path(), root / "Config" / "Vessels" / e.path().filename());
        dir.placeFile(FAULT_MODULE, "Modules/" + testsupport::moduleFile("fault_vessel"));
        dir.write("Config/Vessels/Fault.cfg", "ClassName = Fault\nModule = fault_vessel\n");
        dir.installCrewAddon();
    }

    // A rover of that class whose one seat holds the member of the crew line.
    OBJHANDLE rover(const std::string &name, const std::string &cls, const char *crewLine, VECTOR3 pos) {
        std::string error;
        OBJHANDLE h = world.createVesselFromLines(name, cls, {crewLine}, &error);
        EXPECT_NE(h, nullptr) << error;
        world.setPosition(h, pos);
        return h;
    }
    OBJHANDLE fault(const std::string &name, VECTOR3 pos) {
        std::string error;
        OBJHANDLE h = world.createVessel(name, "Fault", at(pos), &error);
        EXPECT_NE(h, nullptr) << error;
        return h;
    }
    int key(OBJHANDLE rover, DWORD k) {
        world.setFocus(rover);
        return world.pressKey(k);
    }
    // Undocked from the rover it was laid out on (docked, it stands on the
    // other's roof), the rover is set down on the ground beside it again.
    bool undockAndSetDown(OBJHANDLE rover, const VECTOR3 &at) {
        if (!world.undock(rover, 0)) return false;
        world.setAttitude(rover, MATRIX3{{1, 0, 0, 0, 1, 0, 0, 0, 1}});
        world.setPosition(rover, at);
        world.setVelocity(rover, _V(0, 0, 0));
        world.setAngularVelocity(rover, _V(0, 0, 0));
        return world.setLanded(rover);
    }
    // The member leaves on EVA and stands at the rover's EVA position.
    OBJHANDLE eva(OBJHANDLE rover, const std::string &walkerName) {
        key(rover, OAPI_KEY_E);
        Vessel *w = world.findByName(walkerName);
        EXPECT_NE(w, nullptr) << walkerName << " " << world.debugText();
        return w != nullptr ? w->handle : nullptr;
    }
    // Rover A, Ann aboard, docked to rover B, whose Bo has gone out on EVA:
    // A sends Ann across, and her transfer crew vessel waits for B's scan.
    struct AnnSent {
        OBJHANDLE a = nullptr, b = nullptr, bo = nullptr;
    };
    AnnSent sendAnnToB(const std::string &aName = "Rover A", const std::string &bName = "Rover B") {
        AnnSent s;
        s.a = rover(aName, "DUSTRIDER", kAnn, _V(0, 0, 0));
        s.b = rover(bName, "RIDERUMMU", kBo, _V(3, 0, 0));
        s.bo = eva(s.b, "UMmu_Doc-Bo_Rand");
        EXPECT_TRUE(world.dock(s.a, 0, s.b, 0));
        key(s.a, OAPI_KEY_E);
        std::string carrier = "UMmuT" + bName;
        std::replace(carrier.begin(), carrier.end(), ' ', '_');
        EXPECT_TRUE(exists(carrier)) << world.debugText();
        return s;
    }
    // The walking crew vessel is 1 m above the rover's centre, in its
    // airlock box, wherever the rover stands (docked, it stands upside down
    // on the other's roof: 1 m above it is outside the other's box), and asks
    // to board.
    void board(OBJHANDLE walker, OBJHANDLE rover) {
        const VECTOR3 at = world.find(rover)->position;
        board(walker, _V(at.x, at.y + 1, at.z));
    }
    // The walking crew vessel stands there and asks to board.
    void board(OBJHANDLE walker, VECTOR3 pos) {
        ASSERT_TRUE(world.setPosition(walker, pos));
        ASSERT_EQ(world.vesselCommand(walker, "board"), 1);
    }
    bool exists(const std::string &name) { return world.findByName(name) != nullptr; }

    // The rover's saved crew lines.
    std::vector<std::string> crew(OBJHANDLE rover) {
        std::vector<std::string> lines;
        for (const std::string &l : world.saveVesselLines(rover))
            if (l.find("UMMUCREW") != std::string::npos) lines.push_back(l);
        return lines;
    }
    // How many rovers in the world have the member aboard.
    int aboard(const std::string &member) {
        int n = 0;
        for (OBJHANDLE h : world.vessels()) {
            const std::string &cls = world.find(h)->className;
            if (cls != "DUSTRIDER" && cls != "RIDERUMMU") continue;
            for (const std::string &l : crew(h)) n += l.find(member) != std::string::npos;
        }
        return n;
    }
    std::string named(OBJHANDLE h) { return h != nullptr && world.find(h) ? world.find(h)->name : "(gone)"; }
    OBJHANDLE handle(const std::string &name) {
        Vessel *v = world.findByName(name);
        return v != nullptr ? v->handle : nullptr;
    }
    // The scenario saved as it stands, and loaded again as a new session:
    // every handle from before is gone; only the files on disk carry over.
    std::string reload() {
        const std::string saved = world.saveScenarioText();
        world.endSession();
        std::string error;
        EXPECT_TRUE(world.loadScenarioText(saved, &error)) << error;
        return saved;
    }
    // How many rovers' saved blocks hold the member as on his way to them.
    int arriving(const std::string &member) {
        int n = 0;
        for (OBJHANDLE h : world.vessels())
            for (const std::string &l : world.saveVesselLines(h))
                n += l.find("UMMUTRANSFER") != std::string::npos && l.find(member) != std::string::npos;
        return n;
    }

    testsupport::ScratchDir dir;  // the working directory, before the world
    sim::World world;
};

// ---------------------------------------------------------------- two rovers, one walker

TEST(CrewFaults, OneWalkerInTwoAirlocksInOneStepBoardsOnlyOne) {
    // The rovers' boxes (-2 .. 2 m on each axis) overlap between x = 1 and 2.
    struct Case {
        const char *first, *second;
    } cases[] = {
        {"DUSTRIDER", "RIDERUMMU"},  // module-wide state apart
        {"RIDERUMMU", "DUSTRIDER"},
        {"DUSTRIDER", "DUSTRIDER"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        FaultWorld w;
        OBJHANDLE a = w.rover("Rover A", c.first, kAnn, _V(0, 0, 0));
        OBJHANDLE b = w.rover("Rover B", c.second, kBo, _V(3, 0, 0));
        OBJHANDLE ann = w.eva(a, "UMmu_Eng-Ann_Lee");
        w.eva(b, "UMmu_Doc-Bo_Rand");  // both rovers now have a free seat
        w.board(ann, _V(1.5, 0, 0.5));
        w.world.step();
        EXPECT_EQ(w.aboard("Ann_Lee"), 1) << "A: " << w.crew(a).size() << ", B: " << w.crew(b).size();
        EXPECT_FALSE(w.exists("UMmu_Eng-Ann_Lee"));
        EXPECT_TRUE(w.exists("UMmu_Doc-Bo_Rand"));  // not asking to board: left alone
        // The rover that did not get her still takes the next one.
        w.board(w.world.findByName("UMmu_Doc-Bo_Rand")->handle, _V(1.5, 0, -0.5));
        w.world.step();
        EXPECT_EQ(w.aboard("Ann_Lee") + w.aboard("Bo_Rand"), 2);
        EXPECT_EQ(w.crew(a).size() + w.crew(b).size(), 2u);
    }
}

// ---------------------------------------------------------------- deletions

TEST(CrewFaults, VesselsDeletedInAnyOrderOrFromInsideAStepLeaveNoMemberTwiceAndNoDanglingTake) {
    // Rover A holds a walker asking to board in its box; rover B stands
    // 3 m away. A vessel is deleted between steps or by the fixture's
    // vessel from inside the step, before or after the rover in the host's
    // list. A deleted rover gets no post-step and so takes nobody; a
    // deleted walker is still in the list until the step ends.
    enum Where { kNowhere, kOnA, kOnB, kStillWalking };
    struct Case {
        const char *what;
        const char *killer;  // the fixture vessel's name, or null: deleted between steps
        bool killerFirst;    // the killer stands before the rovers in the host's list
        std::vector<const char *> victims;  // deleted between steps, in this order
        Where annEnds;       // after the walker, if still there, walks to rover B
    } cases[] = {
        {"rover A between steps", nullptr, false, {"Rover A"}, kOnB},
        {"rover A in the pre-step", "killpre Rover A", false, {}, kOnB},
        {"rover A in an earlier post-step", "killpost Rover A", true, {}, kOnB},
        {"rover A in a later post-step", "killpost Rover A", false, {}, kNowhere},  // went with A
        {"the walker between steps", nullptr, false, {"UMmu_Eng-Ann_Lee"}, kOnA},
        {"the walker in the pre-step", "killpre UMmu_Eng-Ann_Lee", false, {}, kOnA},
        {"the walker in an earlier post-step", "killpost UMmu_Eng-Ann_Lee", true, {}, kOnA},
        {"the walker in a later post-step", "killpost UMmu_Eng-Ann_Lee", false, {}, kOnA},
        {"rover B, then rover A", nullptr, false, {"Rover B", "Rover A"}, kStillWalking},
        {"rover A, then rover B", nullptr, false, {"Rover A", "Rover B"}, kStillWalking},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FaultWorld w;
        if (c.killer != nullptr && c.killerFirst) w.fault(c.killer, _V(50, 0, 0));
        OBJHANDLE a = w.rover("Rover A", "DUSTRIDER", kAnn, _V(0, 0, 0));
        OBJHANDLE b = w.rover("Rover B", "RIDERUMMU", kBo, _V(6, 0, 0));
        OBJHANDLE ann = w.eva(a, "UMmu_Eng-Ann_Lee");
        w.eva(b, "UMmu_Doc-Bo_Rand");  // a free seat on B; Bo's walker does not ask to board
        if (c.killer != nullptr && !c.killerFirst) w.fault(c.killer, _V(50, 0, 0));
        w.board(ann, _V(-1, 0, 1));
        for (const char *victim : c.victims) w.world.deleteVessel(w.world.findByName(victim)->handle);
        w.world.step();
        if (w.world.find(ann) != nullptr) {
            w.board(ann, _V(6.5, 0, 0));
            w.world.step();
        }
        w.world.run(2);
        const bool onA = w.world.find(a) != nullptr && w.crew(a).size() == 1;
        const bool onB = w.world.find(b) != nullptr && w.crew(b).size() == 1;
        EXPECT_EQ(onA, c.annEnds == kOnA);
        EXPECT_EQ(onB, c.annEnds == kOnB);
        EXPECT_EQ(w.world.find(ann) != nullptr, c.annEnds == kStillWalking);
        EXPECT_LE(w.aboard("Ann_Lee"), 1);
    }
}

// ---------------------------------------------------------------- focus

TEST(CrewFaults, FocusLostInTheStepInWhichTheRoverWritesItsStatusLeavesNoStaleText) {
    for (const bool thiefFirst : {true, false}) {
        SCOPED_TRACE(thiefFirst ? "the focus taken before the rover's update" : "taken after it");
        FaultWorld w;
        OBJHANDLE thief = thiefFirst ? w.fault("thief", _V(40, 0, 0)) : nullptr;
        OBJHANDLE a = w.rover("Rover A", "DUSTRIDER", kAnn, _V(0, 0, 0));
        if (!thiefFirst) thief = w.fault("thief", _V(40, 0, 0));
        w.key(a, OAPI_KEY_S);  // the crew report, shown at the rover's next update
        w.world.step();
        EXPECT_EQ(w.world.focus(), thief);
        EXPECT_EQ(w.world.debugText(), "");
        w.world.step();
        EXPECT_EQ(w.world.debugText(), "");
        // Back in focus, the rover shows its line again.
        w.world.setFocus(a);
        w.world.step();
        EXPECT_NE(w.world.debugText().find("souls aboard ship Rover A"), std::string::npos) << w.world.debugText();
    }
}

// ---------------------------------------------------------------- created in a step

TEST(CrewFaults, CrewVesselCreatedInsideAStepBoardsOnce) {
    for (const bool makerFirst : {true, false}) {
        SCOPED_TRACE(makerFirst ? "created before the rover's update" : "created after it");
        FaultWorld w;
        // The fixture vessel stands in both rovers' boxes and creates the
        // walker there in its first post-step.
        if (makerFirst) w.fault("maker", _V(1.5, 0, 0.5));
        OBJHANDLE a = w.rover("Rover A", "DUSTRIDER", kAnn, _V(0, 0, 0));
        OBJHANDLE b = w.rover("Rover B", "RIDERUMMU", kBo, _V(3, 0, 0));
        if (!makerFirst) w.fault("maker", _V(1.5, 0, 0.5));
        w.eva(a, "UMmu_Eng-Ann_Lee");
        w.eva(b, "UMmu_Doc-Bo_Rand");
        w.world.step();
        // Made before the rovers' updates, it is taken in that very step.
        EXPECT_EQ(w.exists("UMmu_Eng-Kai_Ro"), !makerFirst);
        w.world.run(2);
        EXPECT_FALSE(w.exists("UMmu_Eng-Kai_Ro"));
        EXPECT_EQ(w.aboard("Kai_Ro-40-70-75"), 1);
        EXPECT_EQ(w.aboard("Ann_Lee") + w.aboard("Bo_Rand"), 0);  // their walkers did not ask
    }
}

// ---------------------------------------------------------------- exchange files

// Ways a host-style file can be kept from being written: made from what
// is on disk (the tests run as root, so permission bits stop nothing).
// Some can be made on one kind of system only; elsewhere the case reports
// itself skipped with the reason.
struct FileFault {
    const char *name;
    // Makes the fault; what it returns keeps the fault in place while it lives.
    std::shared_ptr<void> (*make)(const testsupport::ScratchDir &, const char *file);
    const char *notHere;  // why the fault cannot be made on this system, or null
};

#ifdef _WIN32
// The file held open by another program that shares it with nobody: every
// other open of it fails until that program lets go.
std::shared_ptr<void> holdUnshared(const testsupport::ScratchDir &d, const char *f) {
    const std::string path = (fs::path(d.path()) / f).string();
    const int fd = _sopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY, _SH_DENYRW, _S_IREAD | _S_IWRITE);
    EXPECT_GE(fd, 0) << path;
    return std::shared_ptr<void>(nullptr, [fd](void *) {
        if (fd >= 0) _close(fd);
    });
}
#endif

const FileFault kUnwritable[] = {
    {"FolderInItsPlace",
     [](const testsupport::ScratchDir &d, const char *f) {
         fs::create_directory(fs::path(d.path()) / f);
         return std::shared_ptr<void>();
     },
     nullptr},
#ifdef _WIN32
    {"FileWhereItsFolderShouldBe", nullptr,
     "the file system ignores letter case: no file config can stand beside the folder Config of the class "
     "configurations"},
    {"FullDisk", nullptr, "Windows has no device that takes no bytes, as /dev/full does"},
    {"LinkIntoAMissingFolder", nullptr, "this C++ library makes no symbolic links on Windows"},
    {"HeldOpenSharingNothing", holdUnshared, nullptr},
#else
    {"FileWhereItsFolderShouldBe",
     // "config" matches exactly before "Config" is looked up without regard to case.
     [](const testsupport::ScratchDir &d, const char *) {
         d.write("config", "not a folder\n");
         return std::shared_ptr<void>();
     },
     nullptr},
    {"FullDisk",
     [](const testsupport::ScratchDir &d, const char *f) {
         fs::create_symlink("/dev/full", fs::path(d.path()) / f);
         return std::shared_ptr<void>();
     },
     nullptr},
    {"LinkIntoAMissingFolder",
     [](const testsupport::ScratchDir &d, const char *f) {
         fs::create_symlink(fs::path(d.path()) / "missing" / "x.cfg", fs::path(d.path()) / f);
         return std::shared_ptr<void>();
     },
     nullptr},
    {"HeldOpenSharingNothing", nullptr,
     "POSIX systems lock no file against other programs: one held open by another program is written all the same"},
#endif
};

// The case by its name in the test list, not its bytes.
void PrintTo(const FileFault &fault, std::ostream *out) { *out << fault.name; }

class UnwritableExchangeFile : public testing::TestWithParam<FileFault> {};

INSTANTIATE_TEST_SUITE_P(CrewFaults, UnwritableExchangeFile, testing::ValuesIn(kUnwritable),
                         [](const testing::TestParamInfo<FileFault> &info) { return std::string(info.param.name); });

TEST_P(UnwritableExchangeFile, TransferKeepsTheMemberAboard) {
    const FileFault &fault = GetParam();
    if (fault.make == nullptr) GTEST_SKIP() << fault.notHere;
    FaultWorld w;
    OBJHANDLE a = w.rover("Rover A", "DUSTRIDER", kAnn, _V(0, 0, 0));
    OBJHANDLE b = w.rover("Rover B", "RIDERUMMU", kBo, _V(3, 0, 0));
    w.eva(b, "UMmu_Doc-Bo_Rand");  // a free seat on B
    ASSERT_TRUE(w.world.dock(a, 0, b, 0));
    const std::shared_ptr<void> held = fault.make(w.dir, kTransferFile);
    w.key(a, OAPI_KEY_E);
    EXPECT_FALSE(w.exists("UMmuTRover_B"));
    w.world.step();  // the rover shows its status line
    EXPECT_NE(w.world.debugText().find("Misc error"), std::string::npos) << w.world.debugText();
    w.world.run(2);
    EXPECT_EQ(w.crew(a).size(), 1u);
    EXPECT_EQ(w.crew(b).size(), 0u);
    EXPECT_EQ(w.aboard("Ann_Lee"), 1);
}

TEST_P(UnwritableExchangeFile, EvaAndEjectionKeepTheMemberAboard) {
    // The crew vessel would learn who it carries from that file alone.
    const FileFault &fault = GetParam();
    if (fault.make == nullptr) GTEST_SKIP() << fault.notHere;
    FaultWorld w;
    OBJHANDLE a = w.rover("Rover A", "DUSTRIDER", kAnn, _V(0, 0, 0));
    const std::shared_ptr<void> held = fault.make(w.dir, kEvaFile);
    for (DWORD k : {OAPI_KEY_E, OAPI_KEY_ESCAPE}) {
        SCOPED_TRACE(k == OAPI_KEY_E ? "EVA" : "ejection");
        w.key(a, OAPI_KEY_1);
        EXPECT_EQ(w.key(a, k), 1);
        EXPECT_FALSE(w.exists("UMmu_Eng-Ann_Lee"));
        w.world.step();
        if (k == OAPI_KEY_E) {
            EXPECT_EQ(w.world.debugText().rfind("Misc error with UMMU See ", 0), 0u) << w.world.debugText();
        }
        EXPECT_EQ(w.crew(a), std::vector<std::string>{"  " + std::string(kAnn)});
        EXPECT_EQ(w.world.find(a)->emptyMass, 180.0);  // bare 100 kg and Ann's 80
    }
    w.key(a, OAPI_KEY_1);  // she is still the one selected
    w.world.step();
    EXPECT_NE(w.world.debugText().find("Slot 0  Eng \"Ann Lee\" aged 35"), std::string::npos) << w.world.debugText();
}

// The crew add-on's module is there but not its crew vessel class, which a
// host asked for ends the whole simulation: key E is refused like any
// failed spawn, nothing is asked of the host, and the member stays aboard.
TEST(CrewFaults, CrewVesselClassNotInstalledRefusesTheEvaAndKeepsTheMemberAboard) {
    FaultWorld w;
    fs::remove(fs::path(w.dir.path()) / "Config" / "Vessels" / "UMmu.cfg");
    OBJHANDLE a = w.rover("Rover A", "DUSTRIDER", kAnn, _V(0, 0, 0));
    EXPECT_EQ(w.key(a, OAPI_KEY_E), 1);
    w.world.step();
    EXPECT_EQ(w.world.debugText().rfind("Misc error with UMMU See ", 0), 0u) << w.world.debugText();
    EXPECT_FALSE(w.exists("UMmu_Eng-Ann_Lee"));
    for (const sim::LogEntry &e : w.world.log())
        EXPECT_EQ(e.text.find("UMmu_"), std::string::npos) << "the host was asked: " << e.text;
    w.world.run(2);
    EXPECT_EQ(w.crew(a), std::vector<std::string>{std::string("  ") + kAnn});
}

TEST(CrewFaults, TransferFileGoneBeforeTheReceiverReadsItAddsNobodyAndClearsTheWay) {
    struct Case {
        const char *what;
        void (*spoil)(const testsupport::ScratchDir &);
    } cases[] = {
        {"deleted", [](const testsupport::ScratchDir &d) { fs::remove(fs::path(d.path()) / kTransferFile); }},
        {"a folder put in its place",
         [](const testsupport::ScratchDir &d) {
             fs::remove(fs::path(d.path()) / kTransferFile);
             fs::create_directory(fs::path(d.path()) / kTransferFile);
         }},
        {"cut short", [](const testsupport::ScratchDir &d) {
             fs::resize_file(fs::path(d.path()) / kTransferFile, 60);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FaultWorld w;
        const auto [a, b, bo] = w.sendAnnToB();
        ASSERT_TRUE(w.dir.exists(kTransferFile));
        c.spoil(w.dir);
        w.world.step();
        EXPECT_FALSE(w.exists("UMmuTRover_B"));
        EXPECT_EQ(w.crew(b).size(), 0u);  // nobody made up from old bytes
        EXPECT_EQ(w.aboard("Ann_Lee"), 0);
        // Nothing blocks the receiver's next arrival.
        w.board(bo, b);
        w.world.step();
        EXPECT_EQ(w.aboard("Bo_Rand"), 1);
    }
}

// ---------------------------------------------------------------- the 101st rover

TEST(CrewFaults, TheHundredAndFirstRoverOfAModuleStaysWithoutCrewAndTouchesNoOtherRover) {
    FaultWorld w;
    std::vector<OBJHANDLE> rovers;
    for (int i = 0; i < 100; ++i) {
        rovers.push_back(w.rover("R" + std::to_string(i), "DUSTRIDER", kAnn, _V(10.0 * i, 0, 0)));
        if (i % 10 == 3) w.world.deleteVessel(rovers.back());  // deleted rovers keep their entries
    }
    w.world.step();
    OBJHANDLE last = w.rover("R100", "DUSTRIDER", kAnn, _V(-20, 0, 0));
    OBJHANDLE other = w.rover("Other", "RIDERUMMU", kBo, _V(-40, 0, 0));
    // What the first and the last rover that started publish.
    auto airlock = [&](OBJHANDLE h) {
        const Vessel &v = *w.world.find(h);
        EXPECT_EQ(v.childPoints.size(), 1u);
        return v.childPoints.empty() ? _V(-1, -1, -1) : v.childPoints[0]->rot;
    };
    const VECTOR3 first = airlock(rovers[0]), last99 = airlock(rovers[99]);

    w.world.setFocus(last);
    w.world.createVisual(last);
    w.world.step();
    EXPECT_NE(w.world.debugText().find("Misc error with UMMU"), std::string::npos) << w.world.debugText();
    Vessel &r100 = *w.world.find(last);
    EXPECT_EQ(r100.childPoints.size(), 0u);  // no "UMmu" point of its own
    EXPECT_EQ(r100.emptyMass, 100.0);        // bare: nobody aboard
    for (DWORD k : {OAPI_KEY_D, OAPI_KEY_E, OAPI_KEY_ESCAPE}) w.key(last, k);
    EXPECT_EQ(w.crew(last).size(), 0u);
    EXPECT_FALSE(w.exists("UMmu_Eng-Ann_Lee"));
    for (auto [h, before] : {std::pair{rovers[0], first}, std::pair{rovers[99], last99}}) {
        const VECTOR3 now = airlock(h);
        EXPECT_EQ(now.x, before.x);  // the airlock key reached no other rover
        EXPECT_EQ(now.z, before.z);
    }
    // The other deliverable's rovers count on their own.
    EXPECT_EQ(w.world.find(other)->childPoints.size(), 1u);
    OBJHANDLE bo = w.eva(other, "UMmu_Doc-Bo_Rand");
    // A walker in the 101st rover's box stays out.
    w.board(bo, _V(-20, 0, 1));
    w.world.run(2);
    EXPECT_TRUE(w.exists("UMmu_Doc-Bo_Rand"));
    // Every rover that started still takes its own back.
    ASSERT_TRUE(w.world.setPosition(bo, _V(-40, 0, 1)));
    OBJHANDLE ann = w.eva(rovers[0], "UMmu_Eng-Ann_Lee");
    w.board(ann, _V(0, 0, 1));
    w.world.run(2);
    EXPECT_EQ(w.crew(rovers[0]).size(), 1u);
    EXPECT_EQ(w.crew(other).size(), 1u);
    EXPECT_EQ(w.aboard("Ann_Lee"), 100 - 10);
}

// ---------------------------------------------------------------- transfers

TEST(CrewFaults, DockedPartnerDeletedWhileATransferIsInFlightBlocksNoOtherArrival) {
    // A sends Ann to B; B goes before its scan takes her. Ann goes with B
    // (as B's crew does). The crew vessel addressed to B is left behind: it
    // must not stop the arrivals of every other rover for good.
    struct Case {
        const char *what;
        const char *killer;  // the fixture vessel deleting B inside the step, or null
        bool beforeTheKey;   // B deleted (marked) before A's key
    } cases[] = {
        {"B deleted after the key", nullptr, false},
        {"B deleted before the key, removed after it", nullptr, true},
        {"B deleted inside the step, before its scan", "killpre Rover B", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FaultWorld w;
        OBJHANDLE a = w.rover("Rover A", "DUSTRIDER", kAnn, _V(0, 0, 0));
        OBJHANDLE b = w.rover("Rover B", "RIDERUMMU", kBo, _V(3, 0, 0));
        OBJHANDLE third = w.rover("Third", "RIDERUMMU", "UMMUCREW Pilo-Cy_Dunn-30-60-70", _V(20, 0, 0));
        w.eva(b, "UMmu_Doc-Bo_Rand");
        OBJHANDLE cy = w.eva(third, "UMmu_Pilo-Cy_Dunn");
        ASSERT_TRUE(w.world.dock(a, 0, b, 0));
        if (c.killer != nullptr) w.fault(c.killer, _V(50, 0, 0));
        if (c.beforeTheKey) w.world.deleteVessel(b);
        w.key(a, OAPI_KEY_E);
        if (!c.beforeTheKey && c.killer == nullptr) w.world.deleteVessel(b);
        w.world.step();
        EXPECT_NE(w.world.debugText().find("Transfer to docked ship Ok"), std::string::npos);
        EXPECT_EQ(w.world.find(b), nullptr);
        EXPECT_TRUE(w.exists("UMmuTRover_B"));
        EXPECT_EQ(w.crew(a).size(), 0u);
        EXPECT_EQ(w.aboard("Ann_Lee"), 0);
        // A walker later in the host's list than that crew vessel boards
        // the third rover.
        w.world.deleteVessel(cy);
        w.world.step();
        w.fault("maker", _V(20, 0, 1));
        w.world.run(3);
        ASSERT_EQ(w.crew(third).size(), 1u);
        EXPECT_NE(w.crew(third)[0].find("Kai_Ro"), std::string::npos);
        // Nor does it hold up the next transfer.
        ASSERT_TRUE(w.world.dock(third, 0, a, 0));
        w.key(third, OAPI_KEY_E);
        w.world.step();
        EXPECT_EQ(w.crew(a).size(), 1u) << w.world.debugText();
    }
}

TEST(CrewFaults, ASecondTransferWaitsUntilTheFirstHasArrived) {
    // Two docked pairs share the one transfer exchange file: a second
    // transfer before the first has arrived would overwrite its record.
    FaultWorld w;
    OBJHANDLE a = w.rover("A", "DUSTRIDER", kAnn, _V(0, 0, 0));
    OBJHANDLE b = w.rover("B", "RIDERUMMU", kBo, _V(3, 0, 0));
    OBJHANDLE c = w.rover("C", "RIDERUMMU", "UMMUCREW Pilo-Cy_Dunn-30-60-70", _V(20, 0, 0));
    OBJHANDLE d = w.rover("D", "DUSTRIDER", "UMMUCREW Sci-Di_Hale-44-66-55", _V(23, 0, 0));
    w.eva(b, "UMmu_Doc-Bo_Rand");
    w.eva(d, "UMmu_Sci-Di_Hale");
    ASSERT_TRUE(w.world.dock(a, 0, b, 0));
    ASSERT_TRUE(w.world.dock(c, 0, d, 0));
    w.key(a, OAPI_KEY_E);
    ASSERT_TRUE(w.exists("UMmuTB"));
    w.key(c, OAPI_KEY_E);
    EXPECT_FALSE(w.exists("UMmuTD"));
    w.world.step();
    EXPECT_NE(w.world.debugText().find("Misc error"), std::string::npos) << w.world.debugText();
    EXPECT_EQ(w.crew(c).size(), 1u);  // Cy stays until the way is free
    w.key(c, OAPI_KEY_E);
    ASSERT_TRUE(w.exists("UMmuTD"));
    w.world.step();
    ASSERT_EQ(w.crew(b).size(), 1u);
    ASSERT_EQ(w.crew(d).size(), 1u);
    EXPECT_NE(w.crew(b)[0].find("Ann_Lee-35-72-80"), std::string::npos) << w.crew(b)[0];
    EXPECT_NE(w.crew(d)[0].find("Cy_Dunn-30-60-70"), std::string::npos) << w.crew(d)[0];
    EXPECT_EQ(w.crew(a).size() + w.crew(c).size(), 0u);
}

TEST(CrewFaults, BothDeliverablesLoadedWithCrewsMovingBetweenThem) {
    FaultWorld w;
    OBJHANDLE dusty = w.rover("Dusty", "DUSTRIDER", kAnn, _V(0, 0, 0));
    OBJHANDLE rider = w.rover("Rider", "RIDERUMMU", kBo, _V(3, 0, 0));
    // Everyone is in exactly one place at every moment (aboard one rover,
    // in one crew vessel, or in flight to a ship), and each rover weighs
    // its bare 100 kg plus the weights in its crew lines.
    auto everyoneOnce = [&](const char *when, int annInFlight) {
        SCOPED_TRACE(when);
        EXPECT_EQ(w.aboard("Ann_Lee") + w.exists("UMmu_Eng-Ann_Lee") + annInFlight, 1);
        EXPECT_EQ(w.aboard("Bo_Rand") + w.exists("UMmu_Doc-Bo_Rand"), 1);
        for (OBJHANDLE h : {dusty, rider}) {
            double kg = 100.0;
            for (const std::string &l : w.crew(h)) kg += std::stod(l.substr(l.rfind('-') + 1));
            EXPECT_EQ(w.world.find(h)->emptyMass, kg) << w.named(h);
        }
    };
    everyoneOnce("at the start", 0);
    OBJHANDLE bo = w.eva(rider, "UMmu_Doc-Bo_Rand");
    everyoneOnce("Bo out", 0);
    ASSERT_TRUE(w.world.dock(dusty, 0, rider, 0));
    w.key(dusty, OAPI_KEY_E);  // Ann across to Rider
    ASSERT_TRUE(w.exists("UMmuTRider"));
    everyoneOnce("Ann in flight to Rider", 1);
    w.world.step();
    ASSERT_EQ(w.crew(rider).size(), 1u);
    everyoneOnce("Ann aboard Rider", 0);
    w.key(rider, OAPI_KEY_E);  // and back
    ASSERT_TRUE(w.exists("UMmuTDusty"));
    everyoneOnce("Ann in flight to Dusty", 1);
    w.world.step();
    ASSERT_EQ(w.crew(dusty).size(), 1u);
    everyoneOnce("Ann back aboard Dusty", 0);
    // Bo walks into the overlap of both boxes while they are docked.
    w.board(bo, _V(1.5, 0, 0));
    w.world.step();
    everyoneOnce("Bo aboard Rider", 0);
    ASSERT_EQ(w.crew(rider).size(), 1u);  // Dusty is full
    EXPECT_EQ(w.crew(rider)[0], "  UMMUCREW Doc-Bo_Rand-50-61-90");
    EXPECT_EQ(w.crew(dusty)[0], "  UMMUCREW Eng-Ann_Lee-35-72-80");
}

// ---------------------------------------------------------------- saved and loaded again

TEST(CrewFaults, ATransferInFlightWhenSavedArrivesOnceAfterTheReload) {
    // A sends Ann to B, and the scenario is saved before B takes her:
    // straight after the send, with B's airlock closed, with B's seat taken
    // by Bo walking back in, or saved and then taken in the same session
    // (the transfer file is gone by the time the earlier save is loaded).
    enum Wait { kNoWait, kAirlockClosed, kSeatTaken, kArrivedAfterTheSave };
    const struct Case {
        const char *what;
        Wait wait;
    } cases[] = {
        {"saved in the step of the send", kNoWait},
        {"saved with B's airlock closed", kAirlockClosed},
        {"saved with B's seat taken", kSeatTaken},
        {"the earlier save loaded after she arrived", kArrivedAfterTheSave},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FaultWorld w;
        auto [a, b, bo] = w.sendAnnToB();
        if (c.wait == kAirlockClosed) w.key(b, OAPI_KEY_D);
        if (c.wait == kSeatTaken) {
            w.board(bo, b);
            w.world.step();
            ASSERT_EQ(w.aboard("Bo_Rand"), 1);
        }
        EXPECT_EQ(w.arriving("Eng-Ann_Lee-35-72-80"), 1);
        std::string saved = w.world.saveScenarioText();
        if (c.wait == kArrivedAfterTheSave) {
            w.world.step();
            ASSERT_EQ(w.aboard("Ann_Lee"), 1);
            ASSERT_FALSE(w.dir.exists(kTransferFile));
        }
        w.world.endSession();
        std::string error;
        ASSERT_TRUE(w.world.loadScenarioText(saved, &error)) << error;
        // Loaded: on her way to B, nowhere else.
        EXPECT_EQ(w.aboard("Ann_Lee"), 0);
        EXPECT_EQ(w.arriving("Eng-Ann_Lee-35-72-80"), 1);
        b = w.handle("Rover B");
        if (c.wait == kSeatTaken) {
            w.world.run(3);
            EXPECT_EQ(w.arriving("Ann_Lee"), 1);  // waiting for the seat
            EXPECT_TRUE(w.exists("UMmuTRover_B"));
            ASSERT_TRUE(w.undockAndSetDown(b, _V(3, 0, 0)));  // so that Bo goes out, not across
            w.eva(b, "UMmu_Doc-Bo_Rand");
        }
        w.world.run(2);
        EXPECT_EQ(w.aboard("Ann_Lee"), 1);
        EXPECT_EQ(w.arriving("Ann_Lee"), 0);
        ASSERT_EQ(w.crew(b).size(), 1u);
        EXPECT_EQ(w.crew(b)[0], "  " + std::string(kAnn));
        EXPECT_EQ(w.world.find(b)->emptyMass, 180.0);
        EXPECT_FALSE(w.exists("UMmuTRover_B"));
        EXPECT_EQ(w.crew(w.handle("Rover A")).size(), 0u);
        // Once: a further save and load brings her back aboard B alone.
        w.reload();
        w.world.run(2);
        EXPECT_EQ(w.aboard("Ann_Lee"), 1);
        EXPECT_EQ(w.arriving("Ann_Lee"), 0);
    }
}

TEST(CrewFaults, AfterTheReloadTransfersWaitForTheOneBroughtBackAndNothingElseDoes) {
    // B's seat is taken when the scenario is saved with Ann on her way.
    FaultWorld w;
    auto [a, b, bo] = w.sendAnnToB("A", "B");
    w.rover("C", "RIDERUMMU", "UMMUCREW Pilo-Cy_Dunn-30-60-70", _V(20, 0, 0));
    w.rover("D", "DUSTRIDER", "UMMUCREW Sci-Di_Hale-44-66-55", _V(23, 0, 0));
    w.board(bo, b);
    w.world.step();
    w.reload();
    a = w.handle("A");
    b = w.handle("B");
    OBJHANDLE c = w.handle("C"), d = w.handle("D");
    // B publishes no free seat: its one seat is taken, and Ann's is kept.
    EXPECT_EQ(w.world.find(b)->childPoints[0]->rot.z, 0.0);
    // Di leaves D; Cy goes across from C to D, the file now his.
    w.eva(d, "UMmu_Sci-Di_Hale");
    ASSERT_TRUE(w.world.dock(c, 0, d, 0));
    w.key(c, OAPI_KEY_E);
    ASSERT_TRUE(w.exists("UMmuTD")) << w.world.debugText();
    w.world.step();
    EXPECT_EQ(w.aboard("Cy_Dunn-30-60-70"), 1);
    // Bo leaves B: Ann takes the seat kept for her, not Bo walking back in.
    ASSERT_TRUE(w.undockAndSetDown(b, _V(3, 0, 0)));
    w.eva(b, "UMmu_Doc-Bo_Rand");
    EXPECT_EQ(w.world.find(b)->childPoints[0]->rot.z, 0.0);  // the free seat is Ann's
    w.board(w.handle("UMmu_Doc-Bo_Rand"), b);
    w.world.step();
    ASSERT_EQ(w.crew(b).size(), 1u);
    EXPECT_EQ(w.crew(b)[0], "  " + std::string(kAnn));
    EXPECT_TRUE(w.exists("UMmu_Doc-Bo_Rand"));
    EXPECT_EQ(w.arriving("Ann_Lee"), 0);
    EXPECT_EQ(w.crew(a).size(), 0u);
}

TEST(CrewFaults, ACrewVesselBroughtBackWithoutItsRecordIsRemovedAndBlocksNothing) {
    // The transfer file is gone before the save (entry 15: nobody can be
    // vouched for), so the save holds the crew vessel but no member on his
    // way. After the load the receiver removes it; a new transfer goes.
    FaultWorld w;
    auto [a, b, bo] = w.sendAnnToB();
    w.board(bo, b);
    w.world.step();
    fs::remove(fs::path(w.dir.path()) / kTransferFile);
    EXPECT_EQ(w.arriving("Ann_Lee"), 0);
    w.reload();
    ASSERT_TRUE(w.exists("UMmuTRover_B"));
    b = w.handle("Rover B");
    ASSERT_TRUE(w.undockAndSetDown(b, _V(3, 0, 0)));
    w.eva(b, "UMmu_Doc-Bo_Rand");  // a free seat: the receiver looks
    w.world.run(2);
    EXPECT_FALSE(w.exists("UMmuTRover_B"));
    EXPECT_EQ(w.crew(b).size(), 0u);
    w.key(b, OAPI_KEY_E);  // nobody aboard: nothing to send
    OBJHANDLE bo2 = w.handle("UMmu_Doc-Bo_Rand");
    w.board(bo2, b);
    w.world.run(2);
    EXPECT_EQ(w.aboard("Bo_Rand"), 1);
}

}  // namespace
