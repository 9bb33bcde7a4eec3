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
    explicit RoverSim(bool crewAddon = true, int flightModel = 1, bool journal = false,
                      double step = 0.02, bool dynamics = true)
        : world(settings(flightModel, journal, step, dynamics)) {
        dir.linkRuntime();
        if (crewAddon) dir.installCrewAddon();
    }

    // A rover as its set-up left it: an empty scenario block, so the host
    // applies no status record over what the rover set.
    OBJHANDLE create(const std::string &name, const std::string &className = "DUSTRIDER") {
        return createFromLines(name, {}, className);
    }

    OBJHANDLE createFromLines(const std::string &name, const std::vector<std::string> &lines,
                              const std::string &className = "DUSTRIDER") {
        std::string error;
        OBJHANDLE h = world.createVesselFromLines(name, className, lines, &error);
        EXPECT_NE(h, nullptr) << error;
        return h;
    }

    // A vessel of a class without configuration: the host's default callbacks.
    OBJHANDLE createPlain(const std::string &name) {
        std::string error;
        OBJHANDLE h = world.createVesselFromLines(name, "PlainTestClass", {}, &error);
        EXPECT_NE(h, nullptr) << error;
        return h;
    }

    Vessel &record(OBJHANDLE h) { return *world.find(h); }
    Rover &rover(OBJHANDLE h) { return *static_cast<Rover *>(world.find(h)->iface); }

    testsupport::ScratchDir dir;  // the working directory, before the world starts
    sim::World world;

private:
    static sim::Settings settings(int flightModel, bool journal, double step, bool dynamics) {
        sim::Settings s;
        s.step = step;
        s.dynamics = dynamics;
        s.flightModel = flightModel;
        s.journalHostCalls = journal;
        return s;
    }
};

inline int childPointsNamed(const Vessel &v, const std::string &id) {
    int n = 0;
    for (const auto &p : v.childPoints) n += p->id == id;
    return n;
}

}  // namespace rovertest
