// Stand-in for the crew add-on's vessel module: crew vessels of class
// "UMmu", built only from what the rover relies on a crew vessel to show.
//
// - Its member (display name, mesh, age, pulse, weight, ejected) comes from
//   one of two places, never both:
//   * created by a rover through the host from a status record (a vessel
//     whose creation ends, clbkPostCreation, without a scenario block
//     before it, clbkLoadStateEx), it reads the exchange file the rover has
//     just written. "UMmu_" + display name reads "config\UMmutmp.cfg" and
//     takes the member only when the record names this very vessel; "UMmuT" + a
//     ship's name reads "config\UMmutmpT.cfg" to know whom it carries, and
//     leaves the file to that ship (the rover gives such a vessel its "U-Mm"
//     point itself);
//   * created from a scenario (clbkLoadStateEx), it reads only its own
//     block, never an exchange file, which by then may hold anyone.
//   A crew vessel without a whole member carries nobody, says so in the
//   host's log, and never boards.
// - Ejected (its record's ejected flag is 1), it is thrown clear of the
//   rover, as the crew add-on throws an ejected member: at its first step it
//   keeps the upward speed the rover gave it and adds a sideways one along its
//   own left (at creation its frame is the rover's, so the throw is the same
//   whatever the rover's heading), enough to come down kThrowDistance away on
//   the body's gravity; it flies free until it touches down coming down, and
//   then stands upright where it landed.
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
//   "UMmu" point), or under the player's keys while it has the focus:
//   arrow up and down walk forward and back, arrow left and right turn it,
//   each for as long as the key is held. It sets its own state every step,
//   so the walk does not depend on friction, and only through what every
//   host reads alike (a free-flight status: a position relative to the body
//   it stands on, moving with that body's ground; its own rotation matrix),
//   so that it walks the same on the stand-in host's plain and on a turning
//   planet of the host's Linux port. It walks only while in ground contact,
//   and stands still where it touches down after a fall. A transfer crew
//   vessel waits for the ship it is addressed to: it takes no commands.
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
#include "host/hosttypes.h"

namespace fs = std::filesystem;

