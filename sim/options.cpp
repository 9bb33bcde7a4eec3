// The command line: its form checked argument by argument first, so that
// every mistake is answered in the program's own words; then read with
// CLI11, which also writes the help.
#include "options.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <limits>
#include <map>

#include "script.h"
#include "world.h"

namespace simcli {

namespace {

// The value text does two jobs: null marks a flag, and otherwise it completes the message about a
// missing value.
struct OptionForm {
    const char *name;
    const char *value;  // what it takes, as the help shows it; null for a flag
    bool repeatable;
};

// Keep this in step with the options registered with CLI11 below: a name missing here is refused
// before CLI11 sees it. The short forms have no rows, since formOf turns them into the long names.
constexpr OptionForm kForms[] = {
    {"--scenariox", "FILE", false}, {"--script", "FILE", false},  {"--maxframes", "N", false},
    {"--until", "SECONDS", false},  {"--step", "SECONDS", false}, {"--seed", "N", false},
    {"--dynamics", "on|off", false}, {"--plugin", "FILE", true},  {"--save", "FILE", false},
    {"--trace", "FILE", false},     {"--plot", "FILE", false},    {"--root", "DIR", false},
    {"--quiet", nullptr, false},    {"--help", nullptr, false},   {"--version", nullptr, false},
};

// Because short forms are mapped first, "-q --quiet" is caught as one option given twice.
const OptionForm *formOf(const std::string &name) {
    const std::string full = name == "-q" ? "--quiet" : name == "-h" ? "--help" : name;
    for (const OptionForm &f : kForms)
        if (full == f.name) return &f;
    return nullptr;
}

Parsed usageError(const std::string &message) {
    std::fprintf(stderr, "simhost: %s\n(simhost --help lists every option)\n", message.c_str());
    return Parsed::Error;
}

}  // namespace

// o is complete only when Run is returned; on an error some of its fields may already be set.
// CLI11 fills the file names, the plug-in list and the quiet flag directly, while numbers arrive
// as text and are checked further down.
Parsed parseCommandLine(int argc, char **argv, Options &o) {
    // The form of every argument, and options given twice.
    std::vector<std::string> names;
    for (const OptionForm &f : kForms) names.push_back(f.name);
    std::map<std::string, std::string> given;  // option -> the argument that gave it
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        // Splits at the first '=', so a value may contain others. Without one, eq is npos and the
        // name is the whole argument.
        const std::string name = arg.substr(0, eq);
        const OptionForm *form = formOf(name);
        if (form == nullptr) {
            // Text without a leading dash is answered as a stray argument; with one it is taken
            // for a misspelt option, and a close name is suggested if there is one.
            if (arg.empty() || arg[0] != '-')
                return usageError("unexpected argument " + sim::shownText(arg) +
                                  ": options are --name=value, the scenario --scenariox=FILE");
            const std::string near = sim::nearestName(name, names);
            return usageError("unknown option " + sim::shownText(name) +
                              (near.empty() ? std::string() : "; did you mean " + near + "?"));
        }
        std::string shownArg = arg;
        if (form->value == nullptr && eq != std::string::npos)
            return usageError(std::string(form->name) + " takes no value: " + sim::shownText(arg));
        if (form->value != nullptr && eq == std::string::npos) {
            // A known option cannot serve as a separate value: "--script --quiet" is reported as
            // --script lacking its value, not read as a script called "--quiet".
            if (i + 1 >= argc || formOf(std::string(argv[i + 1]).substr(0, std::string(argv[i + 1]).find('='))) != nullptr)
                return usageError(std::string(form->name) + " needs a value: " + form->name + "=" + form->value);
            // Stepping i past the value keeps the loop from judging it as an argument of its own.
            // Both parts are kept for the message about repeats.
            shownArg += std::string(" ") + argv[++i];
        }
        // emplace does not overwrite, so after a repeat given still holds the first spelling and
        // the message can show both. Repeatable options skip the test and are not recorded.
        if (!form->repeatable && !given.emplace(form->name, shownArg).second)
            return usageError(std::string(form->name) + " is given twice: " + sim::shownText(given[form->name]) +
                              " and " + sim::shownText(shownArg));
    }
    // Answered before CLI11 runs, so neither a scenario nor valid values are needed. When both are
    // given, help wins.
    if (given.count("--version") && !given.count("--help")) {
        std::printf("simhost %s\n", SIMHOST_VERSION);
        return Parsed::Done;
    }

