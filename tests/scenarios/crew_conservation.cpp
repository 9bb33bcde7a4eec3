/*
 * Plays one random crew session per seed and records whatever check() finds wrong on the way.
 * Player::play() writes a scenario, loads it into a world and steps that world; at random moments
 * it checks every member, then lets act() queue script commands that the runner executes before
 * the next step. With all moves allowed, a last phase sends the walkers back to rovers. The world
 * holds the live state, while Player keeps the starting members, which check() compares against.
 * makeScenario() has to come first, since the rest of the session works from the rovers and
 * members it lists.
 */
#include "crew_conservation.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "sim/script.h"
#include "sim/world.h"

namespace conservation {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStep = 0.02;           // s, the host's step
constexpr double kBareMass = 100.0;      // kg, a rover without crew
constexpr double kSuitMass = 70.0;       // kg, what a crew vessel adds to its member
constexpr double kField = 16.0;          // m: rovers stand within this of the origin on x and z
constexpr double kNeighbour = 3.8;       // m: closer than this, two airlock boxes (-2 .. 2 m) overlap
constexpr double kDockingRange = 10.0;   // m: rovers docked only this close
constexpr double kHomeTime = 90.0;       // s the walkers have to go home
constexpr double kReplan = 10.0;         // s between looks at who is still out
constexpr int kMaxLoads = 3;             // saves and loads a session

// A generator of its own (splitmix64), so that a seed makes the same
// session with every compiler and standard library.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    // The state moves on by a fixed odd constant and the rest only mixes a copy of it. Overflow of
    // the unsigned arithmetic is part of the method.
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Both ends are included: range(3, 7) takes the remainder by 5, so a draw of 12 leaves 2 and
    // gives 5. hi must not be below lo, as hi = lo - 1 would divide by zero.
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
    // The top 53 bits, as many as a double holds exactly, are scaled to a fraction from 0 up to
    // but not including 1.
    double real(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(next() >> 11) * 0x1.0p-53; }
    bool chance(int percent) { return range(0, 99) < percent; }
    // The list must not be empty, because range(0, -1) would divide by zero; act() gives an action
    // weight 0 when its list is empty. The result refers into the list, so it lasts only as long
    // as the list does.
    template <typename T>
    const T &pick(const std::vector<T> &items) { return items[static_cast<size_t>(range(0, static_cast<int>(items.size()) - 1))]; }

private:
    uint64_t state_;
};

// A crew member as the scenario names him ("_" for spaces, as in a crew line).
struct Member {
    std::string role, name;
    int age = 0, pulse = 0, weight = 0;
    // All five values count, so a member who comes back with only his pulse changed is no longer
    // equal to the one who left.
    bool operator==(const Member &o) const {
        return role == o.role && name == o.name && age == o.age && pulse == o.pulse && weight == o.weight;
    }
    // Role-Name-Age-Pulse-Weight
    std::string value() const {
        // Serves both the UMMUCREW line of the scenario and the problem texts. An empty role
        // leaves a leading dash, as in "-Ann_Lee-35-72-80".
        return role + "-" + name + "-" + std::to_string(age) + "-" + std::to_string(pulse) + "-" + std::to_string(weight);
    }
};

Member fromLine(const simcli::CrewMember &c) { return {c.role, c.name, c.age, c.pulse, c.weight}; }

// Where a rover was placed at the start. Its present position, docking and crew are read from the
// world instead.
struct Rover {
    std::string name, className;
    double x = 0, z = 0, heading = 0;  // m, m, degrees
};

bool isRover(const Vessel &v) { return v.className == "DUSTRIDER" || v.className == "RIDERUMMU"; }
// rfind with position 0 tests only the start of the name. Walkers and carriers share the class
// UMmu, so the fifth character, "_" or "T", is what tells them apart.
bool isWalker(const Vessel &v) { return v.className == "UMmu" && v.name.rfind("UMmu_", 0) == 0; }
bool isCarrier(const Vessel &v) { return v.className == "UMmu" && v.name.rfind("UMmuT", 0) == 0; }

// The format must take exactly one double; text beyond 63 characters is cut off.
std::string text(const char *format, double x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, x);
    return buffer;
}

