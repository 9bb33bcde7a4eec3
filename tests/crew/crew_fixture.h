// Shared by the crew tests: a scratch installation (optionally with the crew
// add-on), a stand-in host world, plain vessels to start crews on, and a
// view of what a rover publishes on its "UMmu" point.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crew/airlock_link.h"
#include "crew/crew_manager.h"
#include "sim/world.h"
#include "test_support.h"

namespace crewtest {

// Bare empty mass of the test vessels (kg); whole, so every sum is exact.
constexpr double kBareMass = 350.0;

// The nine values of a "UMmu" point, in wire order.
struct Wire {
    double v[9];
    bool operator==(const Wire &o) const { return std::memcmp(v, o.v, sizeof v) == 0; }
};

inline Wire wire(double px, double py, double pz, double dx, double dy, double dz, double rx,
                 double ry, double rz) {
    return Wire{{px, py, pz, dx, dy, dz, rx, ry, rz}};
}

inline void PrintTo(const Wire &w, std::ostream *os) {
    *os << "pos(" << w.v[0] << ", " << w.v[1] << ", " << w.v[2] << ") dir(" << w.v[3] << ", "
        << w.v[4] << ", " << w.v[5] << ") rot(" << w.v[6] << ", " << w.v[7] << ", " << w.v[8]
        << ")";
}

class CrewWorld {
public:
    explicit CrewWorld(bool crewAddon = true) {
        if (crewAddon) dir.installCrewAddon();
    }

    // A plain vessel (no module) with the bare empty mass.
    OBJHANDLE vessel(const std::string &name = "Rover") {
        VESSELSTATUS status{};
        OBJHANDLE h = world.createVessel(name, "CrewTestVessel", status);
        EXPECT_NE(h, nullptr) << name;
        if (h != nullptr) {
            oapiSetEmptyMass(h, kBareMass);
        }
        return h;
    }

    // A handle the host no longer knows: the vessel was deleted and removed.
    OBJHANDLE staleHandle() {
        OBJHANDLE h = vessel("Gone");
        world.deleteVessel(h);
        world.step();
        EXPECT_EQ(world.find(h), nullptr);
        return h;
    }

    // The vessel's child attachment points with the id "UMmu".
    std::vector<Vessel::Attachment *> airlockPoints(OBJHANDLE h) {
        std::vector<Vessel::Attachment *> points;
        Vessel *v = world.find(h);
        if (v == nullptr) return points;
        for (auto &p : v->childPoints)
            if (p->id == "UMmu") points.push_back(p.get());
        return points;
    }

    // The nine published values; fails the test unless there is exactly one point.
    Wire published(OBJHANDLE h) {
        auto points = airlockPoints(h);
        EXPECT_EQ(points.size(), 1u);
        if (points.size() != 1) return Wire{{-12345, -12345, -12345, -12345, -12345, -12345, -12345, -12345, -12345}};
        const auto *p = points[0];
        return wire(p->pos.x, p->pos.y, p->pos.z, p->dir.x, p->dir.y, p->dir.z, p->rot.x, p->rot.y,
                    p->rot.z);
    }

    // Overwrites the host's copy of the nine values, so that a later
    // publication (or its absence) shows.
    void scribble(OBJHANDLE h, double value = -777.0) {
        auto points = airlockPoints(h);
        ASSERT_EQ(points.size(), 1u);
        points[0]->pos = points[0]->dir = points[0]->rot = _V(value, value, value);
    }

    double emptyMass(OBJHANDLE h) { return oapiGetEmptyMass(h); }

    testsupport::ScratchDir dir;  // first: the world's working directory
    sim::World world;
};

// The rover's airlock: open, -2 .. 2 m on every axis.
inline int32_t defineRoverAirlock(CrewManager &crew) {
    return crew.defineAirlock(1, -2.f, 2.f, -2.f, 2.f, -2.f, 2.f);
}

// init + defineAirlock (+ setMaxSeats when seats > 0): a ready crew.
inline void makeReady(CrewManager &crew, OBJHANDLE h, int32_t seats = 0) {
    ASSERT_EQ(crew.init(h), 1);
    ASSERT_EQ(defineRoverAirlock(crew), 1);
    ASSERT_TRUE(crew.ready());
    if (seats > 0) {
        ASSERT_EQ(crew.setMaxSeats(seats), 1);
    }
}

// A ready crew on a fresh vessel with the given seats.
struct ReadyCrewWorld : CrewWorld {
    OBJHANDLE rover = vessel();
    CrewManager crew{};
    explicit ReadyCrewWorld(int32_t seats = 8) { makeReady(crew, rover, seats); }
};

// Sum of the weights aboard, slot by slot.
inline double rosterWeight(const CrewManager &crew) {
    double sum = 0;
    for (int32_t i = 0; i < crew.crewCount; ++i) sum += crew.roster[i].weight;
    return sum;
}

inline bool allZero(const void *p, size_t n) {
    const auto *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0) return false;
    return true;
}

}  // namespace crewtest
