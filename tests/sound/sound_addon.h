// A sound add-on stand-in loaded into the test process, as the host loads
// its plug-ins, with its record of "SoundOption3" calls.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "sim/library.h"

namespace soundtest {

// Built file of each stand-in variant, set by the build.
inline const char *const kFullAddon = SOUND_STANDIN_FULL;
inline const char *const kAddonWithoutVersion = SOUND_STANDIN_NO_VERSION;
inline const char *const kAddonWithoutFrequency = SOUND_STANDIN_NO_FREQUENCY;
inline const char *const kAddonWithoutSoundId = SOUND_STANDIN_NO_SOUND_ID;

struct OptionCall {
    int soundId, option, value;
    bool operator==(const OptionCall &) const = default;
};

// The stand-in's queries, found in a loaded copy of it.
class AddonRecord {
public:
    explicit AddonRecord(void *handle) : handle_(handle) {}

    std::vector<OptionCall> optionCalls() const {
        auto count = query<int (*)()>("SoundStandInOptionCallCount");
        auto call = query<int (*)(int, int *, int *, int *)>("SoundStandInOptionCall");
        std::vector<OptionCall> calls;
        for (int i = 0, n = count(); i < n; ++i) {
            OptionCall c{};
            if (call(i, &c.soundId, &c.option, &c.value) != 1) throw std::runtime_error("record");
            calls.push_back(c);
        }
        return calls;
    }
    int soundIdCalls() const { return query<int (*)()>("SoundStandInSoundIdCallCount")(); }
    void *vesselOf(int soundId) const { return query<void *(*)(int)>("SoundStandInVessel")(soundId); }

protected:
    void *handle() const { return handle_; }
    void reset() { handle_ = nullptr; }

private:
    template <typename F>
    F query(const char *name) const {
        void *sym = sim::library::symbol(handle_, name);
        if (sym == nullptr) throw std::runtime_error(std::string("stand-in lacks ") + name);
        return reinterpret_cast<F>(sym);
    }
    void *handle_;
};

// Loads a stand-in into the test process for the object's life; unload()
// may end that earlier.
class LoadedAddon : public AddonRecord {
public:
    explicit LoadedAddon(const char *path) : AddonRecord(open(path)) {}
    ~LoadedAddon() { unload(); }
    LoadedAddon(const LoadedAddon &) = delete;
    LoadedAddon &operator=(const LoadedAddon &) = delete;

    void unload() {
        std::string ignored;
        if (handle() != nullptr) sim::library::close(handle(), ignored);
        reset();
    }

private:
    static void *open(const char *path) {
        std::string message;
        void *handle = sim::library::open(path, message);
        if (handle == nullptr) throw std::runtime_error(message);
        return handle;
    }
};

// A text file's content with the platform's line ends as "\n": the log is
// a text file, with "\r\n" line ends on Windows.
inline std::string asText(const std::string &bytes) {
#ifdef _WIN32
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
    return text;
#else
    return bytes;
#endif
}

// What the log holds after the connection wrote entries with these first
// texts into a file it created.
inline std::string logWithEntries(const std::vector<std::string> &texts) {
    std::string log = "Orbiter Sound Log Started\n*****************************\n\n";
    for (const std::string &text : texts)
        log += "--------------------------------------\n" + text + "\n\n";
    return log;
}

inline constexpr char kErrNotInstalled[] =
    "ERR01= Vessel->ConnectToOrbiterSoundDLL3: Unable to connect to OrbiterSound 3.5 - not "
    "installed or activated";
inline constexpr char kErrNullHandle[] =
    "ERR01= Vessel->ConnectToOrbiterSoundDLL3: A vessel passed a NULL handle to this function";
inline constexpr char kErrMissingRoutines[] =
    "ERR02= ConnectToOrbiterSoundDLL3: Unable to find routines missing OrbiterSound3.5 ?";
inline constexpr char kErrMissingSoundId[] =
    "ERR03= unable to connect to GetMyID, Older OrbiterSound.dll ?";

inline const char *const kLogFile = "OrbiterSound_Log.txt";

}  // namespace soundtest
