// The airlock link: how crew-enabled vessels learn about each other's
// airlocks.
//
// Every crew-enabled vessel carries a child attachment point with the id
// "UMmu" whose three parameter vectors carry, instead of a geometry, its
// airlock box, airlock state and free seats:
//
//   position  = (box x min, box x max, box y min)          metres, vessel frame
//   direction = (box y max, box z min, box z max)
//   rotation  = (state 1.0 open / 0.0 closed, aux value, free seats)
//
// The box travels in single precision, widened exactly; the integers travel
// exactly. Every publication sends all nine values.
//
// Each started rover owns one AirlockLink, an entry of the module-wide
// AirlockLinkTable handed out in order and never given back. The link owns
// the rover's "UMmu" point and keeps the state that EVA, ejection, transfer
// and the arrival scan carry between calls.
#pragma once

#include <cstdint>

#include "../host/hostapi.h"

class AirlockLink {
public:
    // Starts the link for a rover: 1, -1 (no handle or no vessel interface) or
    // -999 (crew add-on not installed). Called by CrewManager::init only.
    int32_t init(OBJHANDLE rover);

    // 1 when the crew add-on's module file can be opened, else -999.
    static int32_t crewAddonPresent();

    // Defines the airlock box and state, creating the "UMmu" point on the
    // first call and publishing on later ones. -1, changing nothing, for an
    // inverted box, a state other than 0 or 1, or no vessel interface.
    int32_t defineAirlock(int32_t state, float xMin, float xMax, float yMin, float yMax, float zMin,
                          float zMax);

    // 1 when set or already in that state (nothing sent then); -1 for a
    // state other than 0 or 1, or no attachment point.
    int32_t setAirlockState(int32_t state);

    // airlockState, or -1 without attachment point or vessel interface.
    int32_t getAirlockState() const;

    // Store and publish; -1, keeping the old value, without attachment
    // point or vessel interface.
    int32_t setFreeSeats(int32_t seats);
    int32_t setAuxValue(int32_t value);

    void setEjectMode(int32_t value) { ejectMode = value; }
    void setEjectFlag(int32_t value) { ejectFlag = value; }

    // Members, in their documented order.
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
    int32_t arrivedAge;
    int32_t arrivedPulse;
    int32_t arrivedWeight;        // kg
    int32_t auxValue;             // published as rotation y
    int32_t freeSeats;            // published as rotation z
    int32_t ejectFlag;            // copied into the exchange record

private:
    void publish() const;
};

constexpr int32_t kAirlockLinkCount = 100;

// Module-wide: one entry per started rover, all bytes zero at load.
extern AirlockLink airlockLinkTable[kAirlockLinkCount];

// result = a * b for row-major 3x3 matrices; the inputs are only read.
MATRIX3 &matrixProduct(MATRIX3 &result, const MATRIX3 &a, const MATRIX3 &b);