// A name of two words of letters, each of two or three syllables.
std::string randomName(Random &rng) {
    static const char kConsonants[] = "bdfgklmnprstvz";
    static const char kVowels[] = "aeiou";
    std::string name;
    for (int word = 0; word < 2; ++word) {
        if (word > 0) name += ' ';
        const int syllables = rng.range(2, 3);
        for (int s = 0; s < syllables; ++s) {
            // sizeof counts the closing zero of the string too, so the last letter is at sizeof -
            // 2: 14 consonants make a size of 15 and indices 0 to 13.
            char c = kConsonants[rng.range(0, static_cast<int>(sizeof kConsonants) - 2)];
            if (s == 0) c = static_cast<char>(c - 'a' + 'A');
            name += c;
            name += kVowels[rng.range(0, static_cast<int>(sizeof kVowels) - 2)];
        }
    }
    return name;
}

// Everything found wrong with where the members are: each must be in
// exactly one place with his values, each rover must weigh its bare mass
// and its crew, and each transfer crew vessel must carry the member its
// ship awaits.
std::vector<std::string> check(sim::World &world, const std::vector<Member> &members) {
    std::vector<std::string> problems;
    std::map<std::string, std::vector<std::pair<std::string, Member>>> found;  // name -> (where, as what)
    std::map<std::string, std::vector<Member>> awaited;                         // rover -> on his way to it
    // First pass, over the rovers alone. It has to finish before the crew vessels are looked at,
    // since a carrier may come before its rover in the list and is judged by what that rover
    // awaits.
    for (OBJHANDLE h : world.vessels()) {
        const Vessel &v = *world.find(h);
        if (!isRover(v)) continue;
        double kg = kBareMass;
        for (const simcli::CrewMember &c : simcli::roster(world, h)) {
            found[c.name].push_back({"aboard " + v.name, fromLine(c)});
            kg += c.weight;
        }
        // A member on his way counts as a place but adds nothing to the rover's mass yet.
        for (const simcli::CrewMember &c : simcli::arriving(world, h)) {
            found[c.name].push_back({"on his way to " + v.name, fromLine(c)});
            awaited[v.name].push_back(fromLine(c));
        }
        // An exact comparison of doubles works because the bare mass and the weights are whole
        // numbers: 100 plus a member of 74 must be 174.
        if (v.emptyMass != kg)
            problems.push_back(v.name + " weighs " + text("%g", v.emptyMass) + " kg empty, not " + text("%g", kg) +
                               " (its bare mass and its crew's weight)");
    }
    for (OBJHANDLE h : world.vessels()) {
        const Vessel &v = *world.find(h);
        if (!isWalker(v) && !isCarrier(v)) continue;
        simcli::CrewMember c;
        if (!simcli::carried(world, h, c)) {
            problems.push_back(v.name + " carries nobody");
            continue;
        }
        const Member m = fromLine(c);
        if (isWalker(v)) {
            found[c.name].push_back({"walking as " + v.name, m});
            // A walker of weight 74 must make a vessel of 144 kg.
            if (v.emptyMass != m.weight + kSuitMass)
                problems.push_back(v.name + " weighs " + text("%g", v.emptyMass) + " kg, not its member and suit");
            continue;
        }
        // The rover's name follows the five letters "UMmuT": "UMmuTRover-2" looks up "Rover-2". A
        // ship that awaits nobody gives an empty list, so its carrier is reported. The carrier's
        // member is not added to found, because the rover's arriving list has entered him already
        // and he would count as being in two places.
        const std::vector<Member> &forShip = awaited[v.name.substr(5)];
        bool listed = false;
        for (const Member &a : forShip) listed = listed || a == m;
        if (!listed) problems.push_back(v.name + " carries " + m.value() + ", whom its ship does not await");
    }
    for (const Member &m : members) {
        auto it = found.find(m.name);
        if (it == found.end()) {
            problems.push_back(m.name + " is nowhere (no roster, no crew vessel, no transfer on its way)");
            continue;
        }
        if (it->second.size() != 1) {
            std::string where;
            for (const auto &[place, as] : it->second) where += (where.empty() ? "" : ", ") + place;
            problems.push_back(m.name + " is in " + std::to_string(it->second.size()) + " places: " + where);
        }
        // Every place is compared, so a member who is in two places with wrong values in one of
        // them yields both problems.
        for (const auto &[place, as] : it->second)
            if (!(as == m)) problems.push_back(m.name + " " + place + " as " + as.value() + ", not " + m.value());
        // Members accounted for are removed, which leaves in found only the names that the
        // scenario never gave.
        found.erase(it);
    }
    for (const auto &[name, places] : found)
        problems.push_back(name + ", whom no scenario line named, is " + places.front().first);
    return problems;
}

