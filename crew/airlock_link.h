// The airlock link: how crew-enabled vessels learn about each other's
// airlocks.
//
// Every crew-enabled vessel carries a child attachment point with the id
// "UMmu" whose three parameter vectors carry, instead of a geometry, its
// airlock box, airlock state and free seats:
//
//   position  = (box x min, box x max, box y min)          metres, vessel frame
//   direction = (box y max, box z min, box z max)          metres, vessel frame
//   rotation  = (state 1.0 open / 0.0 closed, aux value, free seats)
//
// The box travels in single precision, widened exactly (0.1f arrives as
// 0.100000001490116...); the integers travel exactly. Every publication sends
// all nine values from the stored members, never a part of them. A peer finds
// the point by comparing ids with "UMmu" exactly, treats rotation x == 0.0 as
// closed and truncates rotation z to its free seats.
//
// Each started rover owns one AirlockLink, an entry of the module-wide
// airlockLinkTable handed out in start order (CrewManager::init, linkCounter)
// and never given back. The link owns the rover's "UMmu" point: it has none
// until the first successful defineAirlock, later ones update the same
// point, and it is never deleted. Until the CrewManager publishes its seats,
// a new point carries 1000 as aux value and 1000 free seats.
//
// The link also keeps what EVA, ejection, transfer and the arrival scan
// carry between calls (eject mode and flag, the pending arrival and the
// arriving member's data); those operations join this class.
//
// Everything runs on the host's simulation thread; each rover touches only
// its own entry. Refusals are result codes and change nothing. No operation
// allocates.
#pragma once

#include <cstdint>

#include "../host/hostapi.h"
#include "crew_exchange.h"

class AirlockLink {
public:
    // ------------------------------------------------------------ start-up

    // Gives every member its start value (scanTimer a random start from the
    // host's generator, auxValue and freeSeats 1000, arrivedWeight 60, the rest
    // zero or none), then tests for the crew add-on and takes the rover's
    // vessel interface. 1 started; -999 crew add-on not installed; -1 no
    // handle or no vessel interface (the start values stay set, with no
    // interface, so every later operation refuses). Called by
    // CrewManager::init only.
    int32_t init(OBJHANDLE rover);

    // 1 when the crew add-on's presence file can be opened for reading,
    // else -999. The file is never read or loaded. A build for the host's
    // Linux port also takes the add-on's module under the port's naming
    // (Modules/libUMmu.so).
    static int32_t crewAddonPresent();

    // True when the host can find the crew vessel class's configuration
    // (Config/Vessels/UMmu.cfg, else Config/UMmu.cfg). The host ends the
    // simulation when asked for a vessel of a class it cannot find.
    static bool crewVesselClassInstalled();

    // ------------------------------------------------------------ airlock

    // Defines the airlock box (metres, rover frame) and state. Creates the
    // "UMmu" point on the first call, publishes on later ones. 1 defined;
    // -1 changing nothing for a box with a maximum below its minimum (equal
    // bounds are accepted; a NaN bound counts as inverted), a state other
    // than 0 or 1, no vessel interface, or a point the host did not create.
    int32_t defineAirlock(int32_t state, float xMin, float xMax, float yMin, float yMax, float zMin,
                          float zMax);

    // 1 when set and published, or when already in that state (nothing is
    // sent then, even before the airlock is defined); -1 for a state other
    // than 0 or 1, or without attachment point or vessel interface.
    int32_t setAirlockState(int32_t state);

    // airlockState (1 open, 0 closed), or -1 without attachment point or
    // vessel interface.
    int32_t getAirlockState() const;

    // Store the value and publish: 1; -1 keeping the old value without
    // attachment point or vessel interface.
    int32_t setFreeSeats(int32_t seats);
    int32_t setAuxValue(int32_t value);

    // ------------------------------------------------------------ ejection state

    void setEjectMode(int32_t value) { ejectMode = value; }
    void setEjectFlag(int32_t value) { ejectFlag = value; }

    // True once defineAirlock has created the point on a rover with an
    // interface: the condition for every publication.
    bool canPublish() const { return vessel != nullptr && attachment != nullptr; }

    // ------------------------------------------------------------ crew vessel spawn

