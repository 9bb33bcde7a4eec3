// Scenario files of the world: reading a whole file (checked before any
// vessel is created), the environment section, and saving.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "internal.h"

namespace sim {

namespace {

// Drops one trailing carriage return, so files with Windows line ends read the same. Blank lines
// stay in the result, because loadScenarioText takes a line's index plus one as its number in
// messages.
std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

// ---------------------------------------------------------------- scenario files

bool World::loadScenario(const std::string &path, std::string *error) {
    // With an error code, a path that cannot be examined does not throw; it counts as no folder,
    // and the open below reports the reason. The folder test is needed because on Linux a stream
    // can open a folder and fail only when read.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        if (error != nullptr) *error = "cannot read scenario " + path + ": it is a folder";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error != nullptr) *error = "cannot read scenario " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Warnings quote this name while the text loads, so a note reads PATH:12. It goes back to
    // "scenario" on success and failure alike, for a later call of loadScenarioText that comes
    // with no path.
    impl_->scenarioSource = path;
    const bool ok = loadScenarioText(text.str(), error);
    impl_->scenarioSource = "scenario";
    return ok;
}

namespace {

// One vessel block of a ships section as read from the file.
struct ScenarioBlock {
    std::string name, className;
    int line = 0;                   // of the "Name:Class" line
    // Kept as read, with their indent, and parallel to lineNumbers: entry k of one belongs to
    // entry k of the other.
    std::vector<std::string> lines;
    std::vector<int> lineNumbers;   // of each state line
};

// A PRPLEVEL or DOCKINFO line of a block, checked again once the vessels
// exist: the tanks and ports it names must be there.
struct ReferenceLine {
    // An index into the blocks and not a pointer, because that vector still grows while these are
    // collected.
    size_t block;
    int line;
    std::string text;
    ScenarioStatus status;
};

// The first words applyEnvironmentLine acts on. A key added there must be added here too, or its
// lines get the unknown-line warning and are not applied.
const std::vector<std::string> kEnvironmentKeys = {"Date", "Gravity", "Step", "Seed"};

// Looks at the first word alone, without regard to case: "pos 1 2 3" counts as POS. For a line
// that is just the key, find_first_of gives npos and substr keeps the whole text.
bool isHostStateKey(const std::string &line) {
    static const char *const kKeys[] = {"STATUS", "POS", "VEL", "HEADING", "AROT", "VROT", "PRPLEVEL", "DOCKINFO"};
    std::string key = trim(line);
    key = key.substr(0, key.find_first_of(" \t"));
    for (const char *k : kKeys)
        if (equalsIgnoreCase(key, k)) return true;
    return false;
}

}  // namespace

// Reads the whole file and checks it before anything is created: a file
// with no ships section, a block that is not closed, a duplicate name, an
// unknown class or a host state line that does not read stops the load with
// the line and the reason, and no vessel exists then.
bool World::loadScenarioText(const std::string &text, std::string *error) {
    auto fail = [&](const std::string &message) {
        if (error != nullptr) *error = message;
        return false;
    };
    std::vector<std::string> lines = splitLines(text);
    // A byte-order mark some editors put before UTF-8 text is not part of the first line.
    if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0) lines[0].erase(0, 3);
    const std::string &source = impl_->scenarioSource;
    enum class Section { None, Environment, Ships, Focus } section = Section::None;
    std::string focusName;
    int focusLine = 0;
    bool inBlock = false, sawShips = false;
    std::vector<ScenarioBlock> blocks;
    // Collected here and applied after the loop, so an error in the layout of the ships section is
    // reported before date, gravity, step or seed change.
    std::vector<std::string> environment;
    std::vector<int> environmentLines;
    std::vector<ReferenceLine> references;
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string t = trim(lines[n]);
        const int number = static_cast<int>(n + 1);
        std::string where = "line " + std::to_string(number) + ": ";
        // Outside a section only the three BEGIN lines matter; the rest, such as a description
        // block, is skipped without a warning.
        if (section == Section::None) {
            if (equalsIgnoreCase(t, "BEGIN_SHIPS")) section = Section::Ships, sawShips = true;
            else if (equalsIgnoreCase(t, "BEGIN_FOCUS")) section = Section::Focus;
            else if (equalsIgnoreCase(t, "BEGIN_ENVIRONMENT")) section = Section::Environment;
            continue;
        }
        if (section == Section::Environment) {
            if (equalsIgnoreCase(t, "END_ENVIRONMENT")) section = Section::None;
            else environment.push_back(t), environmentLines.push_back(number);
            continue;
        }
        // A later Ship line replaces an earlier one. The name is checked after the loop, since the
        // focus section may stand above the ships.
        if (section == Section::Focus) {
            if (equalsIgnoreCase(t, "END_FOCUS")) section = Section::None;
            else if (t.size() > 5 && equalsIgnoreCase(t.substr(0, 5), "Ship ")) focusName = trim(t.substr(5)), focusLine = number;
            continue;
        }
        // The ships section
        if (!inBlock) {
            if (t.empty()) continue;
            if (equalsIgnoreCase(t, "END_SHIPS")) {
                section = Section::None;
                continue;
            }
            // Splits at the first colon, so a class name may hold a colon and a vessel name may
            // not. As t is trimmed, refusing "A:" and ":B" is enough to keep both parts from being
            // empty.
            size_t colon = t.find(':');
            if (colon == std::string::npos || colon == 0 || colon + 1 == t.size())
                return fail(where + "expected Name:Class, found \"" + shownText(t) + "\"");
            ScenarioBlock b;
            b.name = trim(t.substr(0, colon));
            b.className = trim(t.substr(colon + 1));
            b.line = number;
            // Names compare exactly, case included, here and for the focus and docking partners,
            // unlike the section keywords.
            for (const ScenarioBlock &other : blocks)
                if (other.name == b.name)
                    return fail(where + "a second vessel named " + shownText(b.name) + " (the first is on line " +
                                std::to_string(other.line) + ")");
            const Impl::ClassInfo info = impl_->classInfo(b.className);
            if (!impl_->settings.plainVesselForUnknownClass && !info.found)
                return fail(where + "unknown vessel class " + shownText(b.className) + ": no " + info.configPath);
            if (info.found && info.moduleName.empty())
                impl_->note("warning: " + source + ":" + std::to_string(number) + ": " + info.configPath +
                            " has no \"Module = NAME\" line: " + shownText(b.name) +
                            " is a vessel without a module, with the host's default behaviour");
            blocks.push_back(std::move(b));
            inBlock = true;
            continue;
        }
        if (equalsIgnoreCase(t, "END")) {
            inBlock = false;
            continue;
        }
        if (isHostStateKey(t)) {
            // Parsed into a throwaway status to find lines that do not read while none of the
            // file's vessels exists. The block still gets the raw line; the probe is kept in
            // references only if it names tanks or docks.
            ScenarioStatus probe;
            std::string why;
            if (!parseDefaultLine(t, probe, &why))
                return fail(where + shownText(blocks.back().name) + ": the host's state line does not read: \"" +
                            shownText(t) + "\": " + why);
            if (!probe.docks.empty() || !probe.propellantLevels.empty())
                references.push_back({blocks.size() - 1, number, t, probe});
        }
        blocks.back().lines.push_back(lines[n]);
        blocks.back().lineNumbers.push_back(number);
    }
    // An open block is reported before an open section: the section is open then too, but the
    // block's own line tells more.
    if (inBlock) return fail("line " + std::to_string(blocks.back().line) + ": vessel " + blocks.back().name + ": block not closed by END");
    if (section == Section::Ships) return fail("ships section not closed by END_SHIPS");
    if (section == Section::Environment) return fail("environment section not closed by END_ENVIRONMENT");
    for (size_t i = 0; i < environment.size(); ++i) {
        const std::string key = environment[i].substr(0, environment[i].find_first_of(" \t"));
        // A blank line gives an empty key, which counts as known and passes through
        // applyEnvironmentLine without effect.
        bool known = key.empty();
        for (const std::string &k : kEnvironmentKeys) known = known || equalsIgnoreCase(key, k);
        if (!known) {
            // The host reads more of this section than the plain needs: a warning, not an error.
            const std::string near = nearestName(key, kEnvironmentKeys);
            impl_->note("warning: " + source + ":" + std::to_string(environmentLines[i]) +
                        ": unknown environment line \"" + shownText(environment[i]) + "\" (ignored" +
                        (near.empty() ? std::string("; the plain reads Date MJD, Gravity, Step and Seed")
                                      : "; did you mean " + near + "?") +
                        ")");
            continue;
        }
        if (std::string why = applyEnvironmentLine(environment[i]); !why.empty())
            return fail("line " + std::to_string(environmentLines[i]) + ": " + shownText(why));
    }
    if (!sawShips) return fail("line " + std::to_string(lines.size()) + ": no ships section (BEGIN_SHIPS ... END_SHIPS)");
    auto inScenario = [&](const std::string &name) {
        for (const ScenarioBlock &b : blocks)
            if (b.name == name) return true;
        return false;
    };
    if (!focusName.empty() && !inScenario(focusName))
        return fail("line " + std::to_string(focusLine) + ": focus vessel " + shownText(focusName) +
                    " is not in the scenario");
    // Only the partner's name can be checked now. Whether a tank or port index exists is known
    // once the vessels are created, so that waits for the second pass over references.
    for (const ReferenceLine &r : references)
        for (const ScenarioStatus::DockLink &link : r.status.docks)
            if (!inScenario(link.other))
                return fail("line " + std::to_string(r.line) + ": " + shownText(blocks[r.block].name) + ": \"" +
                            shownText(r.text) + "\" names the vessel " + shownText(link.other) +
                            ", which is not in the scenario");

