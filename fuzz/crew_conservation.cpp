// The long run of crew conservation (scripts/fuzz.sh crew_conservation):
// whole sessions of the stand-in host, seed after seed, for the seconds
// given, each in a fresh host installation. The test suite plays a short run
// of the same sessions (tests/scenarios/crew_conservation_test.cpp).
//
//   crew_conservation SECONDS FINDINGS [FIRST_SEED]
//
// Seeds start at FIRST_SEED (default: one from the clock, printed). A seed
// whose session loses, doubles or changes a member writes its scenario and
// script to FINDINGS, prints them with the command that plays them again in
// the program, and ends the run with exit code 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/scenarios/crew_conservation.h"
#include "../tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// The build's runtime folder linked into a new one: the modules, the crew
// add-on's presence file and the class configurations; Config/ of its own.
bool installHost(const fs::path &folder) {
    std::error_code ec;
    const fs::path runtime = CONSERVATION_RUNTIME_DIR;
    fs::create_directories(folder / "Modules", ec);
    fs::create_directories(folder / "Config", ec);
    for (const auto &entry : fs::directory_iterator(runtime / "Modules", ec))
        fs::create_symlink(entry.path(), folder / "Modules" / entry.path().filename(), ec);
    fs::create_directory_symlink(runtime / "Config" / "Vessels", folder / "Config" / "Vessels", ec);
    return !ec && fs::exists(folder / "Modules" / "UMmu.dll");
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: crew_conservation SECONDS FINDINGS [FIRST_SEED]\n");
        return 2;
    }
    const double seconds = std::strtod(argv[1], nullptr);
    const fs::path findings = fs::absolute(argv[2]);
    const auto start = std::chrono::steady_clock::now();
    uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10)
                             : static_cast<uint64_t>(start.time_since_epoch().count()) % 1000000000u;
    std::printf("crew conservation from seed %llu for %g s\n", static_cast<unsigned long long>(seed), seconds);
    fs::create_directories(findings);
    const fs::path home = fs::current_path();
    long sessions = 0, members = 0, loads = 0, transfers = 0;
    for (;; ++seed) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed >= seconds) break;
        const std::string folder = testsupport::makeScratchFolder(findings.parent_path() / "work", "session");
        if (folder.empty() || !installHost(folder)) {
            std::fprintf(stderr, "crew_conservation: cannot make a host installation in %s\n", folder.c_str());
            return 2;
        }
        fs::current_path(folder);
        const conservation::Session s = conservation::run(seed);
        fs::current_path(home);
        std::error_code ec;
        fs::remove_all(folder, ec);
        ++sessions;
        members += s.members;
        loads += s.loads;
        transfers += s.transfers;
        if (!s.problems.empty()) {
            std::printf("%s", conservation::reproduction(s, findings.string(), CONSERVATION_PROGRAM).c_str());
            return 1;
        }
    }
    std::printf("%ld sessions (seeds to %llu): %ld members, %ld loads, %ld transfers; every member kept\n", sessions,
                static_cast<unsigned long long>(seed - 1), members, loads, transfers);
    return 0;
}
