// The crew vessel's own scenario block: after the host's lines, the member
// and what it is doing, read back on load.
//
//   MEMBER Eng-Ann Lee    the display name (the rest of the line)
//   MESH ummu/engsuit     the mesh (the rest of the line; none without a mesh)
//   AGE 35                years
//   PULSE 72              beats per minute
//   WEIGHT 80             kg
//   EJECTED 0             1 when it left by ejection
//   THROW                 ejected and not thrown yet: thrown at its first step
//   WALK 20 7             walking to the ground point (x, z), m
//   WALKTO Rider-1        walking into that rover's airlock box (the rest of the line)
//   BOARD                 has asked to board
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "standin_vessel.h"

namespace crew_standin {
namespace {

void writeLine(FILEHANDLE scn, const char *key, const std::string &value) {
    std::string k = key, v = value;  // the host's writer takes mutable texts
    oapiWriteScenario_string(scn, k.data(), v.data());
}

// A scenario line split at its first blank: the key (upper case) and the
// rest, blanks around it removed.
void splitLine(const char *line, std::string &key, std::string &rest) {
    const std::string text = line;
    const size_t keyEnd = text.find_first_of(" \t");
    key = text.substr(0, keyEnd);
    for (char &c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    rest = keyEnd == std::string::npos ? std::string() : text.substr(keyEnd);
    const size_t first = rest.find_first_not_of(" \t\r\n");
    const size_t last = rest.find_last_not_of(" \t\r\n");
    rest = first == std::string::npos ? std::string() : rest.substr(first, last - first + 1);
}

// The whole text as a 32-bit integer.
bool readInt(const std::string &text, int32_t &out) {
    if (text.empty()) return false;
    char *end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int32_t>(value);
    return true;
}

std::string number(double x) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", x);
    return text;
}

}  // namespace

// Created from a scenario: the member is in its own block, or nowhere.
void CrewVessel::clbkLoadStateEx(FILEHANDLE scn, void *status) {
    fromScenario_ = true;
    Loaded loaded;
    char *line = nullptr;
    while (oapiReadScenario_nextline(scn, line))
        if (!readOwnLine(line, loaded)) ParseScenarioLineEx(line, status);
    if (loaded.member.name.empty() || !loaded.age || !loaded.pulse || !loaded.weight) {
        carriesNobody("its scenario block holds no whole member");
        return;
    }
    loaded.member.known = true;
    takeMember(loaded.member);
    if (loaded.boarding) board();
}

void CrewVessel::clbkSaveState(FILEHANDLE scn) {
    SaveDefaultState(scn);
    if (member_.known) {
        writeLine(scn, "MEMBER", member_.name);
        if (!member_.mesh.empty()) writeLine(scn, "MESH", member_.mesh);
        writeLine(scn, "AGE", std::to_string(member_.age));
        writeLine(scn, "PULSE", std::to_string(member_.pulse));
        writeLine(scn, "WEIGHT", std::to_string(member_.weight));
        writeLine(scn, "EJECTED", std::to_string(member_.ejected));
    }
    // Saved between its creation and its throw, it stands on the rover's
    // centre, and would stay there loaded without this line. (Once thrown it
    // needs none: it flies on with the velocity saved, and stands where it
    // comes down.)
    if (flight_ == Flight::ToThrow) writeLine(scn, "THROW", "");
    if (walk_ == Walk::ToPoint) writeLine(scn, "WALK", number(point_.x) + " " + number(point_.z));
    if (walk_ == Walk::ToAirlock) writeLine(scn, "WALKTO", rover_);
    if (boarding_) writeLine(scn, "BOARD", "");
}

// Takes one of this vessel's own lines (false: the line is the host's).
bool CrewVessel::readOwnLine(const char *line, Loaded &loaded) {
    std::string key, rest;
    splitLine(line, key, rest);
    Member &m = loaded.member;
    double x = 0, z = 0;
    if (key == "MEMBER" && !rest.empty()) m.name = rest;
    else if (key == "MESH") m.mesh = rest;
    else if (key == "AGE" && readInt(rest, m.age)) loaded.age = true;
    else if (key == "PULSE" && readInt(rest, m.pulse)) loaded.pulse = true;
    else if (key == "WEIGHT" && readInt(rest, m.weight)) loaded.weight = true;
    else if (key == "EJECTED" && readInt(rest, m.ejected)) return true;
    else if (key == "THROW" && rest.empty()) flight_ = Flight::ToThrow;
    else if (key == "BOARD" && rest.empty()) loaded.boarding = true;
    else if (key == "WALKTO" && !rest.empty()) {
        walk_ = Walk::ToAirlock;
        rover_ = rest;
    } else if (key == "WALK" && std::sscanf(rest.c_str(), "%lf %lf", &x, &z) == 2 && std::isfinite(x) &&
               std::isfinite(z)) {
        walk_ = Walk::ToPoint;
        point_ = _V(x, 0, z);
    } else {
        return false;
    }
    return true;
}

}  // namespace crew_standin
