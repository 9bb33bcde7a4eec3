// The rover's crew: roster, seat limit, the crew's weight in the rover's
// empty mass, the airlock as the crew sees it, and the link through which
// every change is published to other crew-enabled vessels.
//
// A CrewManager is embedded in the vessel object. It is started by init with
// the rover's handle (which also takes the rover's AirlockLink from the
// module-wide table and tests for the crew add-on) and becomes ready with
// defineAirlock. Until then every operation that needs readiness refuses.
//
// Result codes: 1 success; 0 or a negative value refusal; -999 the crew
// add-on is missing. A refusal changes nothing. Texts are zero-terminated in
// fixed arrays; lookups return pointers into this object, valid until the
// roster next changes. Nothing allocates.
#pragma once

#include <cstdint>

#include "../host/hostapi.h"
#include "airlock_link.h"

// One roster record.
struct CrewMember {
    char name[40];   // at most 25 characters: letters, digits and spaces
    int32_t age;     // years
    int32_t pulse;   // beats per minute; 0 means dead
    double weight;   // kg, always whole
    char role[8];    // role code of at most 4 characters; may be empty
};

class CrewManager {
public:
    static constexpr int32_t kRosterSlots = 102;
    static constexpr int32_t kMaxCrew = 100;
    static constexpr int32_t kMaxNameChars = 25;
    static constexpr int32_t kMaxRoleChars = 4;
    static constexpr int32_t kMaxEvaMeshChars = 150;
    // Names this long or longer are refused by lookups without a search.
    static constexpr int32_t kNameRefusalLength = 40;

    // ------------------------------------------------------------ start-up

    // 1 started (ready after defineAirlock), -1 no handle, no vessel
    // interface or no free link, -999 crew add-on not installed.
    int32_t init(OBJHANDLE rover);

    // ------------------------------------------------------------ roster

    int32_t addMember(const char *name, int32_t age, int32_t pulse, int32_t weight,
                      const char *role);
    int32_t removeMember(const char *name);
    int32_t getCrewCount() const;
    const char *getNameBySlot(int32_t slot) const;
    int32_t getAgeBySlot(int32_t slot) const;
    const char *getRoleBySlot(int32_t slot) const;
    int32_t setPulseBySlot(int32_t slot, int32_t pulse);
    int32_t getAgeByName(const char *name) const;
    const char *getRoleByName(const char *name) const;
    const char *getLastDepartedName() const { return lastDepartedName; }
    const char *getLastArrivedName() const { return lastArrivedName; }

    // Every character that is not an ASCII letter or digit becomes a space.
    static void sanitizeName(char *text);

    // ------------------------------------------------------------ airlock and seats

    int32_t getAirlockState();
    int32_t setAirlockState(int32_t state);
    int32_t setMaxSeats(int32_t seats);
    int32_t defineAirlock(int32_t state, float xMin, float xMax, float yMin, float yMax,
                          float zMin, float zMax);
    int32_t setEvaPosRot(VECTOR3 position, VECTOR3 rotation);
    int32_t setEvaMeshName(const char *mesh);

    // ------------------------------------------------------------ scenario lines

    // One "UMMUCREW role-name-age-pulse-weight" line per member aboard.
    int32_t saveLines(FILEHANDLE scenario) const;
    // 1 when the line was a crew line and its member is now aboard. The first
    // line offered after init, whatever it holds, empties the roster.
    int32_t loadLine(const char *line);

    bool ready() const { return stateFlags == (kStarted | kAirlockDefined); }

    // ------------------------------------------------------------ members, in order

    CrewMember roster[kRosterSlots];  // slots 0 .. crewCount-1, no gaps
    int32_t stateFlags;               // kStarted | kAirlockDefined when ready
    int32_t crewCount;
    int32_t maxSeats;                 // 1 .. 100
    double crewWeightTotal;           // kg aboard
    int32_t loadedLineCount;          // -1 until the first scenario line
    int32_t massAccounting;           // 1: weights go into the empty mass
    int32_t airlockOpen;              // last state read from or written to the link
    int32_t evaSpawnValue;
    char evaMeshName[kMaxEvaMeshChars + 1];
    VECTOR3 evaPosition;              // m, rover frame
    VECTOR3 evaRotation;              // rad
    VECTOR3 ejectPosition;            // m, rover frame
    VECTOR3 ejectRotation;            // rad
    VECTOR3 ejectVelocity;            // m/s
    char emptyText[1];                // what failed text lookups return
    char lastDepartedName[50];
    char lastArrivedName[50];
    OBJHANDLE vesselHandle;           // the rover
    int32_t linkIndex;                // entry of airlockLinkTable

    static constexpr int32_t kStarted = 1;
    static constexpr int32_t kAirlockDefined = 2;

private:
    AirlockLink &link() const;
    void publishSeats() const;
};

// Module-wide: the table entry the next successful start receives.
extern int32_t linkCounter;