    for (const ScenarioBlock &b : blocks) {
        std::string why;
        OBJHANDLE h = createVesselFromLines(b.name, b.className, b.lines, &why);
        if (h == nullptr) return fail("line " + std::to_string(b.line) + ": " + b.name + ":" + b.className + ": " + why);
        // Lines neither the vessel nor the host took: the host ignores them, but says so.
        Vessel *v = impl_->find(h);
        std::vector<bool> used(b.lines.size(), false);
        for (const std::string &unparsed : v->unparsedLines) {
            if (isHostStateKey(unparsed)) continue;  // already refused with a note
            for (size_t k = 0; k < b.lines.size(); ++k) {
                if (used[k] || trim(b.lines[k]) != trim(unparsed)) continue;
                used[k] = true;
                impl_->note("warning: " + source + ":" + std::to_string(b.lineNumbers[k]) + ": " +
                            shownText(b.name) + " took no line \"" + shownText(trim(unparsed)) + "\" (ignored)");
                break;
            }
        }
    }
    // Waits until each block has its vessel, as a DOCKINFO line may name one further down the
    // file. It must run before the checks below, which read the docked handles to see which links
    // were made.
    impl_->resolvePendingDocks();
    // The tanks and ports the lines name, among those the vessels have: the
    // host ignores the others, and says so. (Only lines the module handed on.)
    for (const ReferenceLine &r : references) {
        Vessel *v = findByName(blocks[r.block].name);
        if (v == nullptr || std::find_if(v->parsedLines.begin(), v->parsedLines.end(), [&](const std::string &p) {
                                return trim(p) == r.text;
                            }) == v->parsedLines.end())
            continue;
        auto warn = [&](const std::string &why, const std::string &what) {
            impl_->note("warning: " + source + ":" + std::to_string(r.line) + ": " + why + ": " + what + " \"" +
                        shownText(r.text) + "\" is ignored");
        };
        const std::string name = shownText(v->name);
        // The cast turns a negative index into a huge one, so it counts as missing too. With 2
        // tanks, 0 and 1 pass and 2 gets the warning.
        for (const auto &[index, level] : r.status.propellantLevels)
            if (static_cast<size_t>(index) >= v->tanks.size())
                warn(name + " has no propellant tank " + std::to_string(index) + " (it has " +
                         std::to_string(v->tanks.size()) + ")",
                     "its level in");
        for (const ScenarioStatus::DockLink &link : r.status.docks) {
            Vessel *other = findByName(link.other);
            if (other == nullptr) continue;
            const std::string entry = "the dock " + std::to_string(link.port) + ":" + std::to_string(link.otherPort) + " in";
            // The order matters: both port numbers are checked against their vessels before the
            // last branch uses one to index docks.
            if (link.port >= v->docks.size())
                warn(name + " has no docking port " + std::to_string(link.port) + " (it has " +
                         std::to_string(v->docks.size()) + ")",
                     entry);
            else if (link.otherPort >= other->docks.size())
                warn(shownText(other->name) + " has no docking port " + std::to_string(link.otherPort) + " (it has " +
                         std::to_string(other->docks.size()) + ")",
                     entry);
            else if (v->docks[link.port]->docked != other->handle || v->docks[link.port]->dockedPort != link.otherPort)
                warn("port " + std::to_string(link.port) + " of " + name + " or port " + std::to_string(link.otherPort) +
                         " of " + shownText(other->name) + " is docked elsewhere",
                     entry);
        }
    }
    if (!focusName.empty()) setFocus(findByName(focusName)->handle);
    ActiveWorld active(impl_.get());
    impl_->updateVisuals();  // the first frame
    impl_->checkDebugLine();
    return true;
}

