// simhost: runs a scenario headless on the stand-in host.
//
// Loads the plug-ins, then the modules the scenario's classes need, creates
// the vessels and runs the script's commands and checks at their times. It
// prints a log line with the simulation time for every vessel created or
// deleted, focus change, debug-line change, crew change, warning and check,
// then what the plug-ins report and a summary table. `simhost --help` lists
// every option; docs/scenario-format.md and docs/script-language.md describe
// the two input files.
//
// Exit codes: 0 the run completed and every check passed; 1 something could
// not be loaded or a command could not run (the message names the file and
// line); 2 a bad command line or script; 3 a check failed.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "reports.h"
#include "script.h"
#include "world.h"

namespace fs = std::filesystem;

namespace {

constexpr double kRunMargin = 2.0;          // s past the script's last command
constexpr double kMaxRunTime = 1e6;         // s
constexpr long kMaxFrames = 100000000;      // steps

enum Exit { kOk = 0, kLoadError = 1, kUsageError = 2, kCheckFailed = 3 };

// Everything the command line can ask for.
struct Options {
    std::string scenario;
    std::optional<long> maxFrames;
    std::optional<double> until;
    std::string root;
    std::vector<std::string> plugins;
    std::optional<unsigned long long> seed;
    std::optional<double> step;
    std::string dynamics = "on";
    std::string script, saveTo, trace, plot;
    bool quiet = false;
};

std::string programFolder(const char *argv0) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) self = fs::absolute(argv0, ec);
    return self.parent_path().string();
}

// The user's file names are taken from the folder the program was started in.
std::string fromUser(const std::string &userFolder, const std::string &path) {
    return path.empty() ? path : (fs::path(userFolder) / path).lexically_normal().string();
}

// Prints the log as it grows; feeds events to the picture.
class LogPrinter {
public:
    LogPrinter(sim::World &world, simcli::Recorder &recorder, bool quiet)
        : world_(world), recorder_(recorder), quiet_(quiet) {}
    void flush() {
        const auto &log = world_.log();
        for (; printed_ < log.size(); ++printed_) {
            const sim::LogEntry &e = log[printed_];
            const bool important = e.text.rfind("warning", 0) == 0 || e.text.find("check failed") != std::string::npos;
            if (!quiet_ || important) {
                clearProgress();
                std::printf("%10.3f  %s\n", e.simt, e.text.c_str());
            }
            if (isEvent(e.text)) recorder_.event(world_, e);
        }
        std::fflush(stdout);
    }
    // The progress line, on a terminal only, rewritten in place.
    void progress(double simt, double end) {
        if (quiet_ || !tty_) return;
        const auto now = std::chrono::steady_clock::now();
        if (shown_ && now - lastShown_ < std::chrono::milliseconds(250)) return;  // a few updates a second
        lastShown_ = now;
        std::fprintf(stderr, "\r  running: %8.2f of %.2f s", simt, end);
        std::fflush(stderr);
        shown_ = true;
    }
    void clearProgress() {
        if (!shown_) return;
        std::fprintf(stderr, "\r\033[K");
        shown_ = false;
    }

private:
    static bool isEvent(const std::string &text) {
        for (const char *word : {"created ", "deleted ", "focus", "check failed", "refused", "crew: ", "docked"})
            if (text.find(word) != std::string::npos) return true;
        return false;
    }
    sim::World &world_;
    simcli::Recorder &recorder_;
    bool quiet_;
    bool tty_ = isatty(STDOUT_FILENO) && isatty(STDERR_FILENO);
    bool shown_ = false;
    std::chrono::steady_clock::time_point lastShown_{};
    size_t printed_ = 0;
};

