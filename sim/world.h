// The stand-in host: a small simulated world that implements every host
// operation the module uses with a real effect, read back by the operations
// that read it. Tests and the command-line program drive it through this
// header; modules reach it only through host/hostapi.h.
//
// One flat surface (y up, the ground at y = 0), no atmosphere: airspeed is
// velocity over the ground. Deterministic for a given scenario, script and
// seed. The physics (physics.cpp) sub-steps internally, so motion does not
// depend on the host's step.
//
// Frames. Global: x east, y up, z north, the origin on the plain. The plain
// is the reference body; it neither moves nor turns, so its frame (the
// reference frame) has the global axes. The local horizon frame at any point
// of a flat plain is x east, y up, z north: again the global axes. The
// vessel frame is the vessel's own (z forward, y up when level); a vessel's
// rotation maps its frame to the global one. Airspeed in each frame is the
// velocity over the plain expressed in that frame's axes.
//
// State. Tests and the program set state (position, attitude, velocity,
// angular velocity, thruster and rudder levels, the landed status) through
// the World setters below or the Vessel record; every reading derives from
// it. A landed vessel rests: velocity and angular velocity exactly 0 until
// a thruster fires or a force is added (as the real host releases a landed
// vessel), or its state is changed.
//
// Handles. Every handle the host gives out (vessels, thrusters, groups,
// tanks, docks, attachment points, animation components, meshes, scenario
// files) is a number drawn from one process-wide counter and never reused.
// The host looks each one up in the record that owns it and never follows it
// as a pointer, so a handle of a removed vessel, or one vessel's thruster
// handed to another, is recognised as unknown and has no effect.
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
struct LoadedModule;
}

// The host's own record of one vessel. VESSEL::vessel points here.
class Vessel {
public:
    struct Dock {
        void *handle = nullptr;  // the DOCKHANDLE given out
        VECTOR3 pos{}, dir{}, rot{};
        bool idsEnabled = false;
        DWORD idsChannel = 0;
        OBJHANDLE docked = nullptr;  // the vessel docked at this port
        UINT dockedPort = 0;         // its port
    };
    struct Attachment {
        void *handle = nullptr;  // the ATTACHMENTHANDLE given out
        bool toParent = false;
        VECTOR3 pos{}, dir{}, rot{};  // kept exactly as set
        std::string id;
        bool loose = false;
    };
    struct Propellant {
        void *handle = nullptr;  // the PROPELLANT_HANDLE given out
        double maxMass = 0, mass = 0, efficiency = 1;  // kg, kg, factor
        double initialMass = 0;  // kg, as asked for at creation (negative: full)
    };
    struct Thruster {
        void *handle = nullptr;  // the THRUSTER_HANDLE given out
        VECTOR3 pos{}, dir{};    // vessel frame
        double maxThrust = 0;    // N
        Propellant *tank = nullptr;
        double isp0 = 0, ispRef = 0, pRef = 0;  // m/s, m/s, Pa
        double level = 0;  // 0 .. 1
        bool starved = false;  // at a level but without propellant (reported once)
    };
    struct ThrusterGroup {
        void *handle = nullptr;  // the THGROUP_HANDLE given out
        THGROUP_TYPE type = THGROUP_MAIN;
        std::vector<Thruster *> members;
    };
    struct Mesh {
        std::string name;  // as loaded by oapiLoadMeshGlobal; empty for an unknown handle
        MESHHANDLE handle = nullptr;
        bool hasOffset = false;
        VECTOR3 offset{};
        WORD visibility = MESHVIS_EXTERNAL;
    };
    struct AnimationComponent {
        void *handle = nullptr;  // the ANIMATIONCOMPONENT_HANDLE given out
        double state0 = 0, state1 = 1;
        MGROUP_TRANSFORM *transform = nullptr;  // owned by the module
        ANIMATIONCOMPONENT_HANDLE parent = nullptr;
    };
    struct Animation {
        double initialState = 0, state = 0;
        int setCount = 0;  // SetAnimation calls accepted
        std::vector<std::unique_ptr<AnimationComponent>> components;
    };
    struct Force {
        VECTOR3 force, point;  // vessel frame
    };

    // Identity. First, in this order: what a module's scan of every vessel
    // in the simulation reads (handle, interface, class name with its short
    // text, the parent points' begin and end) lies together, in at most two
    // cache lines.
    OBJHANDLE handle = nullptr;
    VESSEL *iface = nullptr;  // what the module's ovcInit returned (or the host's own object)
    std::string className;
    std::vector<std::unique_ptr<Attachment>> parentPoints;
    std::string name;
    std::vector<std::unique_ptr<Attachment>> childPoints;
    int flightModel = 1;
    sim::LoadedModule *module = nullptr;  // null for a vessel without a module
    bool markedForDeletion = false;
    VISHANDLE visual = nullptr;  // its visual while it has one (Settings::cameraVisuals)

