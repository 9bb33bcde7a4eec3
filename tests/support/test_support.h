// Shared by every test: a scratch working directory laid out like the
// host's installation, so host-style paths resolve inside it.
#pragma once

#include <string>

namespace testsupport {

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
// Runs program with the arguments through the shell.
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
    // Places the crew add-on's presence file ("Modules/UMmu.dll").
    void installCrewAddon() const;

private:
    std::string path_;
    std::string previous_;
};

}  // namespace testsupport