// One session: the world, its script and the choices made on the way.
class Player {
public:
    Player(uint64_t seed, Moves moves) : rng_(seed), moves_(moves) {
        session_.seed = seed;
        session_.scenarioFile = "seed-" + std::to_string(seed) + ".scn";
        session_.scriptFile = "seed-" + std::to_string(seed) + ".script";
    }

    // Call it once per Player: the rovers, members and script gather in fields that nothing
    // resets.
    Session play() {
        makeScenario();
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when loadScenario() reads it.
        std::ofstream(session_.scenarioFile, std::ios::binary) << session_.scenario;
        sim::Settings settings;  // as the command-line program runs
        settings.plainVesselForUnknownClass = false;
        settings.cameraVisuals = true;
        sim::World world(settings);
        world_ = &world;
        std::string error;
        if (!world.loadScenario(session_.scenarioFile, &error)) {
            session_.problems.push_back("the scenario does not load: " + error);
            return session_;
        }
        script_.path = session_.scriptFile;
        // The script is still empty here; command() appends to script_ while the runner is at
        // work.
        simcli::ScriptRunner runner(world, script_);

        const double actingUntil = rng_.real(20, 40);
        double nextLook = rng_.real(0.3, 1.0), homeBy = 0;
        bool goingHome = false;
        for (;;) {
            const double t = world.simTime();
            // Time adds up in steps of 0.02 s and may fall a hair short of a round sum; without
            // the tolerance, such a look would come one step late.
            if (t + 1e-9 >= nextLook) {
                // A failed check ends the session before anything more is queued, so the last
                // lines of the script are the ones that led up to the problem.
                if (!checkNow(t)) break;
                if (!goingHome && t < actingUntil) {
                    act(t);
                    nextLook = t + rng_.real(0.1, 1.5);
                } else {
                    if (moves_ == Moves::KeysOnly) break;
                    // Done once, at the first look after the acting time, so that homeBy stays
                    // fixed through the later looks.
                    if (!goingHome) {
                        goingHome = true;
                        homeBy = t + kHomeTime;
                        openEverything(t);
                    }
                    // Running out of time is not a problem in itself: a member still walking is in
                    // one place, and check() accepts that.
                    if (everyoneSettled() || t >= homeBy) break;
                    sendWalkersHome(t);
                    nextLook = t + kReplan;
                }
            }
            // Runs before the step, so the commands queued by a look at time t act at that same
            // time.
            if (!runner.runDue(error)) {
                session_.problems.push_back(error);
                break;
            }
            world.step();
            // reproduction() passes this count as --maxframes, so it must go up once for every
            // step.
            ++session_.frames;
        }
        // Skipped after a problem, which would otherwise be listed a second time.
        if (session_.problems.empty()) checkNow(world.simTime());
        session_.finalScenario = world.saveScenarioText();
        // Each log line that starts with "created UMmuT" adds 1, the comparison's true.
        for (const sim::LogEntry &e : world.log())
            session_.transfers += e.text.rfind("created UMmuT", 0) == 0;
        for (OBJHANDLE h : world.vessels())
            if (isRover(*world.find(h))) session_.aboardAtTheEnd += static_cast<int>(simcli::roster(world, h).size());
        world_ = nullptr;
        return session_;
    }

private:
    // Fills rovers_, members_ and home_ together with the scenario text, so the three agree with
    // what the world loads. A rover gets at most one member.
    void makeScenario() {
        static const char *const kRoles[] = {"", "Capt", "Eng", "Doc", "Sci", "Tech", "Geo", "Sec", "Min", "RG09"};
        const int count = rng_.range(3, 7);
        std::set<std::string> names;
        std::ostringstream scn;
        scn << "BEGIN_DESC\nCrew conservation, seed " << session_.seed << "\nEND_DESC\n\n"
            << "BEGIN_ENVIRONMENT\n  Step " << kStep << "\n  Seed " << session_.seed << "\nEND_ENVIRONMENT\n\n"
            << "BEGIN_SHIPS\n";
        for (int i = 0; i < count; ++i) {
            Rover r;
            r.name = "Rover-" + std::to_string(i + 1);
            r.className = rng_.chance(50) ? "DUSTRIDER" : "RIDERUMMU";
            // The first rover has no earlier one to stand beside, hence i > 0.
            if (i > 0 && rng_.chance(40)) {
                // Beside an earlier rover, close enough for the boxes to overlap.
                const Rover &other = rovers_[static_cast<size_t>(rng_.range(0, i - 1))];
                const double angle = rng_.real(0, 2 * kPi), d = rng_.real(2.0, kNeighbour);
                r.x = other.x + d * std::sin(angle);
                r.z = other.z + d * std::cos(angle);
            } else {
                r.x = rng_.real(-kField, kField);
                r.z = rng_.real(-kField, kField);
            }
            // Rounded to centimetres: 12.3456 becomes 12.35, short enough for the stream's default
            // six significant digits to write it in full.
            r.x = std::round(r.x * 100) / 100;
            r.z = std::round(r.z * 100) / 100;
            r.heading = rng_.range(0, 359);
            rovers_.push_back(r);
            scn << r.name << ":" << r.className << "\n  STATUS Landed\n  POS " << r.x << " 0 " << r.z
                << "\n  HEADING " << r.heading << "\n";
            if (rng_.chance(65)) {
                std::string name;
                // Drawn again until the name is new, because check() and home_ tell members apart
                // by name alone.
                do name = randomName(rng_);
                while (!names.insert(name).second);
                Member m;
                m.role = kRoles[rng_.range(0, static_cast<int>(sizeof kRoles / sizeof kRoles[0]) - 1)];
                m.name = name;
                // A name has exactly one space, so find() succeeds and one replacement is enough.
                m.name[m.name.find(' ')] = '_';
                // Within what every way out and back keeps (the spawn sends
                // an age above 120 as 41 and a pulse above 140 as 60).
                m.age = rng_.range(1, 120);
                m.pulse = rng_.range(1, 140);
                m.weight = rng_.range(5, 300);
                members_.push_back(m);
                home_[m.name] = r.name;
                scn << "  UMMUCREW " << m.value() << "\n";
            }
            scn << "END\n";
        }
        scn << "END_SHIPS\n";
        session_.scenario = scn.str();
        session_.members = static_cast<int>(members_.size());
    }

