// Each host operation's effect, read back through the operations that read it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "host_fixture.h"

using hosttest::landedAt;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Compares the bytes of the three doubles, which is stricter than ==: 0.0 and -0.0 differ here,
// and a value that was rounded on its way fails.
bool sameBits(const VECTOR3 &a, const VECTOR3 &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

VESSELSTATUS flying(double x, double y, double z) {
    VESSELSTATUS s = landedAt(x, y, z);
    s.status = 0;
    return s;
}

// A world of plain vessels: classes without configuration get the host's defaults.
class Operations : public ::testing::Test {
protected:
    // Members are set up in this order and torn down in reverse, so the folder must stay first and
    // the world ahead of the handle and the two references taken from it.
    testsupport::ScratchDir dir;
    sim::World world;
    OBJHANDLE h = world.createVessel("Alpha", "Plain", flying(1, 2, 3));
    // The tests keep using this reference after more vessels are made and others removed, so the
    // host must not move a record once it exists.
    Vessel &rec = *world.find(h);
    VESSEL &v = *oapiGetVesselInterface(h);
};

TEST_F(Operations, PhysicalSettersLandInTheRecord) {
    struct Case {
        const char *what;
        std::function<void()> set;
        std::function<bool()> readBack;
    };
    // Each case writes through one route and reads back through another, such as the record
    // itself. Plain == is right because the values are stored, not computed. The cases run in
    // order on one vessel, so bank and yaw use different numbers, 2e-4 and 3e-4: only then does it
    // show that both write bankMomentScale.
    const Case cases[] = {
        {"SetSize", [&] { v.SetSize(2.3); }, [&] { return rec.size == 2.3; }},
        {"SetEmptyMass/oapiGetEmptyMass", [&] { v.SetEmptyMass(100.0); }, [&] { return oapiGetEmptyMass(h) == 100.0; }},
        {"oapiSetEmptyMass/record", [&] { oapiSetEmptyMass(h, 174.0); }, [&] { return rec.emptyMass == 174.0; }},
        {"SetCW", [&] { v.SetCW(0.3, 0.4, 0.6, 0.9); },
         [&] { return rec.cw[0] == 0.3 && rec.cw[1] == 0.4 && rec.cw[2] == 0.6 && rec.cw[3] == 0.9; }},
        {"SetWingAspect", [&] { v.SetWingAspect(0.1); }, [&] { return rec.wingAspect == 0.1; }},
        {"SetWingEffectiveness", [&] { v.SetWingEffectiveness(0.2); }, [&] { return rec.wingEffectiveness == 0.2; }},
        {"SetCrossSections", [&] { v.SetCrossSections(_V(1.76, 3.21, 1.32)); },
         [&] { return sameBits(rec.crossSections, _V(1.76, 3.21, 1.32)); }},
        {"SetRotDrag", [&] { v.SetRotDrag(_V(0.1, 0.2, 0.3)); }, [&] { return sameBits(rec.rotDrag, _V(0.1, 0.2, 0.3)); }},
        {"SetPitchMomentScale", [&] { v.SetPitchMomentScale(1e-4); }, [&] { return rec.pitchMomentScale == 1e-4; }},
        {"SetBankMomentScale", [&] { v.SetBankMomentScale(2e-4); }, [&] { return rec.bankMomentScale == 2e-4; }},
        {"SetYawMomentScale (the same scale)", [&] { v.SetYawMomentScale(3e-4); },
         [&] { return rec.bankMomentScale == 3e-4; }},
        {"SetPMI", [&] { v.SetPMI(_V(0.43, 0.45, 0.25)); }, [&] { return sameBits(rec.pmi, _V(0.43, 0.45, 0.25)); }},
        {"SetTrimScale", [&] { v.SetTrimScale(0.05); }, [&] { return rec.trimScale == 0.05; }},
        {"SetCameraOffset", [&] { v.SetCameraOffset(_V(0, 0.924, 0.095)); },
         [&] { return sameBits(rec.cameraOffset, _V(0, 0.924, 0.095)); }},
        {"SetTouchdownPoints",
         [&] { v.SetTouchdownPoints(_V(0, -0.787, 1), _V(-1.6, -0.798, -1), _V(1.6, -0.798, -1)); },
         [&] {
             return rec.touchdownSet && sameBits(rec.touchdown[0], _V(0, -0.787, 1)) &&
                    sameBits(rec.touchdown[1], _V(-1.6, -0.798, -1)) && sameBits(rec.touchdown[2], _V(1.6, -0.798, -1));
         }},
        {"EnableTransponder", [&] { v.EnableTransponder(true); }, [&] { return rec.transponder; }},
    };
    for (const Case &c : cases) {
        c.set();
        EXPECT_TRUE(c.readBack()) << c.what;
    }
    EXPECT_EQ(v.GetFlightModel(), 1);
}

// The call journal names each operation on a vessel in order, only when asked for.
TEST(CallJournal, KeptOnlyWhenAskedFor) {
    testsupport::ScratchDir dir;
    for (bool journal : {false, true}) {
        sim::Settings settings;
        settings.journalHostCalls = journal;
        sim::World world(settings);
        OBJHANDLE h = world.createVessel("Alpha", "Plain", landedAt(0, 0, 0));
        Vessel &rec = *world.find(h);
        rec.hostCalls.clear();  // creation's own calls
        VESSEL &v = *oapiGetVesselInterface(h);
        v.SetSize(2.0);
        // The inner call is evaluated first, as an argument, so oapiGetEmptyMass stands before
        // oapiSetEmptyMass in the journal.
        oapiSetEmptyMass(h, oapiGetEmptyMass(h) + 1.0);
        v.CreateAttachment(false, _V(0, 0, 0), _V(0, 1, 0), _V(0, 0, 1), "X");
        std::vector<std::string> calls(rec.hostCalls.begin(), rec.hostCalls.end());
        if (journal)
            EXPECT_EQ(calls, (std::vector<std::string>{"SetSize", "oapiGetEmptyMass",
                                                       "oapiSetEmptyMass", "CreateAttachment"}));
        else
            EXPECT_TRUE(calls.empty());
    }
}

TEST_F(Operations, AttachmentPointsKeepIdsAndParametersExactly) {
    // Single-precision box values widened to double must come back bit for bit.
    const VECTOR3 pos = _V(static_cast<float>(0.1), -2, 1e-300), dir = _V(2, -2, 2), rot = _V(1, 1000, 0);
    // Points made with true and points made with false are kept in separate lists with their own
    // indexes: each of these two is number 0 of its list and counts only there.
    ATTACHMENTHANDLE parent = v.CreateAttachment(true, _V(0, -0.787, 0), _V(0, 1, 0), _V(0, 0, 1), "RID1");
    ATTACHMENTHANDLE child = v.CreateAttachment(false, pos, dir, rot, "UMmu", false);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(v.AttachmentCount(true), 1u);
    EXPECT_EQ(v.AttachmentCount(false), 1u);
    EXPECT_EQ(v.GetAttachmentHandle(true, 0), parent);
    EXPECT_EQ(v.GetAttachmentHandle(false, 0), child);
    EXPECT_EQ(v.GetAttachmentHandle(false, 1), nullptr);
    EXPECT_STREQ(v.GetAttachmentId(parent), "RID1");
    EXPECT_STREQ(v.GetAttachmentId(child), "UMmu");

    VECTOR3 p{}, d{}, r{};
    v.GetAttachmentParams(child, p, d, r);
    EXPECT_TRUE(sameBits(p, pos) && sameBits(d, dir) && sameBits(r, rot));
    v.SetAttachmentParams(child, dir, rot, pos);
    v.GetAttachmentParams(child, p, d, r);
    EXPECT_TRUE(sameBits(p, dir) && sameBits(d, rot) && sameBits(r, pos));

    // Another vessel reads the same values through its own interface of this one.
    OBJHANDLE other = world.createVessel("Beta", "Plain", landedAt(0, 0, 0));
    VESSEL *peer = oapiGetVesselInterface(h);
    ASSERT_NE(other, nullptr);
    peer->GetAttachmentParams(peer->GetAttachmentHandle(false, 0), p, d, r);
    EXPECT_TRUE(sameBits(p, dir));
    // A handle of another vessel's point is not this vessel's.
    VESSEL &beta = *oapiGetVesselInterface(other);
    EXPECT_EQ(beta.GetAttachmentId(child), nullptr);
    VECTOR3 untouched = _V(7, 7, 7);
    // With a handle that isn't Beta's the call must leave its outputs alone; all three are the
    // same vector, so a write to any of them is seen.
    beta.GetAttachmentParams(child, untouched, untouched, untouched);
    EXPECT_TRUE(sameBits(untouched, _V(7, 7, 7)));

    // Deleting: only by the vessel that has the point, once; the others keep their order.
    ATTACHMENTHANDLE second = v.CreateAttachment(true, pos, dir, rot, "U-Mm");
    EXPECT_FALSE(beta.DelAttachment(parent));
    EXPECT_TRUE(v.DelAttachment(parent));
    EXPECT_FALSE(v.DelAttachment(parent));
    EXPECT_EQ(v.GetAttachmentId(parent), nullptr);
    EXPECT_EQ(v.AttachmentCount(true), 1u);
    EXPECT_EQ(v.GetAttachmentHandle(true, 0), second);
    EXPECT_EQ(v.AttachmentCount(false), 1u);
}

TEST_F(Operations, DocksAndDockStatusSeenFromBothSides) {
    DOCKHANDLE port = v.CreateDock(_V(0, 1, 0), _V(0, 1, 0), _V(0, 0, -1));
    EXPECT_TRUE(v.SetIDSChannel(port, 8));
    v.EnableIDS(port, true);
    EXPECT_EQ(v.DockCount(), 1u);
    EXPECT_EQ(v.GetDockHandle(0), port);
    EXPECT_EQ(v.GetDockHandle(1), nullptr);
    EXPECT_EQ(rec.docks[0]->idsChannel, 8u);
    EXPECT_TRUE(rec.docks[0]->idsEnabled);
    EXPECT_EQ(v.GetDockStatus(port), nullptr);

    OBJHANDLE ship = world.createVessel("Ship", "Plain", landedAt(0, 3, 0));
    VESSEL &s = *oapiGetVesselInterface(ship);
    DOCKHANDLE shipPort = s.CreateDock(_V(0, -1, 0), _V(0, -1, 0), _V(0, 0, 1));
    EXPECT_FALSE(s.SetIDSChannel(port, 3)) << "a dock of another vessel";
    ASSERT_TRUE(world.dock(h, 0, ship, 0));
    EXPECT_EQ(v.GetDockStatus(port), ship);
    EXPECT_EQ(s.GetDockStatus(shipPort), h);
    OBJHANDLE third = world.createVessel("Third", "Plain", landedAt(0, 0, 0));
    // Gives Third a free port of its own, so the refusal below can only come from the ship's port
    // being taken.
    oapiGetVesselInterface(third)->CreateDock(_V(0, 0, 0), _V(0, 1, 0), _V(0, 0, 1));
    EXPECT_FALSE(world.dock(third, 0, ship, 0)) << "the ship's port is taken";
    EXPECT_EQ(s.GetDockStatus(shipPort), h);

    // Removing one side leaves the other port free.
    world.deleteVessel(ship);
    // The ship goes at the end of the step, and its partner's port has to be cleared along with
    // it; otherwise GetDockStatus would give the handle of a vessel that no longer exists.
    world.step();
    EXPECT_EQ(v.GetDockStatus(port), nullptr);
}

TEST_F(Operations, ThrustersGroupsAndPropellant) {
    PROPELLANT_HANDLE tank = v.CreatePropellantResource(10.0);
    THRUSTER_HANDLE main = v.CreateThruster(_V(0, 0, -4.3), _V(0, 0, 1), 750.0, tank, 1.1e13, 0.0, 101400.0);
    THRUSTER_HANDLE retro = v.CreateThruster(_V(0, 0, 4.3), _V(0, 0, -1), 750.0, tank);
    ASSERT_NE(main, nullptr);
    Vessel::Thruster *t = rec.findThruster(main);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(sameBits(t->pos, _V(0, 0, -4.3)) && sameBits(t->dir, _V(0, 0, 1)));
    EXPECT_EQ(t->maxThrust, 750.0);
    EXPECT_EQ(t->tank, rec.findTank(tank));
    EXPECT_EQ(t->isp0, 1.1e13);
    EXPECT_EQ(t->pRef, 101400.0);
    EXPECT_EQ(rec.findTank(tank)->mass, 10.0) << "mass -1 fills the tank";

    THRUSTER_HANDLE list[2] = {main, retro};
    EXPECT_NE(v.CreateThrusterGroup(list, 1, THGROUP_MAIN), nullptr);
    EXPECT_NE(v.CreateThrusterGroup(list + 1, 1, THGROUP_RETRO), nullptr);
    EXPECT_EQ(rec.findThrusterOfGroup(THGROUP_MAIN, 0), t);

    EXPECT_TRUE(world.setThrusterGroupLevel(h, THGROUP_MAIN, 0.75));
    EXPECT_EQ(v.GetThrusterLevel(main), 0.75);
    EXPECT_EQ(v.GetThrusterLevel(retro), 0.0);
    // 3.0 is refused rather than cut down to 1, and the level stays at 0; a group that was not
    // made, as hover here, is refused too.
    EXPECT_FALSE(world.setThrusterGroupLevel(h, THGROUP_RETRO, 3.0)) << "levels are 0 .. 1";
    EXPECT_EQ(v.GetThrusterLevel(retro), 0.0);
    EXPECT_FALSE(world.setThrusterGroupLevel(h, THGROUP_HOVER, 1.0));

    // The status record reports the main engine and the default tank.
    VESSELSTATUS st;
    // eng_main comes from the main group's level, and fuel is a fraction: 10 of 10 in the tank
    // gives 1.0.
    v.GetStatus(st);
    EXPECT_EQ(st.eng_main, 0.75);
    EXPECT_EQ(st.fuel, 1.0);

    // Another vessel's thruster is not one of this vessel's.
    OBJHANDLE other = world.createVessel("Other", "Plain", landedAt(0, 0, 0));
    VESSEL &o = *oapiGetVesselInterface(other);
    EXPECT_EQ(o.GetThrusterLevel(main), 0.0);
    // A group with thrusters of another vessel isn't made at all, whereas the thruster below is
    // made but left without a tank, since the tank belongs to Alpha.
    EXPECT_EQ(o.CreateThrusterGroup(list, 2, THGROUP_MAIN), nullptr);
    THRUSTER_HANDLE foreign = o.CreateThruster(_V(0, 0, 0), _V(0, 0, 1), 1.0, tank);
    ASSERT_NE(world.find(other)->findThruster(foreign), nullptr);
    EXPECT_EQ(world.find(other)->findThruster(foreign)->tank, nullptr) << "another vessel's tank";
}

TEST_F(Operations, MeshesByNameIndexAndVisibility) {
    MESHHANDLE body = oapiLoadMeshGlobal("DUSTRIDER1");
    EXPECT_EQ(oapiLoadMeshGlobal("DUSTRIDER1"), body) << "the host's mesh cache";
    MESHHANDLE figure = oapiLoadMeshGlobal("UmmuRid1");
    EXPECT_NE(figure, body);
    EXPECT_EQ(v.AddMesh(body), 0u);
    VECTOR3 ofs = _V(0, 1, 0);
    // The offset is passed by pointer and may be left out; hasOffset records the difference, so an
    // offset of zero can be told from none.
    EXPECT_EQ(v.AddMesh(figure, &ofs), 1u);
    v.SetMeshVisibilityMode(0, MESHVIS_ALWAYS);
    v.SetMeshVisibilityMode(1, MESHVIS_NEVER);
    v.SetMeshVisibilityMode(9, MESHVIS_NEVER);  // no such mesh: nothing happens
    ASSERT_EQ(rec.meshes.size(), 2u);
    EXPECT_EQ(rec.meshes[0].name, "DUSTRIDER1");
    EXPECT_EQ(rec.meshes[1].name, "UmmuRid1");
    EXPECT_EQ(rec.meshes[0].visibility, MESHVIS_ALWAYS);
    EXPECT_EQ(rec.meshes[1].visibility, MESHVIS_NEVER);
    EXPECT_FALSE(rec.meshes[0].hasOffset);
    EXPECT_TRUE(rec.meshes[1].hasOffset && sameBits(rec.meshes[1].offset, ofs));
}

TEST_F(Operations, AnimationsComponentsAndStates) {
    static UINT groups[] = {1, 2};
    // The record keeps the address of this object, as the transform check below shows, so a
    // transform has to outlive the use of the components made from it.
    MGROUP_ROTATE wheel(0, groups, 2, _V(0, 0, 0), _V(1, 0, 0), static_cast<float>(2 * kPi));
    UINT a = v.CreateAnimation(0.5);
    UINT b = v.CreateAnimation(0.0);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 1u);
    ANIMATIONCOMPONENT_HANDLE c = v.AddAnimationComponent(a, 0, 1, &wheel);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(v.AddAnimationComponent(b, 0.2, 0.8, &wheel, c), nullptr) << "parent from another animation";
    EXPECT_EQ(v.AddAnimationComponent(7, 0, 1, &wheel), nullptr) << "no such animation";
    EXPECT_EQ(v.AddAnimationComponent(a, 0, 1, &wheel, reinterpret_cast<void *>(0x1234)), nullptr);
    EXPECT_EQ(rec.animations[a].state, 0.5);
    EXPECT_EQ(rec.animations[a].components[0]->transform, &wheel);
    EXPECT_EQ(rec.animations[b].components[0]->parent, c);

    // 1.01 lies past the end of the range and is stored without being cut to 1. setCount is 1
    // after it, so the starting state given to CreateAnimation isn't counted as a set.
    EXPECT_TRUE(v.SetAnimation(a, 1.01));
    EXPECT_EQ(rec.animations[a].state, 1.01) << "kept as given";
    EXPECT_EQ(rec.animations[a].setCount, 1);
    EXPECT_FALSE(v.SetAnimation(2, 0.3));
}

