// The host's callback table. The host calls a vessel's callbacks through the
// table VESSEL2's declarations build, by slot number, so each callback must
// sit in its slot. The slots are checked here against the host's own list,
// not against our header: each is called through the raw table with the
// host's signature, as the host would call it.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "host_fixture.h"

namespace {

using hosttest::installClass;
using hosttest::landedAt;

// Calls slot fn on object o with the host's signature for that slot, and
// gives what it returned (-1 for a callback without a result).
using SlotCall = std::function<int(void *fn, VESSEL2 *o)>;

// Casts a raw table entry to a plain function whose first parameter is the object, then calls it.
// This rests on the platform passing a member function's object like an ordinary first argument,
// which the language itself does not promise. The remaining parameter types are deduced from the
// arguments, so the literals at each call form the signature: 1.0 is passed as double, 1 as int,
// and DWORD{1} has to be spelled out. A wrong literal type still compiles and calls the slot with
// the wrong signature.
template <typename R, typename... A>
R callAs(void *fn, VESSEL2 *o, A... args) {
    return reinterpret_cast<R (*)(VESSEL2 *, A...)>(fn)(o, args...);
}
// For slots that return nothing. The fixed -1 stays apart from the 0 of the base behaviour and the
// 1 of Recorder, so one int can describe every slot.
template <typename... A>
int callVoid(void *fn, VESSEL2 *o, A... args) {
    callAs<void>(fn, o, args...);
    return -1;
}

// The slot takes a non-const reference, so it needs a named object rather than a temporary. At
// namespace scope the lambdas can use it without a capture.
VECTOR3 vcPoint{{1, 2, 3}};
char keys[256] = {};

// One row of the expected table. The slot number is not stored: it is the row's position in
// hostSlots().
struct Slot {
    const char *name;
    SlotCall call;
    // Doubles as a flag: 0 or more marks a callback with a result, and only for those does the
    // first test also check what came back.
    int baseResult;  // what the host's base behaviour returns (-1: no result)
};

// The host's 28 callbacks in its order, each with its own parameter list.
const std::vector<Slot> &hostSlots() {
    // Built once, on the first call, and shared by reference afterwards. The order of the rows is
    // the expectation itself: inserting or moving one shifts the slot number of every row behind
    // it.
    static const std::vector<Slot> slots = {
        {"clbkSetClassCaps", [](void *f, VESSEL2 *o) { return callVoid(f, o, FILEHANDLE{}); }, -1},
        {"clbkSaveState", [](void *f, VESSEL2 *o) { return callVoid(f, o, FILEHANDLE{}); }, -1},
        {"clbkLoadStateEx", [](void *f, VESSEL2 *o) { return callVoid(f, o, FILEHANDLE{}, static_cast<void *>(nullptr)); }, -1},
        {"clbkSetStateEx", [](void *f, VESSEL2 *o) {
             // The slot receives only an untyped pointer, so the status needs an address to point
             // at. Being static, it is filled on the first call and reused later.
             static VESSELSTATUS s = landedAt(0, 0, 0);
             return callVoid(f, o, static_cast<const void *>(&s));
         }, -1},
        {"clbkPostCreation", [](void *f, VESSEL2 *o) { return callVoid(f, o); }, -1},
        {"clbkFocusChanged", [](void *f, VESSEL2 *o) { return callVoid(f, o, true, OBJHANDLE{}, OBJHANDLE{}); }, -1},
        {"clbkPreStep", [](void *f, VESSEL2 *o) { return callVoid(f, o, 1.0, 0.02, 51544.5); }, -1},
        {"clbkPostStep", [](void *f, VESSEL2 *o) { return callVoid(f, o, 1.0, 0.02, 51544.5); }, -1},
        {"clbkPlaybackEvent", [](void *f, VESSEL2 *o) { return int{callAs<bool>(f, o, 1.0, 0.5, "type", "event")}; }, 0},
        {"clbkVisualCreated", [](void *f, VESSEL2 *o) { return callVoid(f, o, VISHANDLE{}, 1); }, -1},
        {"clbkVisualDestroyed", [](void *f, VESSEL2 *o) { return callVoid(f, o, VISHANDLE{}, 0); }, -1},
        {"clbkDrawHUD", [](void *f, VESSEL2 *o) { return callVoid(f, o, 1, static_cast<const HUDPAINTSPEC *>(nullptr), HDC{}); }, -1},
        {"clbkRCSMode", [](void *f, VESSEL2 *o) { return callVoid(f, o, 1); }, -1},
        {"clbkADCtrlMode", [](void *f, VESSEL2 *o) { return callVoid(f, o, DWORD{1}); }, -1},
        {"clbkHUDMode", [](void *f, VESSEL2 *o) { return callVoid(f, o, 1); }, -1},
        {"clbkMFDMode", [](void *f, VESSEL2 *o) { return callVoid(f, o, 0, 1); }, -1},
        {"clbkNavMode", [](void *f, VESSEL2 *o) { return callVoid(f, o, 1, true); }, -1},
        {"clbkDockEvent", [](void *f, VESSEL2 *o) { return callVoid(f, o, 0, OBJHANDLE{}); }, -1},
        {"clbkAnimate", [](void *f, VESSEL2 *o) { return callVoid(f, o, 1.0); }, -1},
        {"clbkConsumeDirectKey", [](void *f, VESSEL2 *o) { return callAs<int>(f, o, keys); }, 0},
        {"clbkConsumeBufferedKey", [](void *f, VESSEL2 *o) { return callAs<int>(f, o, DWORD{0x12}, true, keys); }, 0},
        {"clbkLoadGenericCockpit", [](void *f, VESSEL2 *o) { return int{callAs<bool>(f, o)}; }, 0},
        {"clbkLoadPanel", [](void *f, VESSEL2 *o) { return int{callAs<bool>(f, o, 0)}; }, 0},
        {"clbkPanelMouseEvent", [](void *f, VESSEL2 *o) { return int{callAs<bool>(f, o, 0, 1, 10, 20)}; }, 0},
        {"clbkPanelRedrawEvent", [](void *f, VESSEL2 *o) { return int{callAs<bool>(f, o, 0, 1, SURFHANDLE{})}; }, 0},
        {"clbkLoadVC", [](void *f, VESSEL2 *o) { return int{callAs<bool>(f, o, 0)}; }, 0},
        {"clbkVCMouseEvent", [](void *f, VESSEL2 *o) { return int{callAs<bool, int, int, VECTOR3 &>(f, o, 0, 1, vcPoint)}; }, 0},
        {"clbkVCRedrawEvent", [](void *f, VESSEL2 *o) { return int{callAs<bool>(f, o, 0, 1, SURFHANDLE{})}; }, 0},
    };
    return slots;
}

// The object's table of virtual functions: what the host reads.
void *slotFunction(VESSEL2 *o, size_t slot) { return (*reinterpret_cast<void ***>(o))[slot]; }

// A class overriding every callback, recording which one ran. Its overrides
// are declared in alphabetical order, so the order of the table can only
// come from VESSEL2's declarations.
class Recorder final : public VESSEL2 {
public:
    // No vessel stands behind the object. That is enough because the overrides touch nothing but
    // the member below.
    Recorder() : VESSEL2(nullptr) {}
    std::string last;

