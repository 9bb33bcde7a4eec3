// A whole vessel block of a scenario, read by the stand-in host's scenario
// loader into a rover: the host checks its own state lines, the rover's
// clbkLoadStateEx takes the crew lines and hands the rest to the host's
// parser. The input is the text between "Rider:DUSTRIDER" and "END" (an
// "END" inside it closes the block early, and what follows is read as the
// rest of the ships section).
//
// Properties: a scenario that loads saves to a text that loads again into
// the same world, each rover with the same crew (nothing a rover keeps is
// lost or changed by a round through a file); the rovers survive a step.
//
// The rover module is this folder's copy of DUSTRIDER1, which can put its
// module-wide crew state back to a fresh load's; it is opened once here and
// stays loaded for the whole run, since a fuzzing runtime cannot follow a
// module that is unloaded.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "sim/library.h"
#include "sim/world.h"
#include "world_compare.h"

namespace {

using Restart = void (*)();

Restart openModule() {
    fuzzsupport::scratchRoot();
    fuzzsupport::writeFile("Modules/UMmu.dll", "crew add-on\n", 12);
    // Through the stand-in host's loader, which gives the worlds below this
    // same module: the platform's loader counts the references.
    const std::string path = std::string(FUZZ_RUNTIME_DIR) + "/Modules/DUSTRIDER1" + sim::library::kModuleSuffix;
    std::string error;
    void *module = sim::library::open(path, error);
    if (module == nullptr) {
        std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), error.c_str());
        std::abort();
    }
    auto restart = reinterpret_cast<Restart>(sim::library::symbol(module, "RoverFuzzRestart"));
    FUZZ_CHECK(restart != nullptr);
    return restart;
}

sim::Settings settings() {
    sim::Settings s;
    s.root = FUZZ_RUNTIME_DIR;
    s.plainVesselForUnknownClass = false;  // as the command line runs scenarios
    return s;
}

std::vector<std::string> crewLines(sim::World &world, OBJHANDLE h) {
    std::vector<std::string> lines;
    for (const std::string &line : world.saveVesselLines(h))
        if (line.find("UMMUCREW") != std::string::npos) lines.push_back(line);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const Restart restart = openModule();

    const std::string scenario = "BEGIN_SHIPS\nRider:DUSTRIDER\n" +
                                 std::string(reinterpret_cast<const char *>(data), size) +
                                 "\nEND\nEND_SHIPS\n";
    restart();
    sim::World first(settings());
    if (!first.loadScenarioText(scenario, nullptr)) return 0;
    // Two worlds of rovers must fit the module's table of crew links.
    if (first.vessels().size() > 40) return 0;
    const std::string saved = first.saveScenarioText();
    std::string error;
    sim::World second(settings());
    const bool loaded = second.loadScenarioText(saved, &error);
    if (!loaded) std::fprintf(stderr, "saved scenario does not load: %s\n%s\n", error.c_str(), saved.c_str());
    FUZZ_CHECK(loaded);
    fuzzsupport::checkSameWorld(first, second);
    // Every rover kept its crew: the saved blocks list the same members.
    for (OBJHANDLE h : first.vessels())
        FUZZ_CHECK(crewLines(first, h) == crewLines(second, second.findByName(first.find(h)->name)->handle));
    // The rovers take a step with what they read.
    first.step();
    return 0;
}
