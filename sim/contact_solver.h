// Inside the stand-in host: the ground's push on one rigid body in one
// sub-step, as impulses on its velocities (physics.cpp builds the bodies,
// steps them and adds the ground's friction).
//
// Each touchdown point below the ground is the real host's spring and
// damper along the vertical: stiffness times the depth (at most
// kMaxCompression of it) less damping times the point's upward speed, which
// may pull while the point rises out of the ground, as the host's does. The
// push is integrated by the trapezoidal rule, with the point's speed at the
// end of the sub-step unknown (implicit), which keeps the stiffest
// suspension stable at any sub-step and adds no damping of its own; since
// every point's push moves every other point of the rigid body, the pushes
// of all points are found together, by one linear solution.
#pragma once

#include <vector>

#include "internal.h"

#pragma GCC visibility push(hidden)

namespace sim {

// The deepest compression a touchdown point's spring counts (m; host's
// Vessel.cpp, surface forces: the depth held to 1 m).
constexpr double kMaxCompression = 1.0;

class ContactSolver {
public:
    // A sub-step of h seconds of a body with this inverse mass (1/kg) and
    // inverse inertia (global frame, 1/(kg m^2)).
    void start(double h, double inverseMass, const MATRIX3 &inverseInertia);
    // A point below the ground (depth > 0, m) at the start of the sub-step,
    // r from the centre of mass (global), rising at speed (m/s) then, with its
    // suspension (N/m, N s/m).
    void add(const VECTOR3 &r, double depth, double speed, double stiffness, double damping);
    // The pushes' impulses on v (m/s) and w (rad/s), both global.
    void solve(VECTOR3 &v, VECTOR3 &w);

private:
    struct Touch {
        Touch() {}  // left unset: add() sets every field, on the physics' innermost path
        VECTOR3 arm;      // r x up: the point's upward speed is v.y + arm.w
        VECTOR3 turn;     // the change of the global angular velocity per N s of push
        double target;    // m/s upward the spring drives the point to, before its give
        double softness;  // m/s less per N s it gives (the spring's implicit give)
    };
    // The coupling of n points and the missing speeds, solved, and the
    // pushes applied (Count: size_t, or a constant for a known number).
    template <typename Count>
    void pushApart(Count n, VECTOR3 &velocity, VECTOR3 &angularVelocity);
    // Solves the points' coupling (how a push at one point changes the
    // upward speed at another, with each spring's give on its own) for the
    // pushes (N s) that give each point its missing speed: push_ holds the
    // missing speeds (m/s) before and the pushes after.
    void solveCoupled();

    double h_ = 0, inverseMass_ = 0;
    MATRIX3 inverseInertia_{};
    std::vector<Touch> touches_;
    // Kept, with their capacity, so that a step allocates nothing.
    std::vector<double> coupling_, push_, lower_, reciprocal_;
};

}  // namespace sim

#pragma GCC visibility pop
