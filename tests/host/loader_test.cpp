// The stand-in host's module loader and its command-line program.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "host_fixture.h"
#include "sim/library.h"

using hosttest::installClass;
using hosttest::landedAt;
using testsupport::kLoaderMissingExport;
using testsupport::kLoaderMissingFile;
using testsupport::kLoaderNotAModule;
using testsupport::moduleFile;
using testsupport::nativePath;

namespace {

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

TEST(Loader, FailuresComeBackWithTheFileAndTheLoadersMessage) {
    testsupport::ScratchDir dir;
    dir.write(moduleFile("Modules/notelf"), std::string(256, '#'));  // long enough to be looked at
    dir.write("Config/Vessels/Broken.cfg", "ClassName = Broken\nModule = notelf\n");
    // There is no ClassName line here: the class is found by the name of its file, and the failure
    // concerns the module alone.
    dir.write("Config/Vessels/Gone.cfg", "Module = nowhere\n");
    dir.write("Config/Vessels/NoModuleLine.cfg", "ClassName = NoModuleLine\n");
    installClass(dir, "NoExit", hosttest::probeNoExitModule());
    sim::World world;

    struct Case {
        const char *className;
        std::vector<std::string> mentions;
    };
    // Each refusal has to name the file or class it was about, with paths in the platform's own
    // form, and where the system's loader refused the file, that loader's wording, which
    // testsupport supplies. NoModuleLine fails before there is a module to name, so its text shows
    // the form of the missing line instead.
    const Case cases[] = {
        {"Gone", {nativePath(moduleFile("Modules/nowhere")), kLoaderMissingFile}},
        {"Broken", {nativePath(moduleFile("Modules/notelf")), kLoaderNotAModule}},
        {"NoExit", {moduleFile("probe_no_exit"), "no entry point ovcExit", kLoaderMissingExport}},
        {"Unknown", {"unknown vessel class Unknown", nativePath("Config/Vessels/Unknown.cfg")}},
        {"NoModuleLine", {"NoModuleLine.cfg", "Module = NAME"}},
    };
    for (const Case &c : cases) {
        sim::LoadResult r = world.moduleForClass(c.className);
        EXPECT_EQ(r.module, nullptr) << c.className;
        for (const std::string &m : c.mentions) EXPECT_TRUE(contains(r.error, m)) << c.className << ": " << r.error;
    }
    // Creating a vessel of a class whose module fails is refused with the same text.
    std::string error;
    EXPECT_EQ(world.createVessel("X", "NoExit", landedAt(0, 0, 0), &error), nullptr);
    EXPECT_TRUE(contains(error, "no entry point ovcExit")) << error;
    EXPECT_TRUE(world.vessels().empty());
    EXPECT_EQ(oapiCreateVessel("Y", "Broken", landedAt(0, 0, 0)), nullptr);
    EXPECT_TRUE(contains(world.log().back().text, "cannot create Y")) << world.log().back().text;
    EXPECT_TRUE(contains(world.loadModule(moduleFile("Modules/none")).error, nativePath(moduleFile("Modules/none"))));
}

TEST(Loader, GlueRunsAtLoadAndEntryPointsAreFoundByName) {
    hosttest::ProbeWorld p;
    ASSERT_NE(p.probe, nullptr);
    std::string message;
    // Opening a module that is already loaded gives the same handle and adds a reference. The
    // close gives back just that reference, so the module stays loaded for p.probe; afterwards the
    // second handle is compared as a value only.
    void *again = sim::library::open(p.probe->path, message);
    ASSERT_NE(again, nullptr) << message;
    sim::library::close(again, message);
    EXPECT_EQ(again, p.probe->handle);
    EXPECT_EQ(reinterpret_cast<void *>(p.probe->ovcInit), sim::library::symbol(p.probe->handle, "ovcInit"));
    EXPECT_EQ(p.probe->getModuleVersion(), 1);
    // Comparing pointers shows that a class name in other letters and, on the next line, the file
    // path lead to the one existing record instead of a second load.
    EXPECT_EQ(p.world.moduleForClass("probe").module, p.probe) << "class names in any letter case, loaded once";
    EXPECT_EQ(p.world.loadModule(p.probe->path).module, p.probe);
}

TEST(Loader, UnloadsOnlyModulesNoVesselUses) {
    hosttest::ProbeWorld p;
    // Copied because the record p.probe points to is not to be read once the module is unloaded.
    std::string path = p.probe->path;
    OBJHANDLE a = p.make("A");
    EXPECT_FALSE(p.world.unloadModule(p.probe));
    p.world.deleteVessel(a);
    p.world.step();
    EXPECT_TRUE(p.world.unloadModule(p.probe));
    // Creating B below goes through the class name, so it loads the module afresh. ProbeWorld sets
    // its probe pointer only in the constructor, so the journal calls can't be used on this world
    // from here on.
    EXPECT_FALSE(sim::library::isLoaded(path)) << "gone from the process";
    // Loaded again on demand.
    EXPECT_NE(p.make("B"), nullptr);
}

TEST(Loader, PluginsLoadWithoutEntryPoints) {
    testsupport::ScratchDir dir;
    sim::World world;
    // The same file is refused as a vessel module for its missing ovcExit. As a plugin it is
    // accepted and marked as one, and its ovcInit pointer stays null, so nothing may call through
    // it.
    sim::LoadResult r = world.loadPlugin(hosttest::probeNoExitModule());
    ASSERT_NE(r.module, nullptr) << r.error;
    EXPECT_TRUE(r.module->plugin);
    EXPECT_EQ(r.module->ovcInit, nullptr);
    EXPECT_TRUE(contains(world.loadPlugin(moduleFile("Modules/Plugin/none")).error,
                         nativePath(moduleFile("Modules/Plugin/none"))));
}

// ---------------------------------------------------------------- command line

using testsupport::HostRun;

// Runs the built program as a separate process, so the tests see just its exit status, its output
// and the files it leaves. Relative names in args, such as --root=. and run.scn, stand for the
// scratch folder.
HostRun runHost(const std::string &args) { return testsupport::runProgram(SIMHOST_PROGRAM, args); }

TEST(CommandLine, RunsAScenarioAndLogsWhatHappened) {
    testsupport::ScratchDir dir;
    installClass(dir, "Probe", hosttest::probeModule());
    dir.write("run.scn",
              "BEGIN_SHIPS\nspawner:Probe\n  POS 0 0 0\nEND\nsuicide:Probe\nEND\nEND_SHIPS\n");
    // Three steps of 0.5 s give the 1.500 s of the closing line. The first step ends at 0.500,
    // where both the child made in spawner's post-step and the removal of suicide are logged.
    HostRun run = runHost("--root=. --scenariox=run.scn --maxframes=3 --step=0.5 --save=out.scn");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char *line : {"     0.000  created spawner (Probe)", "     0.000  focus: spawner",
                             "     0.500  created spawner-child (Probe)", "     0.500  deleted suicide",
                             "simhost: 3 steps, simulation time 1.500 s"})
        EXPECT_TRUE(contains(run.output, line)) << line << "\n" << run.output;
    EXPECT_TRUE(contains(dir.read("out.scn"), "spawner-child:Probe"));
}

