// The rover's class set-up as the host records it.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "crew/crew_addon.h"
#include "rover_fixture.h"

namespace rovertest {
namespace {

// Seventeen significant digits tell any two different doubles apart, so comparing the texts is as
// strict as comparing the values: 0.1 becomes 0.10000000000000001. Counts and flags also pass
// through here, true as 1. Negative zero prints as -0 and so does not match 0.
std::string num(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string vec(const VECTOR3 &v) { return num(v.x) + " " + num(v.y) + " " + num(v.z); }

// One line per value handed to the host, in call order: what the host
// recorded beside what the rover must have set.
struct SetupTable {
    // Both sides are kept as text so that numbers, vectors, names and flags can share one list.
    struct Row {
        std::string what, recorded, expected;
    };
    std::vector<Row> rows;

    // The other two overloads format their values and end here, so rows keep the order of the add
    // calls whatever their type.
    void add(std::string what, std::string recorded, std::string expected) {
        rows.push_back({std::move(what), std::move(recorded), std::move(expected)});
    }
    void add(std::string what, double recorded, double expected) {
        add(std::move(what), num(recorded), num(expected));
    }
    void add(std::string what, const VECTOR3 &recorded, const VECTOR3 &expected) {
        add(std::move(what), vec(recorded), vec(expected));
    }
    // EXPECT_EQ does not stop at a mismatch, so one run reports every wrong value, each with its
    // label.
    void check() const {
        for (const Row &r : rows) EXPECT_EQ(r.recorded, r.expected) << r.what;
    }
};

// Matches by address and returns the position in creation order. A null pointer or a thruster of
// another vessel gives -1.
int thrusterIndex(const Vessel &v, const Vessel::Thruster *t) {
    for (size_t i = 0; i < v.thrusters.size(); ++i)
        if (v.thrusters[i].get() == t) return static_cast<int>(i);
    return -1;
}

// Writes each member's creation index followed by a space, so members 2 and 5 give "2 5 ".
// Expected texts need that trailing space and the same member order.
std::string groupMembers(const Vessel &v, const Vessel::ThrusterGroup &g) {
    std::string text;
    for (const Vessel::Thruster *t : g.members) text += std::to_string(thrusterIndex(v, t)) + " ";
    return text;
}

struct Deliverable {
    const char *className;
    const char *mainMesh;
};

// GoogleTest finds this by argument-dependent lookup and prints the class name as the parameter
// instead of raw bytes.
void PrintTo(const Deliverable &d, std::ostream *os) { *os << d.className; }

class ClassCaps : public testing::TestWithParam<Deliverable> {};

TEST_P(ClassCaps, HostRecordHoldsEveryValueInCallOrder) {
    RoverSim sim;
    const Vessel &v = sim.record(sim.create("R1", GetParam().className));
    // The moment scale rows below expect 0.0001, which the set-up writes only under flight model
    // 1, so any other model would make them meaningless.
    ASSERT_EQ(v.flightModel, 1);

    SetupTable t;
    t.add("size", v.size, 2.3);
    t.add("empty mass (bare 100 kg plus the captain)", v.emptyMass, 174.0);
    t.add("cw forward", v.cw[0], 0.3);
    t.add("cw backward", v.cw[1], 0.3);
    t.add("cw lateral", v.cw[2], 0.6);
    t.add("cw vertical", v.cw[3], 0.9);
    t.add("wing aspect", v.wingAspect, 0.1);
    t.add("wing effectiveness", v.wingEffectiveness, 0.1);
    t.add("cross sections", v.crossSections, _V(1.76, 3.21, 1.32));
    t.add("rotational drag", v.rotDrag, _V(0.1, 0.1, 0.1));
    t.add("pitch moment scale", v.pitchMomentScale, 0.0001);
    t.add("bank moment scale", v.bankMomentScale, 0.0001);
    t.add("pmi", v.pmi, _V(0.43, 0.45, 0.25));
    t.add("trim scale", v.trimScale, 0.05);
    t.add("camera offset", v.cameraOffset, _V(0, 0.924, 0.095));
    t.add("touchdown points set", num(v.touchdownSet), num(true));
    t.add("touchdown 1", v.touchdown[0], _V(0, -0.787, 1.0));
    t.add("touchdown 2", v.touchdown[1], _V(-1.6, -0.798, -1.0));
    t.add("touchdown 3", v.touchdown[2], _V(1.6, -0.798, -1.0));

    t.add("dock count", num(v.docks.size()), num(1));
    // The count row above already reports a missing dock at the final check; the guard only keeps
    // docks[0] from being read when there is none. The parent point and tank blocks work the same
    // way.
    if (!v.docks.empty()) {
        const Vessel::Dock &d = *v.docks[0];
        t.add("dock pos", d.pos, _V(0, 1.0, 0));
        t.add("dock dir", d.dir, _V(0, 1.0, 0));
        t.add("dock rot", d.rot, _V(0, 0, -1.0));
    }
    t.add("parent point count", num(v.parentPoints.size()), num(1));
    if (!v.parentPoints.empty()) {
        const Vessel::Attachment &a = *v.parentPoints[0];
        t.add("parent point pos", a.pos, _V(0, -0.787, 0));
        t.add("parent point dir", a.dir, _V(0, 1.0, 0));
        t.add("parent point rot", a.rot, _V(0, 0, 1.0));
        t.add("parent point id", a.id, "RID1");
        t.add("parent point loose", num(a.loose), num(false));
    }
    t.add("transponder", num(v.transponder), num(true));
    if (!v.docks.empty()) {
        t.add("IDS enabled", num(v.docks[0]->idsEnabled), num(true));
        t.add("IDS channel", num(v.docks[0]->idsChannel), num(8));
    }

    t.add("tank count", num(v.tanks.size()), num(1));
    if (!v.tanks.empty()) {
        t.add("tank max mass", v.tanks[0]->maxMass, 10.0);
        // Initial mass is the argument as given, while the next row holds the resulting content:
        // -1 must end up as the full 10.
        t.add("tank initial mass (-1: full)", v.tanks[0]->initialMass, -1.0);
        t.add("tank mass", v.tanks[0]->mass, 10.0);
        t.add("tank efficiency", v.tanks[0]->efficiency, 1.0);
    }

    struct ThrusterRow {
        const char *name;
        VECTOR3 pos, dir;
    };
    // Listed in creation order, since row i is compared with the host's thruster i.
    const ThrusterRow thrusters[] = {
        {"main", _V(0, 0, -4.3), _V(0, 0, 1)},        {"retro", _V(0, 0, 4.3), _V(0, 0, -1)},
        {"fwd right", _V(1, 0, 1), _V(0, 0, 1)},      {"fwd left", _V(-1, 0, 1), _V(0, 0, 1)},
        {"back right", _V(1, 0, -1), _V(0, 0, -1)},   {"back left", _V(-1, 0, -1), _V(0, 0, -1)},
    };
    t.add("thruster count", num(v.thrusters.size()), num(6));
    for (size_t i = 0; i < 6 && i < v.thrusters.size(); ++i) {
        const Vessel::Thruster &th = *v.thrusters[i];
        const std::string n = std::string("thruster ") + thrusters[i].name;
        t.add(n + " pos", th.pos, thrusters[i].pos);
        t.add(n + " dir", th.dir, thrusters[i].dir);
        t.add(n + " thrust", th.maxThrust, 750.0);
        // The pointer test is reduced to a flag, and the tank list is checked for being empty
        // before its first entry is read.
        t.add(n + " draws on the tank", num(th.tank != nullptr && !v.tanks.empty() &&
                                            th.tank == v.tanks[0].get()),
              num(true));
        t.add(n + " isp", th.isp0, 1.1e13);
        t.add(n + " isp ref", th.ispRef, 0.0);
        t.add(n + " p ref", th.pRef, 101400.0);
    }

    // Thrusters by creation index: 0 main, 1 retro, 2 fwd right, 3 fwd left,
    // 4 back right, 5 back left.
    struct GroupRow {
        THGROUP_TYPE type;
        const char *members;
    };
    // Each yaw group pairs thrusters that push in opposite directions on opposite sides. Thruster
    // 2 at x = 1 pushes along +z and 5 at x = -1 along -z, so at equal thrust the forces cancel
    // and only a turn about the y axis remains. The pair 3 and 4 turns the opposite way.
    const GroupRow groups[] = {{THGROUP_MAIN, "0 "},
                               {THGROUP_RETRO, "1 "},
                               {THGROUP_ATT_YAWLEFT, "2 5 "},
                               {THGROUP_ATT_YAWRIGHT, "3 4 "}};
    t.add("group count", num(v.groups.size()), num(4));
    for (size_t i = 0; i < 4 && i < v.groups.size(); ++i) {
        t.add("group " + std::to_string(i) + " type", num(v.groups[i]->type), num(groups[i].type));
        t.add("group " + std::to_string(i) + " members", groupMembers(v, *v.groups[i]),
              groups[i].members);
    }

    struct MeshRow {
        const char *name;
        WORD visibility;
    };
    // Only mesh 0 depends on the deliverable and is always visible; the eight after it start
    // hidden. The order matters because the rover keeps these indices, as the ClassCapsMembers
    // test checks.
    const MeshRow meshes[] = {
        {GetParam().mainMesh, MESHVIS_ALWAYS}, {"UmmuRid1", MESHVIS_NEVER},
        {"UmmuRid1P", MESHVIS_NEVER},          {"UmmuRid1SEC", MESHVIS_NEVER},
        {"UmmuRid1VIP", MESHVIS_NEVER},        {"UmmuRid1MED", MESHVIS_NEVER},
        {"UmmuRid1SCI", MESHVIS_NEVER},        {"UmmuRid1TECH", MESHVIS_NEVER},
        {"regolith9manrid", MESHVIS_NEVER},
    };
    t.add("mesh count", num(v.meshes.size()), num(9));
    for (size_t i = 0; i < 9 && i < v.meshes.size(); ++i) {
        const std::string n = "mesh " + std::to_string(i);
        t.add(n + " name", v.meshes[i].name, meshes[i].name);
        t.add(n + " offset given", num(v.meshes[i].hasOffset), num(false));
        t.add(n + " visibility", num(v.meshes[i].visibility), num(meshes[i].visibility));
    }
    // Nothing above has compared a row yet; without this call the table would be filled and the
    // test would pass on any values.
    t.check();
}

// The lambda turns the class name into the test name suffix, which GoogleTest requires to be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(BothDeliverables, ClassCaps,
                         testing::Values(Deliverable{"DUSTRIDER", "DUSTRIDER1"},
                                         Deliverable{"RIDERUMMU", "RIDER1"}),
                         [](const auto &info) { return std::string(info.param.className); });

// The host calls of the set-up, in the order made: body values, dock and
// parent point, tank, thrusters and groups, the crew's start (its airlock
// point and published seats, the captain's weight), the meshes last.
TEST(ClassCapsOrder, HostCallsComeInTheirOrder) {
    // Both models run because the expected list differs by the two moment scale calls that follow
    // GetFlightModel.
    for (int flightModel : {0, 1}) {
        SCOPED_TRACE(flightModel);
        RoverSim sim(true, flightModel, /*journal=*/true);
        const Vessel &v = sim.record(sim.create("R1"));
        // From the first set-up call to the last mesh: the constructor's rig
        // comes before, post-creation after.
        std::vector<std::string> calls(v.hostCalls.begin(), v.hostCalls.end());
        auto first = std::find(calls.begin(), calls.end(), "SetSize");
        // base() of a reverse iterator points one past the element found, so the range up to last
        // still includes the final SetMeshVisibilityMode. When there is no such call it yields
        // begin(), and the first < last test below fails.
        auto last = std::find(calls.rbegin(), calls.rend(), "SetMeshVisibilityMode").base();
        ASSERT_TRUE(first != calls.end() && first < last);

        std::vector<std::string> expected = {
            "SetSize", "SetEmptyMass", "SetCW", "SetWingAspect", "SetWingEffectiveness",
            "SetCrossSections", "SetRotDrag", "GetFlightModel"};
        if (flightModel == 1)
            expected.insert(expected.end(), {"SetPitchMomentScale", "SetYawMomentScale"});
        // The main and retro thrusters are each followed by their own group, but the four yaw
        // thrusters all come before the two yaw groups, since the first of those already needs
        // thruster 5, the last one made.
        expected.insert(expected.end(), {
            "SetPMI", "SetTrimScale", "SetCameraOffset", "SetTouchdownPoints",
            "CreateDock", "CreateAttachment", "EnableTransponder", "EnableIDS", "SetIDSChannel",
            "CreatePropellantResource",
            "CreateThruster", "CreateThrusterGroup", "CreateThruster", "CreateThrusterGroup",
            "CreateThruster", "CreateThruster", "CreateThruster", "CreateThruster",
            "CreateThrusterGroup", "CreateThrusterGroup",
            "GetHandle",                                     // the crew starts with the rover's handle
            "CreateAttachment", "SetAttachmentParams",      // airlock defined, seats published
            "SetAttachmentParams", "SetAttachmentParams",   // one seat: free seats, aux value
            "oapiGetEmptyMass", "oapiSetEmptyMass",         // the captain's weight
            "SetAttachmentParams", "SetAttachmentParams"}); // the other five are refused
        for (int mesh = 0; mesh < 9; ++mesh)
            expected.insert(expected.end(), {"AddMesh", "SetMeshVisibilityMode"});
        // Compares the whole sequence, so an extra, missing or swapped call inside the range fails
        // the test.
        EXPECT_EQ(std::vector<std::string>(first, last), expected);
    }
}

// The members name the host's objects the set-up made.
TEST(ClassCapsMembers, HandlesAndIndicesNameWhatTheHostHolds) {
    RoverSim sim;
    OBJHANDLE h = sim.create("R1");
    Vessel &v = sim.record(h);
    const Rover &r = sim.rover(h);
    // Fatal because the loop below reads six entries of v.thrusters.
    ASSERT_EQ(v.thrusters.size(), 6u);
    // The members are listed in creation order, so handle i has to resolve to the host's thruster
    // i.
    const THRUSTER_HANDLE handles[] = {r.thMain,    r.thRetro,     r.thFwdRight,
                                       r.thFwdLeft, r.thBackRight, r.thBackLeft};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v.findThruster(handles[i]), v.thrusters[i].get()) << i;
    EXPECT_EQ(r.meshMain, 0u);
    // Mesh 0 is the main mesh, so figure i sits at mesh index i + 1.
    for (UINT i = 0; i < Rover::kSeatFigureCount; ++i) EXPECT_EQ(r.seatFigureMeshes[i], i + 1);
    EXPECT_EQ(r.selectedCrew, 0);
}

// The crew starts in the middle of the set-up; without the crew add-on the
// crew stays inert and everything else is built as usual.
TEST(ClassCapsCrew, OutcomeWithAndWithoutTheCrewAddon) {
    struct Case {
        bool addon;
        int startState;
        int crewCount;
        double emptyMass;  // kg
        int airlockPoints;
    };
    // The mass shows whether the captain was counted: 100 + 74 = 174 kg with the add-on, the bare
    // 100 kg without it. In the second case the crew start reports -999 and creates no airlock
    // point.
    for (const Case c : {Case{true, 1, 1, 174.0, 1}, Case{false, -999, 0, 100.0, 0}}) {
        SCOPED_TRACE(c.addon ? "crew add-on present" : "crew add-on missing");
        RoverSim sim(c.addon);
        OBJHANDLE h = sim.create("R1");
        const Vessel &v = sim.record(h);
        const Rover &r = sim.rover(h);

        EXPECT_EQ(r.crewStartState, c.startState);
        EXPECT_EQ(r.crew.crewCount, c.crewCount);
        EXPECT_EQ(r.crew.ready(), c.addon);
        EXPECT_EQ(v.emptyMass, c.emptyMass);
        EXPECT_EQ(childPointsNamed(v, crew_addon::kAirlockAttachmentId), c.airlockPoints);
        // Together with the count by name above, this shows that the airlock point is the only
        // child point on the vessel.
        EXPECT_EQ(v.childPoints.size(), static_cast<size_t>(c.airlockPoints));
        // Holds in both cases, so even a crew start without the add-on leaves no message for the
        // pilot.
        EXPECT_STREQ(r.StatusLine, "");
        if (c.addon) {
            EXPECT_EQ(r.crew.maxSeats, 1);
            const CrewMember &m = r.crew.roster[0];
            EXPECT_STREQ(m.name, "Amos Trell");
            EXPECT_EQ(m.age, 41);
            EXPECT_EQ(m.pulse, 65);
            EXPECT_EQ(m.weight, 74.0);
            EXPECT_STREQ(m.role, "Capt");
            EXPECT_EQ(r.crew.evaPosition.x, -1.138);
            EXPECT_EQ(r.crew.evaPosition.y, 0.371);
            EXPECT_EQ(r.crew.evaPosition.z, -0.171);
            // The airlock point publishes the open box of -2 .. 2 m on every
            // axis and no free seat.
            for (const auto &p : v.childPoints) {
                // The vectors carry data rather than a place and a direction: read across pos and
                // then dir, the numbers run -2 2, -2 2, -2 2, one low and high bound per axis.
                EXPECT_EQ(vec(p->pos), vec(_V(-2, 2, -2)));
                EXPECT_EQ(vec(p->dir), vec(_V(2, -2, 2)));
                EXPECT_EQ(vec(p->rot), vec(_V(1, 0, 0)));
            }
        }
        // Built whatever the crew did.
        EXPECT_EQ(v.docks.size(), 1u);
        ASSERT_EQ(v.parentPoints.size(), 1u);
        EXPECT_EQ(v.parentPoints[0]->id, "RID1");
        EXPECT_EQ(v.thrusters.size(), 6u);
        EXPECT_EQ(v.groups.size(), 4u);
        EXPECT_EQ(v.meshes.size(), 9u);
        EXPECT_EQ(v.animations.size(), 7u);
    }
}

// The realistic model sets both moment scales; the simple one leaves the
// host's own values.
TEST(ClassCapsFlightModel, MomentScalesOnlyForTheRealisticModel) {
    for (const int model : {0, 1}) {
        SCOPED_TRACE(model);
        RoverSim sim(true, model);
        // A plain vessel in the same simulation supplies the host's own scales, so the test needs
        // no hard-coded defaults.
        const Vessel &host = sim.record(sim.createPlain("P1"));
        const Vessel &rover = sim.record(sim.create("R1"));
        ASSERT_EQ(rover.flightModel, model);
        EXPECT_EQ(rover.pitchMomentScale, model == 0 ? host.pitchMomentScale : 0.0001);
        EXPECT_EQ(rover.bankMomentScale, model == 0 ? host.bankMomentScale : 0.0001);
        // If the host's own value were 0.0001 too, the comparison for model 0 could not tell an
        // untouched scale from one the rover had set. These two lines rule that out.
        EXPECT_NE(host.pitchMomentScale, 0.0001);
        EXPECT_NE(host.bankMomentScale, 0.0001);
        EXPECT_EQ(rover.trimScale, 0.05);  // the rest of the set-up is the same
    }
}

}  // namespace
}  // namespace rovertest
