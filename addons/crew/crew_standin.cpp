// Stand-in for the crew add-on's vessel module: crew vessels of class
// "UMmu", built only from what the rover relies on a crew vessel to show.
//
// - Created as "UMmu_" + display name, it takes its member from the EVA
//   exchange file "config\UMmutmp.cfg" (name, mesh, age, pulse, weight,
//   ejected) and keeps them; created as "UMmuT...", it reads nothing (the
//   rover gives such a vessel its "U-Mm" point itself).
// - Mass (the member's weight plus a suit) and three touchdown points: it
//   stands, falls and lands under the host's physics like any vessel.
// - One attachment point for parents from creation. Only when told to board
//   does it add a second, id "U-Mm", carrying (age, pulse, weight) in its
//   position: a member who just left stands in the open airlock box without
//   being taken straight back.
// - It walks over the ground at a walking pace, to a point or into a named
//   rover's airlock box (the centre of the box the rover publishes on its
//   "UMmu" point), setting its own state every step: the walk does not
//   depend on friction. It walks only while in ground contact, and stands
//   still where it touches down after a fall.
//
// The exchange record is read here with a reader of this file's own, from
// the record's byte layout, never with the rover's code, so that a format
// mistake on either side shows.
//
// Driven by the stand-in host's script through SimHostVesselCommand:
//   "walk X Z"       to the global point (X, Z) on the ground (m)
//   "walkto ROVER"   into the airlock box of the vessel named ROVER
//   "board"          ask to board (adds the "U-Mm" point)
//   "stop"           stand still
// Key E, while the crew vessel has the focus, also asks to board.
// SimHostVesselReport lists the member and what the vessel is doing.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/hostapi.h"

namespace fs = std::filesystem;

namespace {

constexpr double kSuitMass = 70.0;        // kg
constexpr double kWalkSpeed = 1.4;        // m/s
constexpr double kArrivedDistance = 0.02; // m: close enough to the target
constexpr double kHipHeight = 0.9;        // m from the feet to the vessel's origin
constexpr const char kEvaFile[] = "config\\UMmutmp.cfg";

// What the exchange record says, read from its bytes.
struct Member {
    bool fromRecord = false;
    std::string name;  // the display name: "Eng-Ann Lee"
    std::string mesh;
    int32_t age = 0, pulse = 0, weight = 0, ejected = 0;
};

// A path of the host's style ("config\UMmutmp.cfg") under the working
// directory, each component matched exactly first and then without regard
// to letter case.
fs::path hostPath(const std::string &path) {
    fs::path out = ".";
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('\\', at);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty()) continue;
        fs::path exact = out / part;
        std::error_code ec;
        if (fs::exists(exact, ec)) {
            out = exact;
            continue;
        }
        fs::path found;
        for (const auto &entry : fs::directory_iterator(out, ec)) {
            std::string n = entry.path().filename().string();
            if (n.size() == part.size() &&
                std::equal(n.begin(), n.end(), part.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                })) {
                found = entry.path();
                break;
            }
        }
        out = found.empty() ? exact : found;
    }
    return out;
}

int32_t littleEndian(const unsigned char *b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

// A text field of 40 bytes, up to its terminator (or the field's end).
std::string field(const unsigned char *b) {
    size_t n = 0;
    while (n < 40 && b[n] != 0) ++n;
    return std::string(reinterpret_cast<const char *>(b), n);
}

// Record layout: vesselName 0..39, meshName 40..79, then int32 age 80,
// pulse 84, spawn value 88, weight 92, reserved 96, ejected 100.
Member readMember() {
    Member m;
    std::ifstream in(hostPath(kEvaFile), std::ios::binary);
    unsigned char b[104];
    if (!in.read(reinterpret_cast<char *>(b), sizeof b)) return m;
    const std::string vesselName = field(b);
    m.fromRecord = true;
    m.name = vesselName.compare(0, 5, "UMmu_") == 0 ? vesselName.substr(5) : vesselName;
    m.mesh = field(b + 40);
    m.age = littleEndian(b + 80);
    m.pulse = littleEndian(b + 84);
    m.weight = littleEndian(b + 92);
    m.ejected = littleEndian(b + 100);
    return m;
}

OBJHANDLE vesselNamed(const std::string &name) {
    char text[256];
    for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        oapiGetObjectName(h, text, sizeof text);
        if (name == text) return h;
    }
    return nullptr;
}

class CrewVessel final : public VESSEL2 {
public:
    CrewVessel(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) {}

    void clbkSetClassCaps(FILEHANDLE) override {
        const std::string name = GetName();
        if (name.compare(0, 5, "UMmu_") == 0) member_ = readMember();
        SetSize(1.0);
        SetEmptyMass(member_.weight + kSuitMass);
        SetPMI(_V(0.4, 0.2, 0.4));
        SetTouchdownPoints(_V(0, -kHipHeight, 0.3), _V(-0.3, -kHipHeight, -0.25),
                           _V(0.3, -kHipHeight, -0.25));
        if (!member_.mesh.empty()) AddMesh(oapiLoadMeshGlobal(member_.mesh.c_str()));
        CreateAttachment(true, _V(0, kHipHeight, 0), _V(0, 1, 0), _V(0, 0, 1), "UMmuC");
    }