// Empties the world so that another scenario can be loaded. Vessels go before modules, so that no
// module is unloaded while a vessel may still need its code. The vessel loop relies on destroy
// taking the vessel out of the list. Modules with plugin set stay loaded.
void World::endSession() {
    ActiveWorld active(impl_.get());
    impl_->tearingDown = true;  // as at the world's end: no focus handed from vessel to vessel
    while (!impl_->vessels.empty()) impl_->destroy(*impl_->vessels.back());
    impl_->tearingDown = false;
    impl_->focus = nullptr;
    impl_->pendingDocks.clear();
    // Counts down so that the indices still to visit stay valid if unloadModule takes the entry
    // out of the list.
    for (size_t i = impl_->modules.size(); i-- > 0;)
        if (!impl_->modules[i]->plugin) unloadModule(impl_->modules[i].get());
    impl_->note("session ended");
}

// Hands the value of one environment line to its setter. Returns the reason for a refusal, or an
// empty string when the value was taken or the key is none of the four.
std::string World::applyEnvironmentLine(const std::string &line) {
    std::istringstream in(line);
    std::string key, unit, extra;
    in >> key;
    // Reads what must be the last word: "Gravity 1.6 m" fails on the extra word, and "1.6m"
    // because strtod does not use it up. The finite test is there because strtod also accepts inf
    // and nan.
    auto number = [&](double &x) {
        std::string word;
        if (!(in >> word) || (in >> extra)) return false;
        char *end = nullptr;
        x = std::strtod(word.c_str(), &end);
        return *end == '\0' && finite(x);
    };
    double x = 0;
    if (equalsIgnoreCase(key, "Date")) {
        if (!(in >> unit) || !equalsIgnoreCase(unit, "MJD") || !number(x) || !setDate(x))
            return "expected Date MJD with a finite number, found \"" + line + "\"";
    } else if (equalsIgnoreCase(key, "Gravity")) {
        if (!number(x) || !setGravity(x))
            return "gravity must be a number from 0 to " + formatNumber(kMaxGravity) + " m/s^2: \"" + line + "\"";
    } else if (equalsIgnoreCase(key, "Step")) {
        if (!number(x) || !setStep(x))
            return "step must be a number from " + formatNumber(kMinStep) + " to " + formatNumber(kMaxStep) +
                   " s: \"" + line + "\"";
    } else if (equalsIgnoreCase(key, "Seed")) {
        std::string word;
        unsigned long long seed = 0;
        char *end = nullptr;
        // A leading minus is refused by hand because strtoull would wrap it to a large positive
        // value. The comma expression converts first and then tests that the word was used up, so
        // "12x" fails at the x.
        if (!(in >> word) || (in >> extra) || word[0] == '-' || (seed = std::strtoull(word.c_str(), &end, 10), *end != '\0'))
            return "seed must be a whole number: \"" + line + "\"";
        setSeed(seed);
    }
    return {};  // other environment lines are the host's business, not the plain's
}