    // Has the host create the crew vessel of a member who leaves, of class
    // "UMmu", after writing the exchange record for it.
    //
    // Transfer when not ejecting and the rover's port dockIndex holds a
    // docked ship: the crew vessel "UMmuT" + that ship's name stands at the
    // centre of the ship's published airlock box with the ship's velocity,
    // the record goes to "config\UMmutmpT.cfg", and the new vessel gets the
    // parent point "U-Mm" carrying (age, pulse, weight). Otherwise EVA: the
    // crew vessel "UMmu_" + displayName stands at position (rover frame;
    // none: the origin) with the rover's velocity plus GlobalRot of velocity
    // (none: zero) plus k = 5 * (|w.x| + |w.y|) along z, w the rover's
    // angular velocity; the record goes to "config\UMmutmp.cfg". Spaces in
    // object names become underscores; rotation (radians, optional) turns the
    // new vessel. Age outside 0..120 goes out as 41, pulse outside 0..140 as
    // 60, spawnValue outside 0..4000 as 100; weight (kg) as given.
    //   1   EVA crew vessel created
    //   2   transfer crew vessel created
    //   -1  the docked ship has no "UMmu" point (no crew vessel created)
    //   -2  all its "UMmu" points read closed
    //   -3  no vessel interface for the rover or the docked ship
    //   3   the host gave no interface for the new transfer crew vessel
    //   -4  the exchange file could not be written in full (no crew
    //       vessel created: the member must stay where he is)
    //   -5  another transfer is still in flight (transferInFlight), or a
    //       transfer crew vessel addressed to that ship still stands
    //       (transferCarrierExists); nothing written or created
    //   -6  the host created no EVA crew vessel (the member must stay)
    //   -7  the crew vessel class has no configuration the host can find
    //       (crewVesselClassInstalled): nothing written, nothing asked of
    //       the host, which would end the simulation
    int32_t spawnCrewVessel(const char *displayName, int32_t age, int32_t spawnValue,
                            int32_t pulse, int32_t weight, const char *meshName,
                            const VECTOR3 *position, const VECTOR3 *rotation,
                            const VECTOR3 *velocity);

    // Turns the vessel by angles (radians): R = R0 * Rx * Ry * Rz. Nothing
    // happens for a vessel without an interface.
    static void rotateSpawnedVessel(const VECTOR3 &angles, OBJHANDLE vesselHandle);

    // Free seats published by the ship docked at that port of the rover
    // (rotation z of its first "UMmu" point, truncated), or -1 when the link
    // has no point or interface, nothing is docked there, or the ship has
    // no interface or no "UMmu" point.
    int32_t dockedShipFreeSeats(int32_t port) const;

    // ------------------------------------------------------------ arrival

    // Runs every step; looks for an arrival once more than 0.25 s of
    // simulation time has gathered since the last opportunity, and only
    // while the airlock is open. Walks the host's vessels in list order:
    //   1   a walking crew vessel (class "UMmu...", two or more parent
    //       points, the last one "U-Mm", name "UMmu_" + display name) stands
    //       in the airlock box, faces included; its data are in arrivedName
    //       (underscores read as spaces), arrivedAge/Pulse/Weight
    //   2   a transfer crew vessel addressed to this rover was found and its
    //       record read from "config\UMmutmpT.cfg" (the file is deleted)
    //   3   a transfer crew vessel addressed to this rover was found, but no
    //       whole record naming a member could be read: it is to be
    //       removed, and no member comes aboard
    //   0   nothing (not yet time, airlock closed, or a transfer crew vessel
    //       for another ship in the simulation was met: that ends the walk;
    //       one for a ship that no longer exists is passed over)
    //   -3  the link has no vessel interface or handle
    // For 1, 2 and 3, pendingArrival is the crew vessel. A transfer crew
    // vessel is addressed to this rover when its name is the one a sender
    // forms from this rover's name ("UMmuT" + name, cut to 38 characters,
    // spaces as underscores). Walking crew vessels whose names cannot carry
    // a member (nothing after the prefix, or 40 characters or more) are
    // passed over, and so are those already taken (claimArrival).
    int32_t scanArrivals();

    // Copies what follows the first five characters of arrivedName (a
    // display name), at most min(size, 32) characters, filling the rest of
    // that count with zeros; no terminator when the text is that long or
    // longer (callers pass a larger zeroed buffer).
    void getArrivedName(char *buffer, int32_t size) const;
    int32_t getArrivedAge() const { return arrivedAge; }
    int32_t getArrivedPulse() const { return arrivedPulse; }
    int32_t getArrivedWeight() const { return arrivedWeight; }
    OBJHANDLE getPendingArrival() const { return pendingArrival; }

    // A transfer crew vessel addressed to this rover (class "UMmu...",
    // named as senders address this rover). live: one a sender made in this
    // session, as the scan recognises it (two or more parent points); else
    // one a scenario brought back, which shows fewer (the host keeps no
    // point a module made while the scenario ran). Null when there is none.
    OBJHANDLE transferCarrier(bool live) const;
    // The record of a transfer on its way to this rover: a live transfer
    // crew vessel addressed to it stands in the simulation and
    // "config\UMmutmpT.cfg" holds a whole record naming a member (one
    // transfer at a time, so the file is that vessel's). The file is only
    // read. False, record untouched, otherwise.
    bool transferOnItsWay(CrewExchangeRecord &record) const;