    // Physical set-up, as last set
    double size = 1, emptyMass = 0;  // m, kg
    double cw[4] = {0, 0, 0, 0};     // z+, z-, x, y
    double wingAspect = 0, wingEffectiveness = 0;
    VECTOR3 crossSections{}, rotDrag{}, pmi{{1, 1, 1}}, cameraOffset{};
    double pitchMomentScale = 0, bankMomentScale = 0, trimScale = 0;
    // Touchdown points (vessel frame) and each one's suspension and friction;
    // the first three are the primary ones (along and across the vessel).
    struct TouchdownLaw {
        double stiffness = 0, damping = 0;  // N/m, N s/m
        double mu = 0, muLng = 0;           // across, along
    };
    std::vector<VECTOR3> touchdown;
    std::vector<TouchdownLaw> touchdownLaws;
    bool touchdownSet = false;
    // The surface friction the three-point form gives its points: the host's
    // defaults until SetSurfaceFrictionCoeff.
    double mu = 0.5, muLng = 0.1;
    bool transponder = false;

    std::vector<std::unique_ptr<Dock>> docks;
    std::vector<std::unique_ptr<Propellant>> tanks;
    std::vector<std::unique_ptr<Thruster>> thrusters;
    std::vector<std::unique_ptr<ThrusterGroup>> groups;
    std::vector<Mesh> meshes;
    std::vector<Animation> animations;

