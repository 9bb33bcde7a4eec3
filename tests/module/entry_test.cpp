// Module entry: both deliverables load through the stand-in host's loader,
// their glue registers them before any rover exists, the three entry points
// behave as the host relies on, and unloading runs the kept exit routine.
//
// The rover's data members are read through vessel/rover.h compiled as
// DUSTRIDER1 builds it; its functions stay hidden in the module, so only
// data is touched here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "sim/library.h"
#include "sim/world.h"
#include "test_support.h"
#include "vessel/rover.h"

namespace {

// Zeroes the whole struct before setting status, so createVessel is never handed an indeterminate
// field.
VESSELSTATUS landed() {
    VESSELSTATUS s;
    std::memset(&s, 0, sizeof s);
    s.status = 1;
    return s;
}

// Each test gets a fresh fixture, and so its own folder and world. dir is declared before world
// and is therefore destroyed after it, so the folder outlasts the world that loads from it.
// linkRuntime runs once both members exist and before the test body.
class Entry : public ::testing::Test {
protected:
    Entry() { dir.linkRuntime(); }
    testsupport::ScratchDir dir;
    sim::World world;
};

TEST_F(Entry, BothDeliverablesLoadThroughTheLoader) {
    struct Case {
        const char *className, *file;
    };
    std::vector<sim::LoadedModule *> loaded;
    for (Case c : {Case{"DUSTRIDER", "DUSTRIDER1"}, Case{"RIDERUMMU", "RIDERUMMU"}}) {
        sim::LoadResult r = world.moduleForClass(c.className);
        // Must be an ASSERT, as the lines below dereference the module; the loader's own error
        // text explains a failure.
        ASSERT_NE(r.module, nullptr) << r.error;
        EXPECT_NE(r.module->path.find(testsupport::moduleFile(c.file)), std::string::npos) << r.module->path;
        EXPECT_TRUE(r.module->ovcInit && r.module->ovcExit && r.module->getModuleVersion);
        std::string error;
        OBJHANDLE h = world.createVessel(std::string("R-") + c.className, c.className, landed(), &error);
        ASSERT_NE(h, nullptr) << error;
        EXPECT_STREQ(oapiGetVesselInterface(h)->GetClassNameA(), c.className);
        EXPECT_EQ(oapiGetVesselInterface(h)->Version(), 1);
        loaded.push_back(r.module);
    }
    // Two classes must not be served by one module: both the loader's records and the library
    // handles have to differ.
    EXPECT_NE(loaded[0], loaded[1]);
    EXPECT_NE(loaded[0]->handle, loaded[1]->handle);
}

TEST_F(Entry, InitLibGetsTheModulesOwnHandleBeforeAnyRoverExists) {
    // Asking for the module loads it without creating a vessel, which is what lets InitLib be
    // observed while the world is still empty.
    sim::LoadedModule *m = world.moduleForClass("DUSTRIDER").module;
    ASSERT_NE(m, nullptr);
    // Compares the whole list, so a second InitLib call would fail as well as a wrong handle.
    EXPECT_EQ(world.initLibCalls(), std::vector<HINSTANCE>{m->instance});
    EXPECT_EQ(static_cast<void *>(m->instance), m->handle) << "the handle the loader gives for the module's own file";
    EXPECT_TRUE(world.vessels().empty());

    world.createVesselFromLines("R", "DUSTRIDER", {"POS 0 0 0"});
    const std::vector<std::string> expected = {"InitLib", "ovcInit R", "clbkSetClassCaps R", "clbkLoadStateEx R",
                                               "clbkPostCreation R", "clbkFocusChanged R 1"};
    // The complete log is compared in order, so a missing, extra or misplaced callback fails.
    // InitLib heads it from the load above.
    EXPECT_EQ(world.lifecycle(), expected);
    world.deleteVessel(world.vessels()[0]);
    // The log is read only once a step has followed the deletion, and ovcExit must then be its
    // last entry.
    world.step();
    EXPECT_EQ(world.lifecycle().back(), "ovcExit R");
}

TEST_F(Entry, ModuleVersionIsComputedOnceFromTheDate) {
    for (const char *cls : {"DUSTRIDER", "RIDERUMMU"}) {
        sim::LoadedModule *m = world.moduleForClass(cls).module;
        ASSERT_NE(m, nullptr);
        // The counter is not tied to this test's world, so only its growth is measured. Three
        // calls may add just one conversion, which also requires that loading the module did not
        // already compute the version.
        int before = sim::date2IntCalls();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(m->getModuleVersion(), 60425) << cls;
        EXPECT_EQ(sim::date2IntCalls() - before, 1) << cls << ": each module keeps its own value";
    }
}

TEST_F(Entry, RoversStartWithTheirInitialValuesBeforeClassSetUp) {
    sim::LoadedModule *m = world.moduleForClass("DUSTRIDER").module;
    ASSERT_NE(m, nullptr);
    // A vessel of another class supplies a valid handle, and ovcInit is then called directly. The
    // host's own creation sequence does not run for the rover, so the values below are those its
    // construction left.
    OBJHANDLE shell = world.createVessel("Shell", "Plain", landed());
    // Taken after the shell exists, so that whatever its own creation logged is not counted.
    size_t calls = world.lifecycle().size();
    VESSEL *v = m->ovcInit(shell, 1);
    ASSERT_NE(v, nullptr);
    // Valid only because this module's ovcInit makes a DUSTRIDER; the cast itself checks nothing.
    auto *rover = static_cast<DUSTRIDER *>(v);
    EXPECT_EQ(v->Version(), 1);
    EXPECT_EQ(v->GetHandle(), shell);
    EXPECT_EQ(rover->tiltState, 0);
    EXPECT_EQ(rover->tiltRate, 0.25);
    EXPECT_EQ(rover->tiltPosition, 0.0);
    EXPECT_EQ(rover->wheelPosition, 0.0);
    EXPECT_EQ(rover->rudderLevel, 0.0);
    EXPECT_EQ(rover->wheelTurnScale, 1.0);
    EXPECT_EQ(rover->lastDriveForward, 0.0);
    EXPECT_EQ(rover->lastDriveBackward, 0.0);
    EXPECT_EQ(rover->controlRightSteerPos, 0.5);
    EXPECT_EQ(rover->controlLeftSteerPos, 0.5);
    EXPECT_EQ(rover->controlDrivePos, 0.5);
    // The constructor has run the animation rig: seven animations on the host's vessel.
    EXPECT_EQ(world.find(shell)->animations.size(), 7u);
    EXPECT_EQ(world.lifecycle().size(), calls) << "no callback of the host has run on it";
    // The test made this rover through ovcInit, so it must also end it, through the same module
    // that created it.
    m->ovcExit(v);
}

TEST_F(Entry, TwoRoversAreSeparateAndDestroyingOneLeavesTheOther) {
    sim::LoadedModule *m = world.moduleForClass("DUSTRIDER").module;
    ASSERT_NE(m, nullptr);
    OBJHANDLE ha = world.createVessel("A", "Plain", landed());
    OBJHANDLE hb = world.createVessel("B", "Plain", landed());
    VESSEL *va = m->ovcInit(ha, 1);
    VESSEL *vb = m->ovcInit(hb, 0);
    ASSERT_TRUE(va && vb);
    auto *a = static_cast<DUSTRIDER *>(va);
    auto *b = static_cast<DUSTRIDER *>(vb);
    EXPECT_NE(a, b);
    // Distinct values go into A alone; if the two rovers shared any of these members, B would no
    // longer show its initial state.
    a->tiltState = 3;
    a->wheelPosition = 0.7;
    std::strcpy(a->StatusLine, "only A");
    EXPECT_EQ(b->tiltState, 0);
    EXPECT_EQ(b->wheelPosition, 0.0);
    EXPECT_STREQ(b->StatusLine, "");
    EXPECT_EQ(vb->GetHandle(), hb);

    // A byte copy of all of B, padding included, catches a change to any member when A is
    // destroyed, not just to those named above.
    std::vector<unsigned char> before(sizeof(DUSTRIDER));
    std::memcpy(before.data(), static_cast<const void *>(b), before.size());
    m->ovcExit(va);
    EXPECT_EQ(std::memcmp(before.data(), static_cast<const void *>(b), before.size()), 0);
    EXPECT_EQ(vb->GetHandle(), hb);
    m->ovcExit(vb);

    // The same through the host: removing one rover leaves the other running.
    OBJHANDLE r1 = world.createVessel("R1", "DUSTRIDER", landed());
    OBJHANDLE r2 = world.createVessel("R2", "DUSTRIDER", landed());
    auto *second = static_cast<DUSTRIDER *>(oapiGetVesselInterface(r2));
    std::memcpy(before.data(), static_cast<const void *>(second), before.size());
    world.deleteVessel(r1);
    world.step();
    // The first handle must no longer be found, while the second still leads to the same object
    // with its own handle.
    EXPECT_EQ(world.find(r1), nullptr);
    EXPECT_EQ(oapiGetVesselInterface(r2), second);
    EXPECT_EQ(second->GetHandle(), r2);
}

TEST_F(Entry, ExitOfNullDoesNothing) {
    sim::LoadedModule *m = world.moduleForClass("RIDERUMMU").module;
    ASSERT_NE(m, nullptr);
    // A live rover is present during the null call, so harm done to it would show in its handle or
    // in the step that follows.
    OBJHANDLE r = world.createVessel("R", "RIDERUMMU", landed());
    size_t calls = world.lifecycle().size();
    m->ovcExit(nullptr);
    EXPECT_EQ(world.lifecycle().size(), calls);
    EXPECT_EQ(oapiGetVesselInterface(r)->GetHandle(), r);
    world.step();
    EXPECT_NE(world.find(r), nullptr);
}

TEST_F(Entry, UnloadingWithoutAnExitRoutineCallsNothingAndSucceeds) {
    sim::LoadedModule *m = world.moduleForClass("DUSTRIDER").module;
    ASSERT_NE(m, nullptr);
    // Neither exit routine is exported by this module, so unloading has none to call.
    EXPECT_EQ(sim::library::symbol(m->handle, "ExitModule"), nullptr);
    EXPECT_EQ(sim::library::symbol(m->handle, "opcDLLExit"), nullptr);
    // Copied out beforehand because the path is still needed after the module has been unloaded.
    std::string path = m->path;
    // The exit routines in the next test report through this debug text, so finding it unchanged
    // after the unload shows that nothing wrote there.
    std::strcpy(oapiDebugString(), "untouched");
    size_t calls = world.lifecycle().size();
    EXPECT_TRUE(world.unloadModule(m));
    EXPECT_EQ(world.lifecycle().size(), calls);
    EXPECT_EQ(world.debugText(), "untouched");
    EXPECT_FALSE(sim::library::isLoaded(path)) << "gone from the process";
    EXPECT_NE(world.moduleForClass("DUSTRIDER").module, nullptr) << "and loads again";
}

TEST_F(Entry, UnloadingCallsTheKeptExitRoutineWithTheInstance) {
    struct Case {
        const char *file, *routine;
    };
    // Each fixture module stands for one of the two routine names, so both are covered.
    for (Case c : {Case{"rover_exit_module", "ExitModule"}, Case{"rover_dll_exit", "opcDLLExit"}}) {
        sim::LoadResult r = world.loadModule(std::string(ROVER_FIXTURE_DIR) + "/" + testsupport::moduleFile(c.file));
        ASSERT_NE(r.module, nullptr) << r.error;
        // Emptied first, so that the text compared below can only have been written after this
        // point.
        oapiDebugString()[0] = '\0';
        // Kept before the unload, since the expected text is built from it afterwards.
        HINSTANCE instance = r.module->instance;
        ASSERT_NE(instance, nullptr);
        EXPECT_TRUE(world.unloadModule(r.module));
        char expected[64];
        // Builds the routine's name and the instance pointer, separated by a space. The exact
        // match shows both which routine ran and that it was given this module's handle.
        std::snprintf(expected, sizeof expected, "%s %p", c.routine, static_cast<void *>(instance));
        EXPECT_EQ(world.debugText(), expected);
    }
}

}  // namespace
