// The ground contact of one rigid body in one sub-step (see contact_solver.h).
#include "contact_solver.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr int kMaxSweeps = 16;            // over the contact points, at most
constexpr double kSweepTolerance = 5e-5;  // m/s: settled when no row would change its point's speed by more

}  // namespace

void ContactSolver::start(double h, double inverseMass, const MATRIX3 &inverseInertia, double gravity) {
    h_ = h;
    inverseMass_ = inverseMass;
    inverseInertia_ = inverseInertia;
    gravity_ = gravity;
    touches_.clear();
}

void ContactSolver::fill(Row &k, const VECTOR3 &dir, const VECTOR3 &r, double give) const {
    k.dir = dir;
    k.arm = cross(r, dir);
    k.turn = mul(inverseInertia_, k.arm);
    k.mass = 1.0 / (inverseMass_ + dot(k.arm, k.turn) + give);
    k.total = 0;
    k.slack = kSweepTolerance * k.mass;
}

void ContactSolver::add(const VECTOR3 &r, double depth, double mass, const VECTOR3 &forward, const VECTOR3 &across) {
    const double stiffness = mass * kContactFrequency * kContactFrequency;  // N/m
    const double damping = 2 * kDampingRatio * mass * kContactFrequency;   // N s/m
    // The spring's impulse is h (k depth' - c speed'), with the depth and
    // upward speed at the end of the sub-step (depth' = depth - h speed').
    const double resistance = damping + h_ * stiffness;  // N s/m
    Touch &t = touches_.emplace_back();
    t.softness = 1.0 / (h_ * resistance);
    t.target = stiffness * depth * h_ * t.softness;  // stiffness depth / resistance
    fill(t.up, _V(0, 1, 0), r, t.softness);
    t.up.total = mass * gravity_ * h_;  // its share of the weight: where the sweeps start
    fill(t.forward, forward, r, 0);
    fill(t.across, across, r, 0);
}

void ContactSolver::solve(VECTOR3 &velocity, VECTOR3 &angularVelocity) {
    const size_t n = touches_.size();
    coupling_.resize(n * n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            coupling_[i * n + j] =
                inverseMass_ + dot(touches_[i].up.arm, touches_[j].up.turn) + (i == j ? touches_[i].softness : 0);
    factored_ = false;

    // The velocities are worked on in copies, by component, which the
    // compiler keeps in registers (the rows written cannot be them): this is
    // the innermost loop of the physics.
    double vx = velocity.x, vy = velocity.y, vz = velocity.z;
    double wx = angularVelocity.x, wy = angularVelocity.y, wz = angularVelocity.z;
    auto turn = [&](const Row &k, double impulse) {
        wx += k.turn.x * impulse;
        wy += k.turn.y * impulse;
        wz += k.turn.z * impulse;
    };
    auto push = [&] {  // the springs' changes found
        for (size_t i = 0; i < n; ++i) {
            touches_[i].up.total += change_[i];
            vy += change_[i] * inverseMass_;
            turn(touches_[i].up, change_[i]);
        }
    };
    // Friction: what the row's total becomes for the impulse that stops the
    // point along it, within the limit.
    auto stop = [&](const Row &k, double limit) {
        const double speed = k.dir.x * vx + k.dir.z * vz + k.arm.x * wx + k.arm.y * wy + k.arm.z * wz;
        return std::clamp(k.total - speed * k.mass, -limit, limit);
    };
    auto rub = [&](Row &k, double limit) {
        const double total = stop(k, limit);
        const double impulse = total - k.total;
        k.total = total;
        vx += k.dir.x * impulse * inverseMass_;
        vz += k.dir.z * impulse * inverseMass_;
        turn(k, impulse);
    };
    // Whether no row would change its point's speed by more than
    // kSweepTolerance: every row asked at the same velocities, so that the
    // question costs no chain of updates. Leaves the springs' changes for
    // these velocities in change_.
    auto settled = [&] {
        springs(_V(vx, vy, vz), _V(wx, wy, wz));
        bool still = true;
        for (size_t i = 0; i < n; ++i) {
            const Touch &t = touches_[i];
            still = still && std::fabs(change_[i]) <= t.up.slack &&
                    std::fabs(stop(t.forward, kFrictionForward * t.up.total) - t.forward.total) <= t.forward.slack &&
                    std::fabs(stop(t.across, kFrictionAcross * t.up.total) - t.across.total) <= t.across.slack;
        }
        return still;
    };

    // The solver starts from each point carrying its share of the weight
    // and rolling on it, where a body driving on the ground ends: rolling
    // friction, low on the wheels, shifts the weight between them, which
    // the springs then take up in their first solution.
    for (Touch &t : touches_) {
        vy += t.up.total * inverseMass_;
        turn(t.up, t.up.total);
        rub(t.forward, kFrictionForward * t.up.total);
    }
    springs(_V(vx, vy, vz), _V(wx, wy, wz));
    push();
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        for (Touch &t : touches_) {
            rub(t.forward, kFrictionForward * t.up.total);
            rub(t.across, kFrictionAcross * t.up.total);
        }
        if (settled()) break;
        push();
    }
    velocity = _V(vx, vy, vz);
    angularVelocity = _V(wx, wy, wz);
}

// A point whose push would turn into a pull lets go, and the others are
// solved again without it.
void ContactSolver::springs(const VECTOR3 &v, const VECTOR3 &w) {
    const size_t n = touches_.size();
    change_.assign(n, 0.0);
    missing_.resize(n);  // m/s of upward speed each point's spring still asks for
    candidates_.clear();
    for (size_t i = 0; i < n; ++i) {
        const Touch &t = touches_[i];
        missing_[i] = t.target - (v.y + dot(t.up.arm, w)) - t.softness * t.up.total;
        if (t.up.total > 0 || missing_[i] > 0) candidates_.push_back(i);
    }
    for (;;) {
        if (!factored_ || candidates_ != set_) factor();
        const size_t m = set_.size();
        bool lets = false;  // a point lets go
        for (size_t k = 0; k < m; ++k) {
            double sum = 0;
            for (size_t j = 0; j < m; ++j) sum += inverse_[k * m + j] * missing_[set_[j]];
            change_[set_[k]] = sum;
            lets = lets || touches_[set_[k]].up.total + sum < 0;
        }
        if (!lets) return;
        candidates_.clear();
        for (size_t i : set_) {
            const double total = touches_[i].up.total;
            if (total + change_[i] >= 0) {
                candidates_.push_back(i);
                continue;
            }
            change_[i] = -total;  // to no push at all; the others then make up for it
            for (size_t j = 0; j < n; ++j) missing_[j] += coupling_[j * n + i] * total;
        }
    }
}

// Each sweep then finds the pushes by one product with the inverse. Three
// points (a vessel on its wheels) by cofactors, with a single division; any
// other number by the Cholesky factor.
void ContactSolver::factor() {
    set_ = candidates_;
    factored_ = true;
    const size_t n = touches_.size(), m = set_.size();
    inverse_.resize(m * m);
    auto a = [&](size_t i, size_t j) { return coupling_[set_[i] * n + set_[j]]; };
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
