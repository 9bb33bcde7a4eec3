// The ground contact of one rigid body in one sub-step (see contact_solver.h).
#include "contact_solver.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr int kMaxSweeps = 16;            // over the contact points, at most
constexpr double kSweepTolerance = 1e-5;  // m/s: a sweep changing no point's speed by more is not needed

}  // namespace

void ContactSolver::start(double h, double inverseMass, const MATRIX3 &inverseInertia, double gravity) {
    h_ = h;
    inverseMass_ = inverseMass;
    inverseInertia_ = inverseInertia;
    gravity_ = gravity;
    touches_.clear();
}

ContactSolver::Row ContactSolver::row(const VECTOR3 &dir, const VECTOR3 &r) const {
    Row k;
    k.dir = dir;
    k.arm = cross(r, dir);
    k.turn = mul(inverseInertia_, k.arm);
    k.mass = 1.0 / (inverseMass_ + dot(k.arm, k.turn));
    k.total = 0;
    k.slack = kSweepTolerance * k.mass;
    return k;
}

void ContactSolver::add(const VECTOR3 &r, double depth, double mass, const VECTOR3 &forward, const VECTOR3 &across) {
    const double stiffness = mass * kContactFrequency * kContactFrequency;  // N/m
    const double damping = 2 * kDampingRatio * mass * kContactFrequency;   // N s/m
    // The spring's impulse is h (k depth' - c speed'), with the depth and
    // upward speed at the end of the sub-step (depth' = depth - h speed').
    const double resistance = damping + h_ * stiffness;  // N s/m
    Touch &t = touches_.emplace_back();
    t.up = row(_V(0, 1, 0), r);
    t.target = stiffness * depth / resistance;
    t.softness = 1.0 / (h_ * resistance);
    t.up.mass = 1.0 / (1.0 / t.up.mass + t.softness);
    t.up.slack = kSweepTolerance * t.up.mass;
    // The sweeps start from the point carrying its share of the weight,
    // where a body rolling on the ground ends.
    t.up.total = mass * gravity_ * h_;
    t.forward = row(forward, r);
    t.across = row(across, r);
}

void ContactSolver::solve(VECTOR3 &v, VECTOR3 &w) {
    const size_t n = touches_.size();
    coupling_.resize(n * n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            coupling_[i * n + j] =
                inverseMass_ + dot(touches_[i].up.arm, touches_[j].up.turn) + (i == j ? touches_[i].softness : 0);
    factored_ = false;

    auto turn = [&](const Row &k, double impulse) {
        w.x += k.turn.x * impulse;
        w.y += k.turn.y * impulse;
        w.z += k.turn.z * impulse;
    };
    for (const Touch &t : touches_) {  // the starting pushes
        v.y += t.up.total * inverseMass_;
        turn(t.up, t.up.total);
    }
    // Friction: what the row's total becomes for the impulse that stops the
    // point along it, within the limit. Written out by component, since this
    // is the innermost loop of the physics.
    auto stop = [&](const Row &k, double limit) {
        const double speed = k.dir.x * v.x + k.dir.z * v.z + k.arm.x * w.x + k.arm.y * w.y + k.arm.z * w.z;
        return std::clamp(k.total - speed * k.mass, -limit, limit);
    };
    auto rub = [&](Row &k, double limit) {
        const double total = stop(k, limit);
        const double impulse = total - k.total;
        k.total = total;
        v.x += k.dir.x * impulse * inverseMass_;
        v.z += k.dir.z * impulse * inverseMass_;
        turn(k, impulse);
    };
    // Whether no row would change its point's speed by more than
    // kSweepTolerance: every row asked at the same velocities, so that the
    // question costs no chain of updates. Leaves the springs' changes for
    // these velocities in change_.
    auto settled = [&] {
        springs(v, w);
        bool still = true;
        for (size_t i = 0; i < n; ++i) {
            const Touch &t = touches_[i];
            still = still && std::fabs(change_[i]) <= t.up.slack &&
                    std::fabs(stop(t.forward, kFrictionForward * t.up.total) - t.forward.total) <= t.forward.slack &&
                    std::fabs(stop(t.across, kFrictionAcross * t.up.total) - t.across.total) <= t.across.slack;
        }
        return still;
    };
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        if (sweep == 0)
            springs(v, w);
        else if (settled())
            return;
        for (size_t i = 0; i < n; ++i) {
            touches_[i].up.total += change_[i];
            v.y += change_[i] * inverseMass_;
            turn(touches_[i].up, change_[i]);
        }
        for (Touch &t : touches_) {
            rub(t.forward, kFrictionForward * t.up.total);
            rub(t.across, kFrictionAcross * t.up.total);
        }
    }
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
