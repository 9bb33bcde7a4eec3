// The rover's crew: roster, seat limit, the crew's weight in the rover's
// empty mass, the airlock as the crew sees it, and the link through which
// every change is published to other crew-enabled vessels.
//
// A CrewManager is embedded in the vessel object and value-initialised there:
// all zero means "not started, no link", and every operation refuses. The
// rover's set-up then runs, in this order:
//
//   init(rover)            takes the next AirlockLink of the module-wide
//                          table and tests for the crew add-on
//   defineAirlock(...)     creates the rover's "UMmu" point; now *ready*
//   setEvaPosRot, setMaxSeats, addMember (the default crew)
//
// and a scenario's lines go through loadLine, the first of them replacing
// the default crew. "Ready" means stateFlags == kStarted | kAirlockDefined.
//
// Bookkeeping kept by every operation:
//   - slots 0 .. crewCount-1 hold the members aboard, without gaps;
//     crewCount <= maxSeats <= 100;
//   - crewWeightTotal is the sum of their weights, and (massAccounting 1)
//     the rover's empty mass is its bare mass plus that total;
//   - after every change of crewCount or maxSeats the link publishes
//     maxSeats - crewCount free seats (one fewer while a member is on his
//     way here, see arriving), and roster operations and setMaxSeats
//     publish 0 as aux value.
//
// A transfer in flight when the scenario is saved is kept by its receiver:
// its block holds the member's "UMMUTRANSFER" line (read from the crew
// vessel and record on their way to it), and once loaded again he comes
// aboard from that line, exactly once, when the airlock is open and a seat
// is free; the transfer crew vessel the scenario brought back is removed
// then. Until he is aboard his seat is not offered to anyone else.
//
// Result codes: 1 success; 0 or a negative value refusal; -999 the crew
// add-on is missing. A refusal changes nothing (loadLine's first-line reset
// and its zeroing of a refused line's slot aside). Numbers from code are
// clamped; numbers from a scenario line are refused when out of range.
// Names compare with ASCII letters case-insensitively, over the whole text.
// Texts are zero-terminated in fixed arrays; text lookups return pointers
// into this object, valid until the roster next changes, never to be freed.
// Input texts may be of any length: only the characters a field can hold are
// read. Nothing allocates; everything runs on the host's simulation thread.
#pragma once

#include <cstdint>

#include "../host/hostapi.h"
#include "airlock_link.h"

// One roster record.
struct CrewMember {
    char name[40];   // at most 25 characters: letters, digits and spaces
    int32_t age;     // years, 1 .. 140
    int32_t pulse;   // beats per minute; 0 means dead
    double weight;   // kg, always whole, 5 .. 300
    char role[8];    // role code of at most 4 characters ("Capt", "Eng"); may be empty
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
    static constexpr size_t kDisplayNameBytes = 80;

    // Values after init.
    static constexpr int32_t kDefaultMaxSeats = 8;
    static constexpr int32_t kDefaultEvaSpawnValue = 100;

    // Clamps of the numbers that code hands in.
    static constexpr int32_t kMinAge = 1, kMaxAge = 140;          // years
    static constexpr int32_t kMinPulse = 0, kMaxPulse = 180;      // per minute, addMember
    static constexpr int32_t kMaxSetPulse = 130;                  // per minute, setPulseBySlot
    static constexpr int32_t kMinWeight = 5, kMaxWeight = 300;    // kg

    // ------------------------------------------------------------ start-up

    // Starts the crew of the rover with this handle: takes table entry
    // linkCounter, starts its link, and on success gives every member its
    // start value (empty roster, 8 seats, airlock open, EVA at (0, 0, 3) m,
    // mesh "UMmu\UMMu", ...) with stateFlags kStarted, and advances
    // linkCounter. Ready only after defineAirlock.
    //   1     started
    //   -1    no handle, no vessel interface, or all table entries handed out
    //   -999  crew add-on not installed
    // On failure the manager is left as it was (a new one stays refused) and
    // the entry is kept for the next rover. Once every entry has been handed
    // out, init refuses at once: a rover never shares another's link.
    int32_t init(OBJHANDLE rover);

    // 1 when the crew add-on is installed, else -999.
    static int32_t crewAddonPresent() { return AirlockLink::crewAddonPresent(); }

    // ------------------------------------------------------------ roster

    // Adds a member in slot crewCount: name cut to 25 characters and
    // sanitised (an empty name is accepted), role cut to 4 (none: empty),
    // age clamped to 1..140, pulse to 0..180, weight to 5..300 kg; the weight
    // goes into the total and the empty mass, and the seats are published.
    // 0 when not ready, no seat is free or no name is given.
    int32_t addMember(const char *name, int32_t age, int32_t pulse, int32_t weight,
                      const char *role);