    void clbkADCtrlMode(DWORD) override { last = "clbkADCtrlMode"; }
    void clbkAnimate(double) override { last = "clbkAnimate"; }
    int clbkConsumeBufferedKey(DWORD, bool, char *) override { return hit("clbkConsumeBufferedKey"); }
    int clbkConsumeDirectKey(char *) override { return hit("clbkConsumeDirectKey"); }
    void clbkDockEvent(int, OBJHANDLE) override { last = "clbkDockEvent"; }
    void clbkDrawHUD(int, const HUDPAINTSPEC *, HDC) override { last = "clbkDrawHUD"; }
    void clbkFocusChanged(bool, OBJHANDLE, OBJHANDLE) override { last = "clbkFocusChanged"; }
    void clbkHUDMode(int) override { last = "clbkHUDMode"; }
    bool clbkLoadGenericCockpit() override { return hit("clbkLoadGenericCockpit"); }
    bool clbkLoadPanel(int) override { return hit("clbkLoadPanel"); }
    void clbkLoadStateEx(FILEHANDLE, void *) override { last = "clbkLoadStateEx"; }
    bool clbkLoadVC(int) override { return hit("clbkLoadVC"); }
    void clbkMFDMode(int, int) override { last = "clbkMFDMode"; }
    void clbkNavMode(int, bool) override { last = "clbkNavMode"; }
    bool clbkPanelMouseEvent(int, int, int, int) override { return hit("clbkPanelMouseEvent"); }
    bool clbkPanelRedrawEvent(int, int, SURFHANDLE) override { return hit("clbkPanelRedrawEvent"); }
    bool clbkPlaybackEvent(double, double, const char *, const char *) override { return hit("clbkPlaybackEvent"); }
    void clbkPostCreation() override { last = "clbkPostCreation"; }
    void clbkPostStep(double, double, double) override { last = "clbkPostStep"; }
    void clbkPreStep(double, double, double) override { last = "clbkPreStep"; }
    void clbkRCSMode(int) override { last = "clbkRCSMode"; }
    void clbkSaveState(FILEHANDLE) override { last = "clbkSaveState"; }
    void clbkSetClassCaps(FILEHANDLE) override { last = "clbkSetClassCaps"; }
    void clbkSetStateEx(const void *) override { last = "clbkSetStateEx"; }
    bool clbkVCMouseEvent(int, int, VECTOR3 &) override { return hit("clbkVCMouseEvent"); }
    bool clbkVCRedrawEvent(int, int, SURFHANDLE) override { return hit("clbkVCRedrawEvent"); }
    void clbkVisualCreated(VISHANDLE, int) override { last = "clbkVisualCreated"; }
    void clbkVisualDestroyed(VISHANDLE, int) override { last = "clbkVisualDestroyed"; }

private:
    // Shared by the overrides with a result. The 1 becomes true where the callback returns bool,
    // and it differs from the base result 0, so a returned 1 shows that the override's own value
    // came through.
    int hit(const char *name) {
        last = name;
        return 1;
    }
};

TEST(CallbackTable, EachOfTheHostsSlotsReachesItsCallback) {
    // Checked before the loop because the table carries no length of its own: an index past its
    // end would yield an arbitrary pointer, which would then be called.
    ASSERT_EQ(hostSlots().size(), 28u);
    Recorder recorder;
    EXPECT_EQ(recorder.Version(), 1);
    for (size_t i = 0; i < hostSlots().size(); ++i) {
        const Slot &slot = hostSlots()[i];
        // Without this, a slot that reached no override would leave the name from the previous
        // round standing.
        recorder.last.clear();
        // Index 0 must already be clbkSetClassCaps, so a virtual function declared ahead of it in
        // VESSEL2, a destructor included, would shift every slot. The message counts from 1, as
        // the module's journal does.
        int result = slot.call(slotFunction(&recorder, i), &recorder);
        EXPECT_EQ(recorder.last, slot.name) << "slot " << i + 1;
        if (slot.baseResult >= 0) {
            EXPECT_EQ(result, 1) << slot.name << ": its result reaches the host";
        }
    }
}

TEST(CallbackTable, AClassOverridingNothingGetsTheHostsBaseBehaviour) {
    sim::World world;
    VESSEL2 plain(nullptr);  // no vessel behind it: each default does nothing to the world
    for (size_t i = 0; i < hostSlots().size(); ++i) {
        const Slot &slot = hostSlots()[i];
        // For a callback without a result this compares -1 with -1, so what counts there is that
        // the call goes through. For the others it shows that the default returns 0, for example
        // false from clbkLoadPanel.
        EXPECT_EQ(slot.call(slotFunction(&plain, i), &plain), slot.baseResult) << slot.name;
    }
}

// The defaults that act on the vessel: state set from a status, saved and read.
TEST(CallbackTable, BaseStateCallbacksApplySaveAndReadTheDefaultState) {
    sim::World world;
    OBJHANDLE h = world.createVessel("Plain", "NoSuchClass", landedAt(0, 0, 0));
    // The cast is unchecked; it holds only while the object behind the handle really is a VESSEL2.
    auto *base = static_cast<VESSEL2 *>(oapiGetVesselInterface(h));
    ASSERT_NE(base, nullptr);
    // The vessel was created at 0, 0, 0, so finding 12 and -7 afterwards shows that the callback
    // applied this status.
    VESSELSTATUS moved = landedAt(12, 0, -7);
    moved.status = 0;
    base->clbkSetStateEx(&moved);
    VECTOR3 pos;
    oapiGetGlobalPos(h, &pos);
    EXPECT_DOUBLE_EQ(pos.x, 12);
    EXPECT_DOUBLE_EQ(pos.z, -7);

    sim::ScenarioWriter writer;
    base->clbkSaveState(writer.handle());
    std::vector<std::string> saved = writer.lines();
    // Two empty lists would compare equal in the next check, so emptiness is ruled out first.
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved, world.saveVesselLines(h)) << "the default writes the host's own lines";

