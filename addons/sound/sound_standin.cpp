// The sound add-on stand-in: a shared library with the eleven entry points
// the rover looks up by name, plain C names. It hands out sound ids 0..59,
// one per vessel handle, keeps what the other entry points are told, and
// records every "SoundOption3" call in order so that tests and the stand-in
// host's report can read them back through the SoundStandIn* queries below.
//
// The build places it as "OrbiterSound.so": on this platform the module's
// search for the loaded module "OrbiterSound.dll" also matches a loaded
// shared library of the same stem ending ".so" (letter case ignored).
//
// Variants for the tests leave out one entry point each, chosen by a compile
// definition: SOUND_STANDIN_WITHOUT_GET_VERSION ("GetVersionOBSound3"),
// SOUND_STANDIN_WITHOUT_SET_FREQUENCY ("SetFrequency"),
// SOUND_STANDIN_WITHOUT_SOUND_ID ("GetVesselSoundID3").
#include <array>
#include <cstddef>
#include <cstdio>
#include <vector>

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kSoundIds = 60;    // ids 0 .. 59
constexpr int kOptions = 18;     // option numbers 0 .. 17 kept; the add-on knows 1 .. 17
constexpr int kWaves = 64;       // wave slots per sound id

struct OptionCall {
    int soundId, option, value;
};

struct VesselSounds {
    void *vessel = nullptr;  // the handle this id was given to
    std::array<int, kOptions> options{};
    std::array<bool, kWaves> loaded{};
    std::array<bool, kWaves> playing{};
    std::array<int, kWaves> frequency{};
};

struct StandIn {
    std::array<VesselSounds, kSoundIds> ids{};
    int idsGiven = 0;
    int soundIdCalls = 0;
    int replacedStock = 0;
    std::vector<OptionCall> optionCalls;
};

StandIn state;

VesselSounds *sounds(int soundId) {
    if (soundId < 0 || soundId >= kSoundIds || soundId >= state.idsGiven) return nullptr;
    return &state.ids[static_cast<std::size_t>(soundId)];
}

bool validWave(int wave) { return wave >= 0 && wave < kWaves; }

}  // namespace

// ---------------------------------------------------------------- entry points

STANDIN_EXPORT int LoadVesselWaveOBSound3(int soundId, int wave, const char *fileName) {
    VesselSounds *s = sounds(soundId);
    if (s == nullptr || !validWave(wave) || fileName == nullptr || fileName[0] == '\0') return 0;
    s->loaded[static_cast<std::size_t>(wave)] = true;
    return 1;
}

static int play(int soundId, int wave, bool exclusive) {
    VesselSounds *s = sounds(soundId);
    if (s == nullptr || !validWave(wave) || !s->loaded[static_cast<std::size_t>(wave)]) return 0;
    if (exclusive) s->playing.fill(false);
    s->playing[static_cast<std::size_t>(wave)] = true;
    return 1;
}

STANDIN_EXPORT int PlayVesselWaveOBSound3(int soundId, int wave, int /*mode*/, int /*volume*/) {
    return play(soundId, wave, false);
}

STANDIN_EXPORT int PlayVesselExclusiveWaveOBSound3(int soundId, int wave, int /*mode*/,
                                                   int /*volume*/) {
    return play(soundId, wave, true);
}

STANDIN_EXPORT int StopVesselWave3(int soundId, int wave) {
    VesselSounds *s = sounds(soundId);
    if (s == nullptr || !validWave(wave)) return 0;
    s->playing[static_cast<std::size_t>(wave)] = false;
    return 1;
}

STANDIN_EXPORT int IsPlayingVesselWave3(int soundId, int wave) {
    VesselSounds *s = sounds(soundId);
    return s != nullptr && validWave(wave) && s->playing[static_cast<std::size_t>(wave)] ? 1 : 0;
}

// The stand-in has no radio channel: nothing ever plays there.
STANDIN_EXPORT int IsPlayingRadioVesselWave(int /*soundId*/) { return 0; }

