// Crew operations on a full-size roster: what a rover pays for a roster
// change (with its publication on the "UMmu" point and the empty-mass
// update) and for a scenario line.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "crew/crew_manager.h"
#include "sim/world.h"

namespace fs = std::filesystem;

namespace {

// A scratch working directory with the crew add-on's presence file.
class Installation {
public:
    Installation() {
        std::string pattern = (fs::temp_directory_path() / "crew-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
        previous_ = fs::current_path();
        fs::create_directories(path_ / "Modules");
        std::ofstream(path_ / "Modules" / "UMmu.dll") << "present\n";
        fs::current_path(path_);
    }
    ~Installation() {
        fs::current_path(previous_);
        fs::remove_all(path_);
    }

private:
    fs::path path_, previous_;
};

// A started, ready crew of 100 seats on a plain vessel.
struct ReadyCrew {
    Installation installation;
    sim::World world;
    std::unique_ptr<CrewManager> crew = std::make_unique<CrewManager>();

    ReadyCrew() {
        VESSELSTATUS status{};
        OBJHANDLE h = world.createVessel("Rover", "BenchVessel", status);
        oapiSetEmptyMass(h, 100.0);
        if (crew->init(h) != 1) std::abort();
        crew->defineAirlock(1, -2, 2, -2, 2, -2, 2);
        crew->setMaxSeats(CrewManager::kMaxCrew);
    }
};

void BM_AddThenRemoveMember(benchmark::State &state) {
    ReadyCrew r;
    const int aboard = static_cast<int>(state.range(0));
    for (int i = 0; i < aboard; ++i) r.crew->addMember("Crew Member", 30, 70, 80, "Eng");
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.crew->addMember("Last Aboard", 41, 65, 74, "Capt"));
        benchmark::DoNotOptimize(r.crew->removeMember("last aboard"));  // searched past everyone
    }
}
BENCHMARK(BM_AddThenRemoveMember)->Arg(0)->Arg(50)->Arg(99);

void BM_LoadCrewLine(benchmark::State &state) {
    ReadyCrew r;
    const char line[] = "UMMUCREW Capt-Amos_Trell-41-65-74";
    int loaded = 0;
    for (auto _ : state) {
        if (loaded == CrewManager::kMaxCrew) {
            state.PauseTiming();
            r.crew->setMaxSeats(CrewManager::kMaxCrew);
            while (r.crew->getCrewCount() > 0) r.crew->removeMember("Amos Trell");
            loaded = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(r.crew->loadLine(line));
        ++loaded;
    }
}
BENCHMARK(BM_LoadCrewLine);

void BM_LookUpByName(benchmark::State &state) {
    ReadyCrew r;
    for (int i = 0; i < CrewManager::kMaxCrew - 1; ++i) r.crew->addMember("Crew Member", 30, 70, 80, "Eng");
    r.crew->addMember("Amos Trell", 41, 65, 74, "Capt");
    for (auto _ : state) benchmark::DoNotOptimize(r.crew->getAgeByName("AMOS TRELL"));
}
BENCHMARK(BM_LookUpByName);

}  // namespace

BENCHMARK_MAIN();
