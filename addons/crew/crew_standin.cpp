// Stand-in for the crew add-on's vessel module: the module's entry points,
// the crew vessel's shape, its step and its report. standin_vessel.h
// lists the other parts.
#include <string>
#include <vector>

#include "standin_vessel.h"

namespace crew_standin {
namespace {

void writeLog(const std::string &text) {
    std::vector<char> line(text.begin(), text.end());
    line.push_back('\0');
    oapiWriteLog(line.data());
}

}  // namespace

bool startsWith(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

void CrewVessel::clbkSetClassCaps(FILEHANDLE) {
    SetSize(1.0);
    SetEmptyMass(kSuitMass);  // and the member's weight, once he is known
    SetPMI(_V(0.4, 0.2, 0.4));
    SetTouchdownPoints(_V(0, -kHipHeight, 0.3), _V(-0.3, -kHipHeight, -0.25), _V(0.3, -kHipHeight, -0.25));
    CreateAttachment(true, _V(0, kHipHeight, 0), _V(0, 1, 0), _V(0, 0, 1), "UMmuC");
}

// Created by a rover: the member is in the exchange file it has just
// written. (Not in the state callback: the host calls that for some kinds of
// status record only.)
void CrewVessel::clbkPostCreation() {
    if (fromScenario_) return;
    takeMemberFromExchangeFile();
    if (member_.known && member_.ejected == 1) flight_ = Flight::ToThrow;
}

// Before the host's step: a state set then is the one the step starts from
// (set after a step, it would mix this vessel's new place with the planet's
// old one).
void CrewVessel::clbkPreStep(double, double simdt, double) {
    if (flight_ == Flight::ToThrow) {
        throwClear();
        flight_ = Flight::Thrown;
        return;
    }
    if (flight_ == Flight::Thrown) {
        // Free until it comes down on the ground: it left the rover from
        // inside its body, maybe touching the ground already.
        airborne_ = true;
        if (!GroundContact() || !comingDown()) return;
        flight_ = Flight::None;
    }
    if (!GroundContact()) {
        airborne_ = true;
        return;
    }
    if (keys_.any()) {
        walkByKeys(simdt);
        return;
    }
    if (walk_ == Walk::None) {
        // A member stands where he touches down, and does not creep on like
        // a vehicle on a ground that holds little at a creep.
        if (airborne_ || creeping()) moveOnGround(_V(0, 0, 0), 0);
        airborne_ = false;
        return;
    }
    airborne_ = false;
    VECTOR3 target;
    if (!walkTarget(target)) {
        walk_ = Walk::None;
        return;
    }
    walkToward(target, simdt);
}

void CrewVessel::report(void (*line)(const char *, void *), void *context) const {
    std::vector<std::string> lines;
    if (member_.known) {
        lines.push_back("member " + member_.name);
        lines.push_back("mesh " + member_.mesh);
        lines.push_back("age " + std::to_string(member_.age) + " pulse " + std::to_string(member_.pulse) +
                        " weight " + std::to_string(member_.weight) + " ejected " + std::to_string(member_.ejected));
    } else {
        lines.push_back("no member");
    }
    lines.push_back(walk_ == Walk::None      ? "standing"
                    : walk_ == Walk::ToPoint ? "walking to a point"
                                             : "walking to " + rover_);
    if (boarding_) lines.push_back("asked to board");
    for (const std::string &l : lines) line(l.c_str(), context);
}

bool CrewVessel::isTransfer() const { return startsWith(GetName(), kTransferPrefix); }

void CrewVessel::takeMember(const Member &m) {
    member_ = m;
    SetEmptyMass(member_.weight + kSuitMass);
    if (!member_.mesh.empty()) AddMesh(oapiLoadMeshGlobal(member_.mesh.c_str()));
}

void CrewVessel::carriesNobody(const std::string &why) const {
    writeLog(std::string(GetName()) + ": " + why + "; this crew vessel carries no member");
}

// Adds the "U-Mm" point that lets a rover take the member aboard. Nobody
// boards for a crew vessel that carries no member: the rover would make one
// up from the point's numbers. Only then: a member who just left stands in
// the open airlock box without being taken straight back.
int CrewVessel::board() {
    if (!member_.known) return 0;
    if (boarding_) return 1;
    boarding_ = true;
    CreateAttachment(true, _V(member_.age, member_.pulse, member_.weight), _V(0, 0, 0), _V(0, 0, 0), "U-Mm");
    return 1;
}

}  // namespace crew_standin

using crew_standin::CrewVessel;

extern "C" {

__attribute__((visibility("default"))) VESSEL *ovcInit(OBJHANDLE h, int fmodel) { return new CrewVessel(h, fmodel); }

__attribute__((visibility("default"))) void ovcExit(VESSEL *v) { delete static_cast<CrewVessel *>(v); }

__attribute__((visibility("default"))) int GetModuleVersion() { return 1; }

__attribute__((visibility("default"))) int SimHostVesselCommand(VESSEL *v, const char *command) {
    if (v == nullptr || command == nullptr) return 0;
    return static_cast<CrewVessel *>(v)->command(command);
}

__attribute__((visibility("default"))) void SimHostVesselReport(VESSEL *v, void (*line)(const char *, void *),
                                                                void *context) {
    if (v != nullptr && line != nullptr) static_cast<CrewVessel *>(v)->report(line, context);
}

}  // extern "C"
