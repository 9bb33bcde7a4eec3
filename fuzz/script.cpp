// The command-line program's script parser: the input is a whole script
// file. Files a script names are taken from the scratch folder.
//
// Properties: a script that reads gives its commands in time order, each
// with the line it came from, every number a finite one in its range.
#include <cmath>
#include <string>

#include "fuzz_support.h"
#include "sim/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string &folder = fuzzsupport::scratchRoot();
    fuzzsupport::writeFile("input.script", data, size);
    simcli::Script script;
    std::string error;
    if (!simcli::readScript(folder + "/input.script", "input.script", folder, script, error)) {
        FUZZ_CHECK(error.rfind("input.script:", 0) == 0);
        return 0;
    }
    double last = 0;
    for (const simcli::Command &c : script.commands) {
        FUZZ_CHECK(std::isfinite(c.time) && c.time >= 0 && c.time <= 1e9 && c.time >= last);
        FUZZ_CHECK(c.line >= 1);
        FUZZ_CHECK(std::isfinite(c.level) && std::isfinite(c.x) && std::isfinite(c.z));
        FUZZ_CHECK(std::isfinite(c.min) && std::isfinite(c.max) && c.min <= c.max);
        last = c.time;
    }
    return 0;
}