    // Removes the lowest-slot member of that name; the last member moves
    // into the freed slot (the order changes). Takes the weight off, publishes
    // the seats. 0 when not ready, no name, a name of 40 or more characters,
    // an empty roster or no such member.
    int32_t removeMember(const char *name);

    // Lookups. Slot lookups refuse a slot outside 0 .. crewCount-1; name
    // lookups refuse (without a search) names of 40 or more characters.
    int32_t getCrewCount() const;                      // 0 when not ready
    const char *getNameBySlot(int32_t slot) const;     // emptyText when refused
    int32_t getAgeBySlot(int32_t slot) const;          // -1 when refused
    const char *getRoleBySlot(int32_t slot) const;     // emptyText when refused
    int32_t getAgeByName(const char *name) const;      // -1 when refused
    // Null when no name is given or not ready; emptyText for a long name,
    // an empty roster or no match.
    const char *getRoleByName(const char *name) const;
    const char *getLastDepartedName() const { return lastDepartedName; }
    const char *getLastArrivedName() const { return lastArrivedName; }

    // Stores the pulse clamped to 0..130 (the crash check sets 0 this way).
    // -1 when not ready or the slot is out of range.
    int32_t setPulseBySlot(int32_t slot, int32_t pulse);

    // Every character that is not an ASCII letter or digit (bytes above 127
    // included) becomes a space; the length stays. Null: nothing happens.
    // Names therefore never hold the scenario separators "-" and "_".
    static void sanitizeName(char *text);

    // ------------------------------------------------------------ airlock and seats

    // The link's airlock state (1 open, 0 closed), kept in airlockOpen;
    // -1 when not ready.
    int32_t getAirlockState();
    // Sets and publishes the state (nothing sent when it is already so) and
    // reads it back into airlockOpen. 1 done; -1 when not ready or for a
    // state other than 0 or 1, which the link refuses (nothing changes).
    int32_t setAirlockState(int32_t state);
    // 1 and publishes the seats; 0 when not ready, outside 1..100 or below
    // crewCount.
    int32_t setMaxSeats(int32_t seats);
    // Needs init, not readiness: it completes it. The link defines the box
    // (metres, rover frame) and state; then airlockOpen = state and the free
    // seats are published. 0, changing nothing, when there is no link or the
    // link refuses the shape.
    int32_t defineAirlock(int32_t state, float xMin, float xMax, float yMin, float yMax,
                          float zMin, float zMax);
    // Position (m) and rotation (rad) of an EVA crew vessel, rover frame.
    // 0 when not ready.
    int32_t setEvaPosRot(VECTOR3 position, VECTOR3 rotation);
    // Mesh of crew vessels leaving by EVA or ejection, cut to 150
    // characters. 0 when no name is given or not ready.
    int32_t setEvaMeshName(const char *mesh);

    // ------------------------------------------------------------ leaving and arriving

    // The member leaves on EVA, or crosses to the ship docked at the rover's
    // port 0 when that ship publishes a crew airlock. Checks in this order,
    // the first failing deciding: ready (-6), a name shorter than 40
    // characters (-4), someone aboard (0); then lastDepartedName is
    // cleared; the airlock open (-1); when docked, the ship's free seats
    // (0: -3, none published: -5); the member aboard (-4, letter case
    // ignored). Then the crew vessel is spawned with the member's display
    // name ("Eng-Ann Lee", or the bare name without a role), age, pulse,
    // whole-kilogram weight, evaSpawnValue, evaMeshName, evaPosition and
    // evaRotation:
    //   1  EVA done       2  transferred to the docked ship
    //   -2 the docked ship's airlock is closed
    //   -5 the docked ship has no "UMmu" point
    //   -6 the spawn failed: no crew vessel, an exchange record not written
    //      in full, or another transfer still in flight
    // Only on 1 and 2 is the member removed (empty mass, free seats) and
    // the name kept in lastDepartedName.
    int32_t evaMember(const char *name);
    // Throws the member clear: as evaMember without the airlock and dock
    // checks, at ejectPosition, ejectRotation and ejectVelocity; the link
    // is in eject mode for the spawn, so it never transfers. 1, 0, -4 or -6.
    int32_t ejectMember(const char *name);

    // Once per simulation step: takes aboard what the link's arrival scan
    // found. -1 not ready; 0 nothing arrived (also while the airlock is
    // closed, while every seat is taken, and when a transfer crew vessel
    // without a readable record was removed); 1 a member walked in (the
    // rover gets the focus); 2 a member was transferred aboard (the focus
    // stays). The crew vessel is deleted, its display name split at the
    // first hyphen into role code and name, the name kept in
    // lastArrivedName and the member added (addMember's clamps). A full
    // rover does not scan: crew vessels wait until a seat is free.
    // After a scenario load, before any scan: the member of the load's
    // "UMMUTRANSFER" line comes aboard (2) and the transfer crew vessel the
    // scenario brought back for this rover is removed; such a crew vessel
    // without a line (its record was lost before the save) is removed and
    // nobody comes aboard.
    int32_t processArrival();