    // The copy gets its place from the saved lines alone, which closes the circle: status to
    // vessel, vessel to lines, lines to a second vessel.
    OBJHANDLE copy = world.createVesselFromLines("Copy", "NoSuchClass", saved);
    oapiGetGlobalPos(copy, &pos);
    EXPECT_DOUBLE_EQ(pos.x, 12) << "the default reading takes every line as a host line";
    EXPECT_DOUBLE_EQ(pos.z, -7);
}

// The callbacks the stand-in host's world has cause to call, each at its
// moment, on a module that overrides every callback.
class WorldCallbacks : public ::testing::Test {
protected:
    // Declared before the world and therefore destroyed after it, so the folder outlives the world
    // that loaded a module from it.
    testsupport::ScratchDir dir;
    sim::World world;
    // Borrowed from the world; the fixture never frees it.
    sim::LoadedModule *module = nullptr;

    void SetUp() override {
        installClass(dir, "Slots", std::string(PROBE_DIR) + "/" + testsupport::moduleFile("slot_vessel"));
        // Loading needs the class installed by the line above. The module is fetched here so that
        // journal() has a handle for its symbol lookups; if it is null, the assertion keeps the
        // test body from running.
        module = world.moduleForClass("Slots").module;
        ASSERT_NE(module, nullptr);
    }
    // Returns what the module recorded since the last call, one line per callback, and empties the
    // record. Calling it and ignoring the result therefore discards the lines of the set-up.
    std::vector<std::string> journal() {
        auto fn = reinterpret_cast<const char *(*)()>(sim::library::symbol(module->handle, "slotJournal"));
        std::vector<std::string> lines;
        // The stream holds its own copy of the text, so clearing the module's record below cannot
        // disturb the lines already read.
        std::istringstream in(fn());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        auto clear = reinterpret_cast<void (*)()>(sim::library::symbol(module->handle, "slotClearJournal"));
        clear();
        return lines;
    }
};

