// Writes one seeded crew conservation session, played in the stand-in host
// with the rovers' keys only, into a folder, so that another host can play
// the same scenario and script: seed-N.scn, seed-N.script and seed-N-end.scn
// (the scenario as it stood at the end in the stand-in host). Exit code 1
// when the session already broke conservation in the stand-in host.
// Usage: crew_conservation_session SEED FOLDER
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "crew_conservation.h"
#include "test_support.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SEED FOLDER\n", argv[0]);
        return 2;
    }
    char *end = nullptr;
    const unsigned long long seed = std::strtoull(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || seed == 0) {
        std::fprintf(stderr, "%s: the seed is a whole number from 1, not %s\n", argv[0], argv[1]);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::absolute(argv[2]);
    std::filesystem::create_directories(folder);
    conservation::Session s;
    {
        testsupport::ScratchDir dir;  // a host installation of the build, with the crew add-on
        dir.linkRuntime();
        dir.installCrewAddon();
        s = conservation::run(seed, conservation::Moves::KeysOnly);
    }
    std::ofstream(folder / s.scenarioFile, std::ios::binary) << s.scenario;
    std::ofstream(folder / s.scriptFile, std::ios::binary) << s.script;
    std::ofstream(folder / ("seed-" + std::to_string(seed) + "-end.scn"), std::ios::binary) << s.finalScenario;
    std::printf("seed %llu: %d members, %d actions, %d aboard at the end\n", seed, s.members, s.actions,
                s.aboardAtTheEnd);
    if (!s.problems.empty()) {
        for (const std::string &p : s.problems) std::fprintf(stderr, "  %s\n", p.c_str());
        return 1;
    }
    return 0;
}
