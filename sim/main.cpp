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
// The files it writes are checked before anything is loaded (outputs.h),
// and the log names each one written.
//
// Exit codes: 0 the run completed and every check passed; 1 something could
// not be loaded or a command could not run (the message names the file and
// line); 2 a bad command line, script or output file; 3 a check failed.
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define STDOUT_FILENO 1
#define STDERR_FILENO 2
#else
#include <unistd.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "options.h"
#include "outputs.h"
#include "reports.h"
#include "script.h"
#include "world.h"

namespace fs = std::filesystem;

namespace {

constexpr double kRunMargin = 2.0;  // s past the script's last command

enum Exit { kOk = 0, kLoadError = 1, kUsageError = 2, kCheckFailed = 3 };

// A message on standard error; bytes that are not printable are escaped.
void complain(const std::string &message) {
    std::fprintf(stderr, "simhost: %s\n", sim::shownText(message, std::string::npos).c_str());
}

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
                std::printf("%10.3f  %s\n", e.simt, sim::shownText(e.text, std::string::npos).c_str());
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
    CrewWatch(sim::World &world, simcli::Recorder &recorder) : world_(world), recorder_(recorder) {}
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
        recorder_.crew(world_.simTime(), now);
        before_ = std::move(now);
        started_ = true;
        seenLog_ = world_.log().size();
    }

private:
    sim::World &world_;
    simcli::Recorder &recorder_;
    std::map<std::string, std::set<std::string>> before_;
    size_t seenLog_ = static_cast<size_t>(-1);
    bool started_ = false;
};

}  // namespace