    // Motion: global frame, y up; rotation maps vessel frame to global.
    VECTOR3 position{}, velocity{};
    MATRIX3 rotation{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    VECTOR3 angularVelocity{};  // rad/s, vessel frame; the host reads it with the opposite sign (hostAngularVelocity)
    // The attitude angles GetStatus last derived from the rotation, with the
    // rotation they came from. Not state: used only while that rotation is
    // bit for bit the current one, so no change of the rotation, by any
    // path, needs to clear it. DefSetState given exactly these angles keeps
    // the rotation as it is instead of rebuilding it from them (a vessel
    // that sets the state it read does not drift by the round trip).
    struct StatusAngles {
        bool set = false;
        MATRIX3 from{};
        VECTOR3 angles{};
    };
    StatusAngles statusAngles;
    // At rest on the ground (GetStatus, STATUS line): velocity and angular
    // velocity are exactly 0 and stay so until a force exceeds static
    // friction. A vessel that is not at rest is moved by the physics.
    bool landed = false;
    double quietTime = 0;       // s in contact and nearly still, towards coming to rest
    double releaseLeft = 0;     // s it still stands after a force released it from rest
    // Where its body's centre of mass and attitude stood at the end of the
    // last step that moved it, for coming to rest.
    VECTOR3 stepEndPosition{};
    MATRIX3 stepEndRotation{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    // Placed by anything but the motion (created, or its position, attitude
    // or touchdown points set) since the last step: the next step puts a
    // vessel so placed below the ground on it, with a warning.
    bool placed = true;
    double rudderLevel = 0;     // control input, -1 .. 1
    double elevatorLevel = 0;   // control input, -1 .. 1
    std::vector<Force> forcesThisStep;  // AddForce calls since the last integration
    // With Settings::journalHostCalls: the name of every VESSEL operation
    // called on this vessel, and of oapiGetEmptyMass/oapiSetEmptyMass for it,
    // in call order.
    std::vector<const char *> hostCalls;

    // Scenario text the host's default lines read and write
    std::vector<std::string> parsedLines;    // every line ParseScenarioLineEx got, as received
    std::vector<std::string> unparsedLines;  // those the default parser did not know, in order

    // Look-ups by handle among this vessel's own records; null when the
    // handle is not one of this vessel's.
    Attachment *findAttachment(ATTACHMENTHANDLE h);
    Thruster *findThruster(THRUSTER_HANDLE h);
    Dock *findDock(DOCKHANDLE h);
    Propellant *findTank(PROPELLANT_HANDLE h);
    ThrusterGroup *findGroup(THGROUP_TYPE type);  // the first group of that type
    Thruster *findThrusterOfGroup(THGROUP_TYPE type, size_t index);
    AnimationComponent *findAnimationComponent(ANIMATIONCOMPONENT_HANDLE h);
};

namespace sim {

// One loaded vessel module (or plug-in).
struct LoadedModule {
    std::string path;
    void *handle = nullptr;        // what dlopen returned
    HINSTANCE instance = nullptr;  // what its glue handed to InitLib while it loaded
    VESSEL *(*ovcInit)(OBJHANDLE, int) = nullptr;
    void (*ovcExit)(VESSEL *) = nullptr;
    int (*getModuleVersion)() = nullptr;
    bool plugin = false;  // loaded by loadPlugin: no entry points required
};

// A result with the loader's own message on failure.
struct LoadResult {
    LoadedModule *module = nullptr;
    std::string error;
};

struct Settings {
    std::string root = ".";  // the host's working directory: Modules/, Config/
    // The world's environment; a scenario's environment section sets them
    // and a saved scenario writes them (Step, Gravity, Seed, Date MJD).
    double step = 0.02;      // s, the host's step: kMinStep .. kMaxStep
    double gravity = 1.62;   // m/s^2, lunar; 0 .. kMaxGravity
    uint64_t seed = 1;       // oapiRand
    double mjd0 = 51544.5;   // modified Julian date at simulation time 0
    // Rigid-body motion: thrusters, AddForce, gravity and ground contact move
    // the vessels (and a landed vessel is set down on its touchdown points).
    // Off, vessels only move on with their own velocities (kinematic).
    bool dynamics = true;
    int flightModel = 1;     // handed to every ovcInit: 0 simple, 1 realistic
    // Keep each vessel's hostCalls (off by default: a long run calls a lot).
    bool journalHostCalls = false;
    // A class without Config/Vessels/<class>.cfg gives a plain vessel with
    // the host's default callbacks (true), or is refused with an error naming
    // the missing file (false, as the real host does; the command line's default).
    bool plainVesselForUnknownClass = true;
    // As the host draws its frames: the camera follows the focus vessel, and
    // every vessel within kVisualRange of it has a visual. Visuals are made
    // (clbkVisualCreated) and dropped (clbkVisualDestroyed) between steps:
    // once a scenario is loaded, after a focus change and after each step.
    // Off (tests call createVisual themselves), no vessel gets one unasked;
    // the command line's default is on.
    bool cameraVisuals = false;
};

constexpr double kMinStep = 1e-3;     // s
constexpr double kMaxStep = 10.0;     // s
constexpr double kMaxGravity = 100.0;  // m/s^2
// The largest values a scenario's state lines may give, each axis: far
// beyond anything on the plain, and turn rates the physics' 1 ms sub-steps
// follow.
constexpr double kMaxCoordinate = 1e7;  // m from the origin
constexpr double kMaxSpeed = 1e5;       // m/s
constexpr double kMaxTurnRate = 3600;   // deg/s
// How far from the camera a vessel has a visual: a rover a few metres long
// is still a few pixels wide at this distance.
constexpr double kVisualRange = 5000.0;  // m

// Why the settings cannot make a world (a step, gravity or date that is not
// a finite number in its range), or empty. The World constructor throws
// std::invalid_argument with this text.
std::string checkSettings(const Settings &settings);

// Text from outside (a file's line, a command-line argument) as a message
// quotes it: bytes that are not printable (control bytes, and bytes that
// are not part of a UTF-8 character) written \xNN, and a text longer than
// maxBytes cut there, with its length said.
std::string shownText(const std::string &text, size_t maxBytes = 120);
// The known name a mistyped one is nearest to, for a message's hint: one or
// two letters changed, added or left out, or one the other begins with
// (letter case ignored); empty when none is that near.
std::string nearestName(const std::string &word, const std::vector<std::string> &known);

// An attitude from heading, pitch and roll (rad): heading turns the nose
// (vessel +z) from +z toward +x, pitch raises the nose, roll turns the
// vessel about its nose from its x axis toward its y axis.
MATRIX3 attitude(double heading, double pitch, double roll);

// Everything the host reports: the run log and what tests look at.
struct LogEntry {
    double simt;
    std::string text;
};

// The status record the host hands to clbkLoadStateEx; ParseScenarioLineEx
// applies the host's default lines to it, and the host applies it to the
// vessel once clbkLoadStateEx returns. Fields not set by a line stay empty.
struct ScenarioStatus {
    std::optional<bool> landed;
    std::optional<VECTOR3> position, velocity;
    std::optional<MATRIX3> rotation;
    std::optional<VECTOR3> angularVelocity;   // rad/s, vessel frame
    std::map<int, double> propellantLevels;   // tank index -> level 0 .. 1
    struct DockLink {
        UINT port = 0, otherPort = 0;
        std::string other;  // name of the vessel docked there
    };
    std::vector<DockLink> docks;
};
using ScenarioStatusPtr = std::unique_ptr<ScenarioStatus, void (*)(ScenarioStatus *)>;
// A status record the host recognises when a test passes it to
// ParseScenarioLineEx; registered until it is destroyed.
ScenarioStatusPtr makeScenarioStatus();

// A scenario file handle for writing: each oapiWriteScenario_string call
// and the host's default lines land in lines(), one text line each, as they
// would stand in the file (two spaces, item, space, value).
class ScenarioWriter {
public:
    ScenarioWriter();
    ~ScenarioWriter();
    ScenarioWriter(const ScenarioWriter &) = delete;
    ScenarioWriter &operator=(const ScenarioWriter &) = delete;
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
    ScenarioReader(const ScenarioReader &) = delete;
    ScenarioReader &operator=(const ScenarioReader &) = delete;
    FILEHANDLE handle();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// How often Date2Int has been called in this process.
int date2IntCalls();

class World {
public:
    explicit World(Settings settings = {});
    ~World();  // destroys every vessel through its module, then unloads modules
    World(const World &) = delete;
    World &operator=(const World &) = delete;

    // The world the host operations act on: the most recent live one.
    static World *current();

    const Settings &settings() const;
    // The environment, changed as a scenario's environment section does;
    // false (and nothing changes) for a value out of range or not finite.
    bool setStep(double seconds);
    bool setGravity(double metresPerSecond2);
    void setSeed(uint64_t seed);      // restarts oapiRand's sequence
    bool setDate(double mjd);         // the date now
    double date() const;              // modified Julian date now

    // ------------------------------------------------------------ modules
    // Loads a module file with the platform loader (its glue runs), finds
    // ovcInit, ovcExit and GetModuleVersion. Never aborts: failures come
    // back with the file name and the loader's message. The same file is
    // loaded once; relative paths are taken from the root.
    LoadResult loadModule(const std::string &path);
    // The module of a vessel class, per Config/Vessels/<class>.cfg
    // ("Module = NAME" -> Modules/NAME.so), loaded once.
    LoadResult moduleForClass(const std::string &className);
    // Unloads a module no vessel uses any more (its glue's unload step
    // runs). False when vessels still use it or the loader refuses.
    bool unloadModule(LoadedModule *module);
    // A plug-in loaded like the host's own add-ons, before vessels exist;
    // no entry points are required. Relative paths are taken from the root.
    LoadResult loadPlugin(const std::string &path);
    // What the loaded plug-ins have to say, one text line each, prefixed by
    // the plug-in's file name: a plug-in may export
    //   extern "C" void SimHostReport(void (*line)(const char *text, void *context), void *context);
    // which the host calls to collect its lines (the add-on stand-ins report
    // the calls they received this way).
    std::vector<std::string> pluginReports() const;
    // A vessel module may also export
    //   extern "C" int SimHostVesselCommand(VESSEL *vessel, const char *command);
    //   extern "C" void SimHostVesselReport(VESSEL *vessel,
    //                                       void (*line)(const char *text, void *context),
    //                                       void *context);
    // through which scripts and tests drive its vessels beyond keys and
    // thrusters (the crew add-on stand-in's crew vessels walk and board this
    // way) and the host collects what a vessel has to say. vesselCommand
    // gives the module's result, or -1 when the vessel has no module or its
    // module no such entry; vesselReport gives no lines then.
    int vesselCommand(OBJHANDLE h, const std::string &command);
    std::vector<std::string> vesselReport(OBJHANDLE h);
    // Instance handles InitLib received, in order.
    const std::vector<HINSTANCE> &initLibCalls() const;

    // ------------------------------------------------------------ vessels
    // Creates a vessel as oapiCreateVessel does: in the list at once, its
    // module's ovcInit, clbkSetClassCaps and clbkPostCreation have run (and
    // the focus callback, when it is the first vessel). A class with no
    // configuration gets a plain vessel with the host's default callbacks
    // (see Settings). Null (with error set) when the class's module fails
    // to load or ovcInit gives no object.
    OBJHANDLE createVessel(const std::string &name, const std::string &className,
                           const VESSELSTATUS &status, std::string *error = nullptr);
    // Same, with the vessel's scenario lines handed to clbkLoadStateEx
    // between set-up and post-creation (a landed vessel at the origin
    // unless the lines say otherwise).
    OBJHANDLE createVesselFromLines(const std::string &name, const std::string &className,
                                    const std::vector<std::string> &lines,
                                    std::string *error = nullptr);
    // Marks the vessel; it is removed (ovcExit) after the current step's
    // callbacks, that is at the end of the next step() when called outside one.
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
    // Calls both vessels' focus callbacks; returns the vessel that lost the
    // focus, or null (also when nothing changed).
    OBJHANDLE setFocus(OBJHANDLE h);
    // Offers a key press (or release) to the focus vessel; its result.
    int pressKey(DWORD key, bool down = true);
    // Calls clbkVisualCreated on the vessel (whatever the camera sees).
    void createVisual(OBJHANDLE h);
    // Sets every thruster of the vessel's groups of that type to the level.
    // False for a level that is not a number in 0 .. 1 (noted in the log,
    // nothing changes) or a vessel without such a group.
    bool setThrusterGroupLevel(OBJHANDLE h, THGROUP_TYPE type, double level);
    bool setRudderLevel(OBJHANDLE h, double level);  // -1 .. 1
    // A force (N) at a point (m), both in the vessel's frame, for the next
    // step only, as a module's AddForce (or the host's script module) adds
    // it. False for an unknown handle or a value that is not finite.
    bool addForce(OBJHANDLE h, const VECTOR3 &force, const VECTOR3 &point);

    // ------------------------------------------------------------ state
    // Each sets one part of a vessel's state. False (noted in the log,
    // nothing changes) for an unknown handle or a value that is not finite.
    // Position and attitude keep a landed vessel landed only while it still
    // touches the ground; a velocity other than 0 sets it moving.
    bool setPosition(OBJHANDLE h, const VECTOR3 &global);          // m
    bool setAttitude(OBJHANDLE h, const MATRIX3 &vesselToGlobal);  // a rotation
    bool setVelocity(OBJHANDLE h, const VECTOR3 &global);          // m/s
    bool setAngularVelocity(OBJHANDLE h, const VECTOR3 &vesselFrame);  // rad/s
    // Sets the vessel down on its touchdown points where it stands, at rest.
    bool setLanded(OBJHANDLE h);
    bool dock(OBJHANDLE a, UINT portA, OBJHANDLE b, UINT portB);
    bool undock(OBJHANDLE a, UINT portA);

    // ------------------------------------------------------------ debug line
    // 256 bytes, terminator included, in memory of their own: the address
    // sanitizer (or, without it, a guard page behind the line) stops the
    // process at any write past the end, with a report.
    char *debugString();
    std::string debugText() const;

    // ------------------------------------------------------------ scenario
    // Host's scenario format: an optional environment section (Date MJD,
    // Gravity, Step, Seed), a ships section of blocks "Name:Class", state
    // lines, "END"; an optional focus section ("Ship NAME"). Creates every
    // vessel. False with error set on failure.
    bool loadScenario(const std::string &path, std::string *error);
    // Ends the simulation session as the host does before it loads another
    // scenario: every vessel is removed through its module (ovcExit, no
    // focus handed on) and every vessel module is unloaded (its exit glue
    // runs), so that a scenario loaded next starts each module afresh, with
    // nothing of this session but the files on disk. Plug-ins stay loaded;
    // the time runs on.
    void endSession();
    bool loadScenarioText(const std::string &text, std::string *error);
    // One line of an environment section: "Date MJD d", "Gravity g",
    // "Step s", "Seed n"; other lines are ignored. Why it cannot apply the
    // line, or empty.
    std::string applyEnvironmentLine(const std::string &line);
    // Writes the environment and every vessel's block through its clbkSaveState.
    std::string saveScenarioText();
    // One vessel's saved lines (what its clbkSaveState wrote).
    std::vector<std::string> saveVesselLines(OBJHANDLE h);

    // ------------------------------------------------------------ report
    const std::vector<LogEntry> &log() const;
    void note(const std::string &text);  // appends to the log at the current time
    // The lifecycle calls the host made, in order ("InitLib", "ovcInit NAME",
    // "clbkSetClassCaps NAME", "clbkLoadStateEx NAME", "clbkPostCreation NAME",
    // "clbkFocusChanged NAME 1|0", "clbkVisualCreated NAME", "clbkSaveState NAME",
    // "clbkConsumeBufferedKey NAME", "ovcExit NAME"); per-step callbacks are
    // counted instead.
    const std::vector<std::string> &lifecycle() const;
    long preStepCalls() const;
    long postStepCalls() const;

    // The world's state stays inside the library, hidden there from its
    // first declaration (compilers want one visibility throughout); to users
    // of the library it is an incomplete type of no visibility of its own.
#ifdef SIMHOST_INSIDE_LIBRARY
    struct __attribute__((visibility("hidden"))) Impl;
#else
    struct Impl;
#endif

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim
