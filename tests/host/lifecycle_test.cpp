// Vessel life cycle on the stand-in host: creation and deletion inside
// callbacks, the order of callbacks, focus, keys and the debug line.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "host_fixture.h"

using hosttest::landedAt;
using hosttest::ProbeWorld;

namespace {

// Splits at newlines. std::getline drops the newline and adds no entry for one at the very end, so
// a journal of two full lines gives two entries and an empty journal gives an empty vector.
// Comparing the whole result with a list makes an extra callback fail like a missing one.
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Index of the first journal line starting with prefix, or -1.
int indexOf(const std::vector<std::string> &journal, const std::string &prefix) {
    // rfind with position 0 can match only at the start of the line, so this is a starts-with
    // test. A prefix ending in a vessel name also matches longer names: "clbkPostStep spawner"
    // fits "clbkPostStep spawner-child" too, and the earliest line wins.
    for (size_t i = 0; i < journal.size(); ++i)
        if (journal[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
}

TEST(Lifecycle, CreationRunsInitSetUpLoadAndPostCreationInOrder) {
    ProbeWorld p;
    // journal() and clearJournal() read probe->handle, so a module that failed to load has to stop
    // the test here.
    ASSERT_NE(p.probe, nullptr);
    // The POS line is taken by the host and becomes the position, x = 1.0; the CUSTOM line is
    // unknown to it and ends up in unparsedLines.
    OBJHANDLE a = p.world.createVesselFromLines("A", "Probe", {"POS 1 0 0", "CUSTOM 1"});
    ASSERT_NE(a, nullptr);
    std::vector<std::string> expected = {"ovcInit A", "clbkSetClassCaps A", "clbkLoadStateEx A",
                                         "clbkPostCreation A", "clbkFocusChanged A 1 new=A old=null"};
    EXPECT_EQ(lines(p.journal()), expected);
    EXPECT_EQ(p.world.find(a)->position.x, 1.0);
    EXPECT_EQ(p.world.find(a)->unparsedLines, std::vector<std::string>{"CUSTOM 1"});

    // Without scenario lines there is no load callback; the focus stays.
    p.clearJournal();
    p.make("B");
    EXPECT_EQ(lines(p.journal()), (std::vector<std::string>{"ovcInit B", "clbkSetClassCaps B", "clbkPostCreation B"}));
    EXPECT_EQ(p.world.focus(), a);
}

TEST(Lifecycle, VesselCreatedInsideACallbackExistsWhenTheCallReturns) {
    ProbeWorld p;
    OBJHANDLE spawner = p.make("spawner");
    p.clearJournal();
    p.world.step();
    std::vector<std::string> j = lines(p.journal());
    int post = indexOf(j, "clbkPostStep spawner");
    int init = indexOf(j, "ovcInit spawner-child");
    int caps = indexOf(j, "clbkSetClassCaps spawner-child");
    int created = indexOf(j, "clbkPostCreation spawner-child");
    int seen = indexOf(j, "created spawner-child");
    // indexOf gives -1 for a missing line, which sorts before every real index; the chain below
    // proves an order only once its smallest member is known to be found.
    ASSERT_GE(post, 0);
    EXPECT_TRUE(post < init && init < caps && caps < created && created < seen) << p.journal();
    EXPECT_EQ(j[static_cast<size_t>(seen)], "created spawner-child inList=1 count+1 iface=1 sameHandle=1");
    EXPECT_EQ(indexOf(j, "clbkPostStep spawner-child"), -1) << "a new vessel joins at the next step";

    Vessel *child = p.world.findByName("spawner-child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->position.x, p.world.find(spawner)->position.x + 10);
    p.clearJournal();
    p.world.step();
    EXPECT_GE(indexOf(lines(p.journal()), "clbkPostStep spawner-child"), 0);
}

TEST(Lifecycle, DeletionInsideACallbackWaitsForTheEndOfTheStep) {
    ProbeWorld p;
    OBJHANDLE keeper = p.make("keeper");
    OBJHANDLE self = p.make("suicide");
    p.clearJournal();
    p.world.step();
    std::vector<std::string> j = lines(p.journal());
    int deleted = indexOf(j, "deleted self");
    int exit = indexOf(j, "ovcExit suicide");
    ASSERT_GE(deleted, 0);
    EXPECT_EQ(j[static_cast<size_t>(deleted)], "deleted self 1 inList=1 name=suicide") << "still there while marked";
    EXPECT_GT(exit, deleted);
    // ovcExit has to be the journal's last line: with 8 lines its index is 7. A removal in the
    // middle of the step could leave callbacks of keeper behind it.
    EXPECT_EQ(exit, static_cast<int>(j.size()) - 1) << "removed after every callback of the step";
    EXPECT_EQ(p.world.find(self), nullptr);
    EXPECT_NE(p.world.find(keeper), nullptr);
    EXPECT_EQ(p.world.vessels(), std::vector<OBJHANDLE>{keeper});
}

TEST(Lifecycle, AVesselMarkedEarlyInAStepGetsNoFurtherCallbacks) {
    ProbeWorld p;
    p.make("killer");
    p.make("victim");
    p.clearJournal();
    p.world.step();
    std::vector<std::string> j = lines(p.journal());
    EXPECT_GE(indexOf(j, "delete victim 1"), 0);
    EXPECT_EQ(indexOf(j, "clbkPreStep victim"), -1);
    EXPECT_EQ(indexOf(j, "clbkPostStep victim"), -1);
    EXPECT_GE(indexOf(j, "ovcExit victim"), 0);
    EXPECT_EQ(p.world.findByName("victim"), nullptr);
}

TEST(Lifecycle, AnInitGivingNoVesselRemovesExactlyItsOwnRecord) {
    ProbeWorld p;
    OBJHANDLE a = p.make("A");
    std::string error;
    // While ovcInit runs for nullinit, made-by-nullinit is created as well and is the newer
    // record. A cleanup that dropped the newest record on failure would remove that one and keep
    // the vessel that has no interface.
    EXPECT_EQ(p.world.createVessel("nullinit", "Probe", landedAt(0, 0, 0), &error), nullptr);
    EXPECT_NE(error.find("gave no vessel for nullinit"), std::string::npos) << error;
    Vessel *made = p.world.findByName("made-by-nullinit");
    ASSERT_NE(made, nullptr) << "created during ovcInit, it stays";
    EXPECT_EQ(p.world.findByName("nullinit"), nullptr);
    EXPECT_EQ(p.world.vessels(), (std::vector<OBJHANDLE>{a, made->handle}));
    EXPECT_EQ(oapiGetVesselCount(), 2u);
    p.clearJournal();
    p.world.step();
    EXPECT_GE(indexOf(lines(p.journal()), "clbkPostStep made-by-nullinit"), 0);
}

TEST(Lifecycle, StepCallbacksSeeTheStepLength) {
    sim::Settings s;
    s.step = 0.25;
    ProbeWorld p(s);
    p.make("A");
    p.clearJournal();
    p.world.step();
    EXPECT_GE(indexOf(lines(p.journal()), "clbkPostStep A simdt=0.250000 step=0.250000"), 0) << p.journal();
    EXPECT_EQ(p.world.postStepCalls(), 1);
    EXPECT_EQ(p.world.preStepCalls(), 1);
}

TEST(Focus, ChangingItCallsBothVesselsWithBothHandles) {
    ProbeWorld p;
    OBJHANDLE a = p.make("A");
    OBJHANDLE b = p.make("B");
    ASSERT_EQ(p.world.focus(), a);
    p.clearJournal();
    // The return value is the handle that held the focus before. The vessel losing the focus is
    // called first, with 0, then the one gaining it, with 1, and both get the same pair of
    // handles.
    EXPECT_EQ(oapiSetFocusObject(b), a);
    EXPECT_EQ(oapiGetFocusObject(), b);
    EXPECT_EQ(lines(p.journal()),
              (std::vector<std::string>{"clbkFocusChanged A 0 new=B old=A", "clbkFocusChanged B 1 new=B old=A"}));

    p.clearJournal();
    EXPECT_EQ(p.world.setFocus(b), nullptr) << "no change";
    EXPECT_EQ(p.journal(), "");

    // Removing the focus vessel hands the focus to another: there is always one.
    p.world.deleteVessel(b);
    // deleteVessel only marks B; the step hands the focus to A before B's ovcExit, so B can still
    // be named as the old holder.
    p.world.step();
    EXPECT_EQ(p.world.focus(), a);
    std::vector<std::string> j = lines(p.journal());
    EXPECT_LT(indexOf(j, "clbkFocusChanged A 1 new=A old=B"), indexOf(j, "ovcExit B"));
    p.world.deleteVessel(a);
    p.world.step();
    EXPECT_EQ(p.world.focus(), nullptr);
    EXPECT_EQ(oapiGetFocusObject(), nullptr);
}

TEST(Focus, NeverGoesToAVesselMarkedForDeletion) {
    ProbeWorld p;
    OBJHANDLE a = p.make("A");
    OBJHANDLE b = p.make("B");
    OBJHANDLE c = p.make("C");
    ASSERT_EQ(p.world.focus(), a);
    p.world.deleteVessel(b);
    p.clearJournal();
    // An unchanged focus returns null as well, so the return value alone proves little; focus() is
    // read afterwards to show that A still has it.
    EXPECT_EQ(p.world.setFocus(b), nullptr);
    EXPECT_EQ(oapiSetFocusObject(b), nullptr);
    EXPECT_EQ(p.world.focus(), a);
    // A goes while B, first in line, is marked too: the focus passes B by.
    p.world.deleteVessel(a);
    p.world.step();
    EXPECT_EQ(p.world.focus(), c);
    EXPECT_EQ(indexOf(lines(p.journal()), "clbkFocusChanged B 1"), -1) << p.journal();
}

TEST(Focus, KeysAndVisualsGoToTheirVessel) {
    ProbeWorld p;
    p.make("A");
    p.clearJournal();
    // The first call is a press and reaches the probe with 1 and state=128; the second passes
    // false, a release, and arrives with 0 and state=0. The result 1 means that the vessel took
    // the key.
    EXPECT_EQ(p.world.pressKey(OAPI_KEY_E), 1);
    EXPECT_EQ(p.world.pressKey(OAPI_KEY_G, false), 1);
    p.world.createVisual(p.world.findByName("A")->handle);
    EXPECT_EQ(lines(p.journal()), (std::vector<std::string>{"clbkConsumeBufferedKey A 18 1 state=128",
                                                            "clbkConsumeBufferedKey A 34 0 state=0",
                                                            "clbkVisualCreated A vis=1 ref=1"}));
    // A plain vessel takes no key.
    sim::World plain;
    plain.createVessel("P", "Plain", landedAt(0, 0, 0));
    EXPECT_EQ(plain.pressKey(OAPI_KEY_E), 0);
}

// The camera follows the focus vessel: a vessel has a visual while it is
// within range of it, made and dropped between steps, never twice.
TEST(Focus, TheCameraGivesVisualsToTheFocusVesselAndThoseNearIt) {
    sim::Settings settings;
    settings.cameraVisuals = true;
    settings.dynamics = false;
    sim::World world(settings);
    // A and C start 10 m more than the range apart, so neither is in view from the other. B is
    // within range of both: sqrt(100 * 100 + 50 * 50), about 112 m, from A, and 4910 m from C.
    const double far = sim::kVisualRange + 10;
    OBJHANDLE a = world.createVessel("A", "Plain", landedAt(0, 0, 0));
    world.createVessel("B", "Plain", landedAt(100, 0, 50));   // near A, and 4910 m from C
    OBJHANDLE c = world.createVessel("C", "Plain", landedAt(far, 0, 0));
    // Plain vessels write no probe journal, so the host's own lifecycle log is read. It grows
    // through the test: each expected list repeats the one before and adds the new lines at its
    // end.
    auto visuals = [&] {
        std::vector<std::string> out;
        for (const std::string &l : world.lifecycle())
            if (l.rfind("clbkVisual", 0) == 0 || l.rfind("ovcExit", 0) == 0) out.push_back(l);
        return out;
    };
    using List = std::vector<std::string>;
    EXPECT_EQ(visuals(), List{}) << "no frame drawn yet";
    world.step();
    world.step();
    EXPECT_EQ(visuals(), (List{"clbkVisualCreated A", "clbkVisualCreated B"}));
    // No step follows before the check: setFocus itself brings the visuals up to date.
    world.setFocus(c);  // the camera jumps 5 km: A drops out of view, B stays in it
    EXPECT_EQ(visuals(), (List{"clbkVisualCreated A", "clbkVisualCreated B", "clbkVisualDestroyed A",
                               "clbkVisualCreated C"}));
    // A comes to 20 m from C and is back in view, which gives it a second visual once B's is
    // destroyed and B removed.
    world.setPosition(a, _V(far - 20, 0, 0));
    world.deleteVessel(world.findByName("B")->handle);
    world.step();
    EXPECT_EQ(visuals(), (List{"clbkVisualCreated A", "clbkVisualCreated B", "clbkVisualDestroyed A",
                               "clbkVisualCreated C", "clbkVisualDestroyed B", "ovcExit B",
                               "clbkVisualCreated A"}));
}

TEST(DebugLine, HoldsTwoHundredFiftySixBytes) {
    ProbeWorld p;
    p.make("writer");
    p.world.step();
    EXPECT_EQ(p.world.debugText(), std::string(255, 'w'));
    EXPECT_EQ(oapiDebugString(), p.world.debugString());
}

// Any write past the line stops the process with a report: the address
// sanitizer's, or the host's own from the guard page behind the line.
TEST(DebugLineDeathTest, EveryWritePastItsEndIsReported) {
    // The threadsafe style runs the test program anew for each death statement, so each child
    // process starts without the worlds and threads of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char *report = "debug line written past its end|heap-buffer-overflow";
    for (size_t bytes : {257u, 300u, 1000u}) {
        EXPECT_DEATH(
            {
                sim::World world;
                std::memset(oapiDebugString(), 'x', bytes);
            },
            report)
            << bytes;
    }
    // The line handed out while no world exists is guarded the same way.
    EXPECT_DEATH(std::memset(oapiDebugString(), 'x', 257), report);
    // A module's write, in its post-step.
    EXPECT_DEATH(
        {
            ProbeWorld p;
            p.make("overrun");
            p.world.step();
        },
        report);
}

TEST(DebugLine, ChangesAreLoggedWithTheirSimulationTime) {
    sim::World world;
    world.createVessel("A", "Plain", landedAt(0, 0, 0));
    // With the default step of 0.02 s these two steps reach 0.04. The text written then is logged
    // by the next step, at 0.06; the run ends at 0.10, and the clearing is logged at 0.12. Both
    // writes go straight into the buffer without telling the host, and an emptied line counts as a
    // change too.
    world.run(2);
    std::strcpy(oapiDebugString(), "hello");
    world.run(3);
    oapiDebugString()[0] = '\0';
    world.step();
    std::vector<sim::LogEntry> changes;
    for (const auto &e : world.log())
        if (e.text.rfind("debug: ", 0) == 0) changes.push_back(e);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].text, "debug: hello");
    EXPECT_NEAR(changes[0].simt, 0.06, 1e-12);
    EXPECT_EQ(changes[1].text, "debug: ");
    EXPECT_NEAR(changes[1].simt, 0.12, 1e-12);
}

}  // namespace
