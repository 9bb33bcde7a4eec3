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
    // else -999. The file is never read or loaded.
    static int32_t crewAddonPresent();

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

private:
    // Sends all nine values to the rover's "UMmu" point.
    void publish() const;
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
