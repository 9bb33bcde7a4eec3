// A scratch installation with the built modules and a stand-in host world,
// and access to a rover's data members through the vessel class.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/world.h"
#include "test_support.h"
#include "vessel/rover.h"

namespace rovertest {

using Rover = ROVER_CLASS;

class RoverSim {
public:
    explicit RoverSim(bool crewAddon = true) {
        dir.linkRuntime();
        if (crewAddon) dir.installCrewAddon();
    }

    OBJHANDLE create(const std::string &name, const std::string &className = "DUSTRIDER") {
        VESSELSTATUS status{};
        std::string error;
        OBJHANDLE h = world.createVessel(name, className, status, &error);
        EXPECT_NE(h, nullptr) << error;
        return h;
    }

    OBJHANDLE createFromLines(const std::string &name, const std::vector<std::string> &lines) {
        std::string error;
        OBJHANDLE h = world.createVesselFromLines(name, "DUSTRIDER", lines, &error);
        EXPECT_NE(h, nullptr) << error;
        return h;
    }

    Vessel &record(OBJHANDLE h) { return *world.find(h); }
    Rover &rover(OBJHANDLE h) { return *static_cast<Rover *>(world.find(h)->iface); }

    testsupport::ScratchDir dir;  // the working directory, before the world starts
    sim::World world;
};

inline int childPointsNamed(const Vessel &v, const std::string &id) {
    int n = 0;
    for (const auto &p : v.childPoints) n += p->id == id;
    return n;
}

}  // namespace rovertest