TEST_F(Operations, ControlSurfacesAndAddedForcesAreState) {
    rec.rudderLevel = -0.5;
    rec.elevatorLevel = 0.25;
    EXPECT_EQ(v.GetControlSurfaceLevel(AIRCTRL_RUDDER), -0.5);
    EXPECT_EQ(v.GetControlSurfaceLevel(AIRCTRL_ELEVATOR), 0.25);
    EXPECT_TRUE(world.setRudderLevel(h, 0.75));
    EXPECT_EQ(v.GetControlSurfaceLevel(AIRCTRL_RUDDER), 0.75);

    // Forces are gathered until the next integration.
    v.AddForce(_V(0, 0, -9000), _V(0, 0, 0));
    ASSERT_EQ(rec.forcesThisStep.size(), 1u);
    EXPECT_EQ(rec.forcesThisStep[0].force.z, -9000.0);
    world.step();
    EXPECT_TRUE(rec.forcesThisStep.empty());
}

TEST_F(Operations, FramesAgreeWithPositionAndOrientation) {
    MATRIX3 r;
    v.GetRotationMatrix(r);
    EXPECT_EQ(r.m11, 1.0);
    EXPECT_EQ(r.m22, 1.0);
    // Turned 30 degrees about y, then tilted 10 degrees about the vessel's x.
    double c = std::cos(kPi / 6), s = std::sin(kPi / 6), ct = std::cos(kPi / 18), st = std::sin(kPi / 18);
    // The matrices are stored row by row, element (i, j) at data[i * 3 + j], and the product is
    // yaw times tilt: a vessel vector is tilted first and then turned about the world's y. The
    // reverse order would tilt about the world's x instead of the vessel's.
    MATRIX3 yaw{{c, 0, s, 0, 1, 0, -s, 0, c}};
    MATRIX3 tilt{{1, 0, 0, 0, ct, -st, 0, st, ct}};
    MATRIX3 R;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            R.data[i * 3 + j] = 0;
            for (int k = 0; k < 3; ++k) R.data[i * 3 + j] += yaw.data[i * 3 + k] * tilt.data[k * 3 + j];
        }
    v.SetRotationMatrix(R);
    v.GetRotationMatrix(r);
    EXPECT_EQ(std::memcmp(&r, &R, sizeof r), 0);

    const VECTOR3 local = _V(-1.138, 0.371, -0.171);
    VECTOR3 rel, back, rot;
    v.Local2Rel(local, rel);
    v.GlobalRot(local, rot);
    for (int i = 0; i < 3; ++i) {
        // Row i of R times the local vector gives the turned vector; GlobalRot stops there, while
        // Local2Rel adds the position as well.
        double expected = R.data[i * 3] * local.x + R.data[i * 3 + 1] * local.y + R.data[i * 3 + 2] * local.z;
        EXPECT_NEAR(rot.data[i], expected, 1e-15);
        EXPECT_NEAR(rel.data[i], expected + rec.position.data[i], 1e-15);
    }
    v.Global2Local(rel, back);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back.data[i], local.data[i], 1e-12);
    VECTOR3 gpos;
    oapiGetGlobalPos(h, &gpos);
    EXPECT_TRUE(sameBits(gpos, _V(1, 2, 3)));

    // The status record's angles rebuild the same orientation for a new vessel.
    rec.angularVelocity = _V(0.1, -0.2, 0);
    rec.velocity = _V(0, 0, 2);
    VESSELSTATUS status;
    // vrot has the opposite sign of the record's angular velocity. Negating the 0 in z gives -0.0,
    // and sameBits tells the two apart, so the expected value must be written as -0.0.
    v.GetStatus(status);
    EXPECT_TRUE(sameBits(status.rpos, _V(1, 2, 3)));
    EXPECT_TRUE(sameBits(status.rvel, _V(0, 0, 2)));
    EXPECT_TRUE(sameBits(status.vrot, _V(-0.1, 0.2, -0.0))) << "the host's sign";
    EXPECT_EQ(status.status, 0);
    // The status carries angles in place of the matrix: agreement of all nine elements shows that
    // the angles describe R fully. The limit of 1e-12 leaves room for the rounding of sines and
    // cosines.
    OBJHANDLE copy = world.createVessel("Copy", "Plain", status);
    MATRIX3 rc;
    oapiGetVesselInterface(copy)->GetRotationMatrix(rc);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(rc.data[i], R.data[i], 1e-12) << i;
    rec.landed = true;
    v.GetStatus(status);
    EXPECT_EQ(status.status, 1);

    VECTOR3 avel;
    v.GetAngularVel(avel);
    EXPECT_TRUE(sameBits(avel, _V(-0.1, 0.2, -0.0)));

    // The weight points down, in the vessel's own frame: mass times gravity.
    v.SetEmptyMass(50);
    VECTOR3 weight, down;
    ASSERT_TRUE(v.GetWeightVector(weight));
    // The point 1 m below the vessel, brought into its frame, is a unit vector pointing down.
    // Scaled by a mass of 50 and a gravity of 1.62 it gives a weight of 81 in all, spread over the
    // axes according to the tilt.
    v.Global2Local(_V(rec.position.x, rec.position.y - 1, rec.position.z), down);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(weight.data[i], down.data[i] * 50 * 1.62, 1e-12) << i;
}

