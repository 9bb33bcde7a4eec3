// Scripts: read once into typed commands, then run at their times.
#include "script.h"

#include "outputs.h"
#include "reports.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace simcli {

namespace fs = std::filesystem;

// Accepts the whole text as one finite number. strtod alone would stop at the x in "1.5x" and give
// 1.5, and would also take inf and nan. out may be written even when the result is false.
bool parseNumber(const std::string &text, double &out) {
    char *end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end != nullptr && *end == '\0' && std::isfinite(out);
}

// Allows digits only, since strtoull would skip blanks and wrap "-1" to a huge value. Twenty
// characters is the length of the largest 64-bit value; a twenty-digit number beyond it sets
// errno, which has to be cleared first because a successful call leaves it alone.
bool parseCount(const std::string &text, unsigned long long max, unsigned long long &out) {
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    out = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0 && out <= max;
}

namespace {

std::vector<std::string> splitWords(const std::string &text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Named keys come first and case matters, so "1" is the key 1 and a code needs its prefix. "0x1B"
// is converted from its third character on, giving 27.
bool keyCode(const std::string &name, DWORD &code) {
    static const std::map<std::string, DWORD> kKeys = {
        {"ESCAPE", OAPI_KEY_ESCAPE}, {"1", OAPI_KEY_1}, {"2", OAPI_KEY_2}, {"E", OAPI_KEY_E}, {"S", OAPI_KEY_S},
        {"D", OAPI_KEY_D},           {"G", OAPI_KEY_G}, {"C", OAPI_KEY_C}, {"N", OAPI_KEY_N}};
    auto it = kKeys.find(name);
    if (it != kKeys.end()) {
        code = it->second;
        return true;
    }
    if (name.size() > 2 && name.size() <= 4 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        char *end = nullptr;
        unsigned long value = std::strtoul(name.c_str() + 2, &end, 16);
        if (end != nullptr && *end == '\0') {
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

// Besides the fixed names, "anim:3" gives Quantity::Animation with animation 3. Whether the vessel
// has that many animations is not known while reading, so run checks it when the command is due.
bool quantityOf(const std::string &name, Quantity &q, int &animation) {
    static const std::map<std::string, Quantity> kQuantities = {
        {"x", Quantity::X},        {"y", Quantity::Y},       {"z", Quantity::Z},
        {"speed", Quantity::Speed}, {"heading", Quantity::Heading}, {"emptymass", Quantity::EmptyMass}, {"fuel", Quantity::Fuel}};
    auto it = kQuantities.find(name);
    if (it != kQuantities.end()) {
        q = it->second;
        return true;
    }
    unsigned long long index = 0;
    if (name.rfind("anim:", 0) == 0 && parseCount(name.substr(5), 1000, index)) {
        q = Quantity::Animation;
        animation = static_cast<int>(index);
        return true;
    }
    return false;
}

// Why the words cannot be a command, or empty; fills c.
std::string parseCommand(const std::vector<std::string> &w, const std::string &rest, const std::string &userFolder,
                         Command &c) {
    // w starts with the command word, the time already removed, and must not be empty. Whatever
    // needs no world is checked here, so a mistake is found while the script is read and not
    // halfway through a run. The reason returned has no position; readScriptLines puts path and
    // line in front.
    const std::string &name = w[0];
    const size_t args = w.size() - 1;
    // Gives an empty string when the count fits, so callers can assign and test it in one
    // condition. They do so before indexing w, which keeps a short line from reading past the end
    // of the words.
    auto need = [&](size_t n, const char *form) -> std::string {
        return args == n ? std::string() : name + " takes " + std::to_string(n) + " arguments: " + form;
    };
    std::string why;
    unsigned long long port = 0;
    if (name == "key") {
        c.op = Op::Key;
        if (args < 1 || args > 2 || (args == 2 && w[2] != "up")) return "expected: key KEY [up]";
        if (!keyCode(w[1], c.key)) return "unknown key " + sim::shownText(w[1]) + " (ESCAPE 1 2 E S D G C N, or 0xNN)";
        c.keyUp = args == 2;
    } else if (name == "thrust") {
        c.op = Op::Thrust;
        if (!(why = need(3, "thrust VESSEL GROUP LEVEL")).empty()) return why;
        c.vessel = w[1];
        if (!groupType(w[2], c.group)) return "expected: thrust VESSEL GROUP LEVEL, GROUP one of main retro hover yawleft yawright, not " + sim::shownText(w[2]);
        if (!parseNumber(w[3], c.level) || c.level < 0 || c.level > 1)
            return "expected: thrust VESSEL GROUP LEVEL, the level a number from 0 to 1, not " + sim::shownText(w[3]);
    } else if (name == "rudder") {
        c.op = Op::Rudder;
        if (!(why = need(2, "rudder VESSEL LEVEL")).empty()) return why;
        c.vessel = w[1];
        if (!parseNumber(w[2], c.level) || c.level < -1 || c.level > 1)
            return "expected: rudder VESSEL LEVEL, the level a number from -1 to 1, not " + sim::shownText(w[2]);
    } else if (name == "focus" || name == "delete" || name == "board" || name == "report") {
        c.op = name == "focus" ? Op::Focus : name == "delete" ? Op::Delete : name == "board" ? Op::Board : Op::Report;
        if (args != 1) return "expected: " + sim::shownText(name) + " VESSEL";
        c.vessel = w[1];
    } else if (name == "dock") {
        c.op = Op::Dock;
        if (!(why = need(4, "dock VESSEL PORT VESSEL PORT")).empty()) return why;
        c.vessel = w[1];
        c.other = w[3];
        // port serves for both numbers, so the first has to be stored in c.port before the second
        // is parsed.
        if (!parseCount(w[2], 1000, port)) return "a port is a whole number, not " + sim::shownText(w[2]);
        c.port = static_cast<UINT>(port);
        if (!parseCount(w[4], 1000, port)) return "a port is a whole number, not " + sim::shownText(w[4]);
        c.otherPort = static_cast<UINT>(port);
    } else if (name == "undock") {
        c.op = Op::Undock;
        if (!(why = need(2, "undock VESSEL PORT")).empty()) return why;
        c.vessel = w[1];
        if (!parseCount(w[2], 1000, port)) return "a port is a whole number, not " + sim::shownText(w[2]);
        c.port = static_cast<UINT>(port);
    } else if (name == "save" || name == "load") {
        c.op = name == "save" ? Op::Save : Op::Load;
        if (!(why = need(1, c.op == Op::Save ? "save FILE" : "load FILE")).empty()) return why;
        // Joined to the user's folder and tidied as text, without looking at the disk: with the
        // folder out, "a/../b.scn" becomes out/b.scn whether or not a exists. A name cannot hold
        // blanks, as the words were split at them.
        c.file = (fs::path(userFolder) / w[1]).lexically_normal().string();
        c.other = w[1];  // as the user named it
    } else if (name == "walk") {
        c.op = Op::Walk;
        if (!(why = need(3, "walk VESSEL X Z")).empty()) return why;
        c.vessel = w[1];
        if (!parseNumber(w[2], c.x) || !parseNumber(w[3], c.z) || std::fabs(c.x) > 1e7 || std::fabs(c.z) > 1e7)
            return "walk needs a ground point X Z in metres";
    } else if (name == "walkto") {
        c.op = Op::WalkTo;
        if (!(why = need(2, "walkto VESSEL ROVER")).empty()) return why;
        c.vessel = w[1];
        c.other = w[2];
    } else if (name == "expect") {
        if (args < 1) return "expected: expect debug|exists|absent|crew|value ...";
        const std::string &what = w[1];
        if (what == "debug") {
            c.op = Op::CheckDebug;
            // Taken from the raw text and not from the words, so runs of blanks inside the
            // expected text survive; those at both ends are cut. No text at all is allowed and
            // expects an empty debug line. The text travels to CheckDebug in c.file.
            size_t at = rest.find("debug");
            c.file = at == std::string::npos ? std::string() : rest.substr(at + 5);
            size_t first = c.file.find_first_not_of(" \t");
            c.file = first == std::string::npos ? std::string() : c.file.substr(first);
            while (!c.file.empty() && (c.file.back() == ' ' || c.file.back() == '\t' || c.file.back() == '\r'))
                c.file.pop_back();
        } else if (what == "exists" || what == "absent") {
            c.op = what == "exists" ? Op::CheckExists : Op::CheckAbsent;
            if (args != 2) return "expected: expect " + sim::shownText(what) + " VESSEL";
            c.vessel = w[2];
        } else if (what == "crew") {
            c.op = Op::CheckCrew;
            // Three arguments are fixed and the rest come in pairs: "expect crew R ANN age 30
            // pulse 70" has seven, and 7 - 3 is even. The loop then starts at w[4], the first
            // field name, with its value one further on.
            if (args < 3 || (args - 3) % 2 != 0) return "expected: expect crew ROVER NAME [age N] [pulse N] [weight N]";
            c.vessel = w[2];
            c.other = w[3];
            for (size_t i = 4; i + 1 < w.size(); i += 2) {
                unsigned long long n = 0;
                if (!parseCount(w[i + 1], 1000, n)) return sim::shownText(w[i]) + " must be a whole number from 0 to 1000, not " + sim::shownText(w[i + 1]);
                if (w[i] == "age") c.age = static_cast<int>(n);
                else if (w[i] == "pulse") c.pulse = static_cast<int>(n);
                else if (w[i] == "weight") c.weight = static_cast<int>(n);
                else return "unknown crew field " + sim::shownText(w[i]) + " (age pulse weight)";
            }
        } else if (what == "value") {
            c.op = Op::CheckValue;
            if (args != 5) return "expected: expect value VESSEL QUANTITY MIN MAX";
            c.vessel = w[2];
            if (!quantityOf(w[3], c.quantity, c.animation))
                return "unknown quantity " + sim::shownText(w[3]) + " (x y z speed heading emptymass fuel anim:N)";
            // Equal bounds are allowed and ask for an exact value. MIN above MAX is refused, as no
            // value could pass.
            if (!parseNumber(w[4], c.min) || !parseNumber(w[5], c.max) || c.min > c.max)
                return "bounds must be finite numbers MIN <= MAX, not " + sim::shownText(w[4]) + " " + sim::shownText(w[5]);
        } else {
            return "unknown check " + sim::shownText(what) + " (debug exists absent crew value)";
        }
    } else {
        return "unknown command " + sim::shownText(name);
    }
    return {};
}

std::string describe(const Command &c) { return c.text; }

}  // namespace

bool readScript(const std::string &path, const std::string &shownPath, const std::string &userFolder,
                Script &script, std::string &error) {
    std::error_code ec;
    // The comma makes such a statement set error and then return false. A path that cannot be
    // examined counts as no folder, and the open below gives the reason.
    if (fs::is_directory(path, ec)) return error = "cannot read script " + shownPath + ": it is a folder", false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return error = "cannot read script " + shownPath + ": " + std::strerror(errno), false;
    return readScriptLines(in, shownPath, userFolder, script, error);
}

// Turns each line that is not blank or a comment into one command, then sorts them by time. It
// stops at the first line it cannot read; script then holds the commands before that line, not yet
// sorted.
bool readScriptLines(std::istream &in, const std::string &shownPath, const std::string &userFolder,
                     Script &script, std::string &error) {
    script.path = shownPath;
    script.commands.clear();
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counts blank and comment lines too, so that messages match the line numbers in an
        // editor.
        ++number;
        // A byte-order mark some editors put before UTF-8 text is not part of the line.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string where = shownPath + ":" + std::to_string(number) + ": ";
        // A # starts a comment wherever it stands, so the text of expect debug cannot contain one.
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::vector<std::string> w = splitWords(line);
        if (w.empty()) continue;
        Command c;
        c.line = number;
        if (!parseNumber(w[0], c.time) || c.time < 0 || c.time > 1e9)
            return error = where + "expected a time in seconds from 0 to 1e9, found " + sim::shownText(w[0]), false;
        // Only blanks can stand before the first word, so the first match of w[0] is the time
        // itself. rest keeps the original spacing, which expect debug needs.
        size_t after = line.find(w[0]) + w[0].size();
        std::string rest = line.substr(after);
        // With nothing but blanks after the time, find_first_not_of gives npos; min brings it down
        // to the size, so substr returns an empty text instead of throwing.
        c.text = rest.substr(std::min(rest.size(), rest.find_first_not_of(" \t")));
        while (!c.text.empty() && (c.text.back() == ' ' || c.text.back() == '\t' || c.text.back() == '\r'))
            c.text.pop_back();
        // parseCommand expects the command at index 0 and reads it at once, so a line that held
        // just a time is refused before the call.
        w.erase(w.begin());
        if (w.empty()) return error = where + "a time without a command", false;
        if (std::string why = parseCommand(w, rest, userFolder, c); !why.empty()) return error = where + why, false;
        script.commands.push_back(std::move(c));
    }
    // Lines may stand in any order, while runDue stops at the first command that is not yet due
    // and so needs rising times. The stable sort keeps file order for equal times: a thrust and a
    // check both at 5 run as written.
    std::stable_sort(script.commands.begin(), script.commands.end(),
                     [](const Command &a, const Command &b) { return a.time < b.time; });
    return true;
}

std::string CrewMember::withValues() const {
    return name + " (age " + std::to_string(age) + ", pulse " + std::to_string(pulse) + ", weight " +
           std::to_string(weight) + ")";
}

namespace {

// The members a vessel's saved lines list under the key.
std::vector<CrewMember> crewLines(sim::World &world, OBJHANDLE rover, const std::string &wanted) {
    // The saved lines are the source, so each call makes the vessel save its state. The key must
    // match exactly, case included, and the value ends at the first blank.
    std::vector<CrewMember> members;
    for (const std::string &line : world.saveVesselLines(rover)) {
        std::istringstream in(line);
        std::string key, value;
        if (!(in >> key >> value) || key != wanted) continue;
        // Role-Name-Age-Pulse-Weight; the name may hold '-' itself.
        std::vector<std::string> parts;
        size_t start = 0;
        // "A-Jean-Luc-30-70-80" splits into six parts. The first is the role and the last three
        // are the numbers, so the loop below joins what lies between, parts 1 and 2, back to
        // "Jean-Luc". Lines with fewer than five parts are skipped.
        for (size_t dash; (dash = value.find('-', start)) != std::string::npos; start = dash + 1)
            parts.push_back(value.substr(start, dash - start));
        parts.push_back(value.substr(start));
        if (parts.size() < 5) continue;
        CrewMember m;
        m.role = parts[0];
        for (size_t i = 1; i + 3 < parts.size(); ++i) m.name += (i > 1 ? "-" : "") + parts[i];
        // atoi gives 0 for a part that does not start with a number, so such a line still yields a
        // member.
        m.age = std::atoi(parts[parts.size() - 3].c_str());
        m.pulse = std::atoi(parts[parts.size() - 2].c_str());
        m.weight = std::atoi(parts[parts.size() - 1].c_str());
        members.push_back(m);
    }
    return members;
}

}  // namespace

std::vector<CrewMember> roster(sim::World &world, OBJHANDLE rover) { return crewLines(world, rover, "UMMUCREW"); }

std::vector<CrewMember> arriving(sim::World &world, OBJHANDLE rover) {
    return crewLines(world, rover, "UMMUTRANSFER");
}

// Builds one person from four separate saved lines, which may come in any order; a repeated key
// replaces the earlier value. member is written only when all four were found, that is when the
// bits add up to 1 + 2 + 4 + 8 = 15.
bool carried(sim::World &world, OBJHANDLE crewVessel, CrewMember &member) {
    CrewMember m;
    int found = 0;  // member, age, pulse and weight: one bit each
    for (const std::string &line : world.saveVesselLines(crewVessel)) {
        std::istringstream in(line);
        std::string key, rest;
        if (!(in >> key)) continue;
        // Takes the rest of the line with its inner blanks, which a display name may hold; >>
        // would stop at the first.
        std::getline(in >> std::ws, rest);
        if (key == "MEMBER" && !rest.empty()) {
            // The display name: role code, hyphen, name.
            const size_t hyphen = rest.find('-');
            // Cut at the first hyphen, so later ones stay in the name: "A-Ann Lee" gives role A
            // and name Ann_Lee. The underscores make it a single word, like the names crewLines
            // gives. Text without a hyphen is all name, with an empty role.
            m.role = hyphen == std::string::npos ? std::string() : rest.substr(0, hyphen);
            m.name = hyphen == std::string::npos ? rest : rest.substr(hyphen + 1);
            for (char &c : m.name)
                if (c == ' ') c = '_';
            found |= 1;
        } else if (key == "AGE") {
            m.age = std::atoi(rest.c_str());
            found |= 2;
        } else if (key == "PULSE") {
            m.pulse = std::atoi(rest.c_str());
            found |= 4;
        } else if (key == "WEIGHT") {
            m.weight = std::atoi(rest.c_str());
            found |= 8;
        }
    }
    if (found != 15) return false;
    member = m;
    return true;
}

namespace {

double fuelMass(const Vessel &v) {
    double kg = 0;
    for (const auto &t : v.tanks) kg += t->mass;
    return kg;
}

// Four significant digits, for messages only: 12345.6 prints as 1.235e+04. Checks compare the full
// value, so a failed one can show an actual value that looks equal to its bound.
std::string number(double x) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.4g", x);
    return buf;
}

std::string formatVector(const VECTOR3 &v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.3f, %.3f, %.3f)", v.x, v.y, v.z);
    return text;
}

// One log line of what the host knows of a vessel, then its module's lines.
void reportVessel(sim::World &world, Vessel &v) {
    // Used again for each animation below, so its first text has to be in line before that loop
    // starts.
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, " speed %.3f mass %.3f",
                  std::sqrt(v.velocity.x * v.velocity.x + v.velocity.y * v.velocity.y + v.velocity.z * v.velocity.z),
                  v.emptyMass);
    std::string line = "report " + v.name + ": pos " + formatVector(v.position) + " vel " + formatVector(v.velocity) +
                       numbers + (v.iface != nullptr && v.iface->GroundContact() ? " contact" : " air") +
                       (v.landed ? " landed" : "") + " anim";
    for (const Vessel::Animation &a : v.animations) {
        std::snprintf(numbers, sizeof numbers, " %.4f", a.state);
        line += numbers;
    }
    world.note(line);
    // Who it holds, from its saved block: aboard, on the way to it, carried.
    const std::string prefix = "report " + v.name + ": ";
    // roster, arriving and carried each ask for the saved lines anew, so one report makes the
    // vessel save its state three times.
    for (const CrewMember &m : roster(world, v.handle)) world.note(prefix + "crew " + m.withValues());
    for (const CrewMember &m : arriving(world, v.handle)) world.note(prefix + "arriving " + m.withValues());
    CrewMember m;
    if (carried(world, v.handle, m)) world.note(prefix + "carries " + m.withValues());
    for (const std::string &more : world.vesselReport(v.handle)) world.note(prefix + more);
}

}  // namespace

