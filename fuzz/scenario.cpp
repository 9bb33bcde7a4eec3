// The command-line program's scenario parser: the input is a whole scenario
// file, read by a world in which every class is a plain vessel (no module
// is loaded).
//
// Property: a scenario that loads saves to a text that loads again into the
// same world.
#include <string>

#include "fuzz_support.h"
#include "sim/world.h"
#include "world_compare.h"

namespace {

sim::Settings settings() {
    sim::Settings s;
    s.root = fuzzsupport::scratchRoot();  // no class configurations: plain vessels
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::string error;
    sim::World first(settings());
    if (!first.loadScenarioText(text, &error)) return 0;
    const std::string saved = first.saveScenarioText();
    sim::World second(settings());
    const bool loaded = second.loadScenarioText(saved, &error);
    if (!loaded) std::fprintf(stderr, "saved scenario does not load: %s\n%s\n", error.c_str(), saved.c_str());
    FUZZ_CHECK(loaded);
    fuzzsupport::checkSameWorld(first, second);
    return 0;
}
