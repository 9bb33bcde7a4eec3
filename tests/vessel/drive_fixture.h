// One rover in the stand-in host with the focus, driven by world state:
// its place, attitude and velocity, its thruster levels and rudder. The
// world is kinematic (each vessel moves on with the velocity it is given),
// so every reading of a step is the state a case sets.
#pragma once

#include <cmath>
#include <numbers>
#include <string>

#include "rover_fixture.h"

namespace rovertest {

// Vessel frame to global frame: turned by heading about the up axis, after
// being pitched nose up about its right axis.
inline MATRIX3 attitude(double headingDeg, double pitchDeg) {
    const double h = headingDeg * std::numbers::pi / 180, p = pitchDeg * std::numbers::pi / 180;
    const MATRIX3 yaw{{std::cos(h), 0, std::sin(h), 0, 1, 0, -std::sin(h), 0, std::cos(h)}};
    const MATRIX3 pitch{{1, 0, 0, 0, std::cos(p), std::sin(p), 0, -std::sin(p), std::cos(p)}};
    MATRIX3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += yaw.data[3 * i + k] * pitch.data[3 * k + j];
            r.data[3 * i + j] = sum;
        }
    return r;
}

// A quarter turn to the right, exact: readings come back without rounding,
// for cases on a threshold.
inline MATRIX3 quarterTurn() { return MATRIX3{{0, 0, 1, 0, 1, 0, -1, 0, 0}}; }

inline VECTOR3 apply(const MATRIX3 &m, const VECTOR3 &v) {
    return _V(m.m11 * v.x + m.m12 * v.y + m.m13 * v.z, m.m21 * v.x + m.m22 * v.y + m.m23 * v.z,
              m.m31 * v.x + m.m32 * v.y + m.m33 * v.z);
}

class DriveRig {
public:
    explicit DriveRig(double step = 0.02, bool crewAddon = true, const std::string &cls = "DUSTRIDER")
        : sim(crewAddon, 1, false, step, false) {
        h = sim.create("Rider", cls);
        sim.world.setFocus(h);
    }

    Vessel &record() { return sim.record(h); }
    Rover &rover() { return sim.rover(h); }

    // Standing at the origin (touchdown points at or below the ground: in
    // contact) or at a height, with this attitude, moving with the velocity
    // given in the rover's own frame.
    void place(const MATRIX3 &rotation, const VECTOR3 &localVelocity, double height = 0) {
        sim::World &w = sim.world;
        EXPECT_TRUE(w.setAttitude(h, rotation));
        EXPECT_TRUE(w.setPosition(h, _V(0, height, 0)));
        EXPECT_TRUE(w.setAngularVelocity(h, _V(0, 0, 0)));
        EXPECT_TRUE(w.setVelocity(h, apply(rotation, localVelocity)));
    }
    // Moving forward (negative: backward) at this speed, level and in contact.
    void roll(double forwardSpeed) { place(quarterTurn(), _V(0, 0, forwardSpeed)); }

    void thrust(double main, double retro) {
        sim.world.setThrusterGroupLevel(h, THGROUP_MAIN, main);
        sim.world.setThrusterGroupLevel(h, THGROUP_RETRO, retro);
    }
    void rudder(double level) { EXPECT_TRUE(sim.world.setRudderLevel(h, level)); }

    double anim(UINT id) { return record().animations.at(id).state; }
    int setCount(UINT id) { return record().animations.at(id).setCount; }

    void step(int n = 1) { sim.world.run(n); }

    RoverSim sim;
    OBJHANDLE h = nullptr;
};

}  // namespace rovertest
