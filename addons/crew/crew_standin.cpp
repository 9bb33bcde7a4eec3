// Stand-in for the crew add-on's vessel module: crew vessels of class
// "UMmu", built only from what the rover relies on a crew vessel to show.
//
// - Its member (display name, mesh, age, pulse, weight, ejected) comes from
//   one of two places, never both:
//   * created by a rover through the host from a status record
//     (clbkSetStateEx), it reads the exchange file the rover has just
//     written. "UMmu_" + display name reads "config\UMmutmp.cfg" and takes
//     the member only when the record names this very vessel; "UMmuT" + a
//     ship's name reads "config\UMmutmpT.cfg" to know whom it carries, and
//     leaves the file to that ship (the rover gives such a vessel its "U-Mm"
//     point itself);
//   * created from a scenario (clbkLoadStateEx), it reads only its own
//     block, never an exchange file, which by then may hold anyone.
//   A crew vessel without a whole member carries nobody, says so in the
//   host's log, and never boards.
// - Its block holds, after the host's own lines, the member and what it is
//   doing, read back on load:
//     MEMBER Eng-Ann Lee    the display name (the rest of the line)
//     MESH ummu/engsuit     the mesh (the rest of the line; none without a mesh)
//     AGE 35                years
//     PULSE 72              beats per minute
//     WEIGHT 80             kg
//     EJECTED 0             1 when it left by ejection
//     WALK 20 7             walking to the ground point (x, z), m
//     WALKTO Rider-1        walking into that rover's airlock box (the rest of the line)
//     BOARD                 has asked to board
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
//   still where it touches down after a fall. A transfer crew vessel waits
//   for the ship it is addressed to: it takes no commands.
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
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
constexpr const char kTransferFile[] = "config\\UMmutmpT.cfg";
constexpr const char kEvaPrefix[] = "UMmu_";
constexpr const char kTransferPrefix[] = "UMmuT";
constexpr size_t kPrefixChars = 5;

// Who the crew vessel carries.
struct Member {
    bool known = false;
    std::string name;  // the display name: "Eng-Ann Lee"
    std::string mesh;
    int32_t age = 0, pulse = 0, weight = 0, ejected = 0;
};

// What an exchange record holds, read from its bytes.
struct Record {
    std::string vesselName, mesh;
    int32_t age = 0, pulse = 0, weight = 0, ejected = 0;
};

