// simhost: runs a scenario headless on the stand-in host.
//
//   simhost --scenariox=FILE [--maxframes=N] [--root=DIR] [--plugin=FILE]...
//           [--seed=N] [--step=S] [--dynamics=on|off] [--script=FILE] [--save=FILE]
//
// With dynamics on (the default) vessels move as rigid bodies under their
// thrusters, added forces, gravity and ground contact; off, they keep their
// velocities and only scripted inputs change them. The step (1 ms to 10 s)
// and the seed given here override the scenario's environment section.
//
// A script is a timed list of commands, one a line ('#' starts a comment):
//
//   T key KEY [up]                  key press (or release) to the focus vessel;
//                                   KEY: ESCAPE 1 2 E S D G C N, or a scan code 0xNN
//   T thrust VESSEL GROUP LEVEL     GROUP: main retro hover yawleft yawright; LEVEL 0..1
//   T rudder VESSEL LEVEL           -1..1
//   T focus VESSEL
//   T dock VESSEL PORT VESSEL PORT
//   T undock VESSEL PORT
//   T delete VESSEL
//   T save FILE                     the scenario as it stands
//   T walk VESSEL X Z               a crew vessel walks to the ground point (X, Z), m
//   T walkto VESSEL ROVER           a crew vessel walks into ROVER's airlock box
//   T board VESSEL                  a crew vessel asks to board (key E with the
//                                   crew vessel in focus does the same)
//
// walk, walkto and board go to the vessel's module (the crew add-on
// stand-in); the log notes when a vessel refuses one.
//
// T is a simulation time in seconds; a command runs before the first step
// that starts at or after T, in file order.
//
// The root folder becomes the working directory, as the host runs in its
// installation folder; files named in a script are relative to it.
//
// Loads the plug-ins, then the modules the scenario's classes need, creates
// the vessels, runs N steps and prints a log line for every vessel created or
// deleted, focus change and change of the debug line, each with its
// simulation time, and at the end what the plug-ins report. Exit code 0 when
// the run completed, 1 when something could not be loaded (the message names
// the file and the loader's reason), 2 for a bad command line.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "world.h"

namespace fs = std::filesystem;

namespace {

// Everything the command line can ask for.
struct Options {
    std::string scenario;               // --scenariox
    long maxFrames = 0;                 // --maxframes
    std::string root;                   // --root; default: the program's folder
    std::vector<std::string> plugins;   // --plugin, in order
    std::optional<uint64_t> seed;       // --seed; else the scenario's, else 1
    std::optional<double> step;         // --step, s; else the scenario's, else 0.02
    bool dynamics = true;               // --dynamics
    std::string script;                 // --script: timed input
    std::string saveTo;                 // --save: the scenario as it stands after the run
};

const char kUsage[] =
    "usage: simhost --scenariox=FILE [--maxframes=N] [--root=DIR] [--plugin=FILE]...\n"
    "               [--seed=N] [--step=SECONDS] [--dynamics=on|off] [--script=FILE] [--save=FILE]\n";

std::string programFolder(const char *argv0) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) self = fs::absolute(argv0, ec);
    return self.parent_path().string();
}