// A failed check is counted, logged and kept in failures_ with its script line, but it does not
// stop the script. expected and actual are used only for a failure.
void ScriptRunner::check(const Command &c, bool ok, const std::string &expected, const std::string &actual) {
    if (ok) {
        ++passed_;
        world_.note("check passed: " + describe(c));
        return;
    }
    ++failed_;
    std::string text = script_.path + ":" + std::to_string(c.line) + ": check failed: " + describe(c) +
                       "; expected " + expected + ", actual " + actual;
    failures_.push_back(text);
    world_.note(text);
}

// Runs the commands whose time has come and keeps its place in next_ between calls. next_ moves on
// only after a command succeeded, so after a false it still points at the one that failed. Ten
// steps of 0.01 add up to slightly less than 0.1, which the allowance covers.
bool ScriptRunner::runDue(std::string &error) {
    // A small allowance so that "0.1" runs at the step starting at 0.1 s.
    for (; next_ < script_.commands.size() && script_.commands[next_].time <= world_.simTime() + 1e-9; ++next_)
        if (!run(script_.commands[next_], error)) return false;
    return true;
}

// Returns false, with error set, when the script cannot go on: a vessel it needs is not there, or
// a file cannot be written or loaded. What the world merely refuses, such as a dock or a key
// nobody takes, is logged and the script continues.
bool ScriptRunner::run(const Command &c, std::string &error) {
    const std::string where = script_.path + ":" + std::to_string(c.line) + ": ";
    // Looks the vessel up afresh for each command, as an earlier one may have deleted it or loaded
    // another scenario. A null result has already set error, so the caller just returns false.
    auto vessel = [&](const std::string &name) -> Vessel * {
        Vessel *v = world_.findByName(name);
        if (v == nullptr) error = where + "no vessel " + sim::shownText(name) + " at " + number(world_.simTime()) + " s";
        return v;
    };
    Vessel *v = nullptr;
    switch (c.op) {
    case Op::Key: {
        int taken = world_.pressKey(c.key, !c.keyUp);
        world_.note(c.text + (taken ? " taken" : " not taken"));
        return true;
    }
    case Op::Thrust:
        if ((v = vessel(c.vessel)) == nullptr) return false;
        if (!world_.setThrusterGroupLevel(v->handle, c.group, c.level)) world_.note(c.vessel + " has no such thruster group: " + c.text);
        return true;
    case Op::Rudder:
        if ((v = vessel(c.vessel)) == nullptr) return false;
        world_.setRudderLevel(v->handle, c.level);
        return true;
    case Op::Focus:
        if ((v = vessel(c.vessel)) == nullptr) return false;
        world_.setFocus(v->handle);
        return true;
    case Op::Dock:
    case Op::Undock: {
        if ((v = vessel(c.vessel)) == nullptr) return false;
        bool ok;
        if (c.op == Op::Dock) {
            Vessel *mate = vessel(c.other);
            if (mate == nullptr) return false;
            ok = world_.dock(v->handle, c.port, mate->handle, c.otherPort);
        } else {
            ok = world_.undock(v->handle, c.port);
        }
        if (!ok) world_.note("refused: " + c.text);
        return true;
    }
    case Op::Delete:
        if ((v = vessel(c.vessel)) == nullptr) return false;
        world_.deleteVessel(v->handle);
        return true;
    case Op::Save: {
        std::string why;
        if (!writeWholeFile(c.file, world_.saveScenarioText(), why)) return error = where + why, false;
        world_.note("saved " + c.other);
        return true;
    }
    case Op::Load: {
        // A new session from the file, as the user loads a saved scenario.
        world_.endSession();
        std::string why;
        // The old session has ended by now, so a file that does not load does not bring the
        // earlier vessels back. Pointers and handles taken before the load must not be used after
        // it.
        if (!world_.loadScenario(c.file, &why)) return error = where + "cannot load " + c.other + ": " + why, false;
        world_.note("loaded " + c.other);
        return true;
    }
    case Op::Walk:
    case Op::WalkTo:
    case Op::Board: {
        if ((v = vessel(c.vessel)) == nullptr) return false;
        if (c.op == Op::WalkTo && vessel(c.other) == nullptr) return false;
        std::string command = c.op == Op::Walk ? "walk " + c.text.substr(c.text.find(c.vessel) + c.vessel.size() + 1)
                              : c.op == Op::WalkTo ? "walkto " + c.other
                                                   : std::string("board");
        const int result = world_.vesselCommand(v->handle, command);
        // 1 means the command was taken, a negative result that the vessel takes no crew commands,
        // and anything else that it refused this one. None of them stops the script.
        if (result != 1) world_.note(c.vessel + (result < 0 ? " takes no crew commands: " : " refused: ") + command);
        return true;
    }
    case Op::Report:
        if ((v = vessel(c.vessel)) == nullptr) return false;
        reportVessel(world_, *v);
        return true;
    case Op::CheckDebug: {
        std::string actual = world_.debugText();
        // The comparison is exact, case and inner blanks included. parseCommand cut the blanks at
        // the ends of the expected text, so a debug line that ends in one does not match.
        check(c, actual == c.file, "\"" + c.file + "\"", "\"" + actual + "\"");
        return true;
    }
    case Op::CheckExists:
    case Op::CheckAbsent: {
        // Asks the world directly and not through the lambda, because a missing vessel is an
        // answer here and not an error. One already marked for deletion counts as absent.
        Vessel *found = world_.findByName(c.vessel);
        bool exists = found != nullptr && !found->markedForDeletion;
        check(c, exists == (c.op == Op::CheckExists), c.op == Op::CheckExists ? "present" : "absent",
              exists ? "present" : "absent");
        return true;
    }
    case Op::CheckCrew: {
        if ((v = vessel(c.vessel)) == nullptr) return false;
        std::vector<CrewMember> members = roster(world_, v->handle);
        std::string list;
        const CrewMember *match = nullptr;
        // Goes on after a match, because list has to name everyone aboard for the message. match
        // points into members, which must therefore stay unchanged until the check.
        for (const CrewMember &m : members) {
            list += (list.empty() ? "" : ", ") + m.name + " (age " + std::to_string(m.age) + ", pulse " +
                    std::to_string(m.pulse) + ", weight " + std::to_string(m.weight) + ")";
            // A field the script left out is unset and fits any value: "expect crew R ANN age 30"
            // ignores pulse and weight. The fields given must all fit the same member.
            if (m.name == c.other && (!c.age || *c.age == m.age) && (!c.pulse || *c.pulse == m.pulse) &&
                (!c.weight || *c.weight == m.weight))
                match = &m;
        }
        std::string expected = c.other;
        if (c.age) expected += " age " + std::to_string(*c.age);
        if (c.pulse) expected += " pulse " + std::to_string(*c.pulse);
        if (c.weight) expected += " weight " + std::to_string(*c.weight);
        check(c, match != nullptr, expected + " aboard", list.empty() ? "no crew" : list);
        return true;
    }
    case Op::CheckValue: {
        if ((v = vessel(c.vessel)) == nullptr) return false;
        double value = 0;
        bool have = true;
        switch (c.quantity) {
        case Quantity::X: value = v->position.x; break;
        case Quantity::Y: value = v->position.y; break;
        case Quantity::Z: value = v->position.z; break;
        case Quantity::Speed:
            value = std::sqrt(v->velocity.x * v->velocity.x + v->velocity.y * v->velocity.y + v->velocity.z * v->velocity.z);
            break;
        case Quantity::Heading: value = headingOf(*v); break;
        case Quantity::EmptyMass: value = v->emptyMass; break;
        case Quantity::Fuel: value = fuelMass(*v); break;
        case Quantity::Animation:
            // A missing animation must fail whatever the bounds are: with two animations, anim:5
            // between 0 and 1 would otherwise pass on the initial value 0.
            have = c.animation < static_cast<int>(v->animations.size());
            if (have) value = v->animations[c.animation].state;
            break;
        }
        // Both bounds belong to the range. A value that is not a number fails, since its
        // comparisons are false.
        check(c, have && value >= c.min && value <= c.max, number(c.min) + " .. " + number(c.max),
              have ? number(value) : "no such animation");
        return true;
    }
    }
    return true;
}

}  // namespace simcli
