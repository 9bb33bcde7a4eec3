// simhost: runs a scenario headless on the stand-in host.
//
//   simhost --scenariox=FILE [--maxframes=N] [--root=DIR] [--plugin=FILE]...
//           [--seed=N] [--step=S] [--save=FILE]
//
// Loads the plug-ins, then the modules the scenario's classes need, creates
// the vessels, runs N steps and prints a log line for every vessel created or
// deleted, focus change and change of the debug line, each with its
// simulation time. Exit code 0 when the run completed, 1 when something
// could not be loaded (the message names the file and the loader's reason),
// 2 for a bad command line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "world.h"

namespace fs = std::filesystem;

namespace {

// Everything the command line can ask for. A scripted-input file will join
// these as the host learns to feed timed commands.
struct Options {
    std::string scenario;               // --scenariox
    long maxFrames = 0;                 // --maxframes
    std::string root;                   // --root; default: the program's folder
    std::vector<std::string> plugins;   // --plugin, in order
    uint64_t seed = 1;                  // --seed
    double step = 0.02;                 // --step, s
    std::string saveTo;                 // --save: the scenario as it stands after the run
};

const char kUsage[] =
    "usage: simhost --scenariox=FILE [--maxframes=N] [--root=DIR] [--plugin=FILE]...\n"
    "               [--seed=N] [--step=SECONDS] [--save=FILE]\n";

std::string programFolder(const char *argv0) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) self = fs::absolute(argv0, ec);
    return self.parent_path().string();
}

bool parseNumber(const std::string &text, double &out) {
    char *end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end != nullptr && *end == '\0';
}

bool parseCount(const std::string &text, unsigned long long &out) {
    if (text.empty() || text[0] == '-') return false;
    char *end = nullptr;
    out = std::strtoull(text.c_str(), &end, 10);
    return end != nullptr && *end == '\0';
}

// False with a message for anything it does not understand.
bool parseOptions(int argc, char **argv, Options &o, std::string &error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        size_t eq = arg.find('=');
        std::string key = arg.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
        if (eq == std::string::npos) {
            error = "option without a value: " + arg;
            return false;
        }
        unsigned long long count = 0;
        double number = 0;
        if (key == "--scenariox") {
            o.scenario = value;
        } else if (key == "--maxframes") {
            if (!parseCount(value, count)) return error = "--maxframes needs a whole number", false;
            o.maxFrames = static_cast<long>(count);
        } else if (key == "--root") {
            o.root = value;
        } else if (key == "--plugin") {
            o.plugins.push_back(fs::absolute(value).string());
        } else if (key == "--seed") {
            if (!parseCount(value, count)) return error = "--seed needs a whole number", false;
            o.seed = count;
        } else if (key == "--step") {
            if (!parseNumber(value, number) || !(number > 0)) return error = "--step needs a positive number", false;
            o.step = number;
        } else if (key == "--save") {
            o.saveTo = value;
        } else {
            error = "unknown option " + key;
            return false;
        }
    }
    if (o.scenario.empty()) {
        error = "no scenario given (--scenariox=FILE)";
        return false;
    }
    return true;
}

class LogPrinter {
public:
    explicit LogPrinter(const sim::World &world) : world_(world) {}
    void flush() {
        const auto &log = world_.log();
        for (; printed_ < log.size(); ++printed_)
            std::printf("%10.3f  %s\n", log[printed_].simt, log[printed_].text.c_str());
        std::fflush(stdout);
    }

private:
    const sim::World &world_;
    size_t printed_ = 0;
};

}  // namespace

int main(int argc, char **argv) {
    Options o;
    std::string error;
    if (!parseOptions(argc, argv, o, error)) {
        std::fprintf(stderr, "simhost: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    std::string scenario = fs::absolute(o.scenario).string();

    sim::Settings settings;
    settings.root = o.root.empty() ? programFolder(argv[0]) : fs::absolute(o.root).string();
    settings.seed = o.seed;
    settings.step = o.step;
    settings.plainVesselForUnknownClass = false;  // as the host: every class needs its configuration
    sim::World world(settings);
    LogPrinter printer(world);
    std::printf("simhost: root %s, scenario %s, step %g s, seed %llu\n", settings.root.c_str(),
                scenario.c_str(), settings.step, static_cast<unsigned long long>(settings.seed));

    for (const std::string &plugin : o.plugins) {
        sim::LoadResult r = world.loadPlugin(plugin);
        printer.flush();
        if (r.module == nullptr) {
            std::fprintf(stderr, "simhost: %s\n", r.error.c_str());
            return 1;
        }
    }
    if (!world.loadScenario(scenario, &error)) {
        printer.flush();
        std::fprintf(stderr, "simhost: %s: %s\n", scenario.c_str(), error.c_str());
        return 1;
    }
    printer.flush();
    for (long frame = 0; frame < o.maxFrames; ++frame) {
        world.step();
        printer.flush();
    }
    if (!world.debugStringIntact()) {
        std::fprintf(stderr, "simhost: the debug line was written past its end\n");
        return 1;
    }
    if (!o.saveTo.empty()) {
        std::ofstream out(o.saveTo, std::ios::binary);
        out << world.saveScenarioText();
        if (!out) {
            std::fprintf(stderr, "simhost: cannot write %s\n", o.saveTo.c_str());
            return 1;
        }
        std::printf("%10.3f  saved %s\n", world.simTime(), o.saveTo.c_str());
    }
    std::printf("simhost: %ld steps, simulation time %.3f s, %zu vessels\n", o.maxFrames,
                world.simTime(), world.vessels().size());
    return 0;
}