    // Marks a crew vessel taken aboard by deleting its "U-Mm" points, so
    // that no rover takes it again before the host removes it: the mark is
    // on the host's vessel, where every module's scan sees it, not in this
    // module's memory.
    static void claimArrival(OBJHANDLE crewVessel);

    // ------------------------------------------------------------ members, in order

    int32_t dockIndex;            // dock port examined for transfers; always 0
    VESSEL *vessel;               // the rover's interface; null when init failed
    double scanTimer;             // s gathered toward the next arrival scan
    OBJHANDLE vesselHandle;       // the rover
    ATTACHMENTHANDLE attachment;  // the rover's "UMmu" point, once defined
    int32_t ejectMode;            // 1 while an ejection is carried out
    OBJHANDLE pendingArrival;     // arrived crew vessel awaiting deletion
    int32_t airlockState;         // 0 closed, 1 open
    float airlockBox[6];          // x min, x max, y min, y max, z min, z max (m)
    char arrivedName[40];         // object name of the arriving crew vessel
    int32_t arrivedAge;           // years
    int32_t arrivedPulse;         // beats per minute
    int32_t arrivedWeight;        // kg, whole
    int32_t auxValue;             // published as rotation y
    int32_t freeSeats;            // published as rotation z
    int32_t ejectFlag;            // 1 while ejecting; copied into the exchange record

    static constexpr int32_t kStartAuxValue = 1000;
    static constexpr int32_t kStartFreeSeats = 1000;
    static constexpr int32_t kStartArrivedWeight = 60;  // kg

    static constexpr double kScanPeriod = 0.25;  // s of simulation time
    static constexpr int32_t kExchangeFileUnwritable = -4;  // spawnCrewVessel results
    static constexpr int32_t kTransferInFlight = -5;
    static constexpr int32_t kEvaVesselNotCreated = -6;
    static constexpr int32_t kCrewClassMissing = -7;

private:
    // Sends all nine values to the rover's "UMmu" point.
    void publish() const;
    // The ship docked at the rover's port, or null.
    OBJHANDLE dockedShip(int32_t port) const;
    int32_t spawnTransfer(OBJHANDLE ship, const char *displayName, int32_t age,
                          int32_t spawnValue, int32_t pulse, int32_t weight,
                          const VECTOR3 *rotation);
    int32_t spawnEva(const char *displayName, int32_t age, int32_t spawnValue, int32_t pulse,
                     int32_t weight, const char *meshName, const VECTOR3 *position,
                     const VECTOR3 *rotation, const VECTOR3 *velocity);
    // The rover's own place in its frame and the airlock box's bounds as
    // doubles (x min, x max, y min, ...), read once per scan when first needed.
    struct OwnPlace {
        bool known = false;
        VECTOR3 local{};
        double box[6]{};
    };
    // A walking crew vessel in the box: 1 with its data taken, else 0.
    int32_t walkIn(OBJHANDLE h, VESSEL *crewVessel, DWORD parentPoints, OwnPlace &own);
    // A transfer crew vessel addressed to this rover: 2 or 3.
    int32_t takeTransfer(OBJHANDLE h);

};

// Entries of the link table: the number of rovers that can start crew in
// one module life.
constexpr int32_t kAirlockLinkCount = 100;

// Module-wide: one entry per started rover, all bytes zero at load.
extern AirlockLink airlockLinkTable[kAirlockLinkCount];

// result = a * b for row-major 3x3 matrices: element (r, c) is the sum over k
// of a(r, k) * b(k, c). Returns result. The inputs are only read, and result
// may be one of them (the product is formed before it is stored).
MATRIX3 &matrixProduct(MATRIX3 &result, const MATRIX3 &a, const MATRIX3 &b);

// Crew vessel object names are formed into fields of this size (at most 38
// characters).
constexpr size_t kCrewVesselNameBytes = 39;

// The object name of a crew vessel that carries a member to the ship of
// that name: "UMmuT" + the name, cut to 38 characters, every space an
// underscore. Sender and receiver both form it this way, so a receiver
// recognises crew vessels addressed to it whatever its name holds.
void transferVesselName(const char *shipName, char (&name)[kCrewVesselNameBytes]);

// Whether a transfer crew vessel addressed to a ship in the simulation is
// waiting to be taken aboard. There is one transfer exchange file, so one
// transfer at a time: a second would overwrite the first one's record.
// (One a scenario brought back does not count: its member is in its
// receiver's scenario line, not in the file.)
bool transferInFlight();
// Whether any crew vessel of that transfer name (see transferVesselName)
// stands in the simulation, live or brought back by a scenario: while it
// waits for its ship, a second transfer to that ship would make another
// vessel of the same name.
bool transferCarrierExists(const char (&name)[kCrewVesselNameBytes]);
