// The sound add-on client.
//
// The rover leaves its sound to a separate add-on that the simulator has
// already loaded into its process. After the host has created a rover, the
// rover finds that add-on's module by its file name "OrbiterSound.dll" among
// the loaded modules (it never loads it), looks up its eleven entry points by
// name, asks it for the rover's sound id and switches eight numbered sound
// options off for that id.
//
// Connection failures go to the text log "OrbiterSound_Log.txt" in the
// simulator's working directory: a header when this module creates the file,
// then one entry per failure, at most kMaxSoundLogEntries per module load.
// A log file that cannot be opened, created or appended to costs the entry
// and nothing else: the entry is dropped and not counted, and the rover works
// on (see writeSoundLog).
#pragma once

#include <cstdint>

#include "../host/hostapi.h"
#include "../host/platform.h"

// The add-on's entry points, in the order they are looked up.
enum SoundEntry : int32_t {
    kLoadVesselWave = 0,
    kPlayVesselWave,
    kPlayVesselExclusiveWave,
    kStopVesselWave,
    kIsPlayingVesselWave,
    kIsPlayingRadioVesselWave,
    kSoundOption,        // called: (sound id, option, value) -> int
    kSetFrequency,
    kGetVesselSoundId,   // called: (vessel handle) -> sound id; required, tested last
    kReplaceStockSound,
    kGetVersion,         // the only one not required
    kSoundEntryCount
};

// Exported names of the entry points, indexed by SoundEntry.
extern const char *const kSoundEntryNames[kSoundEntryCount];

// Module-wide client state of the connection, shared by all rovers. Every
// connection attempt overwrites it.
struct SoundLink {
    platform::ModuleHandle module;              // null when not found
    platform::Routine entry[kSoundEntryCount];  // null when not found
};

extern SoundLink soundLink;

// Log entries written since the module was loaded.
extern int32_t soundLogCount;

constexpr int32_t kMaxSoundLogEntries = 101;  // per module load
constexpr int32_t kFirstSoundOption = 1;
constexpr int32_t kLastSoundOption = 17;
constexpr int32_t kFirstSoundId = 0;
constexpr int32_t kLastSoundId = 59;

constexpr const char kSoundAddonFileName[] = "OrbiterSound.dll";
constexpr const char kSoundLogFileName[] = "OrbiterSound_Log.txt";

// Connects to the add-on for the vessel: its sound id from the add-on, or -1
// when the handle is null, the add-on is not loaded or lacks a required entry
// point (each failure writes one log entry).
int32_t connectSoundAddon(OBJHANDLE vesselHandle);

// Sets one of the add-on's numbered options for a sound id: the add-on's
// result, or 0 (no call made) when the add-on is not connected, the option
// is outside 1..17 or the id outside 0..59.
int32_t setSoundOption(int32_t soundId, int32_t option, int32_t value);

// The rover's option switches after connecting: options 5, 6, 7, 1, 13, 14,
// 16 and 17 set to 0, in that order. Results are not looked at; an id of -1
// reaches no add-on.
void switchOffRoverSoundOptions(int32_t soundId);

// Appends one entry: the separator line, then text1 and text2 on lines of
// their own, each skipped when null. Returns 1 when the entry was written
// and counted, 0 when the per-load cap has been reached, -1 when the log
// file could not be opened, created or fully written (the entry is then not
// counted, so a later entry may still be written).
int32_t writeSoundLog(const char *text1, const char *text2);