    void clbkPostStep(double, double simdt, double) override {
        if (!GroundContact()) {
            airborne_ = true;
            return;
        }
        if (airborne_) {
            // Touching down, a member stands where he lands instead of
            // sliding on like a vehicle.
            airborne_ = false;
            standStill();
        }
        if (walk_ == Walk::None) return;
        VECTOR3 target;
        if (!walkTarget(target)) {
            walk_ = Walk::None;
            return;
        }
        VESSELSTATUS status;
        GetStatus(status);
        const double dx = target.x - status.rpos.x, dz = target.z - status.rpos.z;
        const double distance = std::sqrt(dx * dx + dz * dz);
        const double stride = kWalkSpeed * simdt;
        if (distance <= stride || distance < kArrivedDistance) {
            status.rpos.x = target.x;
            status.rpos.z = target.z;
            walk_ = Walk::None;
        } else {
            status.rpos.x += dx / distance * stride;
            status.rpos.z += dz / distance * stride;
        }
        status.rvel = _V(0, 0, 0);
        status.vrot = _V(0, 0, 0);
        status.status = 1;
        DefSetState(&status);
    }

    int clbkConsumeBufferedKey(DWORD key, bool down, char *) override {
        if (!down || key != OAPI_KEY_E) return 0;
        board();
        return 1;
    }

    int command(const std::string &text) {
        char rover[200] = {0};
        double x = 0, z = 0;
        if (text == "board") return board();
        if (text == "stop") {
            walk_ = Walk::None;
            return 1;
        }
        if (std::sscanf(text.c_str(), "walk %lf %lf", &x, &z) == 2) {
            walk_ = Walk::ToPoint;
            point_ = _V(x, 0, z);
            return 1;
        }
        if (std::sscanf(text.c_str(), "walkto %199s", rover) == 1) {
            if (vesselNamed(rover) == nullptr) return 0;
            walk_ = Walk::ToAirlock;
            rover_ = rover;
            return 1;
        }
        return 0;
    }

    void report(void (*line)(const char *, void *), void *context) const {
        std::vector<std::string> lines;
        if (member_.fromRecord) {
            lines.push_back("member " + member_.name);
            lines.push_back("mesh " + member_.mesh);
            lines.push_back("age " + std::to_string(member_.age) + " pulse " + std::to_string(member_.pulse) +
                            " weight " + std::to_string(member_.weight) + " ejected " +
                            std::to_string(member_.ejected));
        } else {
            lines.push_back("no member record");
        }
        lines.push_back(walk_ == Walk::None ? "standing" : walk_ == Walk::ToPoint ? "walking to a point"
                                                                                  : "walking to " + rover_);
        if (boarding_) lines.push_back("asked to board");
        for (const std::string &l : lines) line(l.c_str(), context);
    }

private:
    enum class Walk { None, ToPoint, ToAirlock };

    void standStill() const {
        VESSELSTATUS status;
        GetStatus(status);
        status.rvel = _V(0, 0, 0);
        status.vrot = _V(0, 0, 0);
        status.status = 1;
        DefSetState(&status);
    }

    int board() {
        if (boarding_) return 1;
        boarding_ = true;
        CreateAttachment(true, _V(member_.age, member_.pulse, member_.weight), _V(0, 0, 0), _V(0, 0, 0),
                         "U-Mm");
        return 1;
    }

    // The point walked to, global frame; false when the rover is gone or
    // shows no airlock.
    bool walkTarget(VECTOR3 &target) const {
        if (walk_ == Walk::ToPoint) {
            target = point_;
            return true;
        }
        VESSEL *rover = oapiGetVesselInterface(vesselNamed(rover_));
        if (rover == nullptr) return false;
        for (DWORD i = 0; i < rover->AttachmentCount(false); ++i) {
            ATTACHMENTHANDLE h = rover->GetAttachmentHandle(false, i);
            const char *id = rover->GetAttachmentId(h);
            if (id == nullptr || std::strcmp(id, "UMmu") != 0) continue;
            VECTOR3 pos, dir, rot;
            rover->GetAttachmentParams(h, pos, dir, rot);
            // The box: pos = (xmin, xmax, ymin), dir = (ymax, zmin, zmax).
            const VECTOR3 centre = _V((pos.x + pos.y) / 2, (pos.z + dir.x) / 2, (dir.y + dir.z) / 2);
            rover->Local2Rel(centre, target);
            return true;
        }
        return false;
    }

    Member member_;
    Walk walk_ = Walk::None;
    VECTOR3 point_ = _V(0, 0, 0);
    std::string rover_;
    bool boarding_ = false;
    bool airborne_ = false;
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) VESSEL *ovcInit(OBJHANDLE h, int fmodel) {
    return new CrewVessel(h, fmodel);
}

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
