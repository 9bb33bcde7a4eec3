// The deliverables built for the host's Linux port, checked without the
// port: every undefined reference must be a symbol the port's executable
// exports (host/port-symbols.txt, mangled names), the language runtime or the
// platform. A declaration of ours that differs from the port's in one type
// mangles differently and shows up here as a name the port does not export,
// which the port's loader would refuse.
//
// This program links no host, so any other name it can resolve in its own
// process comes from the runtime or the platform.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

std::string commandOutput(const std::string &command) {
    const testsupport::HostRun run = testsupport::runProgram(command, "");
    EXPECT_EQ(run.status, 0) << command << "\n" << run.output;
    return run.output;
}

struct Symbol {
    char kind;         // nm's letter: T, U, w, ...
    std::string name;  // mangled, without its version
};

std::vector<Symbol> dynamicSymbols(const std::string &file, const char *which) {
    std::string text = commandOutput(std::string(NM_PROGRAM) + " -D " + which + " '" + file + "'");
    std::vector<Symbol> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // 16 columns of address (blank when undefined), a space, the kind, a space, the name.
        if (line.size() < 20 || line[16] != ' ' || line[18] != ' ') continue;
        std::string name = line.substr(19);
        out.push_back({line[17], name.substr(0, name.find('@'))});
    }
    return out;
}

// The mangled names of the port's interface.
const std::set<std::string> &portInterface() {
    static const std::set<std::string> names = [] {
        std::set<std::string> out;
        std::ifstream in(PORT_SYMBOLS_FILE);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            out.insert(line.substr(0, line.find('\t')));
        }
        return out;
    }();
    return names;
}

bool isRuntimeOrPlatform(const Symbol &s) {
    // The loader's optional hooks, weak and usually absent.
    if (s.kind == 'w' && (s.name.rfind("_ITM_", 0) == 0 || s.name == "__gmon_start__")) return true;
    return dlsym(RTLD_DEFAULT, s.name.c_str()) != nullptr;
}

// Every undefined reference of the module that is neither port interface,
// nor runtime, nor platform.
std::vector<std::string> referencesOutsideThePort(const std::string &module) {
    std::vector<std::string> outside;
    for (const Symbol &s : dynamicSymbols(module, "--undefined-only"))
        if (portInterface().count(s.name) == 0 && !isRuntimeOrPlatform(s)) outside.push_back(s.name);
    return outside;
}

std::string portModule(const std::string &name) { return std::string(PORT_MODULE_DIR) + "/lib" + name + ".so"; }

class PortDeliverable : public ::testing::TestWithParam<const char *> {};

TEST_P(PortDeliverable, TakesOnlyThePortsInterfaceRuntimeAndPlatform) {
    ASSERT_GT(portInterface().size(), 800u) << PORT_SYMBOLS_FILE;
    const std::string module = portModule(GetParam());
    int fromPort = 0;
    for (const Symbol &s : dynamicSymbols(module, "--undefined-only")) fromPort += portInterface().count(s.name);
    EXPECT_GT(fromPort, 20) << "the module should reach the host through its interface";
    EXPECT_EQ(referencesOutsideThePort(module), std::vector<std::string>{});
}

TEST_P(PortDeliverable, ExportsTheThreeEntryPointsAndNamesNoHostLibrary) {
    const std::string module = portModule(GetParam());
    std::set<std::string> exported;
    for (const Symbol &s : dynamicSymbols(module, "--defined-only")) exported.insert(s.name);
    EXPECT_EQ(exported, (std::set<std::string>{"GetModuleVersion", "ovcExit", "ovcInit"}));

    std::istringstream dynamic(commandOutput(std::string(READELF_PROGRAM) + " -d '" + module + "'"));
    for (std::string line; std::getline(dynamic, line);) {
        EXPECT_EQ(line.find("PATH)"), std::string::npos) << "a run path: " << line;
        size_t open = line.find("Shared library: [");
        if (open == std::string::npos) continue;
        std::string library = line.substr(open + 17, line.find(']', open) - open - 17);
        bool allowed = false;
        for (const char *prefix : {"libstdc++.so", "libgcc_s.so", "libc.so", "libm.so", "libdl.so", "libasan.so",
                                   "libubsan.so", "ld-linux"})
            allowed = allowed || library.rfind(prefix, 0) == 0;
        EXPECT_TRUE(allowed) << "needs a library that is neither runtime nor platform: " << library;
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, PortDeliverable, ::testing::Values("DUSTRIDER1", "RIDERUMMU"));

// The crew add-on stand-in built for the port, which the install lays beside
// the rover: the port loads it like any vessel module.
TEST(PortCrewAddon, TakesOnlyThePortsInterfaceRuntimeAndPlatform) {
    const std::string module = portModule("UMmu");
    int fromPort = 0;
    std::set<std::string> exported;
    for (const Symbol &s : dynamicSymbols(module, "--undefined-only")) fromPort += portInterface().count(s.name);
    for (const Symbol &s : dynamicSymbols(module, "--defined-only")) exported.insert(s.name);
    EXPECT_GT(fromPort, 10) << "the module should reach the host through its interface";
    EXPECT_EQ(referencesOutsideThePort(module), std::vector<std::string>{});
    for (const char *entry : {"ovcInit", "ovcExit", "GetModuleVersion"}) EXPECT_EQ(exported.count(entry), 1u) << entry;
}

// The check has teeth: the same module built against the Windows SDK's
// declarations takes an untyped object handle and a DWORD channel, names the
// port does not export, and is refused by name.
TEST(PortBoundaryCheck, RefusesTheWindowsFlavourOfTheSameModule) {
    std::vector<std::string> outside = referencesOutsideThePort(std::string(WINDOWS_MODULE_DIR) + "/DUSTRIDER1.so");
    auto has = [&](const char *name) { return std::find(outside.begin(), outside.end(), name) != outside.end(); };
    EXPECT_TRUE(has("_ZN7VESSEL2C2EPvi")) << "VESSEL2::VESSEL2(void*, int)";
    EXPECT_TRUE(has("_ZNK6VESSEL13SetIDSChannelEPvj")) << "VESSEL::SetIDSChannel(void*, unsigned int)";
    EXPECT_FALSE(has("_ZNK6VESSEL7SetSizeEd")) << "the same in both flavours";
    EXPECT_FALSE(has("strlen"));
}

}  // namespace
