#include "sound_link.h"

#include <cstdio>

const char *const kSoundEntryNames[kSoundEntryCount] = {
    "LoadVesselWaveOBSound3",
    "PlayVesselWaveOBSound3",
    "PlayVesselExclusiveWaveOBSound3",
    "StopVesselWave3",
    "IsPlayingVesselWave3",
    "IsPlayingRadioVesselWave",
    "SoundOption3",
    "SetFrequency",
    "GetVesselSoundID3",
    "ReplaceStockOBSound3",
    "GetVersionOBSound3",
};

SoundLink soundLink = {};
int32_t soundLogCount = 0;

namespace {

using SoundOptionRoutine = int (*)(int soundId, int option, int value);
using GetVesselSoundIdRoutine = int (*)(OBJHANDLE vessel);

constexpr const char kErrNullHandle[] =
    "ERR01= Vessel->ConnectToOrbiterSoundDLL3: A vessel passed a NULL handle to this function";
constexpr const char kErrNotLoaded[] =
    "ERR01= Vessel->ConnectToOrbiterSoundDLL3: Unable to connect to OrbiterSound 3.5 - not "
    "installed or activated";
constexpr const char kErrMissingRoutines[] =
    "ERR02= ConnectToOrbiterSoundDLL3: Unable to find routines missing OrbiterSound3.5 ?";
constexpr const char kErrMissingSoundId[] =
    "ERR03= unable to connect to GetMyID, Older OrbiterSound.dll ?";

constexpr const char kLogHeader[] = "Orbiter Sound Log Started\n*****************************\n\n";
constexpr const char kLogSeparator[] = "--------------------------------------";

// The connection always logs an empty second text, so its entries end with
// an empty line.
void logConnectionFailure(const char *text) { writeSoundLog(text, ""); }

bool requiredForConnection(int32_t entry) {
    // The sound id routine is required too, but tested on its own afterwards.
    return entry != kGetVersion && entry != kGetVesselSoundId;
}

// Makes sure the log exists, creating it with its header. False when it can
// be neither opened nor created.
bool openOrCreateLog() {
    std::FILE *file = platform::openHostFile(kSoundLogFileName, "r+t");
    if (file == nullptr) {
        file = platform::openHostFile(kSoundLogFileName, "w+t");
        if (file == nullptr) return false;
        // A header that fails to land leaves a file without one; appending
        // below still decides whether the entry counts.
        std::fprintf(file, "%s", kLogHeader);
    }
    std::fclose(file);
    return true;
}

}  // namespace

int32_t connectSoundAddon(OBJHANDLE vesselHandle) {
    if (vesselHandle == nullptr) {
        logConnectionFailure(kErrNullHandle);
        return -1;
    }
    soundLink.module = platform::findLoadedModule(kSoundAddonFileName);
    if (soundLink.module == nullptr) {
        // Keep no addresses of an earlier lookup: they could belong to a
        // module that is gone.
        for (platform::Routine &routine : soundLink.entry) routine = nullptr;
        logConnectionFailure(kErrNotLoaded);
        return -1;
    }
    for (int32_t i = 0; i < kSoundEntryCount; ++i)
        soundLink.entry[i] = platform::findRoutine(soundLink.module, kSoundEntryNames[i]);
    for (int32_t i = 0; i < kSoundEntryCount; ++i) {
        if (requiredForConnection(i) && soundLink.entry[i] == nullptr) {
            logConnectionFailure(kErrMissingRoutines);
            return -1;
        }
    }
    if (soundLink.entry[kGetVesselSoundId] == nullptr) {
        logConnectionFailure(kErrMissingSoundId);
        return -1;
    }
    auto getSoundId = reinterpret_cast<GetVesselSoundIdRoutine>(soundLink.entry[kGetVesselSoundId]);
    return getSoundId(vesselHandle);
}

int32_t setSoundOption(int32_t soundId, int32_t option, int32_t value) {
    if (soundLink.entry[kSoundOption] == nullptr) return 0;
    if (option < kFirstSoundOption || option > kLastSoundOption) return 0;
    if (soundId < kFirstSoundId || soundId > kLastSoundId) return 0;
    auto soundOption = reinterpret_cast<SoundOptionRoutine>(soundLink.entry[kSoundOption]);
    return soundOption(soundId, option, value);
}

void switchOffRoverSoundOptions(int32_t soundId) {
    static constexpr int32_t kOptionsOff[] = {5, 6, 7, 1, 13, 14, 16, 17};
    for (int32_t option : kOptionsOff) setSoundOption(soundId, option, 0);
}

int32_t writeSoundLog(const char *text1, const char *text2) {
    if (soundLogCount >= kMaxSoundLogEntries) return 0;
    if (!openOrCreateLog()) return -1;
    std::FILE *file = platform::openHostFile(kSoundLogFileName, "a+t");
    if (file == nullptr) return -1;
    bool written = std::fprintf(file, "%s\n", kLogSeparator) >= 0;
    if (text1 != nullptr) written = std::fprintf(file, "%s\n", text1) >= 0 && written;
    if (text2 != nullptr) written = std::fprintf(file, "%s\n", text2) >= 0 && written;
    // Buffered bytes reach the file at close; only then is the entry known written.
    written = std::fclose(file) == 0 && written;
    if (!written) return -1;
    ++soundLogCount;
    return 1;
}