// Every call is recorded, valid or not: the record shows what reached the add-on.
STANDIN_EXPORT int SoundOption3(int soundId, int option, int value) {
    state.optionCalls.push_back({soundId, option, value});
    VesselSounds *s = sounds(soundId);
    if (s == nullptr || option < 1 || option >= kOptions) return 0;
    s->options[static_cast<std::size_t>(option)] = value;
    return 1;
}

#ifndef SOUND_STANDIN_WITHOUT_SET_FREQUENCY
STANDIN_EXPORT int SetFrequency(int soundId, int wave, int frequencyHz) {
    VesselSounds *s = sounds(soundId);
    if (s == nullptr || !validWave(wave) || frequencyHz < 0) return 0;
    s->frequency[static_cast<std::size_t>(wave)] = frequencyHz;
    return 1;
}
#endif

// The same handle keeps its id; a new handle gets the next free one; -1 for
// a null handle or when all 60 are given out.
#ifndef SOUND_STANDIN_WITHOUT_SOUND_ID
STANDIN_EXPORT int GetVesselSoundID3(void *vessel) {
    ++state.soundIdCalls;
    if (vessel == nullptr) return -1;
    for (int id = 0; id < state.idsGiven; ++id)
        if (state.ids[static_cast<std::size_t>(id)].vessel == vessel) return id;
    if (state.idsGiven == kSoundIds) return -1;
    state.ids[static_cast<std::size_t>(state.idsGiven)].vessel = vessel;
    return state.idsGiven++;
}
#endif

STANDIN_EXPORT int ReplaceStockOBSound3(int soundId, const char *fileName, int /*stockNumber*/) {
    if (sounds(soundId) == nullptr || fileName == nullptr) return 0;
    ++state.replacedStock;
    return 1;
}

#ifndef SOUND_STANDIN_WITHOUT_GET_VERSION
STANDIN_EXPORT int GetVersionOBSound3() {
    constexpr int kVersion = 350;  // the add-on version this stand-in reports
    return kVersion;
}
#endif

// ---------------------------------------------------------------- queries for tests and reports

// "SoundOption3" calls received so far.
STANDIN_EXPORT int SoundStandInOptionCallCount() { return static_cast<int>(state.optionCalls.size()); }

// The call at index (0 = first): 1 and the three arguments, or 0 past the end.
STANDIN_EXPORT int SoundStandInOptionCall(int index, int *soundId, int *option, int *value) {
    if (index < 0 || static_cast<std::size_t>(index) >= state.optionCalls.size()) return 0;
    const OptionCall &call = state.optionCalls[static_cast<std::size_t>(index)];
    if (soundId != nullptr) *soundId = call.soundId;
    if (option != nullptr) *option = call.option;
    if (value != nullptr) *value = call.value;
    return 1;
}

// Current value of an option for an id given out, or -1.
STANDIN_EXPORT int SoundStandInOptionValue(int soundId, int option) {
    VesselSounds *s = sounds(soundId);
    if (s == nullptr || option < 1 || option >= kOptions) return -1;
    return s->options[static_cast<std::size_t>(option)];
}

// "GetVesselSoundID3" calls received so far.
STANDIN_EXPORT int SoundStandInSoundIdCallCount() { return state.soundIdCalls; }

// The vessel handle an id was given to, or null.
STANDIN_EXPORT void *SoundStandInVessel(int soundId) {
    VesselSounds *s = sounds(soundId);
    return s != nullptr ? s->vessel : nullptr;
}

// The stand-in host's run report: every "SoundOption3" call, in order, then
// the vessel handle each sound id was given to.
STANDIN_EXPORT void SimHostReport(void (*line)(const char *text, void *context), void *context) {
    if (line == nullptr) return;
    char text[96];
    std::snprintf(text, sizeof text, "%zu SoundOption3 calls", state.optionCalls.size());
    line(text, context);
    for (const OptionCall &call : state.optionCalls) {
        std::snprintf(text, sizeof text, "SoundOption3(id %d, option %d, value %d)", call.soundId,
                      call.option, call.value);
        line(text, context);
    }
    for (int id = 0; id < state.idsGiven; ++id) {
        std::snprintf(text, sizeof text, "sound id %d: vessel %p", id, state.ids[static_cast<std::size_t>(id)].vessel);
        line(text, context);
    }
}
