// Rigid-body motion of the stand-in host (dynamics on): gravity, thrust,
// added forces and ground contact move vessels; with dynamics off nothing
// but their own velocities does.
#include <gtest/gtest.h>

#include <cmath>

#include "host_fixture.h"

using hosttest::landedAt;

namespace {

constexpr double kG = 1.62;

sim::Settings withDynamics() {
    sim::Settings s;
    s.dynamics = true;
    return s;
}

// A rover-like vessel: 100 kg, three touchdown points, a main, a retro and
// two yaw thrusters, as a plain vessel set up through the host interface.
OBJHANDLE makeCart(sim::World &world, double y, bool landed) {
    VESSELSTATUS st = landedAt(0, y, 0);
    st.status = landed ? 1 : 0;
    OBJHANDLE h = world.createVessel("Cart", "Plain", st);
    VESSEL &v = *oapiGetVesselInterface(h);
    v.SetEmptyMass(100.0);
    v.SetPMI(_V(0.43, 0.45, 0.25));
    v.SetTouchdownPoints(_V(0, -0.787, 1.0), _V(-1.6, -0.798, -1.0), _V(1.6, -0.798, -1.0));
    PROPELLANT_HANDLE tank = v.CreatePropellantResource(10.0);
    THRUSTER_HANDLE th[4] = {v.CreateThruster(_V(0, 0, -4.3), _V(0, 0, 1), 750.0, tank),
                             v.CreateThruster(_V(0, 0, 4.3), _V(0, 0, -1), 750.0, tank),
                             v.CreateThruster(_V(1, 0, 1), _V(0, 0, 1), 750.0, tank),
                             v.CreateThruster(_V(-1, 0, 1), _V(0, 0, 1), 750.0, tank)};
    v.CreateThrusterGroup(th, 1, THGROUP_MAIN);
    v.CreateThrusterGroup(th + 1, 1, THGROUP_RETRO);
    v.CreateThrusterGroup(th + 2, 1, THGROUP_ATT_YAWLEFT);
    v.CreateThrusterGroup(th + 3, 1, THGROUP_ATT_YAWRIGHT);
    // Set up after creation, so put it on its points as the host does for a
    // class that sets them at class set-up.
    if (landed) world.find(h)->position.y = 0.798;
    return h;
}

TEST(Dynamics, FreeFallFollowsGravity) {
    sim::World world(withDynamics());
    VESSELSTATUS st = landedAt(0, 100, 0);
    st.status = 0;
    OBJHANDLE h = world.createVessel("Drop", "Plain", st);
    oapiGetVesselInterface(h)->SetEmptyMass(50.0);
    world.run(50);  // 1 s
    Vessel &v = *world.find(h);
    EXPECT_NEAR(v.velocity.y, -kG, 1e-12);
    EXPECT_NEAR(v.position.y, 100 - 0.5 * kG, 0.02);
    EXPECT_FALSE(oapiGetVesselInterface(h)->GroundContact());
    VECTOR3 horizon;
    oapiGetVesselInterface(h)->GetHorizonAirspeedVector(horizon);
    EXPECT_NEAR(horizon.y, -kG, 1e-12);
}

TEST(Dynamics, ALandedVesselRestsOnItsTouchdownPoints) {
    sim::World world(withDynamics());
    OBJHANDLE h = makeCart(world, 0, true);
    world.run(150);  // 3 s
    Vessel &v = *world.find(h);
    VESSEL &iface = *oapiGetVesselInterface(h);
    EXPECT_TRUE(iface.GroundContact());
    EXPECT_LT(iface.GetAirspeed(), 0.01);
    EXPECT_NEAR(v.position.y, 0.798, 0.02) << "sits on its points, sinking about a centimetre";
    VESSELSTATUS st;
    iface.GetStatus(st);
    EXPECT_EQ(st.status, 1);
    EXPECT_NEAR(v.rotation.m22, 1.0, 1e-3) << "stays level";
}

TEST(Dynamics, ThrustDrivesAndTurnsAndAddedForcesBrake) {
    sim::World world(withDynamics());
    OBJHANDLE h = makeCart(world, 0, true);
    VESSEL &iface = *oapiGetVesselInterface(h);
    world.run(50);
    world.setThrusterGroupLevel(h, THGROUP_MAIN, 1.0);
    world.run(50);  // 1 s at 750 N on 110 kg, minus a little rolling friction
    VECTOR3 local;
    iface.GetAirspeedVector(FRAME_LOCAL, local);
    EXPECT_NEAR(local.z, 750.0 / 110.0, 0.2);
    EXPECT_NEAR(local.x, 0.0, 0.05);
    EXPECT_GT(world.find(h)->position.z, 3.0);

    // Braking: a force against the motion, added step by step, stops it.
    world.setThrusterGroupLevel(h, THGROUP_MAIN, 0.0);
    for (int i = 0; i < 100 && iface.GetAirspeed() > 0.5; ++i) {
        iface.AddForce(_V(0, 0, -900), _V(0, 0, 0));
        world.step();
    }
    EXPECT_LT(iface.GetAirspeed(), 0.5);

    // The two yaw groups turn the vessel opposite ways.
    double turn[2];
    THGROUP_TYPE groups[2] = {THGROUP_ATT_YAWLEFT, THGROUP_ATT_YAWRIGHT};
    for (int i = 0; i < 2; ++i) {
        sim::World fresh(withDynamics());
        OBJHANDLE c = makeCart(fresh, 0, true);
        fresh.run(25);
        fresh.setThrusterGroupLevel(c, groups[i], 1.0);
        fresh.run(25);
        VECTOR3 w;
        oapiGetVesselInterface(c)->GetAngularVel(w);
        turn[i] = w.y;
    }
    EXPECT_LT(turn[0] * turn[1], 0.0) << turn[0] << " " << turn[1];
}

TEST(Dynamics, OffLeavesEveryReadingToTheTest) {
    sim::World world;
    OBJHANDLE h = makeCart(world, 5.0, false);
    world.setThrusterGroupLevel(h, THGROUP_MAIN, 1.0);
    world.find(h)->velocity = _V(0, 0, 2);
    world.run(50);
    Vessel &v = *world.find(h);
    EXPECT_NEAR(v.position.z, 2.0, 1e-9);
    EXPECT_EQ(v.position.y, 5.0);
    EXPECT_EQ(v.velocity.z, 2.0);
}

}  // namespace
