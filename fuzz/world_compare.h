// What a world holds, compared between a world loaded from a scenario and
// the world loaded from what the first one saved: the same vessels in the
// same order, with the same names, classes, status, docks and tank levels,
// and the same motion to rounding: attitudes go through angles in degrees,
// and a landed vessel's height follows from its attitude (it is set down on
// its touchdown points).
#pragma once

#include <cmath>
#include <string>

#include "fuzz_support.h"
#include "sim/world.h"

namespace fuzzsupport {

inline bool near(double a, double b) {
    return std::fabs(a - b) <= 1e-9 * (1.0 + std::fabs(a) + std::fabs(b));
}

inline std::string dockedName(sim::World &w, OBJHANDLE h) {
    Vessel *v = w.find(h);
    return v != nullptr ? v->name : std::string();
}

inline void checkSameWorld(sim::World &a, sim::World &b) {
    const auto va = a.vessels(), vb = b.vessels();
    FUZZ_CHECK(va.size() == vb.size());
    FUZZ_CHECK(dockedName(a, a.focus()) == dockedName(b, b.focus()));
    for (size_t i = 0; i < va.size(); ++i) {
        const Vessel &x = *a.find(va[i]), &y = *b.find(vb[i]);
        FUZZ_CHECK(x.name == y.name && x.className == y.className);
        FUZZ_CHECK(x.landed == y.landed);
        FUZZ_CHECK(near(x.position.x, y.position.x) && near(x.position.y, y.position.y) &&
                   near(x.position.z, y.position.z));
        FUZZ_CHECK(near(x.velocity.x, y.velocity.x) && near(x.velocity.y, y.velocity.y) &&
                   near(x.velocity.z, y.velocity.z));
        for (int k = 0; k < 9; ++k) FUZZ_CHECK(near(x.rotation.data[k], y.rotation.data[k]));
        FUZZ_CHECK(near(x.angularVelocity.x, y.angularVelocity.x) && near(x.angularVelocity.y, y.angularVelocity.y) &&
                   near(x.angularVelocity.z, y.angularVelocity.z));
        FUZZ_CHECK(x.tanks.size() == y.tanks.size());
        for (size_t k = 0; k < x.tanks.size(); ++k) FUZZ_CHECK(near(x.tanks[k]->mass, y.tanks[k]->mass));
        FUZZ_CHECK(x.docks.size() == y.docks.size());
        for (size_t k = 0; k < x.docks.size(); ++k) {
            FUZZ_CHECK(dockedName(a, x.docks[k]->docked) == dockedName(b, y.docks[k]->docked));
            FUZZ_CHECK(x.docks[k]->dockedPort == y.docks[k]->dockedPort);
        }
        FUZZ_CHECK(x.emptyMass == y.emptyMass);
    }
}

}  // namespace fuzzsupport