    // Adds a command at time t to the script and to what the runner runs.
    void command(double t, const std::string &what) {
        const std::string line = text("%.3f", t) + " " + what;
        std::istringstream in(line);
        simcli::Script one;
        std::string error;
        // The line goes through the script reader before it is accepted, and must yield exactly
        // one command. If it does not, it is recorded as a problem and neither script_ nor the
        // written script changes.
        if (!simcli::readScriptLines(in, session_.scriptFile, ".", one, error) || one.commands.size() != 1) {
            session_.problems.push_back("the session made a line the script cannot read: " + line + " (" + error + ")");
            return;
        }
        // Read alone, the line has no place in the whole script; it is numbered here by its
        // position in session_.script.
        one.commands[0].line = ++lines_;
        script_.commands.push_back(one.commands[0]);
        session_.script += line + "\n";
    }
    // The focus line must come first, as the key is meant for that rover.
    void key(double t, const std::string &rover, const char *k) {
        command(t, "focus " + rover);
        command(t, std::string("key ") + k);
    }

    // The result speaks of this look only, not of problems recorded earlier. The line number in
    // the text is that of the last command queued.
    bool checkNow(double t) {
        std::vector<std::string> problems = check(*world_, members_);
        for (std::string &p : problems)
            session_.problems.push_back(text("%.3f", t) + " s, after script line " + std::to_string(lines_) + ": " + p);
        return problems.empty();
    }

    // The name must belong to a vessel in the world at this moment, since the result of the search
    // is used without a test.
    Vessel &vessel(const std::string &name) { return *world_->findByName(name); }
    bool aboardAny(const std::string &rover) { return !simcli::roster(*world_, vessel(rover).handle).empty(); }
    // A rotation other than 0 of the child point "UMmu" means open; a rover without that point
    // counts as closed.
    bool airlockOpen(const std::string &rover) {
        for (const auto &p : vessel(rover).childPoints)
            if (p->id == "UMmu") return p->rot.x != 0;
        return false;
    }
    // Looks at the first dock only. An empty text means not docked, which is how the callers test
    // it.
    std::string dockedTo(const std::string &rover) {
        const Vessel &v = vessel(rover);
        if (v.docks.empty()) return {};
        const Vessel *mate = world_->find(v.docks[0]->docked);
        return mate != nullptr ? mate->name : std::string();
    }
    std::vector<std::string> walkers() {
        std::vector<std::string> names;
        for (OBJHANDLE h : world_->vessels())
            if (isWalker(*world_->find(h))) names.push_back(world_->find(h)->name);
        return names;
    }
    double distance(const std::string &a, const std::string &b) {
        const Vessel &va = vessel(a), &vb = vessel(b);
        return std::hypot(va.position.x - vb.position.x, va.position.z - vb.position.z);
    }