bool startsWith(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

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
// pulse 84, spawn value 88, weight 92, reserved 96, ejected 100. False when
// the file holds no whole record.
bool readRecord(const char *file, Record &r) {
    std::ifstream in(hostPath(file), std::ios::binary);
    unsigned char b[104];
    if (!in.read(reinterpret_cast<char *>(b), sizeof b)) return false;
    r.vesselName = field(b);
    r.mesh = field(b + 40);
    r.age = littleEndian(b + 80);
    r.pulse = littleEndian(b + 84);
    r.weight = littleEndian(b + 92);
    r.ejected = littleEndian(b + 100);
    return true;
}

// The member a record names: its vessel name without the prefix.
Member memberOf(const Record &r) {
    Member m;
    m.known = true;
    m.name = startsWith(r.vesselName, kEvaPrefix) ? r.vesselName.substr(kPrefixChars) : r.vesselName;
    m.mesh = r.mesh;
    m.age = r.age;
    m.pulse = r.pulse;
    m.weight = r.weight;
    m.ejected = r.ejected;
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

void writeLog(const std::string &text) {
    std::vector<char> line(text.begin(), text.end());
    line.push_back('\0');
    oapiWriteLog(line.data());
}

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

class CrewVessel final : public VESSEL2 {
public:
    CrewVessel(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) {}

    void clbkSetClassCaps(FILEHANDLE) override {
        SetSize(1.0);
        SetEmptyMass(kSuitMass);  // and the member's weight, once he is known
        SetPMI(_V(0.4, 0.2, 0.4));
        SetTouchdownPoints(_V(0, -kHipHeight, 0.3), _V(-0.3, -kHipHeight, -0.25),
                           _V(0.3, -kHipHeight, -0.25));
        CreateAttachment(true, _V(0, kHipHeight, 0), _V(0, 1, 0), _V(0, 0, 1), "UMmuC");
    }

    // Created by a rover: the member is in the exchange file it has just written.
    void clbkSetStateEx(const void *status) override {
        VESSEL2::clbkSetStateEx(status);
        const std::string name = GetName();
        Record record;
        if (startsWith(name, kEvaPrefix)) {
            if (!readRecord(kEvaFile, record)) {
                carriesNobody("no crew exchange record could be read");
                return;
            }
            std::string recordName = record.vesselName;
            for (char &c : recordName)
                if (c == ' ') c = '_';
            if (recordName != name) {
                carriesNobody("the crew exchange record names " + recordName);
                return;
            }
            takeMember(memberOf(record));
        } else if (startsWith(name, kTransferPrefix)) {
            if (!readRecord(kTransferFile, record)) {
                carriesNobody("no transfer record could be read");
                return;
            }
            Member m = memberOf(record);
            m.mesh.clear();  // a transfer record carries no mesh of its own
            takeMember(m);
        } else {
            carriesNobody("its name is no crew vessel's");
        }
    }

    // Created from a scenario: the member is in its own block, or nowhere.
    void clbkLoadStateEx(FILEHANDLE scn, void *status) override {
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

    void clbkSaveState(FILEHANDLE scn) override {
        SaveDefaultState(scn);
        if (member_.known) {
            writeLine(scn, "MEMBER", member_.name);
            if (!member_.mesh.empty()) writeLine(scn, "MESH", member_.mesh);
            writeLine(scn, "AGE", std::to_string(member_.age));
            writeLine(scn, "PULSE", std::to_string(member_.pulse));
            writeLine(scn, "WEIGHT", std::to_string(member_.weight));
            writeLine(scn, "EJECTED", std::to_string(member_.ejected));
        }
        if (walk_ == Walk::ToPoint) writeLine(scn, "WALK", number(point_.x) + " " + number(point_.z));
        if (walk_ == Walk::ToAirlock) writeLine(scn, "WALKTO", rover_);
        if (boarding_) writeLine(scn, "BOARD", "");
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
        if (isTransfer()) return 0;  // it waits for the ship it is addressed to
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
        if (member_.known) {
            lines.push_back("member " + member_.name);
            lines.push_back("mesh " + member_.mesh);
            lines.push_back("age " + std::to_string(member_.age) + " pulse " + std::to_string(member_.pulse) +
                            " weight " + std::to_string(member_.weight) + " ejected " +
                            std::to_string(member_.ejected));
        } else {
            lines.push_back("no member");
        }
        lines.push_back(walk_ == Walk::None ? "standing" : walk_ == Walk::ToPoint ? "walking to a point"
                                                                                  : "walking to " + rover_);
        if (boarding_) lines.push_back("asked to board");
        for (const std::string &l : lines) line(l.c_str(), context);
    }

private:
    enum class Walk { None, ToPoint, ToAirlock };

    // What a scenario block has said of the member so far.
    struct Loaded {
        Member member;
        bool age = false, pulse = false, weight = false, boarding = false;
    };

    // Takes one of this vessel's own lines (false: the line is the host's).
    bool readOwnLine(const char *line, Loaded &loaded) {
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

    bool isTransfer() const { return startsWith(GetName(), kTransferPrefix); }

    void takeMember(const Member &m) {
        member_ = m;
        SetEmptyMass(member_.weight + kSuitMass);
        if (!member_.mesh.empty()) AddMesh(oapiLoadMeshGlobal(member_.mesh.c_str()));
    }

    void carriesNobody(const std::string &why) const {
        writeLog(std::string(GetName()) + ": " + why + "; this crew vessel carries no member");
    }

    void standStill() const {
        VESSELSTATUS status;
        GetStatus(status);
        status.rvel = _V(0, 0, 0);
        status.vrot = _V(0, 0, 0);
        status.status = 1;
        DefSetState(&status);
    }

    // Adds the "U-Mm" point that lets a rover take the member aboard. Nobody
    // boards for a crew vessel that carries no member: the rover would make
    // one up from the point's numbers.
    int board() {
        if (!member_.known) return 0;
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