// A finite number, the whole text.
bool parseNumber(const std::string &text, double &out) {
    char *end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end != nullptr && *end == '\0' && std::isfinite(out);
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
            if (!parseNumber(value, number) || number < sim::kMinStep || number > sim::kMaxStep)
                return error = "--step needs a number of seconds from 0.001 to 10, not " + value, false;
            o.step = number;
        } else if (key == "--dynamics") {
            if (value != "on" && value != "off") return error = "--dynamics is on or off", false;
            o.dynamics = value == "on";
        } else if (key == "--script") {
            o.script = value;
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

// ---------------------------------------------------------------- scripts

struct Command {
    double time = 0;
    int line = 0;
    std::vector<std::string> words;  // the command and its arguments
};

std::vector<std::string> splitWords(const std::string &text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

bool keyCode(const std::string &name, DWORD &code) {
    static const std::map<std::string, DWORD> kKeys = {
        {"ESCAPE", OAPI_KEY_ESCAPE}, {"1", OAPI_KEY_1}, {"2", OAPI_KEY_2}, {"E", OAPI_KEY_E}, {"S", OAPI_KEY_S},
        {"D", OAPI_KEY_D},           {"G", OAPI_KEY_G}, {"C", OAPI_KEY_C}, {"N", OAPI_KEY_N}};
    auto it = kKeys.find(name);
    if (it != kKeys.end()) {
        code = it->second;
        return true;
    }
    unsigned long long value = 0;
    if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        char *end = nullptr;
        value = std::strtoull(name.c_str() + 2, &end, 16);
        if (end != nullptr && *end == '\0' && value <= 0xFF) {
            code = static_cast<DWORD>(value);
            return true;
        }
    }
    return false;
}

bool groupType(const std::string &name, THGROUP_TYPE &type) {
    static const std::map<std::string, THGROUP_TYPE> kGroups = {{"main", THGROUP_MAIN},
                                                                {"retro", THGROUP_RETRO},
                                                                {"hover", THGROUP_HOVER},
                                                                {"yawleft", THGROUP_ATT_YAWLEFT},
                                                                {"yawright", THGROUP_ATT_YAWRIGHT}};
    auto it = kGroups.find(name);
    if (it == kGroups.end()) return false;
    type = it->second;
    return true;
}

// Checks the form of every line before the run starts.
bool readScript(const std::string &path, std::vector<Command> &commands, std::string &error) {
    std::ifstream in(path);
    if (!in) return error = "cannot read script " + path, false;
    static const std::map<std::string, size_t> kArity = {{"key", 1},   {"thrust", 3}, {"rudder", 2},
                                                         {"focus", 1}, {"dock", 4},   {"undock", 2},
                                                         {"delete", 1}, {"save", 1},
                                                         {"walk", 3},   {"walkto", 2}, {"board", 1}};
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::string where = path + ":" + std::to_string(number) + ": ";
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::vector<std::string> w = splitWords(line);
        if (w.empty()) continue;
        Command c;
        c.line = number;
        if (!parseNumber(w[0], c.time) || c.time < 0)
            return error = where + "expected a time in seconds from 0, found " + w[0], false;
        c.words.assign(w.begin() + 1, w.end());
        auto arity = c.words.empty() ? kArity.end() : kArity.find(c.words[0]);
        if (arity == kArity.end()) return error = where + "unknown command", false;
        size_t args = c.words.size() - 1;
        bool keyUp = c.words[0] == "key" && args == 2 && c.words[2] == "up";
        if (args != arity->second && !keyUp) return error = where + c.words[0] + " takes " + std::to_string(arity->second) + " arguments", false;
        DWORD code;
        THGROUP_TYPE type;
        double number2;
        unsigned long long port;
        if (c.words[0] == "key" && !keyCode(c.words[1], code)) return error = where + "unknown key " + c.words[1], false;
        if (c.words[0] == "thrust" && (!groupType(c.words[2], type) || !parseNumber(c.words[3], number2) ||
                                       number2 < 0 || number2 > 1))
            return error = where + "expected: thrust VESSEL GROUP LEVEL, the level a number from 0 to 1", false;
        if (c.words[0] == "rudder" && (!parseNumber(c.words[2], number2) || number2 < -1 || number2 > 1))
            return error = where + "expected: rudder VESSEL LEVEL, the level a number from -1 to 1", false;
        if (c.words[0] == "walk" && (!parseNumber(c.words[2], number2) || !parseNumber(c.words[3], number2)))
            return error = where + "expected: walk VESSEL X Z", false;
        if ((c.words[0] == "dock" && (!parseCount(c.words[2], port) || !parseCount(c.words[4], port))) ||
            (c.words[0] == "undock" && !parseCount(c.words[2], port)))
            return error = where + "ports are whole numbers", false;
        commands.push_back(c);
    }
    std::stable_sort(commands.begin(), commands.end(), [](const Command &a, const Command &b) { return a.time < b.time; });
    return true;
}

