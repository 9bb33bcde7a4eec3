// Shared by the stand-in host's tests: a world in a scratch folder laid out
// like the host's installation, with the probe vessel module installed as
// class "Probe" (see fixtures/probe_vessel.cpp).
#pragma once

#include <cstring>
#include <filesystem>
#include <string>

#include "sim/library.h"
#include "sim/world.h"
#include "test_support.h"

namespace hosttest {

inline VESSELSTATUS landedAt(double x, double y, double z) {
    VESSELSTATUS s;
    std::memset(&s, 0, sizeof s);
    s.rpos = _V(x, y, z);
    s.status = 1;
    return s;
}

// Installs a module file under Modules/ and a class configuration naming it.
inline void installClass(const testsupport::ScratchDir &dir, const std::string &className,
                         const std::string &moduleFile) {
    namespace fs = std::filesystem;
    std::string stem = fs::path(moduleFile).stem().string();
    dir.placeFile(moduleFile, "Modules/" + testsupport::moduleFile(stem));
    dir.write("Config/Vessels/" + className + ".cfg", "ClassName = " + className + "\nModule = " + stem + "\n");
}

inline std::string probeModule() { return std::string(PROBE_DIR) + "/" + testsupport::moduleFile("probe_vessel"); }
inline std::string probeNoExitModule() {
    return std::string(PROBE_DIR) + "/" + testsupport::moduleFile("probe_no_exit");
}

struct ProbeWorld {
    testsupport::ScratchDir dir;
    sim::World world;
    sim::LoadedModule *probe = nullptr;

    // The world's root is "." by default: the scratch folder.
    explicit ProbeWorld(sim::Settings settings = {}) : world(std::move(settings)) {
        installClass(dir, "Probe", probeModule());
        probe = world.moduleForClass("Probe").module;
    }
    std::string journal() const {
        auto fn = reinterpret_cast<const char *(*)()>(sim::library::symbol(probe->handle, "probeJournal"));
        return fn != nullptr ? fn() : "";
    }
    void clearJournal() const {
        auto fn = reinterpret_cast<void (*)()>(sim::library::symbol(probe->handle, "probeClearJournal"));
        if (fn != nullptr) fn();
    }
    OBJHANDLE make(const std::string &name, const std::string &cls = "Probe") {
        return world.createVessel(name, cls, landedAt(0, 0, 0));
    }
};

}  // namespace hosttest
