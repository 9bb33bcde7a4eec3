// The platform layer's host-style paths and its look-ups of loaded modules.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "host/platform.h"
#include "sim/world.h"
#include "test_support.h"

namespace {

TEST(HostPaths, BackslashesAndLetterCaseResolve) {
    testsupport::ScratchDir dir;
    dir.write("Modules/UMmu.dll", "present\n");
    dir.write("Config/UMmutmp.cfg", "record");
    struct Case {
        const char *hostPath;
        const char *resolved;  // relative to the scratch folder
    };
#ifdef _WIN32
    // The file system ignores letter case itself: the path keeps it as
    // written, with one backslash between components.
    const Case cases[] = {
        {"modules\\UMmu.dll", "modules\\UMmu.dll"},
        {"MODULES\\umMU.DLL", "MODULES\\umMU.DLL"},
        {"Modules/UMmu.dll", "Modules\\UMmu.dll"},
        {"config/\\UMmutmp.cfg", "config\\UMmutmp.cfg"},
        {".\\config\\\\UMmutmp.cfg", ".\\config\\UMmutmp.cfg"},
        {"config\\UMmutmpT.cfg", "config\\UMmutmpT.cfg"},  // missing last part: kept as written
    };
#else
    const Case cases[] = {
        {"modules\\UMmu.dll", "Modules/UMmu.dll"},
        {"MODULES\\umMU.DLL", "Modules/UMmu.dll"},
        {"Modules/UMmu.dll", "Modules/UMmu.dll"},
        {"config\\UMmutmp.cfg", "Config/UMmutmp.cfg"},
        {".\\config\\\\UMmutmp.cfg", "./Config/UMmutmp.cfg"},
        {"config\\UMmutmpT.cfg", "Config/UMmutmpT.cfg"},  // missing last part: kept as written
    };
#endif
    for (const Case &c : cases) {
        char out[platform::kMaxPathBytes];
        ASSERT_TRUE(platform::resolveHostPath(c.hostPath, out, sizeof out)) << c.hostPath;
        EXPECT_STREQ(out, c.resolved) << c.hostPath;
    }
    // Both separators and any letter case reach the same files.
    for (const char *name : {"modules\\ummu.dll", "MODULES/UMMU.DLL", "Modules\\/UMmu.dll"})
        EXPECT_TRUE(platform::hostFileReadable(name)) << name;
    for (const char *name : {"CONFIG\\ummutmp.cfg", "config/UMMUTMP.CFG"}) {
        char buf[16] = {0};
        EXPECT_EQ(platform::readHostFile(name, buf, sizeof buf), 6) << name;
        EXPECT_STREQ(buf, "record") << name;
    }
}

TEST(HostPaths, MissingFilesAreReportedMissing) {
    testsupport::ScratchDir dir;
    dir.write("Config/keep.txt", "x");
    char out[platform::kMaxPathBytes];
    EXPECT_FALSE(platform::hostFileReadable("modules\\UMmu.dll"));
    std::filesystem::create_directories("Modules/UMmu.dll");  // a folder is no file
    EXPECT_FALSE(platform::hostFileReadable("modules\\UMmu.dll"));
    EXPECT_EQ(platform::readHostFile("modules\\UMmu.dll", out, sizeof out), -1);
    EXPECT_FALSE(platform::resolveHostPath("nowhere\\UMmu.dll", out, sizeof out)) << "a missing folder on the way";
    EXPECT_EQ(platform::readHostFile("config\\UMmutmpT.cfg", out, sizeof out), -1);
    EXPECT_FALSE(platform::removeHostFile("config\\UMmutmpT.cfg"));
    EXPECT_EQ(platform::openHostFile("config\\UMmutmpT.cfg", "rb"), nullptr);

    // Written through the host-style name, then found, read and removed by it.
    const char record[4] = {1, 2, 3, 4};
    ASSERT_TRUE(platform::writeHostFile("config\\UMmutmpT.cfg", record, sizeof record));
    EXPECT_TRUE(dir.exists("Config/UMmutmpT.cfg"));
    EXPECT_TRUE(platform::hostFileReadable("CONFIG\\ummutmpt.CFG"));
    EXPECT_TRUE(platform::removeHostFile("config\\UMmutmpT.cfg"));
    EXPECT_FALSE(dir.exists("Config/UMmutmpT.cfg"));

    // A result that does not fit is refused, not cut.
    char tiny[8];
    EXPECT_FALSE(platform::resolveHostPath("config\\keep.txt", tiny, sizeof tiny));

    // Paths are at most kMaxPathBytes long, even into a larger buffer.
    std::string deep, hostDeep;
    for (int i = 0; i < 6; ++i) {
        std::string part(100, static_cast<char>('a' + i));
        deep += (i ? "/" : "") + part;
        hostDeep += (i ? "\\" : "") + part;
    }
    std::filesystem::create_directories(deep);
    char large[4096];
    EXPECT_FALSE(platform::resolveHostPath((hostDeep + "\\file.txt").c_str(), large, sizeof large));
}

TEST(LoadedModules, FoundByFileNameInAnyCaseAndDllName) {
    testsupport::ScratchDir dir;
    std::filesystem::create_directories("Modules/Plugin");
    const std::string file = testsupport::moduleFile("Modules/Plugin/OrbiterSound");
    std::filesystem::copy_file(std::string(PROBE_DIR) + "/" + testsupport::moduleFile("probe_vessel"), file);
    sim::World world;
    ASSERT_EQ(platform::findLoadedModule("OrbiterSound.dll"), nullptr) << "not loaded yet";
    sim::LoadResult r = world.loadPlugin(file);
    ASSERT_NE(r.module, nullptr) << r.error;
#ifdef _WIN32
    const char *names[] = {"OrbiterSound.dll", "orbitersound.DLL"};
#else
    const char *names[] = {"OrbiterSound.dll", "orbitersound.DLL", "OrbiterSound.so"};
#endif
    for (const char *name : names) EXPECT_EQ(platform::findLoadedModule(name), r.module->handle) << name;
    // Exact names only: no extension added, no other name's module.
    for (const char *name : {"OrbiterSound", "OrbiterSound.dl", "Sound.dll", "OrbiterSound.dll.dll"})
        EXPECT_EQ(platform::findLoadedModule(name), nullptr) << name;
    platform::ModuleHandle m = platform::findLoadedModule("OrbiterSound.dll");
    EXPECT_NE(platform::findRoutine(m, "GetModuleVersion"), nullptr);
    EXPECT_EQ(platform::findRoutine(m, "oapiRand"), nullptr) << "exported by the host, not by the module";
    EXPECT_EQ(platform::findRoutine(m, "NoSuchRoutine"), nullptr);
}

}  // namespace
