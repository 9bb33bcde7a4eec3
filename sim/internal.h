// Inside the stand-in host: the world's private state and the helpers the
// host's source files share. Nothing here is exported from the library.
#pragma once

// The host interface and the test-facing API are what the library exports;
// declare them with default visibility before anything else sees them.
#pragma GCC visibility push(default)
#include "../host/hostapi.h"
#include "world.h"
#pragma GCC visibility pop

#include <array>
#include <cmath>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <vector>

// Everything below stays inside the library.
#pragma GCC visibility push(hidden)

#include "debug_line.h"

namespace sim {

// ---------------------------------------------------------------- handles

// A new handle value: never null, never reused in this process. Handles
// are kHandleStride apart from kFirstHandle on.
void *newHandle();
// The value the next newHandle() gives.
uintptr_t nextHandleValue();
constexpr uintptr_t kFirstHandle = 0x5000013;
constexpr uintptr_t kHandleStride = 0x10;

// The live vessels of a world by handle. A handle is a number from one
// counter, so each vessel's record sits at its handle's place in a plain
// table: host calls look their vessel up without hashing. The table starts
// at the first handle made after it, so its size follows the handles made
// in its own world's life, not in the process's (a program or a fuzzer that
// makes thousands of worlds). A value no handle of this world can have
// finds nothing.
class VesselTable {
public:
    VesselTable() : first_(nextHandleValue()) {}
    Vessel *find(const void *h) const {
        const size_t i = slot(h);
        return i < slots_.size() ? slots_[i] : nullptr;
    }
    void insert(const void *h, Vessel *v) {
        const size_t i = slot(h);
        if (i == kNoSlot) return;
        if (i >= slots_.size()) slots_.resize(i + 1, nullptr);
        slots_[i] = v;
    }
    void erase(const void *h) {
        const size_t i = slot(h);
        if (i < slots_.size()) slots_[i] = nullptr;
    }

private:
    static constexpr size_t kNoSlot = ~size_t{0};
    size_t slot(const void *h) const {
        const uintptr_t x = reinterpret_cast<uintptr_t>(h);
        if (x < first_ || (x - first_) % kHandleStride != 0) return kNoSlot;
        return static_cast<size_t>((x - first_) / kHandleStride);
    }
    uintptr_t first_;  // the world's first handle value
    std::vector<Vessel *> slots_;
};

// ---------------------------------------------------------------- vector maths

// Defined here, since host calls and the physics use them in every step.
inline VECTOR3 add(const VECTOR3 &a, const VECTOR3 &b) { return _V(a.x + b.x, a.y + b.y, a.z + b.z); }
inline VECTOR3 sub(const VECTOR3 &a, const VECTOR3 &b) { return _V(a.x - b.x, a.y - b.y, a.z - b.z); }
inline VECTOR3 scale(const VECTOR3 &a, double s) { return _V(a.x * s, a.y * s, a.z * s); }
inline double dot(const VECTOR3 &a, const VECTOR3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline VECTOR3 cross(const VECTOR3 &a, const VECTOR3 &b) {
    return _V(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline double length(const VECTOR3 &a) { return std::sqrt(dot(a, a)); }
// m . v
inline VECTOR3 mul(const MATRIX3 &m, const VECTOR3 &v) {
    return _V(m.m11 * v.x + m.m12 * v.y + m.m13 * v.z, m.m21 * v.x + m.m22 * v.y + m.m23 * v.z,
              m.m31 * v.x + m.m32 * v.y + m.m33 * v.z);
}
// m^T . v
inline VECTOR3 tmul(const MATRIX3 &m, const VECTOR3 &v) {
    return _V(m.m11 * v.x + m.m21 * v.y + m.m31 * v.z, m.m12 * v.x + m.m22 * v.y + m.m32 * v.z,
              m.m13 * v.x + m.m23 * v.y + m.m33 * v.z);
}
// a . b
inline MATRIX3 mul(const MATRIX3 &a, const MATRIX3 &b) {
    MATRIX3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.data[i * 3 + j] = a.data[i * 3] * b.data[j] + a.data[i * 3 + 1] * b.data[3 + j] + a.data[i * 3 + 2] * b.data[6 + j];
    return r;
}
MATRIX3 identity();
// Orientation from three angles (rad): R = Rx(a.x) . Ry(a.y) . Rz(a.z),
// each an active right-handed rotation. A level vessel with heading h
// (from +z toward +x) is (0, h, 0).
MATRIX3 rotationFromAngles(const VECTOR3 &a);
VECTOR3 anglesFromRotation(const MATRIX3 &r);
// R turned by the angular velocity w (vessel frame, rad/s) over dt.
MATRIX3 turned(const MATRIX3 &r, const VECTOR3 &w, double dt);
// The angular velocity as the host gives and takes it (GetAngularVel, a
// status's vrot, a scenario's VROT) from the one the bodies turn by here,
// and back. The host reckons a force's torque as F x r (the Linux port's
// vessel code), the integration here as r x F: both turn a body the same
// way, but the host calls that turn minus ours (about y, positive turns the
// nose to the left).
inline VECTOR3 hostAngularVelocity(const VECTOR3 &w) { return _V(-w.x, -w.y, -w.z); }

// ---------------------------------------------------------------- scenario files

// Registered scenario handles, so that a FILEHANDLE is looked up, not followed.
ScenarioWriter::Impl *findWriter(FILEHANDLE h);
ScenarioReader::Impl *findReader(FILEHANDLE h);
bool isRegisteredStatus(const void *status);
void appendLine(ScenarioWriter::Impl *writer, std::string line);

// The host's default state lines (see scenario.cpp for the format).
void writeDefaultState(World &world, Vessel &v, ScenarioWriter::Impl *writer);
// Applies a default line to the status record; false for a line it does not
// know or whose values do not read or are out of range (why says which,
// when given and the line is one of the host's).
bool parseDefaultLine(const std::string &line, ScenarioStatus &status, std::string *why = nullptr);

// Text helpers
std::string trimLeft(const std::string &s);
std::string trim(const std::string &s);
bool equalsIgnoreCase(const std::string &a, const std::string &b);
std::string formatNumber(double x);  // shortest text that reads back exactly

// ---------------------------------------------------------------- the world

// Keeps the world's callback depth for the duration of one callback.
class InCallback {
public:
    explicit InCallback(int &depth) : depth_(depth) { ++depth_; }
    ~InCallback() { --depth_; }
    InCallback(const InCallback &) = delete;
    InCallback &operator=(const InCallback &) = delete;

private:
    int &depth_;
};

struct World::Impl {  // hidden, as declared in world.h
    Settings settings;
    std::vector<std::unique_ptr<Vessel>> vessels;  // the host's list order
    VesselTable byHandle;  // the live vessels by handle
    std::vector<std::unique_ptr<LoadedModule>> modules;
    std::vector<HINSTANCE> initLibCalls;
    LoadedModule *loading = nullptr;  // the module being opened right now

    double simt = 0, lastStep = 0;
    std::mt19937_64 random;
    OBJHANDLE focus = nullptr;
    int callbackDepth = 0;  // > 0 while the host is inside a module callback
    bool tearingDown = false;
    // Docking lines naming a vessel that did not exist yet: (vessel, link).
    std::vector<std::pair<OBJHANDLE, ScenarioStatus::DockLink>> pendingDocks;

    DebugLine debug;
    std::string lastDebugText;

    std::vector<LogEntry> log;
    std::vector<std::string> lifecycle;
    std::string scenarioSource = "scenario";  // the file being loaded, for warnings
    long preStepCalls = 0, postStepCalls = 0;

    // Lists a step fills afresh each time, kept so that a step allocates
    // nothing once they have grown: the vessels the step's callbacks go to,
    // those updateVisuals looks at, one body's vessels and the docked
    // vessels the physics has already moved.
    std::vector<OBJHANDLE> stepVessels, visualVessels;
    std::vector<Vessel *> bodyVessels, movedDocked;

    World &world;
    explicit Impl(World &w) : world(w) {}

    // Host calls look their vessel up on every call, and a module's calls
    // mostly come in runs for one vessel: the last vessel found, or handed
    // out by index, is kept (forgotten when any vessel leaves the table).
    Vessel *find(OBJHANDLE h) {
        if (h == lastFoundHandle) return lastFound;
        return findInTable(h);
    }
    Vessel *findInTable(OBJHANDLE h);
    // Keeps a vessel of the table as the last one found.
    void keepFound(Vessel &v) {
        lastFoundHandle = v.handle;
        lastFound = &v;
    }
    void forgetFound() {
        lastFoundHandle = nullptr;
        lastFound = nullptr;
    }
    OBJHANDLE lastFoundHandle = nullptr;
    Vessel *lastFound = nullptr;
    VESSEL2 *callbacks(Vessel &v);  // the vessel's callback object, or null
    void note(const std::string &text);
    // Tells the vessel that its port now holds mate (null: undocked).
    void dockEvent(OBJHANDLE h, UINT port, OBJHANDLE mate);
    void trace(const std::string &text) { lifecycle.push_back(text); }
    void checkDebugLine();
    OBJHANDLE changeFocus(OBJHANDLE h);
    void removeMarked();
    void destroy(Vessel &v);
    OBJHANDLE create(const std::string &name, const std::string &className,
                     const VESSELSTATUS *status, const std::vector<std::string> *lines,
                     std::string *error);
    void physics(double dt);  // physics.cpp
    void settleOnGround(Vessel &v);
    // Whether a vessel that was at rest (restingBefore, at heightBefore with
    // rotationBefore) and that a module has just placed or turned still
    // rests (see physics.cpp); if not, it is woken and checked for being
    // below the ground.
    bool standsAsItRested(const Vessel &v, double heightBefore, const MATRIX3 &rotationBefore,
                          bool restingBefore) const;
    void resolvePendingDocks();
    // Lays two vessels being docked out at their ports (docking.cpp).
    void joinAtPorts(Vessel &a, const Vessel::Dock &da, Vessel &b, const Vessel::Dock &db);
    void updateVisuals();  // visuals.cpp
    void dropVisual(Vessel &v);

    // Class configuration: Config/Vessels/<class>.cfg under the root.
    struct ClassInfo {
        bool found = false;
        std::string configPath;  // the file looked for (or found)
        std::string moduleName;  // its "Module = NAME", empty when none
        std::vector<std::string> lines;
    };
    ClassInfo classInfo(const std::string &className) const;
    std::string modulePath(const std::string &moduleName) const;
    std::string fromRoot(const std::string &path) const;
};

// Makes a world the one host calls act on while the scope lasts, so that a
// module called by one world never reaches another.
class ActiveWorld {
public:
    explicit ActiveWorld(World::Impl *w);
    ~ActiveWorld();
    ActiveWorld(const ActiveWorld &) = delete;
    ActiveWorld &operator=(const ActiveWorld &) = delete;
};

// A path under root, each component matched exactly first and then without
// regard to letter case, as the host's platform does; the path as written
// when nothing matches.
std::string findIgnoringCase(const std::string &root, const std::string &relative);

// Readings of a vessel's motion, from its state (frames: see world.h).
bool groundContact(const Vessel &v);  // a touchdown point (or the origin) at the ground
VECTOR3 airspeed(const Vessel &v, REFFRAME frame);

inline bool isZero(const VECTOR3 &v) { return v.x == 0 && v.y == 0 && v.z == 0; }
// At rest on the ground: landed, with no velocity and no spin.
inline bool atRest(const Vessel &v) { return v.landed && isZero(v.velocity) && isZero(v.angularVelocity); }
// Whether every component is a finite number.
bool finite(double x);
bool finite(const VECTOR3 &v);
bool finite(const MATRIX3 &m);
// Notes in the log that a vessel's operation refused a value.
void refuse(const Vessel &v, const char *operation, const std::string &why);

// The vessel's ground contact points in its own frame: its touchdown points,
// or its origin when it has none. Read in place: valid while the vessel's
// touchdown points stay as they are.
struct ContactPoints {
    const VECTOR3 *first;
    size_t count;
    const VECTOR3 *begin() const { return first; }
    const VECTOR3 *end() const { return first + count; }
    const VECTOR3 &operator[](size_t i) const { return first[i]; }
    size_t size() const { return count; }
};
ContactPoints contactPoints(const Vessel &v);

// Meshes loaded by name: the same name gives the same handle.
MESHHANDLE meshByName(const char *name);
std::string meshName(MESHHANDLE h);

// Applies a status record to the vessel; docks are resolved by name, now or
// once the other vessel exists.
void applyStatus(World::Impl &w, Vessel &v, const ScenarioStatus &status);
// Applies the host's status record (what oapiCreateVessel was given).
void applyVesselStatus(Vessel &v, const VESSELSTATUS &status);

// The world the host operations act on, or null: the top of the stack of
// active worlds, kept here because every host call asks for it.
extern World::Impl *activeWorld;
inline World::Impl *currentWorld() { return activeWorld; }
// The host's record behind a handle in the current world, or null.
inline Vessel *currentVessel(OBJHANDLE h) {
    World::Impl *w = currentWorld();
    return w != nullptr ? w->find(h) : nullptr;
}
// The look-up of journaledVessel for every case but the quick one: no
// world, a vessel other than the last found, or a journal to keep.
[[gnu::noinline]] Vessel *lookUpAndJournal(OBJHANDLE h, const char *operation);
// The same, with the call entered in the vessel's journal when that is kept.
// Only the last vessel found, without a journal, is answered inline: every
// other case is one call whose result is the answer, so that a host call
// that needs nothing else across it saves no registers on the way through.
inline Vessel *journaledVessel(OBJHANDLE h, const char *operation) {
    World::Impl *w = currentWorld();
    if (w != nullptr && h == w->lastFoundHandle && !w->settings.journalHostCalls) return w->lastFound;
    return lookUpAndJournal(h, operation);
}

}  // namespace sim

#pragma GCC visibility pop