// Angles handed back exactly as GetStatus gave them keep the vessel's rotation
// bit for bit (no drift by the round trip through angles); angles read before
// the rotation changed, by whatever path, stand for the rotation they came
// from, and GetStatus never gives the angles of a former rotation.
TEST_F(Operations, StatusAnglesKeepTheRotationOnlyWhileItIsTheirs) {
    // Two measures are needed: bitsEqual recognises a rotation that was kept, while near also
    // accepts one rebuilt from angles, which may drift in its last bits.
    auto bitsEqual = [](const MATRIX3 &a, const MATRIX3 &b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    auto near = [](const MATRIX3 &a, const MATRIX3 &b) {
        for (int i = 0; i < 9; ++i)
            if (std::fabs(a.data[i] - b.data[i]) > 1e-12) return false;
        return true;
    };
    const MATRIX3 R = sim::attitude(0.7, 0.3, -0.2);  // turned, pitched and rolled
    world.setAttitude(h, R);
    VESSELSTATUS read;
    v.GetStatus(read);
    // What rebuilding the rotation from these angles gives: a new vessel's.
    const MATRIX3 rebuilt = world.find(world.createVessel("Copy", "Plain", read))->rotation;
    ASSERT_TRUE(near(rebuilt, R));
    ASSERT_FALSE(bitsEqual(rebuilt, R)) << "the round trip drifts for this rotation, or the test shows nothing";
    v.DefSetState(&read);
    EXPECT_TRUE(bitsEqual(rec.rotation, R)) << "set back as read";

    VESSELSTATUS changed = read;
    // nextafter gives the neighbouring double, the smallest change possible, so any tolerance in
    // recognising the angles would keep R and fail here.
    changed.arot.y = std::nextafter(read.arot.y, 1.0);
    v.DefSetState(&changed);
    EXPECT_FALSE(bitsEqual(rec.rotation, R)) << "angles one bit off are rebuilt";
    EXPECT_TRUE(near(rec.rotation, R));

    struct Path {
        const char *what;
        std::function<void()> turn;
    };
    const MATRIX3 other = sim::attitude(-2.1, -0.4, 0.5);
    // The last two ways don't pass through a setter of the rotation, so the host can't rely on its
    // setters to notice that angles given out earlier are out of date. In the physics case one
    // step of 0.02 s at about 0.37 rad/s turns the vessel by roughly 0.0075 rad, far more than
    // near allows.
    const Path paths[] = {
        {"setAttitude", [&] { world.setAttitude(h, other); }},
        {"SetRotationMatrix", [&] { v.SetRotationMatrix(other); }},
        {"the record", [&] { rec.rotation = other; }},
        {"the physics", [&] {
             rec.angularVelocity = _V(0.3, -0.2, 0.1);
             world.step();
         }},
    };
    for (const Path &p : paths) {
        // Angles of the former rotation rebuild that rotation.
        world.setAttitude(h, R);
        v.GetStatus(read);
        p.turn();
        ASSERT_FALSE(near(rec.rotation, R)) << p.what;
        v.DefSetState(&read);
        EXPECT_TRUE(near(rec.rotation, R)) << p.what;

        // GetStatus gives the angles of the rotation as it is now.
        world.setAttitude(h, R);
        v.GetStatus(read);
        p.turn();
        const MATRIX3 now = rec.rotation;
        VESSELSTATUS status;
        v.GetStatus(status);
        EXPECT_FALSE(sameBits(status.arot, read.arot)) << p.what;
        v.DefSetState(&status);
        EXPECT_TRUE(bitsEqual(rec.rotation, now)) << p.what;
    }
}

TEST_F(Operations, VesselListNamesAndClasses) {
    OBJHANDLE b = world.createVessel("Beta", "UMmu", landedAt(0, 0, 0));
    EXPECT_EQ(oapiGetVesselCount(), 2u);
    EXPECT_EQ(oapiGetVesselByIndex(0), h);
    EXPECT_EQ(oapiGetVesselByIndex(1), b);
    EXPECT_EQ(oapiGetVesselByIndex(2), nullptr);
    EXPECT_EQ(oapiGetVesselByIndex(-1), nullptr);
    EXPECT_STREQ(oapiGetVesselInterface(b)->GetClassNameA(), "UMmu");
    EXPECT_STREQ(oapiGetVesselInterface(b)->GetName(), "Beta");
    EXPECT_EQ(oapiGetVesselInterface(b)->GetHandle(), b);

    struct Case {
        int n;
        const char *expected;
    };
    // n is the size of the buffer with the closing zero included: 3 leaves room for "Be", 5 just
    // fits "Beta". buf[n] is the first byte past that size; 95 is the largest n that still leaves
    // one such byte in the array of 96.
    for (Case c : {Case{1, ""}, Case{3, "Be"}, Case{5, "Beta"}, Case{95, "Beta"}}) {
        char buf[96];
        std::memset(buf, '#', sizeof buf);
        oapiGetObjectName(b, buf, c.n);
        EXPECT_STREQ(buf, c.expected) << c.n;
        EXPECT_EQ(buf[c.n], '#') << "nothing written past n bytes";
    }
    char untouched[4] = "abc";
    oapiGetObjectName(b, untouched, 0);
    EXPECT_STREQ(untouched, "abc");
}

TEST_F(Operations, StepLengthRandomAndDate) {
    EXPECT_EQ(oapiGetSimStep(), 0.0);
    world.run(3);
    EXPECT_EQ(oapiGetSimStep(), 0.02);
    EXPECT_NEAR(world.simTime(), 0.06, 1e-15);

    double first[5];
    for (double &x : first) {
        x = oapiRand();
        EXPECT_GE(x, 0.0);
        EXPECT_LE(x, 1.0);
    }
    // A fresh world with the default seed starts the same sequence again, so its five numbers
    // equal the first five above. The braces matter: with sim::Settings() in their place this line
    // would declare a function.
    sim::World same(sim::Settings{});  // the newest world is the one oapiRand draws from
    for (double x : first) EXPECT_EQ(oapiRand(), x);
    sim::Settings other;
    other.seed = 2;
    other.step = 0.05;
    sim::World seeded(other);
    EXPECT_NE(oapiRand(), first[0]);
    seeded.step();
    EXPECT_EQ(oapiGetSimStep(), 0.05);
}

TEST(Date2Int, ParsesMonthNamesIntoYymmdd) {
    struct Case {
        const char *text;
        int expected;
    };
    // The result is (year % 100) * 10000 + month * 100 + day: Apr 25 2006 gives 6 * 10000 + 4 *
    // 100 + 25 = 60425, and Jan 1 2000 gives 101. The 1999 date therefore compares greater than
    // the later ones. The double blank is how __DATE__ writes a one-digit day. 0 stands for text
    // that can't be read, trailing words included.
    for (Case c : {Case{"Apr 25 2006", 60425}, Case{"Jan  1 2000", 101}, Case{"Dec 31 1999", 991231},
                   Case{"sep 09 2010", 100909}, Case{"Foo 25 2006", 0}, Case{"Apr 25", 0}, Case{"", 0},
                   Case{"Apr 25 2006 extra", 0}}) {
        std::string text = c.text;
        EXPECT_EQ(Date2Int(text.data()), c.expected) << c.text;
    }
    EXPECT_EQ(Date2Int(nullptr), 0);
}

TEST_F(Operations, StaleHandlesAreRecognisedNotFollowed) {
    OBJHANDLE gone = world.createVessel("Gone", "Plain", landedAt(0, 0, 0));
    VESSEL *goneIface = oapiGetVesselInterface(gone);
    ASSERT_NE(goneIface, nullptr);
    EXPECT_TRUE(oapiDeleteVessel(gone));
    EXPECT_NE(world.find(gone), nullptr) << "marked, not removed before the step ends";
    world.step();
    EXPECT_EQ(world.find(gone), nullptr);
    EXPECT_EQ(oapiGetVesselInterface(gone), nullptr);
    EXPECT_EQ(oapiGetEmptyMass(gone), 0.0);
    EXPECT_FALSE(oapiDeleteVessel(gone));
    EXPECT_EQ(oapiSetFocusObject(gone), nullptr);
    char name[8] = "xxxxxxx";
    oapiGetObjectName(gone, name, sizeof name);
    EXPECT_STREQ(name, "");
    oapiSetEmptyMass(gone, 5.0);  // no effect, no crash
    // Compared with a handle whose vessel is already removed: reuse would let an old handle reach
    // the newcomer.
    OBJHANDLE fresh = world.createVessel("Fresh", "Plain", landedAt(0, 0, 0));
    EXPECT_NE(fresh, gone) << "handles are never reused";
    EXPECT_EQ(oapiGetVesselCount(), 2u);
    // An interface kept past its vessel acts on nothing, not even a vessel
    // whose record now sits where the removed one was.
    OBJHANDLE old = world.createVessel("Old", "Plain", landedAt(0, 0, 0));
    VESSEL kept(old);
    world.deleteVessel(old);
    world.step();
    // Several new vessels give the memory of the removed record a chance to be used again. If the
    // kept interface still pointed there, its mass of 55 or size of 9 would turn up in the
    // newcomer in place of the defaults 0 and 1.
    for (int i = 0; i < 4; ++i) {
        OBJHANDLE next = world.createVessel("Next" + std::to_string(i), "Plain", landedAt(0, 0, 0));
        kept.SetEmptyMass(55.0);
        kept.SetSize(9.0);
        EXPECT_EQ(world.find(next)->emptyMass, 0.0);
        EXPECT_EQ(world.find(next)->size, 1.0);
        EXPECT_STREQ(kept.GetName(), "");
        EXPECT_EQ(kept.GetHandle(), nullptr);
    }
    // Besides null, these are a small number and the address of a real record: a handle has to be
    // looked up by its value, since following 0x10 would crash, and a record's address is no
    // handle.
    for (OBJHANDLE bogus : {static_cast<OBJHANDLE>(nullptr), reinterpret_cast<OBJHANDLE>(0x10),
                            static_cast<OBJHANDLE>(&rec)})
        EXPECT_EQ(oapiGetVesselInterface(bogus), nullptr);
}

}  // namespace
