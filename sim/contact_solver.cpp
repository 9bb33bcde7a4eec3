// The ground's push on one rigid body in one sub-step (see contact_solver.h).
#include "contact_solver.h"

#include <algorithm>
#include <cmath>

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
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            coupling_[i * n + j] =
                inverseMass_ + dot(touches_[i].arm, touches_[j].turn) + (i == j ? touches_[i].softness : 0);
    factor();
    change_.assign(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        const Touch &t = touches_[i];
        const double missing = t.target - (velocity.y + dot(t.arm, angularVelocity));  // m/s
        for (size_t k = 0; k < n; ++k) change_[k] += inverse_[k * n + i] * missing;
    }
    for (size_t i = 0; i < n; ++i) {
        velocity.y += change_[i] * inverseMass_;
        angularVelocity = sim::add(angularVelocity, scale(touches_[i].turn, change_[i]));
    }
}

// Three points (a vessel on its wheels) by cofactors, with a single
// division; any other number by the Cholesky factor (the coupling is
// symmetric and positive definite).
void ContactSolver::factor() {
    const size_t m = touches_.size();
    inverse_.resize(m * m);
    auto a = [&](size_t i, size_t j) { return coupling_[i * m + j]; };
    if (m == 3) {
        const double c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1), c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2),
                     c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
        const double d = 1.0 / (a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02);
        const double inverse[9] = {c00 * d, (a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2)) * d,
                                   (a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)) * d, c01 * d,
                                   (a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0)) * d, (a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)) * d,
                                   c02 * d, (a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)) * d,
                                   (a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)) * d};
        std::copy(inverse, inverse + 9, inverse_.begin());
        return;
    }
    lower_.assign(m * m, 0.0);
    reciprocal_.resize(m);
    for (size_t i = 0; i < m; ++i)
        for (size_t j = 0; j <= i; ++j) {
            double sum = a(i, j);
            for (size_t k = 0; k < j; ++k) sum -= lower_[i * m + k] * lower_[j * m + k];
            if (i == j) {
                lower_[i * m + i] = std::sqrt(sum);
                reciprocal_[i] = 1.0 / lower_[i * m + i];
            } else {
                lower_[i * m + j] = sum * reciprocal_[j];
            }
        }
    for (size_t c = 0; c < m; ++c) {  // column c, stored as row c (symmetric): L L^T x = e_c
        double *x = &inverse_[c * m];
        for (size_t i = 0; i < m; ++i) {
            double sum = i == c ? 1.0 : 0.0;
            for (size_t k = 0; k < i; ++k) sum -= lower_[i * m + k] * x[k];
            x[i] = sum * reciprocal_[i];
        }
        for (size_t i = m; i-- > 0;) {
            double sum = x[i];
            for (size_t k = i + 1; k < m; ++k) sum -= lower_[k * m + i] * x[k];
            x[i] = sum * reciprocal_[i];
        }
    }
}

}  // namespace sim
