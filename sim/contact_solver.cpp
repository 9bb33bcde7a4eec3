// The ground's push on one rigid body in one sub-step (see contact_solver.h).
#include "contact_solver.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace sim {

namespace {

// A damper that is not there still needs a give to be solved with: this
// little, in N s/m, changes no push that a test or a player can see.
constexpr double kLeastDamping = 1e-9;

}  // namespace

void ContactSolver::start(double h, double inverseMass, const MATRIX3 &inverseInertia) {
    h_ = h;
    inverseMass_ = inverseMass;
    inverseInertia_ = inverseInertia;
    touches_.clear();
}

void ContactSolver::add(const VECTOR3 &r, double depth, double speed, double stiffness, double damping) {
    Touch &t = touches_.emplace_back();
    t.arm = cross(r, _V(0, 1, 0));
    t.turn = mul(inverseInertia_, t.arm);
    // The push over the sub-step is h (k depth - c speed) at the mean of
    // both ends (the trapezoidal rule: second order, and no damping of its
    // own at any sub-step), with depth' = depth - h (speed + speed') / 2:
    // h k depth - R (speed + speed'), R = h^2 k / 4 + h c / 2, while the
    // depth is below the compression limit; beyond it the spring's part is
    // the limit's, whatever the speed.
    const double spring = depth - kMaxCompression < 0 ? stiffness * depth : stiffness * kMaxCompression;  // N
    const double give = (depth - kMaxCompression < 0 ? h_ * h_ * stiffness / 4 : 0) + h_ * damping / 2;    // N s^2/m
    const double resistance = std::max(give, h_ * kLeastDamping);
    t.softness = 1.0 / resistance;
    t.target = h_ * spring / resistance - speed;
}

void ContactSolver::solve(VECTOR3 &velocity, VECTOR3 &angularVelocity) {
    const size_t n = touches_.size();
    if (n == 0) return;
    coupling_.resize(n * n);
    push_.resize(n);
    // A vessel on its wheels touches with three points: with their number
    // known to the compiler, the loops unroll.
    if (n == 3)
        pushApart(std::integral_constant<size_t, 3>(), velocity, angularVelocity);
    else
        pushApart(n, velocity, angularVelocity);
}

template <typename Count>
void ContactSolver::pushApart(Count n, VECTOR3 &velocity, VECTOR3 &angularVelocity) {
    const Touch *t = touches_.data();
    double *a = coupling_.data(), *x = push_.data();
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j <= i; ++j) a[i * n + j] = a[j * n + i] = inverseMass_ + dot(t[i].arm, t[j].turn);
        a[i * n + i] += t[i].softness;
        x[i] = t[i].target - (velocity.y + dot(t[i].arm, angularVelocity));  // m/s missing
    }
    solveCoupled();
    for (size_t i = 0; i < n; ++i) {
        velocity.y += x[i] * inverseMass_;
        angularVelocity = sim::add(angularVelocity, scale(t[i].turn, x[i]));
    }
}

// Three points (a vessel on its wheels) by cofactors, with a single
// division; any other number by the Cholesky factor (the coupling is
// symmetric and positive definite).
void ContactSolver::solveCoupled() {
    const size_t m = touches_.size();
    const double *a = coupling_.data();
    double *x = push_.data();
    if (m == 3) {
        const double c00 = a[4] * a[8] - a[5] * a[7], c01 = a[5] * a[6] - a[3] * a[8], c02 = a[3] * a[7] - a[4] * a[6];
        const double d = 1.0 / (a[0] * c00 + a[1] * c01 + a[2] * c02);
        const double b0 = x[0], b1 = x[1], b2 = x[2];
        x[0] = (c00 * b0 + (a[2] * a[7] - a[1] * a[8]) * b1 + (a[1] * a[5] - a[2] * a[4]) * b2) * d;
        x[1] = (c01 * b0 + (a[0] * a[8] - a[2] * a[6]) * b1 + (a[2] * a[3] - a[0] * a[5]) * b2) * d;
        x[2] = (c02 * b0 + (a[1] * a[6] - a[0] * a[7]) * b1 + (a[0] * a[4] - a[1] * a[3]) * b2) * d;
        return;
    }
    lower_.resize(m * m);
    reciprocal_.resize(m);
    for (size_t i = 0; i < m; ++i)
        for (size_t j = 0; j <= i; ++j) {
            double sum = a[i * m + j];
            for (size_t k = 0; k < j; ++k) sum -= lower_[i * m + k] * lower_[j * m + k];
            if (i == j) {
                lower_[i * m + i] = std::sqrt(sum);
                reciprocal_[i] = 1.0 / lower_[i * m + i];
            } else {
                lower_[i * m + j] = sum * reciprocal_[j];
            }
        }
    for (size_t i = 0; i < m; ++i) {  // L y = b
        double sum = x[i];
        for (size_t k = 0; k < i; ++k) sum -= lower_[i * m + k] * x[k];
        x[i] = sum * reciprocal_[i];
    }
    for (size_t i = m; i-- > 0;) {  // L^T x = y
        double sum = x[i];
        for (size_t k = i + 1; k < m; ++k) sum -= lower_[k * m + i] * x[k];
        x[i] = sum * reciprocal_[i];
    }
}

}  // namespace sim