namespace {

constexpr double kSuitMass = 70.0;        // kg
constexpr double kWalkSpeed = 1.4;        // m/s
constexpr double kTurnRate = 1.0;         // rad/s, turning on the spot
constexpr double kCreepSpeed = 0.1;       // m/s: slower than this over the ground, a member stands
constexpr double kArrivedDistance = 0.02; // m: close enough to the target
constexpr double kHipHeight = 0.9;        // m from the feet to the vessel's origin
// m across the ground from where an ejected member leaves to where he would
// land at the height he left from: clear of a rover 3.2 m wide grown by half
// a metre, also where he lands higher (on a ground that held him at his
// start, the Linux port's, he comes down after 80 % of that)
constexpr double kThrowDistance = 4.0;
constexpr double kMinRiseSpeed = 0.5;     // m/s: a flight time is reckoned from at least this
constexpr double kMaxThrowSpeed = 10.0;   // m/s across the ground, whatever the gravity
// rad: a lean this small is left as it is, so that a member standing still
// in the host's eyes is not turned again every step by rounding
constexpr double kUprightEnough = 1e-6;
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
    for (VesselCount i = 0; i < oapiGetVesselCount(); ++i) {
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

VECTOR3 minus(const VECTOR3 &a, const VECTOR3 &b) { return _V(a.x - b.x, a.y - b.y, a.z - b.z); }
double length(const VECTOR3 &a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// a * b for row-major 3x3 matrices.
MATRIX3 product(const MATRIX3 &a, const MATRIX3 &b) {
    MATRIX3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.data[3 * i + j] = a.data[3 * i] * b.data[j] + a.data[3 * i + 1] * b.data[3 + j] +
                                a.data[3 * i + 2] * b.data[6 + j];
    return r;
}

// A vector in the frame of the rotation matrix R (R maps that frame's
// vectors to the outer one's).
VECTOR3 toLocal(const MATRIX3 &R, const VECTOR3 &g) {
    return _V(R.m11 * g.x + R.m21 * g.y + R.m31 * g.z, R.m12 * g.x + R.m22 * g.y + R.m32 * g.z,
              R.m13 * g.x + R.m23 * g.y + R.m33 * g.z);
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

    // Created by a rover: the member is in the exchange file it has just
    // written. (Not in the state callback: the host calls that for some
    // kinds of status record only.)
    void clbkPostCreation() override {
        if (fromScenario_) return;
        takeMemberFromExchangeFile();
        if (member_.known && member_.ejected == 1) flight_ = Flight::ToThrow;
    }

    // Created from a scenario: the member is in its own block, or nowhere.
    void clbkLoadStateEx(FILEHANDLE scn, void *status) override {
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

    // Before the host's step: a state set then is the one the step starts
    // from (set after a step, it would mix this vessel's new place with the
    // planet's old one).
    void clbkPreStep(double, double simdt, double) override {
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
            // A member stands where he touches down, and does not creep on
            // like a vehicle on a ground that holds little at a creep.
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

    // The player's keys while the crew vessel has the focus: E asks to
    // board; the arrows walk and turn it while they are held.
    int clbkConsumeBufferedKey(HostKey key, bool down, char *) override {
        switch (key) {
        case OAPI_KEY_E:
            if (down) board();
            return 1;
        case OAPI_KEY_UP: keys_.forward = down; break;
        case OAPI_KEY_DOWN: keys_.back = down; break;
        case OAPI_KEY_LEFT: keys_.left = down; break;
        case OAPI_KEY_RIGHT: keys_.right = down; break;
        default: return 0;
        }
        if (down && !isTransfer()) walk_ = Walk::None;  // the player's keys take over
        return 1;
    }

    // A key held while the focus moves away is released elsewhere.
    void clbkFocusChanged(bool getfocus, OBJHANDLE, OBJHANDLE) override {
        if (!getfocus) keys_ = Keys{};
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
    enum class Flight { None, ToThrow, Thrown };  // an ejected member's way out

    // The walking keys held down.
    struct Keys {
        bool forward = false, back = false, left = false, right = false;
        bool any() const { return forward || back || left || right; }
    };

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

    // The member of the exchange file a rover has just written for this
    // crew vessel.
    void takeMemberFromExchangeFile() {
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

    bool isTransfer() const { return startsWith(GetName(), kTransferPrefix); }

    void takeMember(const Member &m) {
        member_ = m;
        SetEmptyMass(member_.weight + kSuitMass);
        if (!member_.mesh.empty()) AddMesh(oapiLoadMeshGlobal(member_.mesh.c_str()));
    }

    void carriesNobody(const std::string &why) const {
        writeLog(std::string(GetName()) + ": " + why + "; this crew vessel carries no member");
    }

    // Where it stands and how, read once for a step's move.
    struct Stance {
        VESSELSTATUS status;
        MATRIX3 rotation;
        MATRIX3 upright;  // see uprightAxes
    };
    Stance stance() const {
        Stance s;
        GetStatus(s.status);
        GetRotationMatrix(s.rotation);
        s.upright = uprightAxes();
        return s;
    }

    // Its own frame stood upright: the axes, in its own frame, of a frame
    // whose y points up (against its weight) and whose z points ahead across
    // the ground. A member keeps to it, so that he neither leans nor walks
    // into the ground, whatever attitude he was given when he left.
    MATRIX3 uprightAxes() const {
        const MATRIX3 same = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        VECTOR3 weight;
        if (!GetWeightVector(weight)) return same;
        const double w = length(weight);
        if (!(w > 0)) return same;
        const VECTOR3 up = _V(-weight.x / w, -weight.y / w, -weight.z / w);
        VECTOR3 ahead = _V(-up.z * up.x, -up.z * up.y, 1 - up.z * up.z);  // z less its upward part
        const double a = length(ahead);
        if (!(a > 1e-6)) return same;  // lying on its face: no way ahead to keep
        ahead = _V(ahead.x / a, ahead.y / a, ahead.z / a);
        const VECTOR3 right = _V(up.y * ahead.z - up.z * ahead.y, up.z * ahead.x - up.x * ahead.z,
                                 up.x * ahead.y - up.y * ahead.x);
        return MATRIX3{{right.x, up.x, ahead.x, right.y, up.y, ahead.y, right.z, up.z, ahead.z}};
    }

    // Stands upright, moved by step (m, across the ground: x to the right,
    // z ahead) and turned by angle (rad, to the right), moving with the
    // ground beneath it and not turning. Only a free-flight status and the
    // rotation matrix are set, which every host reads the same way; a
    // landed status means a place on a planet's map to one host and a place
    // on a plain to another.
    void moveOnGround(const VECTOR3 &step, double angle) const { moveOnGround(stance(), step, angle); }
    void moveOnGround(Stance stance, const VECTOR3 &step, double angle) const {
        const MATRIX3 &R = stance.rotation, &upright = stance.upright;
        VESSELSTATUS &status = stance.status;
        const VECTOR3 across = _V(step.x, 0, step.z);
        Local2Rel(_V(upright.m11 * across.x + upright.m13 * across.z, upright.m21 * across.x + upright.m23 * across.z,
                     upright.m31 * across.x + upright.m33 * across.z),
                  status.rpos);
        VECTOR3 overGround;  // its velocity over the ground, global axes
        if (GetAirspeedVector(FRAME_GLOBAL, overGround)) status.rvel = minus(status.rvel, overGround);
        status.vrot = _V(0, 0, 0);
        status.status = 0;
        DefSetState(&status);
        const bool leaning = std::fabs(upright.m12) > kUprightEnough || std::fabs(upright.m32) > kUprightEnough;
        if (angle == 0 && !leaning) return;
        const MATRIX3 stood = product(R, upright);
        if (angle == 0) return SetRotationMatrix(stood);
        const double c = std::cos(angle), s = std::sin(angle);
        SetRotationMatrix(product(stood, MATRIX3{{c, 0, s, 0, 1, 0, -s, 0, c}}));
    }

    // The ejection's throw: the rover's upward push kept, and a sideways
    // speed along its own left that brings it down kThrowDistance away,
    // reckoned for landing at the height it starts from.
    void throwClear() const {
        VESSELSTATUS status;
        GetStatus(status);
        MATRIX3 R;
        GetRotationMatrix(R);
        VECTOR3 weight, horizon;
        const double mass = kSuitMass + member_.weight;
        double gravity = 0;  // m/s^2
        if (GetWeightVector(weight) && mass > 0) gravity = length(weight) / mass;
        double rise = kMinRiseSpeed;
        if (GetAirspeedVector(FRAME_HORIZON, horizon) && horizon.y > rise) rise = horizon.y;
        double across = kMaxThrowSpeed;
        if (gravity > 0) across = std::fmin(kThrowDistance * gravity / (2 * rise), kMaxThrowSpeed);
        const VECTOR3 left = _V(-R.m11 * across, -R.m21 * across, -R.m31 * across);  // its -x, global axes
        status.rvel = _V(status.rvel.x + left.x, status.rvel.y + left.y, status.rvel.z + left.z);
        status.status = 0;
        DefSetState(&status);
    }

    // Its speed along the vertical is downward or nil.
    bool comingDown() const {
        VECTOR3 horizon;
        return GetAirspeedVector(FRAME_HORIZON, horizon) && !(horizon.y > 0);
    }

    // Moving over the ground, but slower than anyone walks.
    bool creeping() const {
        VECTOR3 v;
        if (!GetAirspeedVector(FRAME_GLOBAL, v)) return false;
        const double speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return speed > 0 && speed < kCreepSpeed;
    }

    void walkByKeys(double simdt) const {
        const double stride = kWalkSpeed * simdt * ((keys_.forward ? 1 : 0) - (keys_.back ? 1 : 0));
        const double angle = kTurnRate * simdt * ((keys_.right ? 1 : 0) - (keys_.left ? 1 : 0));
        moveOnGround(_V(0, 0, stride), angle);
    }

    // One step toward the target (relative to the body it stands on,
    // global axes), across the ground in its own frame.
    void walkToward(const VECTOR3 &target, double simdt) {
        const Stance now = stance();
        VECTOR3 ahead = toLocal(now.upright, toLocal(now.rotation, minus(target, now.status.rpos)));
        ahead.y = 0;
        const double distance = std::sqrt(ahead.x * ahead.x + ahead.z * ahead.z);
        const double stride = kWalkSpeed * simdt;
        if (distance <= stride || distance < kArrivedDistance) {
            walk_ = Walk::None;
        } else {
            ahead = _V(ahead.x / distance * stride, 0, ahead.z / distance * stride);
        }
        moveOnGround(now, ahead, 0);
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

    // The point walked to, relative to the body it stands on (global axes;
    // a point given by the script is on the stand-in host's plain); false
    // when the rover is gone or shows no airlock.
    bool walkTarget(VECTOR3 &target) const {
        if (walk_ == Walk::ToPoint) {
            target = point_;
            return true;
        }
        VESSEL *rover = oapiGetVesselInterface(vesselNamed(rover_));
        if (rover == nullptr) return false;
        for (AttachmentIndex i = 0; i < rover->AttachmentCount(false); ++i) {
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
    Flight flight_ = Flight::None;
    bool fromScenario_ = false;
    Keys keys_;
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
