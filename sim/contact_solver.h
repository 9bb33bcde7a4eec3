// Inside the stand-in host: the ground contact of one rigid body in one
// sub-step, as impulses on its velocities (physics.cpp builds the bodies and
// steps them).
//
// Each point below the ground is a spring and damper pushing up, with
// Coulomb friction along the vessel's forward axis (little, rolling) and
// across it (much). The spring pushes with the force it will have at the end
// of the sub-step (implicit Euler: depth' = depth - h speed'), which keeps it
// stable at any sub-step, and never pulls; friction at most stops its point,
// and at most with the point's push times its coefficient. The impulses are
// found by sweeps until no sweep would change any point's speed by more than
// kSweepTolerance: each sweep solves the springs of all points at once, since
// they hold one rigid body and each point's push changes every point's
// upward speed, then the friction point after point (Gauss-Seidel).
#pragma once

#include <vector>

#include "internal.h"

#pragma GCC visibility push(hidden)

namespace sim {

constexpr double kContactFrequency = 20.0;  // rad/s, each contact point's spring with its share of the mass
constexpr double kDampingRatio = 0.7;       // of each contact spring
constexpr double kFrictionForward = 0.02;   // along the vessel's forward axis (rolling)
constexpr double kFrictionAcross = 0.8;     // across it

class ContactSolver {
public:
    // A sub-step of h seconds of a body with this inverse mass (1/kg) and
    // inverse inertia (global frame, 1/(kg m^2)), under this gravity (m/s^2).
    void start(double h, double inverseMass, const MATRIX3 &inverseInertia, double gravity);
    // A point below the ground (depth > 0, m): r from the centre of mass and
    // the friction axes, horizontal, global; mass (kg) the point's spring
    // carries at rest.
    void add(const VECTOR3 &r, double depth, double mass, const VECTOR3 &forward, const VECTOR3 &across);
    // The contact impulses on v (m/s) and w (rad/s), both global.
    void solve(VECTOR3 &v, VECTOR3 &w);

private:
    // One direction in which impulses are given at a point: up for the
    // spring, or along one of the horizontal friction axes.
    struct Row {
        VECTOR3 dir;   // global: up, or horizontal
        VECTOR3 arm;   // r x dir, global: the point's speed along dir is dir.v + arm.w
        VECTOR3 turn;  // the change of the global angular velocity per N s along dir
        double mass;   // effective mass (kg) at the point along dir; for the spring, with its give
        double total;  // N s given so far in this sub-step
        double slack;  // N s: an impulse that changes the point's speed by kSweepTolerance
    };
    // A point below the ground: its spring's row and its two friction rows.
    struct Touch {
        Touch() {}  // left unset: add() sets every field, on the physics' innermost path
        Row up, forward, across;
        double target;    // m/s upward the spring drives the point to, before its give
        double softness;  // m/s less per N s it gives (the spring's implicit give)
    };

    // A row along dir at the point r (global, from the centre of mass); give:
    // the spring's, or 0.
    void fill(Row &k, const VECTOR3 &dir, const VECTOR3 &r, double give) const;
    // The springs: the changes of the pushes (N s) that bring every pushing
    // point to its spring's speed at once, for the velocities v and w, into
    // change_.
    void springs(const VECTOR3 &v, const VECTOR3 &w);
    // The inverse of the springs' coupling for the points in candidates_.
    void factor();

    double h_ = 0, inverseMass_ = 0, gravity_ = 0;
    MATRIX3 inverseInertia_{};
    std::vector<Touch> touches_;
    // The springs' solver: how a push at one point changes the upward speed
    // at another (each spring's give on its own point), the inverse of that
    // for the points that push, and its work. Kept, with their capacity.
    std::vector<double> coupling_, inverse_, lower_, reciprocal_, missing_, change_;
    std::vector<size_t> set_, candidates_;
    bool factored_ = false;
};

}  // namespace sim

#pragma GCC visibility pop