// Collects the lines a vessel would write into a scenario: from its clbkSaveState if it has
// callbacks, otherwise from the host's default state. An unknown handle gives an empty list. The
// script's crew checks and reports read vessels through this, so they run module code as well.
std::vector<std::string> World::saveVesselLines(OBJHANDLE h) {
    ActiveWorld active(impl_.get());
    ScenarioWriter writer;
    Vessel *v = impl_->find(h);
    if (v == nullptr) return {};
    impl_->trace("clbkSaveState " + v->name);
    {
        // The braces end the callback scope before the depth test below, so a save made inside
        // another callback leaves the debug line check to the outermost call.
        InCallback inCallback(impl_->callbackDepth);
        if (VESSEL2 *cb = impl_->callbacks(*v)) cb->clbkSaveState(writer.handle());
        else if (v->iface != nullptr) v->iface->SaveDefaultState(writer.handle());
    }
    if (impl_->callbackDepth == 0) impl_->checkDebugLine();
    return writer.lines();
}

// Writes text that loadScenarioText can read back. The focus section is left out when no vessel
// has the focus, and the empty description is skipped on reading.
std::string World::saveScenarioText() {
    std::ostringstream out;
    out << "BEGIN_DESC\nEND_DESC\n\n";
    out << "BEGIN_ENVIRONMENT\n  Date MJD " << formatNumber(date()) << "\n  Gravity "
        << formatNumber(impl_->settings.gravity) << "\n  Step " << formatNumber(impl_->settings.step)
        << "\n  Seed " << impl_->settings.seed << "\nEND_ENVIRONMENT\n\n";
    if (Vessel *f = impl_->find(impl_->focus)) out << "BEGIN_FOCUS\n  Ship " << f->name << "\nEND_FOCUS\n\n";
    out << "BEGIN_SHIPS\n";
    for (OBJHANDLE h : vessels()) {
        Vessel *v = impl_->find(h);
        if (v == nullptr) continue;
        // Copied before the module's save callback runs, so the header line does not depend on v
        // afterwards.
        std::string name = v->name, className = v->className;
        std::vector<std::string> lines = saveVesselLines(h);
        out << name << ":" << className << "\n";
        for (auto &l : lines) out << l << "\n";
        out << "END\n";
    }
    out << "END_SHIPS\n";
    return out.str();
}

}  // namespace sim
