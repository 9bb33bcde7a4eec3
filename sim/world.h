// The stand-in host: a small simulated world that implements every host
// operation the module uses with a real effect, read back by the operations
// that read it. Tests and the command-line program drive it through this
// header; modules reach it only through host/hostapi.h.
//
// One flat surface (y up), no atmosphere: airspeed is velocity over the
// ground. Fixed step, deterministic for a given scenario, script and seed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../host/hostapi.h"

namespace sim {
class World;
struct LoadedModule;
// A scenario file handle for writing: each oapiWriteScenario_string call
// and the host's default lines land in lines(), one text line each, as they
// would stand in the file (two spaces, item, space, value).
class ScenarioWriter {
public:
    ScenarioWriter();
    ~ScenarioWriter();
    FILEHANDLE handle();
    const std::vector<std::string> &lines() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A scenario file handle for reading one vessel's block: the lines given,
// then "END". oapiReadScenario_nextline trims leading white space and
// reports false at the END line (any letter case).
class ScenarioReader {
public:
    explicit ScenarioReader(std::vector<std::string> lines);
    ~ScenarioReader();
    FILEHANDLE handle();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A status record for ParseScenarioLineEx as the host passes it to
// clbkLoadStateEx; lines the default parser takes are applied to it.
struct ScenarioStatus;
std::unique_ptr<ScenarioStatus, void (*)(ScenarioStatus *)> makeScenarioStatus();

}  // namespace sim

// The host's own record of one vessel. VESSEL::vessel points here.
class Vessel {
public:
    struct Dock {
        VECTOR3 pos, dir, rot;
        bool idsEnabled = false;
        DWORD idsChannel = 0;
        OBJHANDLE docked = nullptr;  // the vessel docked at this port
    };
    struct Attachment {
        bool toParent = false;
        VECTOR3 pos, dir, rot;  // kept exactly as set
        std::string id;
        bool loose = false;
    };
    struct Propellant {
        double maxMass = 0, mass = 0, efficiency = 1;
    };
    struct Thruster {
        VECTOR3 pos, dir;  // vessel frame
        double maxThrust = 0;
        Propellant *tank = nullptr;
        double isp0 = 0, ispRef = 0, pRef = 0;
        double level = 0;  // 0 .. 1
    };
    struct ThrusterGroup {
        THGROUP_TYPE type;
        std::vector<Thruster *> members;
    };
    struct Mesh {
        std::string name;  // as loaded by oapiLoadMeshGlobal
        MESHHANDLE handle = nullptr;
        bool hasOffset = false;
        VECTOR3 offset{};
        WORD visibility = MESHVIS_EXTERNAL;
    };
    struct AnimationComponent {
        double state0 = 0, state1 = 1;
        MGROUP_TRANSFORM *transform = nullptr;  // owned by the module
        ANIMATIONCOMPONENT_HANDLE parent = nullptr;
    };
    struct Animation {
        double initialState = 0, state = 0;
        std::vector<std::unique_ptr<AnimationComponent>> components;
    };
    struct Force {
        VECTOR3 force, point;  // vessel frame
    };

    // Identity
    OBJHANDLE handle = nullptr;
    std::string name, className;
    int flightModel = 1;
    VESSEL *iface = nullptr;  // what the module's ovcInit returned
    sim::LoadedModule *module = nullptr;  // null for a vessel without a module
    bool markedForDeletion = false;

    // Physical set-up, as last set
    double size = 1, emptyMass = 0;
    double cw[4] = {0, 0, 0, 0};
    double wingAspect = 0, wingEffectiveness = 0;
    VECTOR3 crossSections{}, rotDrag{}, pmi{1, 1, 1}, cameraOffset{};
    double pitchMomentScale = 0, bankMomentScale = 0, trimScale = 0;
    VECTOR3 touchdown[3]{};
    bool touchdownSet = false;
    bool transponder = false;

    std::vector<std::unique_ptr<Dock>> docks;
    std::vector<std::unique_ptr<Attachment>> parentPoints, childPoints;
    std::vector<std::unique_ptr<Propellant>> tanks;
    std::vector<std::unique_ptr<Thruster>> thrusters;
    std::vector<std::unique_ptr<ThrusterGroup>> groups;
    std::vector<Mesh> meshes;
    std::vector<Animation> animations;

    // Motion: global frame, y up; rotation maps vessel frame to global.
    VECTOR3 position{}, velocity{};
    MATRIX3 rotation{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    VECTOR3 angularVelocity{};  // rad/s, vessel frame
    bool landed = false;
    double rudderLevel = 0;  // control input, -1 .. 1
    std::vector<Force> forcesThisStep;  // AddForce calls since the last step

    // Inputs a test may pin instead of letting motion produce them.
    std::optional<bool> groundContactInput;
    std::optional<VECTOR3> airspeedLocalInput;    // vessel frame
    std::optional<VECTOR3> airspeedHorizonInput;  // horizon frame, y up

    // Scenario text the host's default lines read and write
    std::vector<std::string> unparsedLines;  // lines the default parser did not know

    Attachment *findAttachment(ATTACHMENTHANDLE h);
    Thruster *findThruster(THRUSTER_HANDLE h);
    Dock *findDock(DOCKHANDLE h);
    Thruster *findThrusterOfGroup(THGROUP_TYPE type, size_t index);
};

namespace sim {

// One loaded vessel module.
struct LoadedModule {
    std::string path;
    void *handle = nullptr;
    HINSTANCE instance = nullptr;  // what its glue handed to InitLib
    VESSEL *(*ovcInit)(OBJHANDLE, int) = nullptr;
    void (*ovcExit)(VESSEL *) = nullptr;
    int (*getModuleVersion)() = nullptr;
};

// A result with the loader's own message on failure.
struct LoadResult {
    LoadedModule *module = nullptr;
    std::string error;
};

struct Settings {
    std::string root = ".";      // the host's working directory: Modules/, Config/
    double step = 0.02;          // s
    double gravity = 1.62;       // m/s^2, lunar
    uint64_t seed = 1;           // oapiRand
};

// Everything the host reports: the run log and what tests look at.
struct LogEntry {
    double simt;
    std::string text;
};

class World {
public:
    explicit World(Settings settings = {});
    ~World();  // destroys every vessel through its module, then unloads modules
    World(const World &) = delete;
    World &operator=(const World &) = delete;

