// Scripts of the command-line program: a timed list of inputs and checks,
// read once into typed commands before the run, then run at their times.
// The language is described in docs/script-language.md.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "world.h"

namespace simcli {

enum class Op {
    Key, Thrust, Rudder, Focus, Dock, Undock, Delete, Save, Load, Walk, WalkTo, Board, Report,
    CheckDebug, CheckExists, CheckAbsent, CheckCrew, CheckValue
};

// What a value check reads from a vessel.
enum class Quantity { X, Y, Z, Speed, Heading, EmptyMass, Fuel, Animation };

struct Command {
    double time = 0;  // s
    int line = 0;
    Op op = Op::Key;
    std::string text;            // the line as written, without its time
    std::string vessel, other;   // vessel names (other: dock's mate, walkto's rover, crew member)
    DWORD key = 0;
    bool keyUp = false;
    THGROUP_TYPE group = THGROUP_MAIN;
    double level = 0;            // thrust 0..1, rudder -1..1
    double x = 0, z = 0;         // walk target, m
    UINT port = 0, otherPort = 0;
    std::string file;            // save, load: absolute path; debug check: the expected text
    Quantity quantity = Quantity::X;
    int animation = 0;
    double min = 0, max = 0;     // value check bounds
    std::optional<int> age, pulse, weight;  // crew check
};

struct Script {
    std::string path;  // as the user named it, for messages
    std::vector<Command> commands;  // in time order, file order within a time
    double lastTime() const { return commands.empty() ? 0.0 : commands.back().time; }
};

// Reads and checks every line. userFolder resolves the files a script names.
// False with "PATH:LINE: reason" in error.
bool readScript(const std::string &path, const std::string &shownPath, const std::string &userFolder,
                Script &script, std::string &error);
// The same, from lines of text.
bool readScriptLines(std::istream &in, const std::string &shownPath, const std::string &userFolder,
                     Script &script, std::string &error);

// A crew member as the rover's saved block lists it.
struct CrewMember {
    std::string role, name;
    int age = 0, pulse = 0, weight = 0;
    // "Amos_Trell (age 41, pulse 65, weight 74)"
    std::string withValues() const;
};
// Those aboard: the rover's UMMUCREW lines.
std::vector<CrewMember> roster(sim::World &world, OBJHANDLE rover);
// Those on their way to it by transfer: its UMMUTRANSFER lines.
std::vector<CrewMember> arriving(sim::World &world, OBJHANDLE rover);
// The member a crew vessel carries, as its saved block lists him (MEMBER,
// AGE, PULSE, WEIGHT); false when it lists none.
bool carried(sim::World &world, OBJHANDLE crewVessel, CrewMember &member);

// Runs the commands due at the world's time. Errors (a vessel that is not
// there, a file that cannot be written) stop the run; failed checks are
// printed and counted.
class ScriptRunner {
public:
    ScriptRunner(sim::World &world, const Script &script) : world_(world), script_(script) {}
    // False with error set when a command cannot run.
    bool runDue(std::string &error);
    int passed() const { return passed_; }
    int failed() const { return failed_; }
    const std::vector<std::string> &failures() const { return failures_; }

private:
    bool run(const Command &c, std::string &error);
    void check(const Command &c, bool ok, const std::string &expected, const std::string &actual);
    sim::World &world_;
    const Script &script_;
    size_t next_ = 0;
    int passed_ = 0, failed_ = 0;
    std::vector<std::string> failures_;
};

// A finite number, the whole text.
bool parseNumber(const std::string &text, double &out);
// A whole number from 0 to max, the whole text.
bool parseCount(const std::string &text, unsigned long long max, unsigned long long &out);

}  // namespace simcli