TEST_F(WorldCallbacks, CreationFromAStatusAndFromAScenarioBlock) {
    VESSELSTATUS s = landedAt(5, 0, 0);
    world.createVessel("A", "Slots", s);
    // The leading number is the slot counted from 1: 4 is the row at index 3 in hostSlots(). A
    // status goes through clbkSetStateEx, a scenario block through clbkLoadStateEx, never both.
    // Only the first vessel is told of the focus; creating B brings no such call to either.
    EXPECT_EQ(journal(), (std::vector<std::string>{"1 clbkSetClassCaps A", "4 clbkSetStateEx A 5.000000",
                                                   "5 clbkPostCreation A", "6 clbkFocusChanged A 1"}));
    world.createVesselFromLines("B", "Slots", {"POS 1 0 0"});
    EXPECT_EQ(journal(), (std::vector<std::string>{"1 clbkSetClassCaps B", "3 clbkLoadStateEx B",
                                                   "5 clbkPostCreation B"}));
}

TEST_F(WorldCallbacks, PreStepBeforeTheHostsStepAndPostStepAfterIt) {
    VESSELSTATUS s = landedAt(0, 100, 0);  // clear of the ground, moving along z
    s.status = 0;
    s.rvel = _V(0, 0, 1);
    OBJHANDLE h = world.createVessel("A", "Slots", s);
    journal();
    world.step();
    std::vector<std::string> lines = journal();
    // Must stop the test on failure, since both lines are indexed below.
    ASSERT_EQ(lines.size(), 2u);
    double dt = world.lastStep();
    // The vessel moves at 1 along z, so its position tells on which side of the host's step a
    // callback ran. With a step of 0.02, the first line would end in z=0.000000 and the second in
    // z=0.020000.
    EXPECT_EQ(lines[0], "7 clbkPreStep A " + std::to_string(dt) + " z=0.000000");
    EXPECT_EQ(lines[1], "8 clbkPostStep A " + std::to_string(dt) + " z=" + std::to_string(dt * 1.0));
    (void)h;
}

TEST_F(WorldCallbacks, DockAndUndockTellBothVessels) {
    OBJHANDLE a = world.createVessel("A", "Slots", landedAt(0, 0, 0));
    OBJHANDLE b = world.createVessel("B", "Slots", landedAt(0, 0, 4));
    journal();
    ASSERT_TRUE(world.dock(a, 0, b, 0));
    EXPECT_EQ(journal(), (std::vector<std::string>{"18 clbkDockEvent A 0 B", "18 clbkDockEvent B 0 A"}));
    ASSERT_TRUE(world.undock(b, 0));
    // Undocking names only B, yet both vessels hear of it, B first. The partner is null in both
    // calls, where docking passed the other vessel.
    EXPECT_EQ(journal(), (std::vector<std::string>{"18 clbkDockEvent B 0 null", "18 clbkDockEvent A 0 null"}));
}

TEST_F(WorldCallbacks, KeysVisualsAndSavesReachTheirCallbacks) {
    OBJHANDLE a = world.createVessel("A", "Slots", landedAt(0, 0, 0));
    journal();
    // No vessel is named here; the key reaches A, the only one in the world. The journal shows the
    // key code in decimal: 18 is the 0x12 used in hostSlots().
    EXPECT_EQ(world.pressKey(OAPI_KEY_E), 1);
    world.createVisual(a);
    // The returned lines are ignored; only the callback made on the way matters. The journal lists
    // calls in the order they happened, so slot 2 comes last.
    world.saveVesselLines(a);
    EXPECT_EQ(journal(), (std::vector<std::string>{"21 clbkConsumeBufferedKey A 18", "10 clbkVisualCreated A",
                                                   "2 clbkSaveState A"}));
}

}  // namespace
