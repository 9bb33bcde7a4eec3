// Crew conservation: whole sessions of the stand-in host, made from a seed,
// after which every crew member must be in exactly one place with exactly
// the values he started with.
//
// A seed makes a scenario (rovers of both deliverables at random places and
// headings, some so close that their airlock boxes overlap, each with a
// random member of a unique name, or none) and plays it: random actions at
// random moments (select, EVA, ejection, airlock, a walk to a point or into
// an airlock, asking to board, dock, transfer, undock, save and load), then
// a last phase in which every walker goes home. Each action is chosen from
// the world as it stands and run through the command-line program's own
// script runner, so the script it writes plays the same session in the
// program. Between actions and at the end every member must be in exactly
// one place (a roster, a walking crew vessel, a transfer on its way, as the
// saved scenario holds them) with his starting role, age, pulse and weight,
// and every rover's empty mass must be its bare mass plus its crew's weight.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace conservation {

struct Session {
    uint64_t seed = 0;
    std::string scenarioFile, scriptFile;  // file names, in the session's folder
    std::string scenario, script;          // their text
    long frames = 0;                       // steps the session ran
    std::vector<std::string> problems;     // empty: every member kept
    int members = 0, actions = 0, loads = 0, transfers = 0;
    int aboardAtTheEnd = 0;                // members in a roster once it was over
    std::string finalScenario;             // the scenario as it stood at the end
};

// What a session's actions may be: all of them, or only the rovers' keys
// (select, EVA, transfer, ejection, airlock), which a player's keys give in
// any host: no crew vessel commands, docking, save and load, and no last
// phase in which the walkers go home.
enum class Moves { All, KeysOnly };

// Plays the seed's session in the working directory, which must be a host
// installation with the crew add-on (Modules/, Config/Vessels/, the add-on's
// presence file): its scenario, script and saved files are written there.
Session run(uint64_t seed, Moves moves = Moves::All);

// The failing session's scenario and script written to folder, and how to
// play them with the program: the text a failure prints.
std::string reproduction(const Session &session, const std::string &folder, const std::string &program);

}  // namespace conservation
