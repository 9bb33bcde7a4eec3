// The rover module against its floor, in the stand-in host.
//
// Every figure that can be compared is measured beside its floor in the same
// run: the per-step update beside a vessel that makes the same host calls and
// nothing else (floor_vessel.cpp), the arrival scan beside the host calls a
// scan must make. The rover is the built deliverable, loaded by the host like
// any module; the arrival scan is the crew code the deliverable links.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "crew/crew_manager.h"
#include "sim/world.h"

namespace fs = std::filesystem;

namespace {

constexpr double kFrame = 1.0 / 60.0;       // s: one frame at 60 frames a second
constexpr double kDriveSpeed = 5.0;         // m/s: below the rover's brake speed
constexpr double kHeading = 0.5;            // rad: driving neither north nor east
constexpr double kScanStep = 0.3;           // s: longer than the scan period, so every call scans
constexpr double kSpacing = 25.0;           // m between vessels on the plain, far beyond any airlock
constexpr double kMjd = 51544.5;

// A scratch host installation and working directory: Modules/ and
// Config/Vessels/ with the rover, the crew add-on stand-in (and its presence
// file) and the floor vessel.
class Installation {
public:
    Installation() {
        std::string pattern = (fs::temp_directory_path() / "rover-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
        previous_ = fs::current_path();
        const fs::path runtime = ROVER_RUNTIME_DIR;
        fs::create_directories(path_ / "Modules");
        fs::create_directories(path_ / "Config" / "Vessels");
        for (const char *file : {"DUSTRIDER1.so", "UMmu.so", "UMmu.dll"})
            fs::create_symlink(runtime / "Modules" / file, path_ / "Modules" / file);
        fs::create_symlink(FLOOR_MODULE, path_ / "Modules" / "FloorVessel.so");
        for (const char *file : {"DUSTRIDER.cfg", "UMmu.cfg"})
            fs::copy_file(runtime / "Config" / "Vessels" / file, path_ / "Config" / "Vessels" / file);
        std::ofstream(path_ / "Config" / "Vessels" / "FLOOR.cfg") << "ClassName = FLOOR\nModule = FloorVessel\n";
        fs::current_path(path_);
    }
    ~Installation() {
        fs::current_path(previous_);
        fs::remove_all(path_);
    }
    std::string root() const { return path_.string(); }

private:
    fs::path path_, previous_;
};

sim::Settings settings(const Installation &installation, double step, bool dynamics = false,
                       bool journal = false) {
    sim::Settings s;
    s.root = installation.root();
    s.step = step;
    s.dynamics = dynamics;
    s.journalHostCalls = journal;
    s.plainVesselForUnknownClass = true;
    return s;
}

VESSEL2 &callbacks(sim::World &world, OBJHANDLE h) { return *static_cast<VESSEL2 *>(world.find(h)->iface); }

// A vessel's per-step update: its calls before and after the host's step.
inline void update(VESSEL2 &vessel, double t, double dt) {
    vessel.clbkPreStep(t, dt, kMjd);
    vessel.clbkPostStep(t, dt, kMjd);
}

std::string text(double x) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", x);
    return buffer;
}

OBJHANDLE mustCreate(sim::World &world, const std::string &name, const std::string &className,
                     const std::vector<std::string> &lines) {
    std::string error;
    OBJHANDLE h = world.createVesselFromLines(name, className, lines, &error);
    if (h == nullptr) {
        std::fprintf(stderr, "cannot create %s: %s\n", name.c_str(), error.c_str());
        std::exit(1);
    }
    return h;
}

// A vessel of the class, landed at (x, z) with the bench's heading; a rover
// with its captain in its one seat, or (seatFree) with its seat free, which
// a rover needs to scan its airlock.
OBJHANDLE landed(sim::World &world, const std::string &name, const std::string &className, double x,
                 double z, bool seatFree = false) {
    std::vector<std::string> lines = {"STATUS Landed", "POS " + text(x) + " 0 " + text(z),
                                      "HEADING " + text(kHeading * 180.0 / M_PI)};
    if (className == "DUSTRIDER" && !seatFree) lines.push_back("UMMUCREW Capt-Amos_Trell-41-65-74");
    return mustCreate(world, name, className, lines);
}

// Sets the vessel driving straight ahead on its main thruster.
void drive(sim::World &world, OBJHANDLE h, double level) {
    world.setThrusterGroupLevel(h, THGROUP_MAIN, level);
    world.setVelocity(h, _V(kDriveSpeed * std::sin(kHeading), 0, kDriveSpeed * std::cos(kHeading)));
}

// A crew vessel carrying its member, standing on the plain at (x, z);
// asking to board, it shows the crew data point the arrival scan looks for
// (the program stops if it does not: the scan would measure another case).
OBJHANDLE crewVessel(sim::World &world, int index, double x, double z, bool boarding) {
    const std::string name = "Crew " + std::to_string(index);
    std::vector<std::string> lines = {"STATUS Landed", "POS " + text(x) + " 0 " + text(z), "MEMBER Eng-" + name,
                                      "AGE 35", "PULSE 72", "WEIGHT 80"};
    if (boarding) lines.push_back("BOARD");
    OBJHANDLE h = mustCreate(world, "UMmu_Eng-Crew_" + std::to_string(index), "UMmu", lines);
    const size_t points = boarding ? 2 : 1;
    if (world.find(h)->parentPoints.size() != points) {
        std::fprintf(stderr, "crew vessel %d shows %zu parent points, not %zu\n", index,
                     world.find(h)->parentPoints.size(), points);
        std::exit(1);
    }
    return h;
}

// A figure and its floor measured in alternation, a block of each in turn,
// which one first changing from block to block: the machine's speed, which
// on a shared machine moves from minute to minute, is then the same for
// both. Sets the counters `ratio` (figure over floor: the median of the
// ratios of the pairs of blocks) and, per unit, `ns` and `floor_ns` (all
// blocks' time); the time reported is both together. A block is some
// microseconds long; one that the system took the core from in the middle
// lasts milliseconds, so that a few of them weigh more in the sums than all
// the others, on the figure's side or on the floor's as it happens. The
// median of the pairs leaves them out.
template <typename Figure, typename Floor>
void alternate(benchmark::State &state, int unitsPerBlock, Figure figure, Floor floor) {
    using Clock = std::chrono::steady_clock;
    double spent[2] = {0, 0};  // ns: the figure's, the floor's
    std::vector<double> pairs;  // each pair of blocks' ratio, the first 65536
    pairs.reserve(1 << 16);
    bool floorFirst = false;
    for (auto _ : state) {
        double both = 0, block[2] = {0, 0};
        for (int turn = 0; turn < 2; ++turn) {
            const bool isFloor = (turn == 0) == floorFirst;
            const Clock::time_point start = Clock::now();
            if (isFloor)
                floor();
            else
                figure();
            const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
            spent[isFloor] += ns;
            block[isFloor] = ns;
            both += ns;
        }
        state.SetIterationTime(both * 1e-9);
        if (block[1] > 0 && pairs.size() < pairs.capacity()) pairs.push_back(block[0] / block[1]);
        floorFirst = !floorFirst;
    }
    const double units = static_cast<double>(state.iterations()) * unitsPerBlock;
    state.counters["ns"] = spent[0] / units;
    state.counters["floor_ns"] = spent[1] / units;
    if (!pairs.empty()) {
        std::nth_element(pairs.begin(), pairs.begin() + static_cast<long>(pairs.size() / 2), pairs.end());
        state.counters["ratio"] = pairs[pairs.size() / 2];
    }
}

// ---------------------------------------------------------------- per-step update

// The rover and the floor side by side, each driving straight ahead below
// the brake speed; the rover has the focus, its captain aboard and its
// airlock closed, so no arrival scan is due.
struct StepScene {
    explicit StepScene(bool journal)
        : world(settings(installation, 0.02, false, journal)) {
        rover = landed(world, "Rider-1", "DUSTRIDER", 0, 0);
        floor = landed(world, "Floor", "FLOOR", kSpacing, 0);
        world.setFocus(rover);
        world.pressKey(OAPI_KEY_D);  // closes the airlock
        drive(world, rover, 1.0);
        drive(world, floor, 1.0);
        world.step();
    }
    Installation installation;
    sim::World world;
    OBJHANDLE rover = nullptr, floor = nullptr;
};

// The floor must make the rover's host calls: the vessel operations the host
// journals for one update of each must be the same list.
bool floorMatchesRover() {
    StepScene scene(true);
    std::vector<const char *> calls[2];
    int i = 0;
    for (OBJHANDLE h : {scene.rover, scene.floor}) {
        Vessel *v = scene.world.find(h);
        v->hostCalls.clear();
        update(callbacks(scene.world, h), scene.world.simTime(), 0.02);
        calls[i++] = v->hostCalls;
    }
    bool same = calls[0].size() == calls[1].size();
    for (size_t k = 0; same && k < calls[0].size(); ++k) same = std::strcmp(calls[0][k], calls[1][k]) == 0;
    if (!same) {
        std::fprintf(stderr, "the floor's host calls differ from the rover's:\n");
        for (int side = 0; side < 2; ++side) {
            std::fprintf(stderr, "  %s:", side == 0 ? "rover" : "floor");
            for (const char *c : calls[side]) std::fprintf(stderr, " %s", c);
            std::fprintf(stderr, "\n");
        }
    }
    return same;
}

void perStepUpdate(benchmark::State &state, bool rover) {
    StepScene scene(false);
    VESSEL2 &vessel = callbacks(scene.world, rover ? scene.rover : scene.floor);
    const double t = scene.world.simTime();
    for (auto _ : state) update(vessel, t, 0.02);
}
void BM_PerStepUpdate_Rover(benchmark::State &state) { perStepUpdate(state, true); }
void BM_PerStepUpdate_Floor(benchmark::State &state) { perStepUpdate(state, false); }
BENCHMARK(BM_PerStepUpdate_Rover);
BENCHMARK(BM_PerStepUpdate_Floor);

// The two in alternation, blocks of 200 updates: their ratio.
void BM_PerStepUpdate_Ratio(benchmark::State &state) {
    constexpr int kBlock = 200;
    StepScene scene(false);
    VESSEL2 &rover = callbacks(scene.world, scene.rover);
    VESSEL2 &floor = callbacks(scene.world, scene.floor);
    const double t = scene.world.simTime();
    alternate(
        state, kBlock, [&] { for (int i = 0; i < kBlock; ++i) update(rover, t, 0.02); },
        [&] { for (int i = 0; i < kBlock; ++i) update(floor, t, 0.02); });
}
BENCHMARK(BM_PerStepUpdate_Ratio)->UseManualTime();

// ---------------------------------------------------------------- key handler

void BM_KeyHandler(benchmark::State &state) {
    StepScene scene(false);
    VESSEL2 &vessel = callbacks(scene.world, scene.rover);
    const DWORD key = static_cast<DWORD>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(vessel.clbkConsumeBufferedKey(key, true, nullptr));
}
// 1 select, S who is aboard, G tilting part, N clear the status line, and a key the rover leaves alone.
BENCHMARK(BM_KeyHandler)->Arg(OAPI_KEY_1)->Arg(OAPI_KEY_S)->Arg(OAPI_KEY_G)->Arg(OAPI_KEY_N)->Arg(0x10);

// ---------------------------------------------------------------- arrival scan

// A started crew with its airlock open on a vessel at the origin, and
// `others` crew vessels standing on a grid around it, outside its airlock.
// The scene's world is the host's current one while it is the newest.
struct ScanScene {
    ScanScene(int others, bool boarding)
        : others(others), boarding(boarding), world(settings(installation, kScanStep)) {
        scanner = landed(world, "Scanner", "Plain", 0, 0);
        const int side = static_cast<int>(std::ceil(std::sqrt(others + 1.0)));
        for (int i = 1; i <= others; ++i)
            crewVessel(world, i, (i % side) * kSpacing, (i / side) * kSpacing, boarding);
        world.step();  // the host's last step is now kScanStep long
        if (crew.init(scanner) != 1) std::abort();
        crew.defineAirlock(1, -2, 2, -2, 2, -2, 2);
    }
    int others;
    bool boarding;
    Installation installation;
    sim::World world;
    OBJHANDLE scanner = nullptr;
    CrewManager crew{};
};

// What a scan has to ask the host, and nothing else: the step and the time
// once, the vessel count once, and for each vessel its handle, interface,
// class name and parent points (every vessel here is a crew vessel); for
// one asking to board also its object name (a transfer crew vessel is known
// by it) and its place in the scanner's frame, with the scanner's own place
// once per scan. The answers are not looked at.
void floorScan(OBJHANDLE scanner, VESSEL *scannerInterface, bool boarding) {
    oapiGetSimStep();
    oapiGetSimTime();
    VECTOR3 position;
    if (boarding) {
        oapiGetGlobalPos(scanner, &position);
        scannerInterface->Global2Local(position, position);
    }
    const DWORD count = oapiGetVesselCount();
    for (DWORD i = 0; i < count; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        if (h == scanner) continue;
        VESSEL *v = oapiGetVesselInterface(h);
        v->GetClassNameA();
        v->AttachmentCount(true);
        if (!boarding) continue;
        char name[95];
        oapiGetObjectName(h, name, sizeof name);
        oapiGetGlobalPos(h, &position);
        scannerInterface->Global2Local(position, position);
    }
}

// The benchmark library runs each case several times: a scene is made once
// for each count and kind, and kept until another is asked for. Only one
// scene lives at a time, so each new one takes the first of the crew code's
// airlock links (a hundred for the program's life) again.
std::unique_ptr<ScanScene> scanScene;

ScanScene &sceneFor(int others, bool boarding) {
    if (!scanScene || scanScene->others != others || scanScene->boarding != boarding) {
        scanScene.reset();
        linkCounter = 0;
        scanScene = std::make_unique<ScanScene>(others, boarding);
    }
    return *scanScene;
}

void arrivalScan(benchmark::State &state, bool boarding, bool floor) {
    const int others = static_cast<int>(state.range(0));
    ScanScene &scene = sceneFor(others, boarding);
    VESSEL *scanner = oapiGetVesselInterface(scene.scanner);
    for (auto _ : state) {
        if (floor)
            floorScan(scene.scanner, scanner, boarding);
        else
            benchmark::DoNotOptimize(scene.crew.processArrival());
    }
    state.counters["per_vessel"] = benchmark::Counter(static_cast<double>(state.iterations()) * others,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_ArrivalScan_Walking(benchmark::State &state) { arrivalScan(state, false, false); }
void BM_ArrivalScan_Walking_Floor(benchmark::State &state) { arrivalScan(state, false, true); }
void BM_ArrivalScan_Boarding(benchmark::State &state) { arrivalScan(state, true, false); }
void BM_ArrivalScan_Boarding_Floor(benchmark::State &state) { arrivalScan(state, true, true); }
BENCHMARK(BM_ArrivalScan_Walking)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_ArrivalScan_Walking_Floor)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_ArrivalScan_Boarding)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_ArrivalScan_Boarding_Floor)->Arg(10)->Arg(100)->Arg(1000);