    // The world the host operations act on: the most recent live one.
    static World *current();

    const Settings &settings() const;

    // ------------------------------------------------------------ modules
    // Loads a module file with the platform loader (its glue runs), finds
    // ovcInit, ovcExit and GetModuleVersion. Never aborts: failures come
    // back with the loader's message.
    LoadResult loadModule(const std::string &path);
    // The module of a vessel class, per Config/Vessels/<class>.cfg
    // ("Module = NAME" -> Modules/NAME.so), loaded once.
    LoadResult moduleForClass(const std::string &className);
    bool unloadModule(LoadedModule *module);
    // A plug-in loaded like the host's own add-ons, before vessels exist.
    LoadResult loadPlugin(const std::string &path);
    // Instance handles InitLib received, in order.
    const std::vector<HINSTANCE> &initLibCalls() const;

    // ------------------------------------------------------------ vessels
    // Creates a vessel as oapiCreateVessel does: in the list at once, its
    // module's ovcInit, clbkSetClassCaps and clbkPostCreation have run. A
    // class with no configuration gets a plain vessel with the host's default
    // callbacks. Null (with error set) when the class's module fails to load.
    OBJHANDLE createVessel(const std::string &name, const std::string &className,
                           const VESSELSTATUS &status, std::string *error = nullptr);
    // Same, with the vessel's scenario lines handed to clbkLoadStateEx
    // between set-up and post-creation.
    OBJHANDLE createVesselFromLines(const std::string &name, const std::string &className,
                                    const std::vector<std::string> &lines,
                                    std::string *error = nullptr);
    // Marks the vessel; it is removed after the current step's callbacks.
    bool deleteVessel(OBJHANDLE h);

    Vessel *find(OBJHANDLE h);  // null for a stale or unknown handle
    Vessel *findByName(const std::string &name);
    std::vector<OBJHANDLE> vessels() const;  // in the host's list order

    // ------------------------------------------------------------ time and input
    void step();  // pre-step callbacks, physics, post-step callbacks, removals
    void run(int steps);
    double simTime() const;
    double lastStep() const;
    double rand();  // the seeded generator behind oapiRand

    OBJHANDLE focus() const;
    OBJHANDLE setFocus(OBJHANDLE h);  // calls both vessels' focus callbacks
    // Offers a key press (or release) to the focus vessel; its result.
    int pressKey(DWORD key, bool down = true);
    // Calls clbkVisualCreated on the vessel.
    void createVisual(OBJHANDLE h);
    bool dock(OBJHANDLE a, UINT portA, OBJHANDLE b, UINT portB);
    bool undock(OBJHANDLE a, UINT portA);

    // ------------------------------------------------------------ debug line
    char *debugString();          // 256 bytes, terminator included
    std::string debugText() const;
    bool debugStringIntact() const;  // false once anything wrote past its end

    // ------------------------------------------------------------ scenario
    // Host's scenario format: a ships section of blocks "Name:Class", state
    // lines, "END". Creates every vessel. False with error set on failure.
    bool loadScenario(const std::string &path, std::string *error);
    bool loadScenarioText(const std::string &text, std::string *error);
    // Writes every vessel's block through its clbkSaveState.
    std::string saveScenarioText();
    // One vessel's saved lines (what its clbkSaveState wrote).
    std::vector<std::string> saveVesselLines(OBJHANDLE h);

    // ------------------------------------------------------------ report
    const std::vector<LogEntry> &log() const;
    void note(const std::string &text);  // appends to the log at the current time

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A scenario file handle for writing: each oapiWriteScenario_string call
// and the host's default lines land in lines(), one text line each, as they
// would stand in the file (two spaces, item, space, value).
class ScenarioWriter {
public:
    ScenarioWriter();
    ~ScenarioWriter();
    FILEHANDLE handle();
    const std::vector<std::string> &lines() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A scenario file handle for reading one vessel's block: the lines given,
// then "END". oapiReadScenario_nextline trims leading white space and
// reports false at the END line (any letter case).
class ScenarioReader {
public:
    explicit ScenarioReader(std::vector<std::string> lines);
    ~ScenarioReader();
    FILEHANDLE handle();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A status record for ParseScenarioLineEx as the host passes it to
// clbkLoadStateEx; lines the default parser takes are applied to it.
struct ScenarioStatus;
std::unique_ptr<ScenarioStatus, void (*)(ScenarioStatus *)> makeScenarioStatus();

}  // namespace sim
