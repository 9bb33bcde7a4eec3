// The crew add-on stand-in's crew vessel, of class "UMmu": built only from
// what the rover relies on a crew vessel to show. Its parts, each in its own
// file:
//
// - crew_standin.cpp: the module's entry points, the vessel's shape (mass:
//   the member's weight plus a suit; three touchdown points, so that it
//   stands, falls and lands under the host's physics; one attachment point
//   for parents from creation), its step and its report.
// - standin_exchange.cpp: the member of an exchange record a rover has just
//   written, read with a reader of that file's own from the record's byte
//   layout, never with the rover's code, so that a format mistake on either
//   side shows.
// - standin_scenario.cpp: its own scenario block, written after the host's
//   lines and read back on load.
// - standin_movement.cpp: walking to a point, into a rover's airlock box or
//   under the player's keys, and asking to board.
// - standin_ground.cpp: standing, landing and the ejection's throw on a
//   host's ground, through only what the stand-in host and the host's Linux
//   port read alike.
//
// Its member (display name, mesh, age, pulse, weight, ejected) comes from one
// of two places, never both: created by a rover through the host from a
// status record (clbkPostCreation without a scenario block before it), the
// exchange file the rover has just written; created from a scenario, its
// own block, never an exchange file, which by then may hold anyone. A crew
// vessel without a whole member carries nobody, says so in the host's log,
// and never boards.
//
// Ejected (its record's ejected flag is 1), it is thrown clear of the rover,
// as the crew add-on throws an ejected member: at its first step it keeps
// the upward speed the rover gave it and adds a sideways one along its own
// left (at creation its frame is the rover's, so the throw is the same
// whatever the rover's heading), enough to come down kThrowDistance away on
// the body's gravity; it flies free until it touches down coming down, and
// then stands upright where it landed. A save taken anywhere on that way
// keeps where on it the member is.
//
// Driven by the stand-in host's script through SimHostVesselCommand:
//   "walk X Z"       to the global point (X, Z) on the ground (m)
//   "walkto ROVER"   into the airlock box of the vessel named ROVER
//   "board"          ask to board (adds the "U-Mm" point)
//   "stop"           stand still
// Key E, while the crew vessel has the focus, also asks to board.
// SimHostVesselReport lists the member and what the vessel is doing.
#pragma once

#include <cstdint>
#include <string>

#include "host/hostapi.h"
#include "host/hosttypes.h"

namespace crew_standin {

constexpr double kSuitMass = 70.0;   // kg
constexpr double kHipHeight = 0.9;   // m from the feet to the vessel's origin
constexpr const char kEvaPrefix[] = "UMmu_";
constexpr const char kTransferPrefix[] = "UMmuT";

// Who the crew vessel carries.
struct Member {
    bool known = false;
    std::string name;  // the display name: "Eng-Ann Lee"
    std::string mesh;
    int32_t age = 0, pulse = 0, weight = 0, ejected = 0;
};

bool startsWith(const std::string &text, const char *prefix);
OBJHANDLE vesselNamed(const std::string &name);

inline VECTOR3 minus(const VECTOR3 &a, const VECTOR3 &b) { return _V(a.x - b.x, a.y - b.y, a.z - b.z); }

class CrewVessel final : public VESSEL2 {
public:
    CrewVessel(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) {}

    // crew_standin.cpp
    void clbkSetClassCaps(FILEHANDLE) override;
    void clbkPostCreation() override;
    void clbkPreStep(double simt, double simdt, double mjd) override;
    void report(void (*line)(const char *, void *), void *context) const;

    // standin_scenario.cpp
    void clbkLoadStateEx(FILEHANDLE scn, void *status) override;
    void clbkSaveState(FILEHANDLE scn) override;

    // standin_movement.cpp
    int clbkConsumeBufferedKey(HostKey key, bool down, char *keystate) override;
    void clbkFocusChanged(bool getfocus, OBJHANDLE newVessel, OBJHANDLE oldVessel) override;
    int command(const std::string &text);

private:
    enum class Walk { None, ToPoint, ToAirlock };
    // An ejected member's way out: to be thrown at the next step, or thrown
    // and not yet down.
    enum class Flight { None, ToThrow, Thrown };

    // The walking keys held down.
    struct Keys {
        bool forward = false, back = false, left = false, right = false;
        bool any() const { return forward || back || left || right; }
    };

    // What a scenario block has said of the vessel so far.
    struct Loaded {
        Member member;
        bool age = false, pulse = false, weight = false, boarding = false;
    };

    // Where it stands and how, read once for a step's move.
    struct Stance {
        VESSELSTATUS status;
        MATRIX3 rotation;
        MATRIX3 upright;  // see uprightAxes
    };

    // crew_standin.cpp
    bool isTransfer() const;
    void takeMember(const Member &m);
    void carriesNobody(const std::string &why) const;
    int board();

    // standin_exchange.cpp
    void takeMemberFromExchangeFile();

    // standin_scenario.cpp
    bool readOwnLine(const char *line, Loaded &loaded);

    // standin_movement.cpp
    void walkByKeys(double simdt) const;
    void walkToward(const VECTOR3 &target, double simdt);
    bool walkTarget(VECTOR3 &target) const;

    // standin_ground.cpp
    Stance stance() const;
    MATRIX3 uprightAxes() const;
    void moveOnGround(const VECTOR3 &step, double angle) const;
    void moveOnGround(Stance stance, const VECTOR3 &step, double angle) const;
    void throwClear() const;
    bool comingDown() const;
    bool creeping() const;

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

}  // namespace crew_standin
