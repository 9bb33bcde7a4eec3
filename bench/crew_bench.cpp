// Crew operations on a full-size roster: what a rover pays for a roster
// change (with its publication on the "UMmu" point and the empty-mass
// update), for a scenario line read or written, for an EVA and for a crew
// vessel taken aboard.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "crew/crew_manager.h"
#include "sim/world.h"

namespace fs = std::filesystem;

namespace {

// A scratch working directory with the crew add-on's presence file and its
// vessel class's configuration (without a module: the host makes its crew
// vessels plain ones).
class Installation {
public:
    Installation() {
        std::string pattern = (fs::temp_directory_path() / "crew-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
        previous_ = fs::current_path();
        fs::create_directories(path_ / "Modules");
        std::ofstream(path_ / "Modules" / "UMmu.dll") << "present\n";
        fs::create_directories(path_ / "Config" / "Vessels");
        std::ofstream(path_ / "Config" / "Vessels" / "UMmu.cfg") << "ClassName = UMmu\n";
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

// Ten aboard, their lines written to a scenario (a fresh file every 256 calls).
void BM_SaveCrewLines(benchmark::State &state) {
    ReadyCrew r;
    for (int i = 0; i < 10; ++i) r.crew->addMember("Crew Member", 30 + i, 70, 80, "Eng");
    auto writer = std::make_unique<sim::ScenarioWriter>();
    int written = 0;
    for (auto _ : state) {
        if (++written == 256) {
            state.PauseTiming();
            writer = std::make_unique<sim::ScenarioWriter>();
            written = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(r.crew->saveLines(writer->handle()));
    }
}
BENCHMARK(BM_SaveCrewLines);

// One member goes out on EVA: the exchange record is written and the host
// creates the crew vessel. Between calls (not timed) the member comes back
// and the crew vessel is removed.
void BM_Eva(benchmark::State &state) {
    ReadyCrew r;
    r.crew->addMember("Amos Trell", 41, 65, 74, "Capt");
    for (auto _ : state) {
        if (const int result = r.crew->evaMember("Amos Trell"); result != 1) {
            std::fprintf(stderr, "the EVA gave %d, not 1\n", result);
            std::exit(1);
        }
        state.PauseTiming();
        oapiDeleteVessel(oapiGetVesselByIndex(1));
        r.world.step();
        r.crew->addMember("Amos Trell", 41, 65, 74, "Capt");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Eva);

// A crew vessel in the open airlock is found by the scan and taken aboard.
// Between calls (not timed) the member leaves the roster and a new crew
// vessel stands in the airlock.
void BM_Arrival(benchmark::State &state) {
    ReadyCrew r;
    r.world.setStep(0.3);  // every call is a scan
    r.world.step();
    auto walker = [&] {
        VESSELSTATUS status{};
        OBJHANDLE h = r.world.createVessel("UMmu_Eng-Ann_Lee", "UMmu", status);
        VESSEL *v = oapiGetVesselInterface(h);
        v->CreateAttachment(true, _V(0, 0, 0), _V(0, 1, 0), _V(0, 0, 1), "UMmuP");
        v->CreateAttachment(true, _V(35, 72, 80), _V(0, 0, 0), _V(0, 0, 0), "U-Mm");
    };
    walker();
    for (auto _ : state) {
        if (r.crew->processArrival() != 1) std::abort();
        state.PauseTiming();
        r.world.step();  // the crew vessel taken aboard leaves the host
        r.crew->removeMember("Ann Lee");
        walker();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Arrival);

}  // namespace

BENCHMARK_MAIN();