TEST(CommandLine, ScriptedInputRunsAtItsTimes) {
    testsupport::ScratchDir dir;
    installClass(dir, "Probe", hosttest::probeModule());
    dir.write("run.scn", "BEGIN_SHIPS\nA:Probe\nEND\nB:Probe\nEND\nEND_SHIPS\n");
    // The 0.2 line stands before the 0.1 lines: commands run by time, and those of the same time
    // in the order of the file, which is why the key reaches B.
    dir.write("run.txt",
              "# time command arguments\n"
              "0.2 save mid.scn\n"
              "0.1 focus B\n"
              "0.1 key E     # to B, which has the focus by then\n"
              "0.3 delete A\n");
    HostRun run = runHost("--root=. --scenariox=run.scn --script=run.txt --maxframes=5 --step=0.1");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char *line : {"     0.100  focus: B", "     0.100  key E taken", "     0.200  saved mid.scn",
                             "     0.300  deleting A", "     0.400  deleted A"})
        EXPECT_TRUE(contains(run.output, line)) << line << "\n" << run.output;
    EXPECT_TRUE(contains(dir.read("mid.scn"), "Ship B"));

    struct Case {
        std::string script;
        int status;
        std::string mentions;
    };
    const Case cases[] = {
        {"x key E\n", 2, "run.txt:1: expected a time"},
        {"0 fly A\n", 2, "run.txt:1: unknown command"},
        {"0 key Q\n", 2, "unknown key Q"},
        {"0 thrust A sideways 1\n", 2, "thrust VESSEL GROUP LEVEL"},
        {"\n0 dock A 0 B\n", 2, "run.txt:2: dock takes 4 arguments"},
        {"0 focus Nobody\n", 1, "no vessel Nobody"},
    };
    for (const Case &c : cases) {
        dir.write("run.txt", c.script);
        HostRun bad = runHost("--root=. --scenariox=run.scn --script=run.txt --maxframes=2");
        EXPECT_EQ(bad.status, c.status) << c.script << bad.output;
        EXPECT_TRUE(contains(bad.output, c.mentions)) << c.script << bad.output;
    }
}