// A scan and its floor in alternation, against 1000 crew vessels walking
// (argument 0) or asking to board (1): their ratio per vessel.
void BM_ArrivalScan_Ratio(benchmark::State &state) {
    constexpr int kOthers = 1000;
    const bool boarding = state.range(0) != 0;
    ScanScene &scene = sceneFor(kOthers, boarding);
    VESSEL *scanner = oapiGetVesselInterface(scene.scanner);
    alternate(
        state, kOthers, [&] { benchmark::DoNotOptimize(scene.crew.processArrival()); },
        [&] { floorScan(scene.scanner, scanner, boarding); });
}
BENCHMARK(BM_ArrivalScan_Ratio)->Arg(0)->Arg(1)->UseManualTime();

// ---------------------------------------------------------------- a busy scene's frame

// 100 rovers parked with their airlocks open and their seats free (each
// scans every quarter second) among 1000 crew vessels walking; one
// iteration is one 60 Hz frame's worth of the rovers' per-step updates.
// frame_% is their share of the frame's 16.7 ms (printed with the unit of
// an inverted rate, "s").
void BM_BusyFrame(benchmark::State &state) {
    constexpr int kRovers = 100, kOthers = 1000;
    Installation installation;
    sim::World world(settings(installation, kFrame));
    std::vector<VESSEL2 *> rovers;
    const int side = 33;
    for (int i = 0; i < kRovers + kOthers; ++i) {
        const double x = (i % side) * kSpacing, z = (i / side) * kSpacing;
        if (i % 11 == 0)
            rovers.push_back(&callbacks(world, landed(world, "Rider-" + std::to_string(i), "DUSTRIDER", x, z, true)));
        else
            crewVessel(world, i, x, z, false);
    }
    if (rovers.size() != kRovers) std::abort();
    world.step();
    const double t = world.simTime();
    for (auto _ : state)
        for (VESSEL2 *r : rovers) update(*r, t, kFrame);
    state.counters["frame_%"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrame / 100.0,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- the stand-in host's own speed

// N rovers driving (or parked) and N crew vessels walking, on the host's
// default step with its physics; sim_x is simulated seconds per second.
void populate(sim::World &world, int n, bool driving) {
    for (int i = 0; i < n; ++i) {
        OBJHANDLE r = landed(world, "Rider-" + std::to_string(i), "DUSTRIDER", i * kSpacing, 0);
        if (driving) world.setThrusterGroupLevel(r, THGROUP_MAIN, 0.5);
        OBJHANDLE c = crewVessel(world, i, i * kSpacing + 10.0, -10.0, false);
        world.vesselCommand(c, "walk " + text(i * kSpacing + 10.0) + " 100000");
    }
    world.run(50);  // settled on the ground, walking
}

void hostSpeed(benchmark::State &state, bool driving) {
    const int n = static_cast<int>(state.range(0));
    Installation installation;
    sim::World world(settings(installation, 0.02, true));
    populate(world, n, driving);
    for (auto _ : state) world.step();
    state.counters["sim_x"] = benchmark::Counter(static_cast<double>(state.iterations()) * 0.02,
                                                 benchmark::Counter::kIsRate);
}
void BM_HostSpeed_Parked(benchmark::State &state) { hostSpeed(state, false); }
void BM_HostSpeed_Driving(benchmark::State &state) { hostSpeed(state, true); }
BENCHMARK(BM_HostSpeed_Parked)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HostSpeed_Driving)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

// --steps=N: no benchmarks; N per-step updates of the rover, then N of the
// floor, for counting instructions under callgrind (see docs/performance.md).
// The counted loop: callgrind's --toggle-collect names it, so that the set-up
// is left out.
__attribute__((noinline)) void countedUpdates(VESSEL2 &vessel, double t, int steps) {
    for (int i = 0; i < steps; ++i) update(vessel, t, 0.02);
}

int countedSteps(int steps) {
    StepScene scene(false);
    const double t = scene.world.simTime();
    countedUpdates(callbacks(scene.world, scene.rover), t, steps);
    countedUpdates(callbacks(scene.world, scene.floor), t, steps);
    return 0;
}

// --scans=N: N arrival scans against 1000 crew vessels of each kind, each
// followed by N of its floor, for counting instructions under callgrind
// (the counted loops are named for its --toggle-collect, one per kind).
template <bool Boarding>
__attribute__((noinline)) void countedScans(CrewManager &crew, int scans) {
    for (int i = 0; i < scans; ++i) benchmark::DoNotOptimize(crew.processArrival());
}

template <bool Boarding>
__attribute__((noinline)) void countedFloorScans(OBJHANDLE scanner, int scans) {
    VESSEL *scannerInterface = oapiGetVesselInterface(scanner);
    for (int i = 0; i < scans; ++i) floorScan(scanner, scannerInterface, Boarding);
}

template <bool Boarding>
void countedScanRun(int scans) {
    ScanScene &scene = sceneFor(1000, Boarding);
    countedScans<Boarding>(scene.crew, scans);
    countedFloorScans<Boarding>(scene.scanner, scans);
}

int countedScanRuns(int scans) {
    countedScanRun<false>(scans);
    countedScanRun<true>(scans);
    scanScene.reset();
    return 0;
}

// --host-steps=N: N steps of the host with 10 rovers parked and 10 crew
// vessels walking, then N with the 10 rovers driving, as in the host's speed
// benchmark (the counted loops are named for callgrind's --toggle-collect,
// one per case).
template <bool Driving>
__attribute__((noinline)) void countedHostSteps(sim::World &world, int steps) {
    for (int i = 0; i < steps; ++i) world.step();
}

template <bool Driving>
void countedHostStepRun(int steps) {
    Installation installation;
    sim::World world(settings(installation, 0.02, true));
    populate(world, 10, Driving);
    countedHostSteps<Driving>(world, steps);
}

int countedHostStepRuns(int steps) {
    countedHostStepRun<false>(steps);
    countedHostStepRun<true>(steps);
    return 0;
}

int main(int argc, char **argv) {
    if (argc == 2 && std::strncmp(argv[1], "--steps=", 8) == 0) return countedSteps(std::atoi(argv[1] + 8));
    if (argc == 2 && std::strncmp(argv[1], "--scans=", 8) == 0) return countedScanRuns(std::atoi(argv[1] + 8));
    if (argc == 2 && std::strncmp(argv[1], "--host-steps=", 13) == 0) return countedHostStepRuns(std::atoi(argv[1] + 13));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!floorMatchesRover()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    scanScene.reset();
    benchmark::Shutdown();
    return 0;
}
