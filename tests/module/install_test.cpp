// The install step: `cmake --install` lays the deliverables of either host
// interface flavour, their class configurations and the rover's meshes
// into a host's installation folder, beside what the folder already holds
// and without replacing a mesh that is there already.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

int run(const std::string &command, std::string *output = nullptr) {
    std::string text;
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
    int status = pclose(pipe);
    if (output != nullptr) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Installs into a fresh host folder; an empty component installs the
// configured flavour.
std::string install(const testsupport::ScratchDir &host, const std::string &component) {
    std::string output;
    std::string command = std::string(CMAKE_PROGRAM) + " --install '" + BUILD_DIR + "' --prefix '" + host.path() + "'";
    if (!component.empty()) command += " --component " + component;
    EXPECT_EQ(run(command, &output), 0) << output;
    return output;
}

std::set<std::string> filesIn(const fs::path &dir) {
    std::set<std::string> names;
    if (fs::is_directory(dir))
        for (const auto &entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

bool sameBytes(const fs::path &a, const fs::path &b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::ostringstream sa, sb;
    sa << fa.rdbuf();
    sb << fb.rdbuf();
    return fa && fb && sa.str() == sb.str();
}

struct Flavour {
    const char *component;  // what --component asks for ("" = the configured one)
    const char *moduleDir;  // where the build leaves this flavour's modules
    const char *prefix;     // the module files' prefix in Modules/
    bool crewAddon;         // the crew add-on stand-in comes along (the port has no crew add-on of its own)
};

void PrintTo(const Flavour &f, std::ostream *os) { *os << '"' << f.component << '"'; }

class Install : public ::testing::TestWithParam<Flavour> {};

TEST_P(Install, LaysModulesConfigurationsAndMeshesIntoTheHostFolder) {
    const Flavour f = GetParam();
    testsupport::ScratchDir host;
    host.write("Modules/Other.so", "another vessel's module\n");
    host.write("Meshes/ummu/ummuSCI.msh", "the crew add-on's own suit\n");
    install(host, f.component);

    const fs::path root = host.path();
    const std::string dust = std::string(f.prefix) + "DUSTRIDER1.so", rider = std::string(f.prefix) + "RIDERUMMU.so";
    std::set<std::string> modules{dust, rider, "Other.so"};
    if (f.crewAddon) modules.insert("libUMmu.so");
    EXPECT_EQ(filesIn(root / "Modules"), modules);
    EXPECT_TRUE(sameBytes(root / "Modules" / dust, fs::path(f.moduleDir) / dust));
    EXPECT_TRUE(sameBytes(root / "Modules" / rider, fs::path(f.moduleDir) / rider));
    EXPECT_EQ(host.read("Modules/Other.so"), "another vessel's module\n");
    EXPECT_EQ(host.read("Meshes/ummu/ummuSCI.msh"), "the crew add-on's own suit\n") << "a mesh already there is kept";

    EXPECT_EQ(host.read("Config/Vessels/DUSTRIDER.cfg"), "ClassName = DUSTRIDER\nModule = DUSTRIDER1\n");
    EXPECT_EQ(host.read("Config/Vessels/RIDERUMMU.cfg"), "ClassName = RIDERUMMU\nModule = RIDERUMMU\n");
    for (const char *mesh : {"DUSTRIDER1", "RIDER1", "UmmuRid1TECH", "regolith9manrid", "ummu/ummu", "ummu/regolith9evaB"})
        EXPECT_TRUE(sameBytes(root / "Meshes" / (std::string(mesh) + ".msh"),
                              fs::path(testsupport::runtimeDir()) / "Meshes" / (std::string(mesh) + ".msh")))
            << mesh;

    // The crew add-on stand-in: its module, its class file and the meshes its
    // crew vessels may wear besides the rover's suits.
    EXPECT_EQ(sameBytes(root / "Modules" / "libUMmu.so", fs::path(f.moduleDir) / "libUMmu.so"), f.crewAddon);
    EXPECT_EQ(host.exists("Config/Vessels/UMmu.cfg"), f.crewAddon);
    if (f.crewAddon) {
        EXPECT_EQ(host.read("Config/Vessels/UMmu.cfg"), "ClassName = UMmu\nModule = UMmu\n");
    }
    for (const char *mesh : {"mmu", "UMmu/UMMu"})
        EXPECT_EQ(sameBytes(root / "Meshes" / (std::string(mesh) + ".msh"),
                            fs::path(CREW_ADDON_MESH_DIR) / (std::string(mesh) + ".msh")),
                  f.crewAddon)
            << mesh;
}

INSTANTIATE_TEST_SUITE_P(Flavours, Install,
                         ::testing::Values(Flavour{"port", PORT_MODULE_DIR, "lib", true},
                                           Flavour{"windows", WINDOWS_MODULE_DIR, "", false},
                                           // the flavour this build is configured with
#if CONFIGURED_FLAVOUR_PORT
                                           Flavour{"", PORT_MODULE_DIR, "lib", true}),
#else
                                           Flavour{"", WINDOWS_MODULE_DIR, "", false}),
#endif
                         [](const auto &info) {
                             return std::string(*info.param.component ? info.param.component : "configured");
                         });

// What the Windows flavour installs runs as it lies in the stand-in host.
TEST(Install, TheInstalledModulesRunFromTheHostFolder) {
    testsupport::ScratchDir host;
    install(host, "windows");
    host.write("two.scn",
               "BEGIN_SHIPS\nDust:DUSTRIDER\n  STATUS Landed\nEND\nRider:RIDERUMMU\n  STATUS Landed\n  POS 5 0 0\nEND\n"
               "END_SHIPS\n");
    std::string output;
    EXPECT_EQ(run(std::string(SIMHOST_PROGRAM) + " --root='" + host.path() + "' --scenariox=two.scn --maxframes=5",
                  &output),
              0)
        << output;
    EXPECT_NE(output.find("created Dust (DUSTRIDER)"), std::string::npos) << output;
    EXPECT_NE(output.find("created Rider (RIDERUMMU)"), std::string::npos) << output;
}

}  // namespace