// Notes who went out of or into which rover: the rosters are compared
// whenever the log has grown (a vessel created or deleted, a key taken),
// which is when crews change.
class CrewWatch {
public:
    explicit CrewWatch(sim::World &world) : world_(world) {}
    void update() {
        if (world_.log().size() == seenLog_) return;
        std::map<std::string, std::set<std::string>> now;
        for (OBJHANDLE h : world_.vessels()) {
            const Vessel *v = world_.find(h);
            if (v == nullptr) continue;
            std::set<std::string> &names = now[v->name];  // listed even when empty
            for (const simcli::CrewMember &m : simcli::roster(world_, h)) names.insert(m.name);
        }
        if (started_) {
            // Vessels that came or went take their crews with them: no change of crew.
            for (const auto &[rover, names] : before_)
                if (now.count(rover))
                    for (const std::string &name : names)
                        if (!now[rover].count(name)) world_.note("crew: " + name + " left " + rover);
            for (const auto &[rover, names] : now)
                if (before_.count(rover))
                    for (const std::string &name : names)
                        if (!before_[rover].count(name)) world_.note("crew: " + name + " boarded " + rover);
        }
        before_ = std::move(now);
        started_ = true;
        seenLog_ = world_.log().size();
    }

private:
    sim::World &world_;
    std::map<std::string, std::set<std::string>> before_;
    size_t seenLog_ = static_cast<size_t>(-1);
    bool started_ = false;
};

}  // namespace