// Two rovers driven and turned by a script: two runs with the same seed
// give the same log and the same saved scenarios, byte for byte.
TEST(CommandLine, TheSameScenarioScriptAndSeedGiveTheSameRun) {
    testsupport::ScratchDir dir;
    dir.linkRuntime();
    dir.installCrewAddon();
    const std::string start =
        "BEGIN_ENVIRONMENT\n  Seed 5\nEND_ENVIRONMENT\nBEGIN_SHIPS\n"
        "Rider-1:DUSTRIDER\n  STATUS Landed\n  POS 0 0 0\n  HEADING 30\nEND\n"
        "Rider-2:RIDERUMMU\n  STATUS Landed\n  POS 12 0 4\n  HEADING 90\nEND\nEND_SHIPS\n";
    dir.write("run.scn", start);
    dir.write("run.txt",
              "0.5 thrust Rider-1 main 1\n1.5 thrust Rider-1 main 0\n2 rudder Rider-2 -1\n"
              "2 thrust Rider-2 yawleft 1\n3 thrust Rider-2 yawleft 0\n3 save mid.scn\n");
    std::string output[2], mid[2], end[2];
    for (int i = 0; i < 2; ++i) {
        HostRun run = runHost("--root=. --scenariox=run.scn --script=run.txt --maxframes=300 --save=end.scn");
        EXPECT_EQ(run.status, 0) << run.output;
        output[i] = run.output;
        mid[i] = dir.read("mid.scn");
        end[i] = dir.read("end.scn");
    }
    EXPECT_EQ(output[0], output[1]);
    EXPECT_EQ(mid[0], mid[1]);
    EXPECT_EQ(end[0], end[1]);
    EXPECT_TRUE(contains(end[0], "  Seed 5\n")) << end[0];
    // Two runs in which nothing moved would agree as well. These texts would appear if a rover's x
    // were still exactly 0 or 12 with a y below 1 after it, so neither may be found.
    EXPECT_FALSE(contains(end[0], "POS 0 0.") || contains(end[0], "POS 12 0.")) << "both moved\n" << end[0];
}