    // ------------------------------------------------------------ scenario lines

    // One line per member aboard, slot order, key "UMMUCREW" and the value
    // role-name-age-pulse-weight with every space written as "_":
    //   UMMUCREW Capt-Amos_Trell-41-65-74      UMMUCREW -Ann_Lee-30-70-80
    // then, for a member on his way here by transfer (arriving, or a
    // transfer crew vessel addressed to this rover with its whole record on
    // disk), one line of the same value with key "UMMUTRANSFER", with the
    // values he would come aboard with. 1 when lines were written; 0,
    // writing nothing, when not ready, nobody is aboard or on his way, or no
    // handle is given.
    int32_t saveLines(FILEHANDLE scenario) const;
    // 1 when the line was a valid crew line and its member is now aboard,
    // or a valid "UMMUTRANSFER" line whose member is now arriving (one per
    // rover, whatever the seats); 0 otherwise (the caller hands the line to
    // the host's parser). The first line offered after init, whatever it
    // holds, empties the roster, so a scenario's crew replaces the default
    // one. Key in any letter case; numbers out of range (age 1..140, pulse
    // 1..180, weight 5..300 kg) are refused; a refused crew line leaves its
    // slot zeroed; crew lines beyond the seat limit are refused. Reads at
    // most 399 characters of the value.
    int32_t loadLine(const char *line);

    bool ready() const { return stateFlags == (kStarted | kAirlockDefined); }

    // ------------------------------------------------------------ members, in order

    CrewMember roster[kRosterSlots];  // slots 0 .. crewCount-1, no gaps; at most 100 filled
    int32_t stateFlags;               // kStarted | kAirlockDefined when ready
    int32_t crewCount;                // members aboard
    int32_t maxSeats;                 // seat limit, 1 .. 100
    double crewWeightTotal;           // kg aboard
    int32_t loadedLineCount;          // -1 until the first scenario line, then crew lines taken
    int32_t massAccounting;           // 1: weights go into the empty mass; never changed
    int32_t airlockOpen;              // last state read from or written to the link
    int32_t evaSpawnValue;            // handed to the crew vessel spawn; never changed
    char evaMeshName[kMaxEvaMeshChars + 1];
    VECTOR3 evaPosition;              // m, rover frame
    VECTOR3 evaRotation;              // rad
    VECTOR3 ejectPosition;            // m, rover frame
    VECTOR3 ejectRotation;            // rad
    VECTOR3 ejectVelocity;            // m/s, added to an ejected crew vessel
    char emptyText[1];                // what failed text lookups return; never written
    char lastDepartedName[50];        // who last left the rover
    char lastArrivedName[50];         // who last came aboard
    OBJHANDLE vesselHandle;           // the rover
    int32_t linkIndex;                // entry of airlockLinkTable, valid once started
    CrewMember arriving;              // on his way here by transfer when the scenario was saved
    int32_t arrivingCount;            // 1 while arriving holds him
    int32_t carrierCheck;             // 1 from a scenario load until its transfer is settled

    static constexpr int32_t kStarted = 1;         // init succeeded: the link is ours
    static constexpr int32_t kAirlockDefined = 2;  // defineAirlock succeeded

private:
    // The rover's link, or null before a successful init.
    AirlockLink *link() const;
    // Free seats, then (withAux) 0 as aux value.
    void publishSeats(bool withAux) const;
    // Adds or takes off (negative) weight from the rover's empty mass.
    void changeEmptyMass(double kg) const;
    // Lowest slot holding that name, or -1; the name is shorter than 40.
    int32_t findByName(const char *name) const;
    // A name given and shorter than kNameRefusalLength.
    static bool searchableName(const char *name);
    // The member in slot i as a crew vessel shows it: "role-name", or the
    // bare name without a role.
    void displayName(int32_t slot, char (&text)[kDisplayNameBytes]) const;
    // Spawn result to evaMember/ejectMember result; on success the member
    // leaves the roster.
    int32_t finishDeparture(int32_t slot, int32_t spawnResult);
    // The record a member is added with: name cut to 25 characters and
    // sanitised, role cut to 4, numbers clamped as addMember clamps them.
    static void fillMember(CrewMember &m, const char *name, int32_t age, int32_t pulse,
                           int32_t weight, const char *role);
    // The member on his way here by transfer, as he will come aboard; false
    // when there is none.
    bool memberOnItsWay(CrewMember &m) const;
    // After a scenario load: takes the arriving member aboard (2) and
    // removes the transfer crew vessel brought back for this rover; 0 when
    // nobody came aboard.
    int32_t settleLoadedTransfer();
};

// Module-wide: the table entry the next successful start receives. Only
// grows; entries are never given back.
extern int32_t linkCounter;