    // One random action of those that the world as it stands allows.
    void act(double t) {
        std::vector<std::string> names, withCrew, undocked, docked;
        for (const Rover &r : rovers_) {
            names.push_back(r.name);
            if (aboardAny(r.name)) withCrew.push_back(r.name);
            (dockedTo(r.name).empty() ? undocked : docked).push_back(r.name);
        }
        // Docked pairs with a member on one side and a free seat on the other.
        std::vector<std::pair<std::string, std::string>> across;
        // Only a member aboard fills the seat here: a rover that merely awaits one still counts as
        // free, unlike in sendWalkersHome().
        for (const std::string &from : withCrew) {
            const std::string to = dockedTo(from);
            if (!to.empty() && !aboardAny(to)) across.push_back({from, to});
        }
        std::vector<std::pair<std::string, std::string>> dockable;
        for (size_t i = 0; i < undocked.size(); ++i)
            for (size_t j = i + 1; j < undocked.size(); ++j)
                if (distance(undocked[i], undocked[j]) < kDockingRange) dockable.push_back({undocked[i], undocked[j]});
        // With KeysOnly both out and dockable are left empty, which brings the weights of walking,
        // boarding and docking down to 0.
        const std::vector<std::string> out = moves_ == Moves::All ? walkers() : std::vector<std::string>();
        if (moves_ == Moves::KeysOnly) dockable.clear();

        enum Action { kSelect, kEva, kTransfer, kEject, kAirlock, kWalk, kWalkTo, kBoard, kDock, kUndock, kSaveLoad };
        // A weight of 0 keeps pick() away from an empty list. Selecting and the airlock are
        // possible at any time, so the total is at least 4.
        const std::pair<Action, int> weights[] = {
            {kSelect, 1},
            {kEva, withCrew.empty() ? 0 : 4},
            {kTransfer, across.empty() ? 0 : 4},
            {kEject, withCrew.empty() ? 0 : 1},
            {kAirlock, 3},
            {kWalk, out.empty() ? 0 : 2},
            {kWalkTo, out.empty() ? 0 : 3},
            {kBoard, out.empty() ? 0 : 3},
            {kDock, dockable.empty() ? 0 : 2},
            {kUndock, docked.empty() ? 0 : 1},
            {kSaveLoad, moves_ == Moves::All && session_.loads < kMaxLoads ? 1 : 0},
        };
        int total = 0;
        for (const auto &[action, weight] : weights) total += weight;
        int roll = rng_.range(0, total - 1);
        Action chosen = kSelect;
        // The roll walks down the table, less each weight it passes. With weights 1, 4, 0, 1, 3
        // and a roll of 5, selecting leaves 4, EVA leaves 0, transfer with its weight of 0 cannot
        // match, and ejection is chosen because 0 < 1.
        for (const auto &[action, weight] : weights) {
            if (roll < weight) {
                chosen = action;
                break;
            }
            roll -= weight;
        }
        ++session_.actions;
        switch (chosen) {
        case kSelect: key(t, rng_.pick(names), rng_.chance(50) ? "1" : "2"); break;
        case kEva: key(t, rng_.pick(withCrew), "E"); break;  // across, when docked to a crew-enabled rover
        case kTransfer: {
            // Sometimes the receiver's airlock shuts before it takes him, and
            // sometimes the scenario is saved and loaded while he waits.
            const auto &[from, to] = rng_.pick(across);
            // The order matters: the member is sent first, and only then may the airlock shut or
            // the scenario be saved.
            key(t, from, "E");
            if (rng_.chance(40)) key(t, to, "D");
            if (moves_ == Moves::All && rng_.chance(40)) saveAndLoad(t);
            break;
        }
        case kEject: key(t, rng_.pick(withCrew), "ESCAPE"); break;
        case kAirlock: key(t, rng_.pick(names), "D"); break;
        case kWalk:
            command(t, "walk " + rng_.pick(out) + " " + text("%.2f", rng_.real(-kField, kField)) + " " +
                           text("%.2f", rng_.real(-kField, kField)));
            break;
        case kWalkTo: command(t, "walkto " + rng_.pick(out) + " " + rng_.pick(names)); break;
        case kBoard: command(t, "board " + rng_.pick(out)); break;
        case kDock: {
            const auto &[a, b] = rng_.pick(dockable);
            command(t, "dock " + a + " 0 " + b + " 0");
            break;
        }
        case kUndock: command(t, "undock " + rng_.pick(docked) + " 0"); break;
        case kSaveLoad: saveAndLoad(t); break;
        }
    }