TEST(CommandLine, NonFiniteAndOutOfRangeInputsAreRefusedNamingTheirSource) {
    testsupport::ScratchDir dir;
    installClass(dir, "Probe", hosttest::probeModule());
    dir.write("run.scn", "BEGIN_SHIPS\nA:Probe\nEND\nEND_SHIPS\n");
    dir.write("inf.scn", "BEGIN_ENVIRONMENT\n  Step inf\nEND_ENVIRONMENT\n");
    struct Case {
        std::string args, script;
        int status;
        std::string mentions;
    };
    // Covers three ways in: an option, a scenario and a script. nan needs cases of its own because
    // it compares false with both ends of a range, so a check for too small or too large alone
    // lets it pass. Option and script errors end with 2, a bad scenario with 1.
    const Case cases[] = {
        {"--step=inf", "", 2, "--step needs a number of seconds from 0.001 to 10, not inf"},
        {"--step=nan", "", 2, "--step"},
        {"--step=0", "", 2, "--step"},
        {"--step=11", "", 2, "--step"},
        {"--scenariox=inf.scn", "", 1, "inf.scn: line 2: step must be"},
        {"", "nan key E\n", 2, "run.txt:1: expected a time"},
        {"", "0 thrust A main nan\n", 2, "run.txt:1: expected: thrust VESSEL GROUP LEVEL"},
        {"", "0 thrust A main 1.5\n", 2, "run.txt:1: expected: thrust VESSEL GROUP LEVEL"},
        {"", "0 rudder A inf\n", 2, "run.txt:1: expected: rudder VESSEL LEVEL"},
    };
    for (const Case &c : cases) {
        dir.write("run.txt", c.script);
        std::string args = "--root=. --maxframes=2 " + (c.args.rfind("--scenariox", 0) == 0 ? c.args : "--scenariox=run.scn " + c.args);
        if (!c.script.empty()) args += " --script=run.txt";
        HostRun run = runHost(args);
        EXPECT_EQ(run.status, c.status) << args << "\n" << run.output;
        EXPECT_TRUE(contains(run.output, c.mentions)) << args << "\n" << run.output;
        // The blank after the word matters: a message may quote the bad value at its end, as in
        // "not inf", while a log line going on after nan or inf would mean that the value got into
        // the run.
        EXPECT_FALSE(contains(run.output, "nan ") || contains(run.output, "inf ")) << run.output;
    }
}

TEST(CommandLine, LoadFailuresAndBadOptionsExitNonZero) {
    testsupport::ScratchDir dir;
    installClass(dir, "NoExit", hosttest::probeNoExitModule());
    dir.write("Config/Vessels/Gone.cfg", "Module = nowhere\n");
    dir.write("noexit.scn", "BEGIN_SHIPS\nA:NoExit\nEND\nEND_SHIPS\n");
    dir.write("gone.scn", "BEGIN_SHIPS\nA:Gone\nEND\nEND_SHIPS\n");
    // Other tests create Plain vessels directly on a world and get the host's defaults; the
    // program refuses a scenario with such a class and names the configuration file it looked for.
    dir.write("unknown.scn", "BEGIN_SHIPS\nA:Plain\nEND\nEND_SHIPS\n");
    struct Case {
        std::string args;
        int status;
        std::vector<std::string> mentions;
    };
    // gone.scn would fail by itself too, so the plugin case looks for the plugin's own path. The
    // x.scn file doesn't exist, yet its cases end with 2 and name the option: options are checked
    // before the scenario is opened.
    const Case cases[] = {
        {"--root=. --scenariox=noexit.scn", 1, {moduleFile("probe_no_exit"), kLoaderMissingExport}},
        {"--root=. --scenariox=gone.scn", 1, {nativePath(moduleFile("Modules/nowhere")), kLoaderMissingFile}},
        {"--root=. --scenariox=unknown.scn", 1, {nativePath("Config/Vessels/Plain.cfg")}},
        {"--root=. --scenariox=none.scn", 1, {"none.scn"}},
        {"--root=. --scenariox=gone.scn --plugin=" + moduleFile("Modules/none"), 1,
         {nativePath(moduleFile("Modules/none"))}},
        {"--maxframes=3", 2, {"no scenario"}},
        {"--scenariox=x.scn --maxframes=-1", 2, {"--maxframes"}},
        {"--scenariox=x.scn --bogus=1", 2, {"unknown option --bogus"}},
    };
    for (const Case &c : cases) {
        HostRun run = runHost(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.output;
        for (const std::string &m : c.mentions) EXPECT_TRUE(contains(run.output, m)) << c.args << "\n" << run.output;
    }
}

}  // namespace
