#include "test_support.h"

#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

std::string runtimeDir() { return ROVER_RUNTIME_DIR; }

HostRun runProgram(const std::string &program, const std::string &args) {
    std::string command = program + " " + args + " 2>&1";
    HostRun run{-1, {}};
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.output.append(buf, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ScratchDir::ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "rover-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    previous_ = fs::current_path().string();
    fs::current_path(path_);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    fs::current_path(previous_, ec);
    fs::remove_all(path_, ec);
}

void ScratchDir::write(const std::string &relative, const std::string &content) const {
    fs::path p = fs::path(path_) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

bool ScratchDir::exists(const std::string &relative) const {
    return fs::exists(fs::path(path_) / relative);
}

std::string ScratchDir::read(const std::string &relative) const {
    std::ifstream in(fs::path(path_) / relative, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void ScratchDir::linkRuntime() const {
    fs::path modules = fs::path(path_) / "Modules";
    fs::create_directories(modules);
    for (const auto &entry : fs::directory_iterator(fs::path(runtimeDir()) / "Modules")) {
        // Whether the crew add-on is installed is each test's own choice.
        if (strcasecmp(entry.path().filename().c_str(), "UMmu.dll") == 0) continue;
        fs::create_symlink(entry.path(), modules / entry.path().filename());
    }
    // Config/ itself stays local: exchange files are written there.
    fs::path config = fs::path(path_) / "Config";
    fs::create_directories(config);
    fs::create_directory_symlink(fs::path(runtimeDir()) / "Config" / "Vessels", config / "Vessels");
}

void ScratchDir::installCrewAddon() const { write("Modules/UMmu.dll", "crew add-on stand-in\n"); }

}  // namespace testsupport
