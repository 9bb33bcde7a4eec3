// Shared by every test: a scratch working directory laid out like the
// host's installation, so host-style paths resolve inside it.
#pragma once

#include <string>

namespace testsupport {

// A module's file name on this platform: NAME.dll on Windows, NAME.so elsewhere.
#ifdef _WIN32
inline constexpr const char *kModuleSuffix = ".dll";
#else
inline constexpr const char *kModuleSuffix = ".so";
#endif
inline std::string moduleFile(const std::string &stem) { return stem + kModuleSuffix; }

// A relative path as the platform's own path functions write it:
// backslashes on Windows.
inline std::string nativePath(std::string path) {
#ifdef _WIN32
    for (char &c : path)
        if (c == '/') c = '\\';
#endif
    return path;
}

// What the platform's loader says when a module file is missing, is no
// module, or lacks a named export.
#ifdef _WIN32
inline constexpr const char *kLoaderMissingFile = "(error 126)";
inline constexpr const char *kLoaderNotAModule = "(error 193)";
inline constexpr const char *kLoaderMissingExport = "(error 127)";
#else
inline constexpr const char *kLoaderMissingFile = "cannot open shared object file";
inline constexpr const char *kLoaderNotAModule = "invalid ELF header";
inline constexpr const char *kLoaderMissingExport = "undefined symbol: ";
#endif

// The build's runtime folder: Modules/ (the built vessel modules and
// add-on stand-ins) and Config/ (class configurations).
std::string runtimeDir();

// A fresh empty directory that becomes the working directory for the
// object's life; the previous one is restored and the folder removed after.
// What a program printed (standard output and error together) and its exit
// status (-1 when it did not exit normally).
struct HostRun {
    int status;
    std::string output;
};
// Runs program with the arguments through the shell (the command
// interpreter on Windows).
HostRun runProgram(const std::string &program, const std::string &args);

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &path() const { return path_; }

    // Writes a file (parent folders created), path relative to this folder.
    void write(const std::string &relative, const std::string &content) const;
    bool exists(const std::string &relative) const;
    std::string read(const std::string &relative) const;
    // Links the runtime folder's Modules/ and Config/Vessels in, so vessel
    // classes resolve; the crew add-on's presence file is left out.
    void linkRuntime() const;
    // Places the crew add-on's presence file ("Modules/UMmu.dll") and, where
    // the folder has none, the class configuration of its crew vessels
    // ("Config/Vessels/UMmu.cfg", naming no module: plain vessels). On
    // Windows the presence file is a copy of the crew add-on stand-in's
    // module itself.
    void installCrewAddon() const;
    // Places a file of the build here under another name: a hard link, or a
    // copy where the file system has none.
    void placeFile(const std::string &from, const std::string &relative) const;

private:
    std::string path_;
    std::string previous_;
};

}  // namespace testsupport
