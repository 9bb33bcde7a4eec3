// The command line of the program: every option is --name=value (or
// --name value), except the flags --quiet (-q), --help (-h) and --version.
// Errors come back in the program's own words, naming the option and what
// it takes; an unknown option close to a known one names that one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace simcli {

constexpr double kMaxRunTime = 1e6;     // s, for --until
constexpr long kMaxFrames = 100000000;  // steps

// Everything the command line can ask for.
struct Options {
    std::string scenario;
    std::optional<long> maxFrames;
    std::optional<double> until;  // s
    std::string root;
    std::vector<std::string> plugins;
    std::optional<uint64_t> seed;
    std::optional<double> step;  // s
    bool dynamics = true;
    std::string script, saveTo, trace, plot;
    bool quiet = false;
};

// What the command line asks the program to do.
enum class Parsed {
    Run,    // options filled in
    Done,   // help or version printed: exit 0
    Error,  // a message printed: exit with the usage error code
};
Parsed parseCommandLine(int argc, char **argv, Options &options);

}  // namespace simcli