    CLI::App app{"Runs a scenario headless on the stand-in host: loads the plug-ins and the vessel modules, creates\n"
                 "the vessels, runs the script's commands and checks at their times and prints what happened.\n"
                 "Exit codes: 0 done, every check passed; 1 cannot load or run; 2 bad command line or script;\n"
                 "3 a check failed.",
                 "simhost"};
    // Read as text so that the messages about bad numbers and ranges are written here. An option
    // left out stays empty and is skipped below; dynamics starts as "on" because it is checked in
    // any case.
    std::string maxFrames, until, step, seed, dynamics = "on";
    bool version = false;
    app.add_option("--scenariox", o.scenario, "scenario file to run (docs/scenario-format.md)")->type_name("FILE");
    app.add_option("--script", o.script, "timed commands and checks (docs/script-language.md)")->type_name("FILE");
    // The limits in these help texts are written out by hand, while the checks below use
    // constants; change them together.
    app.add_option("--maxframes", maxFrames, "steps to run, 0 to 100000000 (default: until the script's last command + 2 s)")
        ->type_name("N");
    app.add_option("--until", until, "simulation time to run to, s, 0 to 1e6 (instead of --maxframes)")->type_name("SECONDS");
    app.add_option("--step", step, "host step, s, 0.001 to 10 (default: the scenario's, else 0.02)")->type_name("SECONDS");
    app.add_option("--seed", seed, "random seed, a whole number (default: the scenario's, else 1)")->type_name("N");
    app.add_option("--dynamics", dynamics, "rigid-body motion (off: vessels keep their velocities); default on")
        ->type_name("on|off");
    app.add_option("--plugin", o.plugins, "plug-in to load first (repeatable), e.g. Modules/OrbiterSound.so")->type_name("FILE");
    app.add_option("--save", o.saveTo, "write the scenario as it stands after the run")->type_name("FILE");
    app.add_option("--trace", o.trace, "write a CSV row per vessel per step (columns in docs/script-language.md)")
        ->type_name("FILE");
    app.add_option("--plot", o.plot, "write an SVG picture: a top-down map and a time strip of the run")->type_name("FILE");
    app.add_option("--root", o.root, "the host's installation folder (default: the program's folder)")->type_name("DIR");
    app.add_flag("--quiet,-q", o.quiet, "print only warnings, failed checks and the summary");
    // Registered so that the help lists it; the printing has already been dealt with above.
    app.add_flag("--version", version, "print the program's version and exit");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        // CallForHelp is itself a kind of ParseError, so its handler has to come first or the help
        // would be reported as a mistake. exit prints the help text.
        app.exit(e);
        return Parsed::Done;
    } catch (const CLI::ParseError &e) {
        return usageError(e.what());
    }

    // The values, each in its range.
    unsigned long long count = 0;
    double seconds = 0;
    if (!maxFrames.empty()) {
        if (!parseCount(maxFrames, kMaxFrames, count))
            return usageError("--maxframes needs a whole number of steps from 0 to " + std::to_string(kMaxFrames) +
                              ", not " + sim::shownText(maxFrames));
        // The count has already been held to kMaxFrames, so narrowing it to long comes after the
        // range check.
        o.maxFrames = static_cast<long>(count);
    }
    if (!until.empty()) {
        // seconds is compared only after parseNumber has succeeded. Zero is allowed and gives a
        // run of no steps.
        if (!parseNumber(until, seconds) || seconds < 0 || seconds > kMaxRunTime)
            return usageError("--until needs a time in seconds from 0 to 1e6, not " + sim::shownText(until));
        o.until = seconds;
    }
    if (!step.empty()) {
        // The lower limit matters to main, which divides by the step to count frames: 1 s at 0.02
        // s makes 50.
        if (!parseNumber(step, seconds) || seconds < sim::kMinStep || seconds > sim::kMaxStep)
            return usageError("--step needs a number of seconds from 0.001 to 10, not " + sim::shownText(step));
        // Left unset when the option is absent, which is how main knows to keep the scenario's
        // step.
        o.step = seconds;
    }
    if (!seed.empty()) {
        // The whole unsigned 64-bit range is allowed, zero included.
        if (!parseCount(seed, std::numeric_limits<uint64_t>::max(), count))
            return usageError("--seed needs a whole number from 0 to " +
                              std::to_string(std::numeric_limits<uint64_t>::max()) + ", not " + sim::shownText(seed));
        o.seed = count;
    }
    if (dynamics != "on" && dynamics != "off")
        return usageError("--dynamics is on or off, not " + sim::shownText(dynamics));
    o.dynamics = dynamics == "on";
    // Tested after parsing, so a request for help works without a scenario.
    if (o.scenario.empty()) return usageError("no scenario given (--scenariox=FILE)");
    // Both set the length of the run, and main would follow maxFrames and ignore until. The test
    // is whether a value was given, so --maxframes=0 conflicts too.
    if (o.maxFrames && o.until) return usageError("give --maxframes or --until, not both");
    return Parsed::Run;
}

}  // namespace simcli