// Runs one command; false with a message when it names what is not there.
bool runCommand(sim::World &world, const Command &c, std::string &error) {
    const std::vector<std::string> &w = c.words;
    auto vessel = [&](const std::string &name) -> OBJHANDLE {
        Vessel *v = world.findByName(name);
        if (v == nullptr) error = "script line " + std::to_string(c.line) + ": no vessel " + name;
        return v != nullptr ? v->handle : nullptr;
    };
    double level = 0;
    DWORD code = 0;
    THGROUP_TYPE type = THGROUP_MAIN;
    if (w[0] == "key") {
        keyCode(w[1], code);
        bool down = w.size() < 3;
        int taken = world.pressKey(code, down);
        world.note("key " + w[1] + (down ? "" : " up") + (taken ? " taken" : " not taken"));
        return true;
    }
    if (w[0] == "thrust") {
        OBJHANDLE h = vessel(w[1]);
        if (h == nullptr) return false;
        groupType(w[2], type);
        parseNumber(w[3], level);
        if (!world.setThrusterGroupLevel(h, type, level)) world.note(w[1] + " has no " + w[2] + " group");
        return true;
    }
    if (w[0] == "rudder") {
        OBJHANDLE h = vessel(w[1]);
        if (h == nullptr) return false;
        parseNumber(w[2], level);
        world.setRudderLevel(h, level);
        return true;
    }
    if (w[0] == "focus") {
        OBJHANDLE h = vessel(w[1]);
        if (h == nullptr) return false;
        world.setFocus(h);
        return true;
    }
    if (w[0] == "dock" || w[0] == "undock") {
        OBJHANDLE a = vessel(w[1]);
        OBJHANDLE b = w[0] == "dock" ? vessel(w[3]) : a;
        if (a == nullptr || b == nullptr) return false;
        unsigned long long pa = 0, pb = 0;
        parseCount(w[2], pa);
        bool ok;
        if (w[0] == "dock") {
            parseCount(w[4], pb);
            ok = world.dock(a, static_cast<UINT>(pa), b, static_cast<UINT>(pb));
        } else {
            ok = world.undock(a, static_cast<UINT>(pa));
        }
        if (!ok) world.note(w[0] + " refused: " + w[1] + " port " + w[2]);
        return true;
    }
    if (w[0] == "delete") {
        OBJHANDLE h = vessel(w[1]);
        if (h == nullptr) return false;
        world.deleteVessel(h);
        return true;
    }
    if (w[0] == "walk" || w[0] == "walkto" || w[0] == "board") {
        OBJHANDLE h = vessel(w[1]);
        if (h == nullptr) return false;
        if (w[0] == "walkto" && vessel(w[2]) == nullptr) return false;
        std::string command = w[0];
        for (size_t i = 2; i < w.size(); ++i) command += " " + w[i];
        const int result = world.vesselCommand(h, command);
        if (result != 1)
            world.note(w[1] + (result < 0 ? " takes no crew commands: " : " refused: ") + command);
        return true;
    }
    // save
    std::ofstream out(w[1], std::ios::binary);
    out << world.saveScenarioText();
    if (!out) return error = "cannot write " + w[1], false;
    world.note("saved " + w[1]);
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
    if (!o.script.empty()) o.script = fs::absolute(o.script).string();
    if (!o.saveTo.empty()) o.saveTo = fs::absolute(o.saveTo).string();

    sim::Settings settings;
    settings.root = o.root.empty() ? programFolder(argv[0]) : fs::absolute(o.root).string();
    settings.dynamics = o.dynamics;
    settings.plainVesselForUnknownClass = false;  // as the host: every class needs its configuration
    // The host runs in its installation folder: modules resolve their
    // relative paths ("modules\\UMmu.dll", "config\\UMmutmp.cfg") there.
    std::error_code ec;
    fs::current_path(settings.root, ec);
    if (ec) {
        std::fprintf(stderr, "simhost: cannot enter %s: %s\n", settings.root.c_str(),
                     ec.message().c_str());
        return 1;
    }
    sim::World world(settings);
    LogPrinter printer(world);
    std::printf("simhost: root %s, scenario %s\n", settings.root.c_str(), scenario.c_str());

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
    // The command line has the last word on the environment.
    if (o.step) world.setStep(*o.step);
    if (o.seed) world.setSeed(*o.seed);
    std::printf("simhost: step %g s, seed %llu, gravity %g m/s^2\n", world.settings().step,
                static_cast<unsigned long long>(world.settings().seed), world.settings().gravity);
    std::vector<Command> commands;
    if (!o.script.empty() && !readScript(o.script, commands, error)) {
        std::fprintf(stderr, "simhost: %s\n", error.c_str());
        return 2;
    }
    printer.flush();
    size_t next = 0;
    for (long frame = 0; frame < o.maxFrames; ++frame) {
        // A small allowance so that "0.1" runs at the step starting at 0.1 s.
        for (; next < commands.size() && commands[next].time <= world.simTime() + 1e-9; ++next) {
            if (!runCommand(world, commands[next], error)) {
                printer.flush();
                std::fprintf(stderr, "simhost: %s\n", error.c_str());
                return 1;
            }
            printer.flush();
        }
        world.step();
        printer.flush();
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
    for (const std::string &line : world.pluginReports()) std::printf("%10s  %s\n", "", line.c_str());
    std::printf("simhost: %ld steps, simulation time %.3f s, %zu vessels\n", o.maxFrames,
                world.simTime(), world.vessels().size());
    return 0;
}
