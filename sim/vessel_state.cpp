// Setting a vessel's state from outside (tests, scripts, the program): each
// setter changes one part, refusing values that are not finite or in range.
#include <cmath>

#include "internal.h"

namespace sim {

// Applied to a vector, the product rolls first, then pitches, then turns to the heading. Pitch is
// negated so that a positive angle raises the nose: at 90 degrees of pitch alone, the vessel's +z
// axis maps to +y. At 90 degrees of heading alone, +z maps to +x.
MATRIX3 attitude(double heading, double pitch, double roll) {
    double ch = std::cos(heading), sh = std::sin(heading);
    double cp = std::cos(-pitch), sp = std::sin(-pitch);
    double cr = std::cos(roll), sr = std::sin(roll);
    MATRIX3 ry{{ch, 0, sh, 0, 1, 0, -sh, 0, ch}};
    MATRIX3 rx{{1, 0, 0, 0, cp, -sp, 0, sp, cp}};
    MATRIX3 rz{{cr, -sr, 0, sr, cr, 0, 0, 0, 1}};
    return mul(mul(ry, rx), rz);
}

// Sets every group of the given type, and returns false also when the vessel has none, in which
// case nothing is noted.
bool World::setThrusterGroupLevel(OBJHANDLE h, THGROUP_TYPE type, double level) {
    Vessel *v = impl_->find(h);
    if (v == nullptr) return false;
    // Out-of-range levels are refused rather than clamped, so 1.2 leaves the thrusters unchanged.
    if (!finite(level) || level < 0 || level > 1) {
        impl_->note(v->name + ": thruster level " + formatNumber(level) + " refused: not from 0 to 1");
        return false;
    }
    bool any = false;
    for (auto &g : v->groups)
        if (g->type == type) {
            any = true;
            for (auto *t : g->members) t->level = level;
        }
    return any;
}

bool World::setRudderLevel(OBJHANDLE h, double level) {
    Vessel *v = impl_->find(h);
    if (v == nullptr) return false;
    if (!finite(level) || level < -1 || level > 1) {
        impl_->note(v->name + ": rudder level " + formatNumber(level) + " refused: not from -1 to 1");
        return false;
    }
    v->rudderLevel = level;
    return true;
}

bool World::addForce(OBJHANDLE h, const VECTOR3 &force, const VECTOR3 &point) {
    Vessel *v = impl_->find(h);
    if (v == nullptr) return false;
    if (!finite(force) || !finite(point)) {
        impl_->note(v->name + ": force refused: not finite");
        return false;
    }
    // Appended, so several forces given in one step act side by side instead of replacing each
    // other.
    v->forcesThisStep.push_back({force, point});
    return true;
}

namespace {

// The vessel, if the value is finite; otherwise the refusal is noted.
template <typename Value>
Vessel *forState(World::Impl &w, OBJHANDLE h, const Value &value, const char *what) {
    // Null means either an unknown handle, which is not noted, or a refused value; the setters
    // below return false for both.
    Vessel *v = w.find(h);
    if (v != nullptr && !finite(value)) {
        w.note(v->name + ": " + what + " refused: not finite");
        return nullptr;
    }
    return v;
}

}  // namespace

bool World::setPosition(OBJHANDLE h, const VECTOR3 &global) {
    Vessel *v = forState(*impl_, h, global, "position");
    if (v != nullptr) {
        v->position = global;
        // Set by the position and attitude setters alone; the velocity setters leave it as it is.
        v->placed = true;
    }
    return v != nullptr;
}

// Only finiteness is checked, so the caller must pass a proper rotation matrix.
bool World::setAttitude(OBJHANDLE h, const MATRIX3 &vesselToGlobal) {
    Vessel *v = forState(*impl_, h, vesselToGlobal, "attitude");
    if (v != nullptr) {
        v->rotation = vesselToGlobal;
        v->placed = true;
    }
    return v != nullptr;
}

bool World::setVelocity(OBJHANDLE h, const VECTOR3 &global) {
    Vessel *v = forState(*impl_, h, global, "velocity");
    if (v != nullptr) v->velocity = global;
    return v != nullptr;
}

// Given in the vessel's own axes, unlike setVelocity, which takes global ones.
bool World::setAngularVelocity(OBJHANDLE h, const VECTOR3 &vesselFrame) {
    Vessel *v = forState(*impl_, h, vesselFrame, "angular velocity");
    if (v != nullptr) v->angularVelocity = vesselFrame;
    return v != nullptr;
}

// Uses the same settling step as create does for a landed vessel.
bool World::setLanded(OBJHANDLE h) {
    Vessel *v = impl_->find(h);
    if (v != nullptr) impl_->settleOnGround(*v);
    return v != nullptr;
}

}  // namespace sim
