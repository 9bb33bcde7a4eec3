// The module boundary, checked on the built libraries: each deliverable
// exports exactly its three entry points, and everything it takes from
// outside is the host interface, the language runtime or the platform.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

struct Symbol {
    char kind;         // nm's letter: T, U, w, ...
    std::string name;  // demangled, with its version if any
};

// What a command printed; the test fails when it does not exit 0.
std::string commandOutput(const std::string &command, int expectedStatus = 0) {
    const testsupport::HostRun run = testsupport::runProgram(command, "");
    EXPECT_EQ(run.status, expectedStatus) << command << "\n" << run.output;
    return run.output;
}

std::vector<Symbol> dynamicSymbols(const std::string &file, const char *which) {
    std::string text = commandOutput(std::string(NM_PROGRAM) + " -D -C " + which + " '" + file + "'");
    std::vector<Symbol> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // 16 columns of address (blank when undefined), a space, the kind, a space, the name.
        if (line.size() < 20 || line[16] != ' ' || line[18] != ' ') continue;
        out.push_back({line[17], line.substr(19)});
    }
    return out;
}

bool startsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

bool isHostInterface(const std::string &s) {
    for (const char *p : {"VESSEL::", "VESSEL2::", "oapi", "InitLib(", "Date2Int("})
        if (startsWith(s, p)) return true;
    return s == "typeinfo for VESSEL2" || s == "vtable for VESSEL2";
}

bool isLanguageRuntime(const std::string &s) {
    for (const char *v : {"@GLIBCXX_", "@CXXABI_", "@GCC_"})
        if (s.find(v) != std::string::npos) return true;
    for (const char *p : {"std::", "operator new", "operator delete", "__cxa_", "__gxx_personality", "_Unwind_",
                          "vtable for __cxxabiv1::", "typeinfo for std::", "_ITM_", "__gmon_start__",
                          // the sanitizer runtime, in sanitizer builds
                          "__asan", "__ubsan", "__lsan", "__sanitizer"})
        if (startsWith(s, p)) return true;
    return false;
}

// A C function of the system's libraries: versioned by the C library, or (in
// sanitizer builds, whose runtime intercepts them) a plain C name that the
// process resolves outside the stand-in host.
bool isPlatform(const std::string &s) {
    if (s.find("@GLIBC_") != std::string::npos) return true;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    void *sym = dlsym(RTLD_DEFAULT, s.c_str());
    Dl_info info;
    if (sym == nullptr || dladdr(sym, &info) == 0 || info.dli_fname == nullptr) return false;
    return std::string(info.dli_fname).find("simhost") == std::string::npos;
}

std::string modulePath(const char *name) { return testsupport::runtimeDir() + "/Modules/" + name + ".so"; }

class Boundary : public ::testing::TestWithParam<const char *> {};

TEST_P(Boundary, ExportsExactlyTheThreeEntryPoints) {
    std::set<std::string> exported;
    for (const Symbol &s : dynamicSymbols(modulePath(GetParam()), "--defined-only")) exported.insert(s.name);
    EXPECT_EQ(exported, (std::set<std::string>{"GetModuleVersion", "ovcExit", "ovcInit"}));
}

TEST_P(Boundary, TakesOnlyHostInterfaceRuntimeAndPlatformSymbols) {
    std::vector<Symbol> undefined = dynamicSymbols(modulePath(GetParam()), "--undefined-only");
    ASSERT_FALSE(undefined.empty());
    int hostCalls = 0;
    for (const Symbol &s : undefined) {
        bool host = isHostInterface(s.name);
        hostCalls += host;
        EXPECT_TRUE(host || isLanguageRuntime(s.name) || isPlatform(s.name)) << "reaches outside the boundary: " << s.name;
        EXPECT_FALSE(startsWith(s.name, "sim::") || startsWith(s.name, "Vessel::")) << s.name;
    }
    EXPECT_GT(hostCalls, 0);
}

// A real host provides the interface from its own executable: a module that
// named the stand-in host's library, or a run path into our build tree, would
// fail to load there or bring a second host into the process.
TEST_P(Boundary, NamesNoHostLibraryAndNoRunPath) {
    std::string dynamic = commandOutput(std::string(READELF_PROGRAM) + " -d '" + modulePath(GetParam()) + "'");
    std::istringstream in(dynamic);
    int needed = 0;
    for (std::string line; std::getline(in, line);) {
        EXPECT_EQ(line.find("PATH)"), std::string::npos) << "a run path: " << line;
        size_t open = line.find("Shared library: [");
        if (open == std::string::npos) continue;
        ++needed;
        std::string library = line.substr(open + 17, line.find(']', open) - open - 17);
        bool allowed = false;
        for (const char *prefix : {"libstdc++.so", "libgcc_s.so", "libc.so", "libm.so", "libdl.so", "libasan.so",
                                   "libubsan.so", "ld-linux"})
            allowed = allowed || startsWith(library, prefix);
        EXPECT_TRUE(allowed) << "needs a library that is neither runtime nor platform: " << library;
    }
    EXPECT_GT(needed, 0);
}

// Copied alone into a folder of its own, with only its class configuration,
// the module loads and runs in the stand-in host's program.
TEST_P(Boundary, LoadsAloneFromAFreshFolder) {
    namespace fs = std::filesystem;
    const std::string className = std::string(GetParam()) == "DUSTRIDER1" ? "DUSTRIDER" : "RIDERUMMU";
    testsupport::ScratchDir dir;
    fs::create_directories(fs::path(dir.path()) / "Modules");
    fs::copy_file(modulePath(GetParam()), fs::path(dir.path()) / "Modules" / (std::string(GetParam()) + ".so"));
    dir.write("Config/Vessels/" + className + ".cfg", "ClassName = " + className + "\nModule = " + GetParam() + "\n");
    dir.write("alone.scn", "BEGIN_SHIPS\nAlone:" + className + "\n  STATUS Landed\n  POS 3 0 4\nEND\nEND_SHIPS\n");
    std::string out = commandOutput(std::string(SIMHOST_PROGRAM) + " --root='" + dir.path() +
                                    "' --scenariox=alone.scn --maxframes=10 --save=alone.saved.scn");
    EXPECT_NE(out.find("created Alone (" + className + ")"), std::string::npos) << out;
    EXPECT_NE(dir.read("alone.saved.scn").find("Alone:" + className), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Deliverables, Boundary, ::testing::Values("DUSTRIDER1", "RIDERUMMU"));

// The check has teeth: the stand-in host does export its own API, which a
// module could have reached, and the classifier rejects it.
TEST(BoundaryCheck, TheStandInHostsOwnApiIsNotHostInterface) {
    bool exportsWorld = false;
    for (const Symbol &s : dynamicSymbols(SIMHOST_LIBRARY, "--defined-only")) {
        if (startsWith(s.name, "sim::World::")) {
            exportsWorld = true;
            EXPECT_FALSE(isHostInterface(s.name) || isLanguageRuntime(s.name) || isPlatform(s.name)) << s.name;
        }
    }
    EXPECT_TRUE(exportsWorld);
    // A host function under its linker name resolves into the stand-in host, not the platform.
    ASSERT_NE(dlsym(RTLD_DEFAULT, "_Z8oapiRandv"), nullptr);
    EXPECT_FALSE(isPlatform("_Z8oapiRandv"));
    EXPECT_TRUE(isPlatform("strlen"));
}

}  // namespace