    void saveAndLoad(double t) {
        // A transfer asks for a save without looking at the count, so the limit is kept here as
        // well as in the weights.
        if (session_.loads >= kMaxLoads) return;
        const std::string file = "seed-" + std::to_string(session_.seed) + "-save-" + std::to_string(++session_.loads) + ".scn";
        // Both carry the same time and run in this order; the load reads the file the save has
        // just written.
        command(t, "save " + file);
        command(t, "load " + file);
    }

    // The last phase begins: no rover docked, every airlock open.
    void openEverything(double t) {
        // Commands are only queued here, so both rovers of a docked pair still read as docked and
        // each gets its own undock line.
        for (const Rover &r : rovers_)
            if (!dockedTo(r.name).empty()) command(t, "undock " + r.name + " 0");
        // The same key opens and shuts the airlock, so it goes only to rovers whose airlock is
        // closed.
        for (const Rover &r : rovers_)
            if (!airlockOpen(r.name)) key(t, r.name, "D");
    }

    // Carriers count as well: a transfer under way keeps the session going just as a walker does.
    bool everyoneSettled() {
        for (OBJHANDLE h : world_->vessels())
            if (isWalker(*world_->find(h)) || isCarrier(*world_->find(h))) return false;
        return true;
    }

    // Each walker goes into the airlock of a rover with a seat for him, his
    // own first, and asks to board.
    void sendWalkersHome(double t) {
        std::map<std::string, int> taken;  // seats promised or filled
        for (const Rover &r : rovers_) {
            const OBJHANDLE h = vessel(r.name).handle;
            // A member on his way in holds his seat already, so no walker is sent to it.
            taken[r.name] = static_cast<int>(simcli::roster(*world_, h).size() + simcli::arriving(*world_, h).size());
        }
        for (const std::string &w : walkers()) {
            simcli::CrewMember c;
            if (!simcli::carried(*world_, vessel(w).handle, c)) continue;
            std::string target;
            const std::string &home = home_[c.name];
            if (taken[home] == 0) target = home;
            for (const Rover &r : rovers_)
                if (target.empty() && taken[r.name] == 0) target = r.name;
            // No seat is free in this round; he is considered again at the next look, if he is
            // still out.
            if (target.empty()) continue;
            // Reserves the seat at once. If Rover-1 is full and its walker is given Rover-2, the
            // next walker in this loop finds taken at 1 there and looks further.
            ++taken[target];
            command(t, "walkto " + w + " " + target);
            command(t, "board " + w);
        }
    }

    Random rng_;
    Moves moves_;
    Session session_;
    std::vector<Rover> rovers_;
    // The members as the scenario named them, left unchanged once play begins; check() measures
    // the world against them.
    std::vector<Member> members_;
    std::map<std::string, std::string> home_;  // member -> the rover he started in
    simcli::Script script_;
    // Equals the number of lines in session_.script.
    int lines_ = 0;
    sim::World *world_ = nullptr;
};

}  // namespace

Session run(uint64_t seed, Moves moves) { return Player(seed, moves).play(); }

// The folder must exist already, as the streams do not create it. The returned text carries the
// problems, the command to play the session again and the whole script.
std::string reproduction(const Session &s, const std::string &folder, const std::string &program) {
    std::ofstream(folder + "/" + s.scenarioFile, std::ios::binary) << s.scenario;
    std::ofstream(folder + "/" + s.scriptFile, std::ios::binary) << s.script;
    std::ostringstream out;
    out << "seed " << s.seed << ":\n";
    for (const std::string &p : s.problems) out << "  " << p << "\n";
    out << "Played again in the program, from " << folder << ":\n  " << program << " --scenariox=" << s.scenarioFile
        << " --script=" << s.scriptFile << " --maxframes=" << s.frames << " --save=seed-" << s.seed
        << "-end.scn\nits script, " << s.scriptFile << ":\n"
        << s.script;
    return out.str();
}

}  // namespace conservation