int main(int argc, char **argv) {
    simcli::Options o;
    switch (simcli::parseCommandLine(argc, argv, o)) {
    case simcli::Parsed::Run: break;
    case simcli::Parsed::Done: return kOk;
    case simcli::Parsed::Error: return kUsageError;
    }
    const std::string userFolder = fs::current_path().string();
    const std::string scenario = fromUser(userFolder, o.scenario);
    for (std::string &p : o.plugins) p = fromUser(userFolder, p);

    // The script is read and checked before anything is loaded.
    simcli::Script script;
    std::string error;
    if (!o.script.empty() && !simcli::readScript(fromUser(userFolder, o.script), o.script, userFolder, script, error)) {
        complain(error);
        return kUsageError;
    }
    // So are the files it will write: never over an input, each where a file can be made.
    const std::string tracePath = fromUser(userFolder, o.trace), plotPath = fromUser(userFolder, o.plot);
    const std::string savePath = fromUser(userFolder, o.saveTo);
    {
        std::vector<simcli::RunFile> inputs{{scenario, "the scenario " + o.scenario}}, outputs;
        if (!o.script.empty()) inputs.push_back({fromUser(userFolder, o.script), "the script " + o.script});
        for (const std::string &p : o.plugins) inputs.push_back({p, "the plug-in " + p});
        if (!o.trace.empty()) outputs.push_back({tracePath, "--trace=" + o.trace});
        if (!o.plot.empty()) outputs.push_back({plotPath, "--plot=" + o.plot});
        if (!o.saveTo.empty()) outputs.push_back({savePath, "--save=" + o.saveTo});
        for (const simcli::Command &c : script.commands)
            if (c.op == simcli::Op::Save)
                outputs.push_back({c.file, o.script + ":" + std::to_string(c.line) + ": save " + c.other, true});
        if (std::string why = simcli::checkOutputs(outputs, inputs); !why.empty()) {
            complain(why + "; nothing was run");
            return kUsageError;
        }
    }

    sim::Settings settings;
    settings.root = o.root.empty() ? programFolder(argv[0]) : fromUser(userFolder, o.root);
    settings.dynamics = o.dynamics;
    settings.plainVesselForUnknownClass = false;  // as the host: every class needs its configuration
    settings.cameraVisuals = true;  // as the host draws: the focus vessel and those near it have visuals
    // The host runs in its installation folder: modules resolve their
    // relative paths ("modules\\UMmu.dll", "config\\UMmutmp.cfg") there.
    std::error_code ec;
    fs::current_path(settings.root, ec);
    if (ec) {
        complain("cannot enter " + settings.root + ": " + ec.message());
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
            complain(r.error);
            return kLoadError;
        }
    }
    if (o.plugins.empty() && !o.quiet)
        std::printf("simhost: no sound plug-in: the rover writes its sound messages to %s/OrbiterSound_Log.txt\n",
                    settings.root.c_str());
    if (!world.loadScenario(scenario, &error)) {
        printer.flush();
        complain(o.scenario + ": " + error);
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
    if (frames > simcli::kMaxFrames) {
        // Only the script can ask for more: the options are bounded.
        std::fprintf(stderr,
                     "simhost: %s:%d: at %g s: a run to this command and %g s more takes %ld steps of %g s, more than "
                     "%ld (a longer --step takes fewer)\n",
                     o.script.c_str(), script.commands.back().line, script.lastTime(), kRunMargin, frames, step,
                     simcli::kMaxFrames);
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
                complain(o.script + ":" + std::to_string(c.line) + ": no vessel " + sim::shownText(*name) +
                         " in the scenario");
                return kLoadError;
            }
        }
    }
    if (!o.quiet)
        std::printf("simhost: step %g s, seed %llu, gravity %g m/s^2, running %ld steps to %.3f s\n", step,
                    static_cast<unsigned long long>(world.settings().seed), world.settings().gravity, frames, end);

    simcli::OutputFile trace;
    if (!tracePath.empty()) {
        if (!trace.open(tracePath, error)) {
            complain("cannot write --trace=" + o.trace + ": " + error);
            return kLoadError;
        }
        recorder.setTrace(trace.stream());
    }
    simcli::ScriptRunner runner(world, script);
    CrewWatch crew(world, recorder);
    recorder.setSpan(end);
    crew.update();
    recorder.sample(world);
    printer.flush();
    int status = kOk;
    long frame = 0;
    for (; frame < frames; ++frame) {
        if (!runner.runDue(error)) {
            printer.flush();
            complain(error);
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
        complain(error);
        status = kLoadError;
    }
    printer.flush();
    printer.clearProgress();
    // The files written, each named in the log.
    auto written = [&](const char *what, const std::string &path) {
        if (!o.quiet) std::printf("%10.3f  %s %s\n", world.simTime(), what, path.c_str());
    };
    auto failed = [&](const std::string &why) {
        complain(why);
        status = kLoadError;
    };
    recorder.setTrace(nullptr);
    if (!tracePath.empty()) {
        if (trace.commit(error)) written("trace", tracePath);
        else failed(error);
    }
    if (!savePath.empty()) {
        if (simcli::writeWholeFile(savePath, world.saveScenarioText(), error)) written("saved", savePath);
        else failed(error);
    }
    if (!plotPath.empty()) {
        char at[64];
        std::snprintf(at, sizeof at, " at %.3f s", world.simTime());
        const std::string title = fs::path(o.scenario).filename().string() + at;
        if (simcli::writeWholeFile(plotPath, recorder.svg(world, title), error)) written("picture", plotPath);
        else failed(error);
    }
    if (!o.quiet)
        for (const std::string &line : simcli::foldPluginReports(world.pluginReports(), recorder.vesselNames()))
            std::printf("%10s  %s\n", "", line.c_str());
    std::printf("\n%s\n", simcli::summaryTable(world).c_str());
    for (const std::string &f : runner.failures())
        std::printf("FAILED %s\n", sim::shownText(f, std::string::npos).c_str());
    std::printf("simhost: %ld steps, simulation time %.3f s, %zu vessels, checks: %d passed, %d failed\n", frame,
                world.simTime(), world.vessels().size(), runner.passed(), runner.failed());
    if (status != kOk) return status;
    return runner.failed() > 0 ? kCheckFailed : kOk;
}
