#include "test_support.h"

#include "scratch_folder.h"

#ifndef _WIN32
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

std::string runtimeDir() { return ROVER_RUNTIME_DIR; }

#ifdef _WIN32

HostRun runProgram(const std::string &program, const std::string &args) {
    // The command interpreter takes the program in its native form; the
    // outer quotes keep its own quote handling from eating the inner ones.
    std::string native = program;
    for (char &c : native)
        if (c == '/') c = '\\';
    std::string command = "\"\"" + native + "\" " + args + " 2>&1\"";
    HostRun run{-1, {}};
    FILE *pipe = _popen(command.c_str(), "rb");
    if (pipe == nullptr) return run;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.output.append(buf, n);
    run.status = _pclose(pipe);
    // Text as the programs wrote it, line ends as on every platform.
    std::string text;
    for (size_t i = 0; i < run.output.size(); ++i)
        if (!(run.output[i] == '\r' && i + 1 < run.output.size() && run.output[i + 1] == '\n')) text += run.output[i];
    run.output = text;
    return run;
}

namespace {

bool sameNameIgnoringCase(const std::string &a, const char *b) {
    std::string lower(b);
    if (a.size() != lower.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(lower[i])))
            return false;
    return true;
}

}  // namespace

#else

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

namespace {

bool sameNameIgnoringCase(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

#endif

namespace {

std::string newScratchFolder() {
#ifdef ROVER_SCRATCH_ROOT
    // The Windows build's are in its build folder: the paths the build
    // gives the tests name the same drive.
    const fs::path root = ROVER_SCRATCH_ROOT;
#else
    const fs::path root = fs::temp_directory_path();
#endif
    std::string path = makeScratchFolder(root, "rover-test");
    if (path.empty()) throw std::runtime_error("cannot create a scratch folder");
    return path;
}

}  // namespace

ScratchDir::ScratchDir() {
    path_ = newScratchFolder();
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

void ScratchDir::placeFile(const std::string &from, const std::string &relative) const {
    fs::path to = fs::path(path_) / relative;
    fs::create_directories(to.parent_path());
#ifdef _WIN32
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (ec) fs::copy_file(from, to);
#else
    fs::create_symlink(from, to);
#endif
}

void ScratchDir::linkRuntime() const {
    fs::path modules = fs::path(path_) / "Modules";
    fs::create_directories(modules);
    for (const auto &entry : fs::directory_iterator(fs::path(runtimeDir()) / "Modules")) {
        // Whether the crew add-on is installed is each test's own choice.
        if (sameNameIgnoringCase(entry.path().filename().string(), "UMmu.dll")) continue;
        placeFile(entry.path().string(), "Modules/" + entry.path().filename().string());
    }
    // Config/ itself stays local: exchange files are written there.
    fs::path config = fs::path(path_) / "Config";
    fs::create_directories(config);
#ifdef _WIN32
    fs::copy(fs::path(runtimeDir()) / "Config" / "Vessels", config / "Vessels", fs::copy_options::recursive);
#else
    fs::create_directory_symlink(fs::path(runtimeDir()) / "Config" / "Vessels", config / "Vessels");
#endif
}

void ScratchDir::installCrewAddon() const {
#ifdef _WIN32
    // A copy of its own, not a link: Windows removes no name of a file that
    // another test holds open (the rover opens it to see the add-on is there),
    // and tests remove it to take the add-on away.
    fs::create_directories(fs::path(path_) / "Modules");
    fs::copy_file(runtimeDir() + "/Modules/UMmu.dll", fs::path(path_) / "Modules/UMmu.dll");
#else
    write("Modules/UMmu.dll", "crew add-on stand-in\n");
#endif
    // A linked runtime brings the stand-in's own configuration; it is kept.
    if (!exists("Config/Vessels/UMmu.cfg")) write("Config/Vessels/UMmu.cfg", "ClassName = UMmu\n");
}

}  // namespace testsupport