int main(int argc, char **argv) {
    Options o;
    CLI::App app{"Runs a scenario headless on the stand-in host: loads the plug-ins and the vessel modules, creates\n"
                 "the vessels, runs the script's commands and checks at their times and prints what happened.\n"
                 "Exit codes: 0 done, every check passed; 1 cannot load or run; 2 bad command line or script;\n"
                 "3 a check failed.",
                 "simhost"};
    app.option_defaults()->always_capture_default();
    app.add_option("--scenariox", o.scenario, "scenario file to run (docs/scenario-format.md)");
    app.add_option("--script", o.script, "timed commands and checks (docs/script-language.md)");
    app.add_option("--maxframes", o.maxFrames, "steps to run (default: until the script's last command + 2 s)")
        ->check(CLI::Range(0L, kMaxFrames));
    app.add_option("--until", o.until, "simulation time to run to, s (instead of --maxframes)")
        ->check(CLI::Range(0.0, kMaxRunTime));
    app.add_option("--step", o.step, "host step, s, 0.001 to 10 (default: the scenario's, else 0.02)")
        ->check(CLI::Validator(
            [](std::string &text) {
                double s = 0;
                return simcli::parseNumber(text, s) && s >= sim::kMinStep && s <= sim::kMaxStep
                           ? std::string()
                           : "--step needs a number of seconds from 0.001 to 10, not " + text;
            },
            "SECONDS"));
    app.add_option("--seed", o.seed, "random seed (default: the scenario's, else 1)");
    app.add_option("--dynamics", o.dynamics, "rigid-body motion (off: vessels keep their velocities)")
        ->check(CLI::IsMember({"on", "off"}));
    app.add_option("--plugin", o.plugins, "plug-in to load first (repeatable), e.g. Modules/OrbiterSound.so");
    app.add_option("--save", o.saveTo, "write the scenario as it stands after the run");
    app.add_option("--trace", o.trace, "write a CSV row per vessel per step (columns in docs/script-language.md)");
    app.add_option("--plot", o.plot, "write an SVG top-down map of the tracks, airlock boxes and events");
    app.add_option("--root", o.root, "the host's installation folder (default: the program's folder)");
    app.add_flag("--quiet,-q", o.quiet, "print only warnings, failed checks and the summary");
    // Only --name=value options: name the first one that is not ours.
    for (int i = 1; i < argc; ++i) {
        std::string key = argv[i];
        key = key.substr(0, key.find('='));
        if (key != "-q" && key != "-h" && app.get_option_no_throw(key) == nullptr) {
            std::fprintf(stderr, "simhost: unknown option %s (simhost --help lists them)\n", key.c_str());
            return kUsageError;
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        std::fprintf(stderr, "simhost: %s\n(simhost --help lists every option)\n", e.what());
        return kUsageError;
    }
    if (o.scenario.empty()) {
        std::fprintf(stderr, "simhost: no scenario given (--scenariox=FILE)\n");
        return kUsageError;
    }
    if (o.maxFrames && o.until) {
        std::fprintf(stderr, "simhost: give --maxframes or --until, not both\n");
        return kUsageError;
    }
    const std::string userFolder = fs::current_path().string();
    const std::string scenario = fromUser(userFolder, o.scenario);
    for (std::string &p : o.plugins) p = fromUser(userFolder, p);

    // The script is read and checked before anything is loaded.
    simcli::Script script;
    std::string error;
    if (!o.script.empty() && !simcli::readScript(fromUser(userFolder, o.script), o.script, userFolder, script, error)) {
        std::fprintf(stderr, "simhost: %s\n", error.c_str());
        return kUsageError;
    }

    sim::Settings settings;
    settings.root = o.root.empty() ? programFolder(argv[0]) : fromUser(userFolder, o.root);
    settings.dynamics = o.dynamics == "on";
    settings.plainVesselForUnknownClass = false;  // as the host: every class needs its configuration
    settings.cameraVisuals = true;  // as the host draws: the focus vessel and those near it have visuals
    // The host runs in its installation folder: modules resolve their
    // relative paths ("modules\\UMmu.dll", "config\\UMmutmp.cfg") there.
    std::error_code ec;
    fs::current_path(settings.root, ec);
    if (ec) {
        std::fprintf(stderr, "simhost: cannot enter %s: %s\n", settings.root.c_str(), ec.message().c_str());
        return kLoadError;
    }
    sim::World world(settings);
    simcli::Recorder recorder;
    LogPrinter printer(world, recorder, o.quiet);
    if (!o.quiet) std::printf("simhost: root %s, scenario %s\n", settings.root.c_str(), scenario.c_str());

    for (const std::string &plugin : o.plugins) {
        sim::LoadResult r = world.loadPlugin(plugin);
        printer.flush();
        if (r.module == nullptr) {
            std::fprintf(stderr, "simhost: %s\n", r.error.c_str());
            return kLoadError;
        }
    }
    if (o.plugins.empty() && !o.quiet)
        std::printf("simhost: no sound plug-in: the rover writes its sound messages to %s/OrbiterSound_Log.txt\n",
                    settings.root.c_str());
    if (!world.loadScenario(scenario, &error)) {
        printer.flush();
        std::fprintf(stderr, "simhost: %s: %s\n", o.scenario.c_str(), error.c_str());
        return kLoadError;
    }
    // The command line has the last word on the environment.
    if (o.step) world.setStep(*o.step);
    if (o.seed) world.setSeed(*o.seed);
    const double step = world.settings().step;

    // How long to run: as asked, else to the script's last command and a margin.
    long frames = 0;
    if (o.maxFrames) frames = *o.maxFrames;
    else if (o.until) frames = static_cast<long>(std::ceil(*o.until / step - 1e-9));
    else frames = static_cast<long>(std::ceil((script.lastTime() + kRunMargin) / step - 1e-9));
    if (frames > kMaxFrames) {
        std::fprintf(stderr, "simhost: %ld steps of %g s is more than %ld\n", frames, step, kMaxFrames);
        return kUsageError;
    }
    const double end = frames * step;
    for (const simcli::Command &c : script.commands)
        if (c.time > end + 1e-9) {
            std::fprintf(stderr, "simhost: %s:%d: at %g s, after the run's end at %g s (%ld steps of %g s)\n",
                         o.script.c_str(), c.line, c.time, end, frames, step);
            return kUsageError;
        }
    // Commands before the first step can only name vessels of the scenario.
    for (const simcli::Command &c : script.commands) {
        if (c.time > 1e-9) break;
        const bool checksPresence = c.op == simcli::Op::CheckExists || c.op == simcli::Op::CheckAbsent;
        for (const std::string *name : {&c.vessel, &c.other}) {
            const bool namesVessel = name == &c.vessel ? !c.vessel.empty() && !checksPresence
                                                       : c.op == simcli::Op::Dock || c.op == simcli::Op::WalkTo;
            if (namesVessel && world.findByName(*name) == nullptr) {
                std::fprintf(stderr, "simhost: %s:%d: no vessel %s in the scenario\n", o.script.c_str(), c.line,
                             name->c_str());
                return kLoadError;
            }
        }
    }
    if (!o.quiet)
        std::printf("simhost: step %g s, seed %llu, gravity %g m/s^2, running %ld steps to %.3f s\n", step,
                    static_cast<unsigned long long>(world.settings().seed), world.settings().gravity, frames, end);

    std::FILE *trace = nullptr;
    const std::string tracePath = fromUser(userFolder, o.trace), plotPath = fromUser(userFolder, o.plot);
    const std::string savePath = fromUser(userFolder, o.saveTo);
    if (!tracePath.empty() && (trace = std::fopen(tracePath.c_str(), "w")) == nullptr) {
        std::fprintf(stderr, "simhost: cannot write %s\n", tracePath.c_str());
        return kLoadError;
    }
    recorder.setTrace(trace);
    simcli::ScriptRunner runner(world, script);
    CrewWatch crew(world);
    crew.update();
    recorder.sample(world);
    printer.flush();
    int status = kOk;
    long frame = 0;
    for (; frame < frames; ++frame) {
        if (!runner.runDue(error)) {
            printer.flush();
            std::fprintf(stderr, "simhost: %s\n", error.c_str());
            status = kLoadError;
            break;
        }
        crew.update();
        printer.flush();
        world.step();
        recorder.sample(world);
        crew.update();
        printer.flush();
        printer.progress(world.simTime(), end);
    }
    if (status == kOk && !runner.runDue(error)) {  // commands at the run's very end
        std::fprintf(stderr, "simhost: %s\n", error.c_str());
        status = kLoadError;
    }
    printer.flush();
    printer.clearProgress();
    if (trace != nullptr && std::fclose(trace) != 0) {
        std::fprintf(stderr, "simhost: cannot write %s\n", tracePath.c_str());
        status = kLoadError;
    }
    if (!savePath.empty()) {
        std::ofstream out(savePath, std::ios::binary);
        out << world.saveScenarioText();
        if (!out) {
            std::fprintf(stderr, "simhost: cannot write %s\n", savePath.c_str());
            return kLoadError;
        }
        if (!o.quiet) std::printf("%10.3f  saved %s\n", world.simTime(), savePath.c_str());
    }
    if (!plotPath.empty()) {
        std::ofstream out(plotPath, std::ios::binary);
        out << recorder.svg(world, fs::path(o.scenario).filename().string() + " at " + std::to_string(world.simTime()).substr(0, 6) + " s");
        if (!out) {
            std::fprintf(stderr, "simhost: cannot write %s\n", plotPath.c_str());
            return kLoadError;
        }
        if (!o.quiet) std::printf("%10.3f  picture %s\n", world.simTime(), plotPath.c_str());
    }
    if (!o.quiet)
        for (const std::string &line : simcli::foldPluginReports(world.pluginReports()))
            std::printf("%10s  %s\n", "", line.c_str());
    std::printf("\n%s\n", simcli::summaryTable(world).c_str());
    for (const std::string &f : runner.failures()) std::printf("FAILED %s\n", f.c_str());
    std::printf("simhost: %ld steps, simulation time %.3f s, %zu vessels, checks: %d passed, %d failed\n", frame,
                world.simTime(), world.vessels().size(), runner.passed(), runner.failed());
    if (status != kOk) return status;
    return runner.failed() > 0 ? kCheckFailed : kOk;
}
