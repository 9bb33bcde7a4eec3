// The command-line program as a user runs it: scenario and script errors,
// checks, defaults, reports and the samples under scenarios/.
#include <expat.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testsupport::HostRun;

// Takes the options as one blank-separated string, while runOnTerminal further down takes them as
// a list. The result carries the exit status and the printed text, and the tests below judge a run
// by those two and by the files it leaves.
HostRun runHost(const std::string &args) { return testsupport::runProgram(SIMHOST_PROGRAM, args); }

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// Several tests lean on these values. The crew line holds age 41, pulse 65 and weight 74, which
// the crew checks repeat, and Rider-2 at x 12, z 4 is what the value checks of run.txt look for.
// Change a number here and those expectations must change with it.
const char kTwoRovers[] =
    "BEGIN_SHIPS\n"
    "Rider-1:DUSTRIDER\n  STATUS Landed\n  POS 0 0 0\n  HEADING 30\n  UMMUCREW Capt-Amos_Trell-41-65-74\nEND\n"
    "Rider-2:RIDERUMMU\n  STATUS Landed\n  POS 12 0 4\n  HEADING 90\nEND\n"
    "END_SHIPS\n";

// Every input error names file, line and reason, exits non-zero and writes nothing.
TEST(SimhostErrors, BadScenariosAndScriptsAreRefusedBeforeTheRun) {
    // The relative names used below (sub, run.scn, out.csv) and the full paths built from
    // dir.path() mean the same files, so this test counts on the scratch folder being the current
    // folder while dir lives.
    testsupport::ScratchDir dir;
    dir.linkRuntime();
    dir.installCrewAddon();
    // An empty script means that no --script option is given. The expected status tells the kinds
    // of error apart: 1 for a scenario that cannot be used or a script naming a vessel that is not
    // in it, 2 for a script or an option that does not read.
    struct Case {
        std::string scenario, script, args;
        int status;
        std::string mentions;
    };
    // A std::string, so that the table can hold it and the loop can compare c.scenario with it to
    // tell the cases whose fault lies in the script or the options from those whose scenario is
    // bad.
    const std::string ships = kTwoRovers;
    // The binary case gives its length of 8 because the text holds a zero byte, and splits the
    // literal after \x7f because the E would be read as one more hex digit. Two cases rest on the
    // step of 0.02 s: --maxframes=50 ends the run at 50 x 0.02 = 1 s, before the command at 5 s,
    // and a command at 5e6 s needs (5000000 + 2) / 0.02 = 250000100 steps.
    const Case cases[] = {
        {"", "", "", 1, "run.scn: line 0: no ships section"},
        {std::string("\x7f" "ELF\x01\x02\x00\xff", 8), "", "", 1, "run.scn: line 1: no ships section"},
        {"just some words\nand more\n", "", "", 1, "run.scn: line 2: no ships section"},
        {"BEGIN_SHIPS\nA:DUSTRIDER\n  POS twelve 0\nEND\nEND_SHIPS\n", "", "", 1,
         "run.scn: line 3: A: the host's state line does not read: \"POS twelve 0\""},
        {"BEGIN_SHIPS\nA:DUSTRIDER\n  POS nan 0 0\nEND\nEND_SHIPS\n", "", "", 1, "run.scn: line 3:"},
        {"BEGIN_SHIPS\nA:DUSTRIDER\nEND\nB:DUSTRIDER\nEND\nA:RIDERUMMU\nEND\nEND_SHIPS\n", "", "", 1,
         "run.scn: line 6: a second vessel named A (the first is on line 2)"},
        {"BEGIN_SHIPS\nA:DUSTRIDER\nEND\nB:Zeppelin\nEND\nEND_SHIPS\n", "", "", 1,
         "run.scn: line 4: unknown vessel class Zeppelin"},
        {"BEGIN_SHIPS\nA:DUSTRIDER\n  POS 0 0 0\n", "", "", 1, "run.scn: line 2: vessel A: block not closed by END"},
        {ships, "nan key E\n", "", 2, "run.txt:1: expected a time"},
        {ships, "\n-1 key E\n", "", 2, "run.txt:2: expected a time"},
        {ships, "0 thrust Rider-1 main nan\n", "", 2, "run.txt:1: expected: thrust VESSEL GROUP LEVEL"},
        {ships, "0 rudder Rider-1 -inf\n", "", 2, "run.txt:1: expected: rudder VESSEL LEVEL"},
        {ships, "0 POSS\n", "", 2, "run.txt:1: unknown command POSS"},
        {ships, "1 expect value Rider-1 speed 2 1\n", "", 2, "run.txt:1: bounds must be"},
        {ships, "1 expect crew Rider-1 Amos_Trell age old\n", "", 2, "run.txt:1: age must be a whole number"},
        {ships, "0.5 expect exists Rider-1\n5 expect exists Rider-1\n", "--maxframes=50", 2,
         "run.txt:2: at 5 s, after the run's end at 1 s"},
        {ships, "0 focus Rider-2\n0 focus Nobody\n", "", 1, "run.txt:2: no vessel Nobody in the scenario"},
        {ships, "0 walkto Rider-1 Nobody\n", "", 1, "run.txt:1: no vessel Nobody in the scenario"},
        {ships, "", "--maxframes=99999999999999999999", 2, "--maxframes"},
        {ships, "", "--until=1e300", 2, "--until"},
        {ships, "", "--step=nan", 2, "--step needs a number of seconds from 0.001 to 10, not nan"},
        {ships, "", "--maxframes=5 --until=1", 2, "not both"},
        {ships, "", "--seed=-1", 2, "--seed needs a whole number from 0 to 18446744073709551615, not -1"},
        {ships, "", "--scenario=run.scn", 2, "unknown option --scenario; did you mean --scenariox?"},
        {ships, "", "--plot=again.svg", 2, "--plot is given twice: --plot=out.svg and --plot=again.svg"},
        {ships, "", "--quiet=yes", 2, "--quiet takes no value"},
        {"BEGIN_SHIPS\nA:DUSTRIDER\n  VEL 1e30 0 0\nEND\nEND_SHIPS\n", "", "", 1,
         "run.scn: line 3: A: the host's state line does not read: \"VEL 1e30 0 0\": VEL 1e+30 is out of range"},
        {"BEGIN_SHIPS\nA:DUSTRIDER\n  VROT 0 1e6 0\nEND\nEND_SHIPS\n", "", "", 1,
         "run.scn: line 3: A: the host's state line does not read: \"VROT 0 1e6 0\": VROT 1e+06 is out of range"},
        {"BEGIN_SHIPS\nA:DUSTRIDER\n  DOCKINFO 0:0,Nobody\nEND\nEND_SHIPS\n", "", "", 1,
         "run.scn: line 3: A: \"DOCKINFO 0:0,Nobody\" names the vessel Nobody, which is not in the scenario"},
        {ships, "", "--scenariox=sub", 1, "cannot read scenario " + dir.path() + "/sub: it is a folder"},
        {ships, "", "--script=sub", 2, "cannot read script sub: it is a folder"},
        // Bytes that are not text come out escaped, a long line cut.
        {ships, "\x1b[2J\x01\xff\xc3\xa9 key E\n", "", 2,
         "run.txt:1: expected a time in seconds from 0 to 1e9, found \\x1B[2J\\x01\\xFF\xc3\xa9"},
        {ships, "0 " + std::string(100000, 'x') + "\n", "", 2, "run.txt:1: unknown command xxxxxxxx"},
        {ships, "0.5 expect exists Rider-1\n5e6 expect exists Rider-1\n", "", 2,
         "run.txt:2: at 5e+06 s: a run to this command and 2 s more takes 250000100 steps of 0.02 s, more than 100000000"},
    };
    // Stands in for a scenario and for a script in the two cases that name a folder as input. The
    // loop rewrites run.scn and run.txt but leaves this folder alone, so making it once is enough.
    std::filesystem::create_directory("sub");
    for (const Case &c : cases) {
        dir.write("run.scn", c.scenario);
        dir.write("run.txt", c.script);
        // All three outputs are asked for in each case, so that their absence afterwards means
        // something. The case with --plot=again.svg also needs the --plot=out.svg given here,
        // since the pair makes the duplicate its message quotes.
        std::string args = "--root=. --save=out.scn --trace=out.csv --plot=out.svg " + c.args;
        // The case with --scenariox=sub brings its own scenario and must not get a second one. The
        // misspelt --scenario=run.scn does not contain the longer name, so that run still gets a
        // proper scenario and the unknown option is its one fault.
        if (!contains(c.args, "--scenariox")) args += " --scenariox=run.scn";
        if (!c.script.empty()) args += " --script=run.txt";
        HostRun run = runHost(args);
        EXPECT_EQ(run.status, c.status) << args << "\n" << run.output;
        EXPECT_TRUE(contains(run.output, c.mentions)) << c.mentions << "\n" << run.output;
        // Keeps messages short whatever the input: one script holds a word of 100000 characters,
        // and echoing it whole would break this limit.
        EXPECT_LT(run.output.size(), 2000u) << run.output;
        // The cast matters where char is signed: the bytes C3 A9 of an accented letter, which one
        // message prints unescaped, would be negative there and count as below 0x20.
        for (char byte : run.output)
            EXPECT_TRUE(static_cast<unsigned char>(byte) >= 0x20 || byte == '\n') << "a control byte\n" << run.output;
        EXPECT_FALSE(contains(run.output, "steps, simulation time")) << "nothing runs\n" << run.output;
        // Just the cases with a scenario of their own must stop before a vessel is made. With the
        // good scenario the fault is in the script or the options, and this test leaves open how
        // far the program got.
        if (c.scenario != ships) {
            EXPECT_FALSE(contains(run.output, "created ")) << run.output;
        }
        for (const char *file : {"out.scn", "out.csv", "out.svg"}) {
            EXPECT_FALSE(dir.exists(file)) << file << " " << args;
            // A file left by one failing case would otherwise make the cases after it fail as
            // well.
            std::remove(file);
        }
    }
}

// The files in a folder and their contents.
std::map<std::string, std::string> folderFiles(const std::string &folder) {
    // Keyed by the path relative to the folder, with the bytes as value, so comparing two of these
    // maps shows a file added, removed, renamed or changed in content.
    std::map<std::string, std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
        // is_regular_file follows links, so a link to a file would pass it. The second test keeps
        // links out, and the file behind link.scn is counted once, under its own name.
        if (!entry.is_regular_file() || entry.is_symlink()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        files[entry.path().lexically_relative(folder).string()] = text.str();
    }
    return files;
}

// An output that is an input of the run, or that cannot be made where it is
// named, is refused before anything runs: nothing written, every input as it was.
TEST(SimhostErrors, OutputsThatCannotBeWrittenAreRefusedBeforeTheRun) {
    testsupport::ScratchDir dir;
    dir.write("run.scn", kTwoRovers);
    dir.write("run.txt", "0.5 expect exists Rider-1\n");
    dir.write("saves.txt", "0.5 save out.scn\n1 save run.scn\n");
    dir.write("sub/kept.txt", "a folder\n");
    dir.write("readonly.scn", "kept\n");
    std::filesystem::permissions(dir.path() + "/readonly.scn", std::filesystem::perms::owner_read);
    // The target is relative to the link's own folder, so link.scn is run.scn under another name.
    // The refusal has to come from comparing the files meant and not the names as typed.
    std::filesystem::create_symlink("run.scn", dir.path() + "/link.scn");
    // A folder no file can be made in: read-only to its owner, or (the
    // owner being root, whom that does not stop) one of the kernel's.
    std::filesystem::create_directory(dir.path() + "/locked");
    // Read and search permission stay, because folderFiles walks through this folder too and would
    // throw if it could not open it.
    std::filesystem::permissions(dir.path() + "/locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::string locked = "locked";
    // Trying is the test here: if the file can be made, the permissions do not bind this user and
    // /sys takes the folder's place. The probe is removed at once, before the snapshot of the
    // folder is taken.
    if (std::FILE *probe = std::fopen("locked/probe", "w")) {
        std::fclose(probe);
        std::remove("locked/probe");
        locked = "/sys";
    }
    struct Case {
        std::string args, mentions;
    };
    // The last case builds its message from the folder chosen above: /sys is already a full path,
    // while locked appears in the message with the scratch folder before it. The text stops at the
    // colon, leaving the system's own reason open.
    const Case cases[] = {
        {"--save=run.scn", "cannot write --save=run.scn: it is an input of the run (the scenario run.scn)"},
        {"--save=link.scn", "cannot write --save=link.scn: it is an input of the run (the scenario run.scn)"},
        {"--script=run.txt --trace=run.txt", "cannot write --trace=run.txt: it is an input of the run (the script run.txt)"},
        {"--script=saves.txt", "cannot write saves.txt:2: save run.scn: it is an input of the run (the scenario run.scn)"},
        {"--script=saves.txt --save=out.scn", "cannot write saves.txt:1: save out.scn: it is also written as --save=out.scn"},
        {"--plot=missing/out.svg", "cannot write --plot=missing/out.svg: its folder " + dir.path() + "/missing does not exist"},
        {"--trace=sub", "cannot write --trace=sub: it is a folder"},
        {"--save=readonly.scn", "cannot write --save=readonly.scn: it is read-only"},
        {"--save=" + locked + "/out.scn", "cannot write --save=" + locked + "/out.scn: cannot make a file in " +
                                              (locked == "/sys" ? locked : dir.path() + "/" + locked) + ": "},
    };
    // Taken once, after the inputs are in place and before the first run. Each case is compared
    // with this same snapshot, so what a run leaves behind also shows in the cases that follow it.
    const std::map<std::string, std::string> before = folderFiles(dir.path());
    for (const Case &c : cases) {
        // The root is the runtime folder itself, where other tests call linkRuntime, so the
        // scratch folder holds just the files this test made.
        const std::string args = "--root=" + testsupport::runtimeDir() + " --scenariox=run.scn " + c.args;
        HostRun run = runHost(args);
        EXPECT_EQ(run.status, 2) << args << "\n" << run.output;
        EXPECT_TRUE(contains(run.output, c.mentions) && contains(run.output, "; nothing was run"))
            << c.mentions << "\n" << run.output;
        EXPECT_FALSE(contains(run.output, "created ")) << run.output;
        EXPECT_EQ(folderFiles(dir.path()), before) << args;
    }
    // Without write permission an ordinary owner could delete nothing inside the folder, so it is
    // given back before dir goes out of scope.
    std::filesystem::permissions(dir.path() + "/locked", std::filesystem::perms::owner_all);
}

// Lines the host itself ignores are warnings with file and line; the run goes on.
TEST(SimhostErrors, LinesTheHostIgnoresAreWarningsWithFileAndLine) {
    testsupport::ScratchDir dir;
    dir.linkRuntime();
    dir.installCrewAddon();
    // A class whose configuration names no module: a vessel of the host's own.
    dir.write("husk/Config/Vessels/Husk.cfg", "ClassName = Husk\n");
    // No status is kept, since a warning must leave it at 0 in each case. The mentions are a list
    // because one scenario can hold two ignored lines, and because a shortened line is checked by
    // its beginning and its end.
    struct Case {
        std::string scenario, args;
        std::vector<std::string> mentions;
    };
    const std::string block = "BEGIN_SHIPS\nA:DUSTRIDER\n  STATUS Landed\n";
    const Case cases[] = {
        {block + "  POSS 1 2 3\n  POS 0 0 0\nEND\nEND_SHIPS\n", "", {"run.scn:4: A took no line \"POSS 1 2 3\" (ignored)"}},
        {block + "  PRPLEVEL 0:0.5 7:0.5\nEND\nEND_SHIPS\n", "",
         {"run.scn:4: A has no propellant tank 7 (it has 1): its level in \"PRPLEVEL 0:0.5 7:0.5\" is ignored"}},
        {block + "  DOCKINFO 3:0,B\nEND\nB:DUSTRIDER\nEND\nEND_SHIPS\n", "",
         {"run.scn:4: A has no docking port 3 (it has 1): the dock 3:0 in \"DOCKINFO 3:0,B\" is ignored"}},
        {"BEGIN_ENVIRONMENT\n  Gravit 3\n  System Sol\nEND_ENVIRONMENT\n" + block + "END\nEND_SHIPS\n", "",
         {"run.scn:2: unknown environment line \"Gravit 3\" (ignored; did you mean Gravity?)",
          "run.scn:3: unknown environment line \"System Sol\" (ignored; the plain reads Date MJD, Gravity, Step and Seed)"}},
        {"BEGIN_SHIPS\nH:Husk\nEND\nEND_SHIPS\n", "--root=husk",
         {"run.scn:2: " + dir.path() + "/husk/Config/Vessels/Husk.cfg has no \"Module = NAME\" line: H is a vessel "
          "without a module"}},
        {block + "  POSS " + std::string(100000, 'y') + "\nEND\nEND_SHIPS\n", "",
         {"run.scn:4: A took no line \"POSS yyyyyyyyyy", "y... (100005 bytes)\" (ignored)"}},
    };
    for (const Case &c : cases) {
        dir.write("run.scn", c.scenario);
        // The husk case brings a root of its own, whose Config folder holds the one class it
        // needs. The others use the scratch folder with the linked runtime.
        const std::string args = (c.args.empty() ? "--root=." : c.args) + " --scenariox=run.scn --until=0.1";
        HostRun run = runHost(args);
        EXPECT_EQ(run.status, 0) << args << "\n" << run.output;
        EXPECT_LT(run.output.size(), 3000u) << run.output;
        EXPECT_TRUE(contains(run.output, "warning: " + dir.path() + "/run.scn:")) << run.output;
        for (const std::string &m : c.mentions) EXPECT_TRUE(contains(run.output, m)) << m << "\n" << run.output;
        // The time reached shows that the run went on to its end after the warning, and did not
        // merely exit with status 0.
        EXPECT_TRUE(contains(run.output, "simulation time 0.100 s")) << run.output;
    }
    // A byte-order mark before a scenario and a script is no part of their first lines.
    dir.write("run.scn", "\xEF\xBB\xBF" + block + "END\nEND_SHIPS\n");
    // The literal is split after \xBF because the digits of 0.05 would be read as part of the hex
    // escape. Were the mark taken as text, the time would not read and the run would be refused
    // with status 2.
    dir.write("run.txt", "\xEF\xBB\xBF" "0.05 expect exists A\n");
    HostRun run = runHost("--root=. --scenariox=run.scn --script=run.txt");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "checks: 1 passed, 0 failed")) << run.output;
    EXPECT_FALSE(contains(run.output, "warning")) << run.output;
}

TEST(SimhostChecks, FailedChecksNameFileLineExpectedAndActualAndSetTheExitCode) {
    testsupport::ScratchDir dir;
    dir.linkRuntime();
    dir.installCrewAddon();
    dir.write("run.scn", kTwoRovers);
    dir.write("run.txt",
              "0.1 expect exists Rider-2\n"
              "0.1 expect absent Ghost\n"
              "0.1 expect crew Rider-1 Amos_Trell age 41 pulse 65 weight 74\n"
              "0.1 expect value Rider-2 x 11.9 12.1\n"
              "0.1 expect value Rider-2 z 3.9 4.1\n"
              "0.1 expect debug \n"
              "0.2 expect crew Rider-1 Amos_Trell age 42\n"
              "0.2 expect value Rider-1 x 5 6\n"
              "0.2 expect absent Rider-2\n"
              "0.2 delete Rider-2\n"
              "0.3 expect absent Rider-2\n");
    HostRun run = runHost("--root=. --scenariox=run.scn --script=run.txt");
    // Status 3 is kept for a run that went through but had failing checks, apart from the 1 and 2
    // of input errors, so a calling script can tell them apart.
    EXPECT_EQ(run.status, 3) << run.output;
    for (const char *line : {"run.txt:7: check failed: expect crew Rider-1 Amos_Trell age 42; expected Amos_Trell age 42 "
                             "aboard, actual Amos_Trell (age 41, pulse 65, weight 74)",
                             "run.txt:8: check failed: expect value Rider-1 x 5 6; expected 5 .. 6, actual 0",
                             "run.txt:9: check failed: expect absent Rider-2; expected absent, actual present",
                             "checks: 7 passed, 3 failed"})
        EXPECT_TRUE(contains(run.output, line)) << line << "\n" << run.output;
    // Without --maxframes the run lasts to the last command and 2 s more.
    EXPECT_TRUE(contains(run.output, "simulation time 2.300 s")) << run.output;
}

TEST(SimhostChecks, EachCheckFailsOnEveryValueItDoesNotExpect) {
    // One rover standing still at (7, 0.745, -3) on its springs, heading 30, 174 kg empty
    // (100 kg and its captain's 74), 10 kg of fuel, its control parts
    // (animation 1) at half travel. Each check just around a value passes,
    // and each just beside it, on either side, fails; a crew check fails on
    // any one value that is not the member's.
    testsupport::ScratchDir dir;
    dir.linkRuntime();
    dir.installCrewAddon();
    dir.write("run.scn", "BEGIN_SHIPS\nRider-1:DUSTRIDER\n  STATUS Landed\n  POS 7 0 -3\n  HEADING 30\n"
                         "  UMMUCREW Capt-Amos_Trell-41-65-74\nEND\nEND_SHIPS\n");
    // The name is what follows the vessel in an expect value command. The value must be the one
    // the rover has at 0.1 s in the scenario just written, so a change there has to be carried
    // over to this table.
    struct Quantity {
        const char *name;
        double value, near;  // near: how close the passing bounds lie
    } quantities[] = {
        {"x", 7, 1e-9},          {"y", 0.7447, 1e-3}, {"z", -3, 1e-9},        {"speed", 0, 1e-9},
        {"heading", 30, 1e-9},   {"emptymass", 174, 1e-9}, {"fuel", 10, 1e-9}, {"anim:1", 0.5, 1e-9},
    };
    // The order counts: entry i becomes line i + 1 of the script, and the loop at the end finds
    // its message by that number.
    std::vector<std::pair<std::string, bool>> checks;  // the check, whether it passes
    for (const Quantity &q : quantities) {
        // Prints the bounds with 17 significant digits, which read back as the same double. With
        // the six digits of a plain %g, 7.000000001 would become 7 and the narrow ranges would
        // lose their meaning.
        auto bounds = [&](double lo, double hi) {
            char text[160];
            std::snprintf(text, sizeof text, "expect value Rider-1 %s %.17g %.17g", q.name, lo, hi);
            return std::string(text);
        };
        // For x = 7 and near = 1e-9 the passing range is 7 - 1e-9 to 7 + 1e-9, and the failing
        // ones are 7 + 1e-8 to 8 and 6 to 7 - 1e-8. The factor of 10 leaves a gap, so a value
        // within the passing range cannot fall into a failing one.
        checks.push_back({bounds(q.value - q.near, q.value + q.near), true});
        checks.push_back({bounds(q.value + 10 * q.near, q.value + 1), false});
        checks.push_back({bounds(q.value - 1, q.value - 10 * q.near), false});
    }
    checks.push_back({"expect crew Rider-1 Amos_Trell age 41 pulse 65 weight 74", true});
    for (const char *wrong : {"age 42", "age 40", "pulse 66", "pulse 64", "weight 75", "weight 73"})
        checks.push_back({std::string("expect crew Rider-1 Amos_Trell ") + wrong, false});
    // A member who is not aboard must fail even with no age, pulse or weight asked for.
    checks.push_back({"expect crew Rider-1 Ann_Lee", false});
    std::string script;
    for (const auto &[check, passes] : checks) script += "0.1 " + check + "\n";
    dir.write("run.txt", script);
    // Ten steps of 0.02 s end the run at 0.2 s, after the 0.1 s at which the checks are made.
    const HostRun run = runHost("--root=. --scenariox=run.scn --script=run.txt --maxframes=10");
    EXPECT_EQ(run.status, 3) << run.output;
    int failing = 0;
    for (size_t i = 0; i < checks.size(); ++i) {
        const auto &[check, passes] = checks[i];
        failing += !passes;
        const std::string failed = "run.txt:" + std::to_string(i + 1) + ": check failed: " + check + ";";
        // Compares both ways: a check that should fail must be reported, and one that should pass
        // must not be.
        EXPECT_EQ(contains(run.output, failed), !passes) << check << "\n" << run.output;
    }
    // With eight quantities this comes to 8 + 1 = 9 passed and 8 x 2 + 6 + 1 = 23 failed. The
    // totals would show a check that was skipped, which the search for messages alone takes for a
    // pass.
    EXPECT_TRUE(contains(run.output, "checks: " + std::to_string(checks.size() - failing) + " passed, " +
                                         std::to_string(failing) + " failed"))
        << run.output;
}

TEST(SimhostOptions, HelpListsEveryOptionAndFilesAreTheUsersOwn) {
    // Run without a scenario or a root, so asking for help must succeed on its own.
    HostRun help = runHost("--help");
    EXPECT_EQ(help.status, 0) << help.output;
    for (const char *option : {"--scenariox", "--script", "--maxframes", "--until", "--step", "--seed", "--dynamics", "--version",
                               "--plugin", "--save", "--trace", "--plot", "--root", "--quiet"})
        EXPECT_TRUE(contains(help.output, option)) << option << "\n" << help.output;

    testsupport::ScratchDir dir;
    dir.linkRuntime();
    dir.installCrewAddon();
    dir.write("work/run.scn", kTwoRovers);
    dir.write("work/run.txt", "0.1 save mid.scn\n");
    // The root is elsewhere: files the user names stay in the user's folder.
    std::string command = "cd '" + dir.path() + "/work' && " + std::string(SIMHOST_PROGRAM) + " --root=.. --scenariox=run.scn --script=run.txt --save=end.scn --quiet";
    // Goes through the shell for the sake of the cd, which runHost does not offer; the quotes
    // allow blanks in the path. The scratch folder is the root and its work folder the user's
    // place, so a file that landed in the root would be caught by the last check.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(dir.exists("work/mid.scn"));
    EXPECT_TRUE(dir.exists("work/end.scn"));
    EXPECT_FALSE(dir.exists("mid.scn"));
}

// The program on a terminal: standard output and error both on a new
// pseudo-terminal, as in a user's shell. What it printed, and its status.
HostRun runOnTerminal(const std::vector<std::string> &args) {
    // The status stays -1 if no child can be started or if a signal ends it, which no test takes
    // for success.
    HostRun run{-1, {}};
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return run;
    if (pid == 0) {
        // execv wants pointers to non-const characters but does not write to them, hence the
        // casts. The list must end with a null pointer, and the strings belong to args, which
        // lives until the program is replaced.
        std::vector<char *> argv{const_cast<char *>(SIMHOST_PROGRAM)};
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(SIMHOST_PROGRAM, argv.data());
        // Reached just when execv fails. _exit leaves without running the exit handlers or
        // flushing the output buffers copied from the test program, which would otherwise print
        // the test's text a second time. 127 is the shell's status for a command not found.
        _exit(127);
    }
    char buf[4096];
    for (;;) {
        // The output is read to its end before waitpid. The other order could hang: a program that
        // fills the terminal's buffer waits for a reader, while the test would be waiting for the
        // program.
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) run.output.append(buf, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else break;  // EIO once the program has gone and the terminal closed
    }
    close(master);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

// The progress line is for people at a terminal: never in a pipe or a file,
// nor with --quiet, and wiped before the log goes on.
TEST(SimhostOptions, TheProgressLineShowsOnlyOnATerminal) {
    testsupport::ScratchDir dir;
    dir.linkRuntime();
    dir.installCrewAddon();
    dir.write("run.scn", kTwoRovers);
    // Full paths, so these options name the same files whichever way the program is started.
    const std::string scenario = "--scenariox=" + dir.path() + "/run.scn", root = "--root=" + dir.path();
    struct Case {
        bool terminal, quiet, shows;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const Case &c : cases) {
        std::vector<std::string> args{root, scenario, "--until=2"};
        if (c.quiet) args.push_back("--quiet");
        std::string joined;
        for (const std::string &a : args) joined += a + " ";
        // The list goes to the terminal run as it is; runHost needs it joined with blanks.
        const HostRun run = c.terminal ? runOnTerminal(args) : runHost(joined);
        SCOPED_TRACE(std::string(c.terminal ? "terminal" : "pipe") + (c.quiet ? " --quiet" : ""));
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(contains(run.output, "simulation time 2.000 s")) << run.output;
        EXPECT_EQ(contains(run.output, "running: "), c.shows) << run.output;
        // Shown, it is wiped before the summary is printed.
        if (c.shows) {
            // Starts from the last progress line, because earlier ones are followed by further
            // progress and not by the summary. The sequence looked for is a carriage return and
            // the terminal's code for erasing to the end of the line.
            const size_t last = run.output.rfind("running: ");
            EXPECT_LT(last, run.output.find("\r\033[K", last)) << run.output;
            // Also catches a wipe that is missing altogether: find then gives npos, the largest
            // size, which passes the check above but can be less than no position here.
            EXPECT_LT(run.output.find("\r\033[K", last), run.output.find("vessel ", last)) << run.output;
        }
    }
}

// ---------------------------------------------------------------- reports

struct SvgNames {
    std::set<std::string> texts;
    // The text collected since the last tag, opening or closing. It is added to texts when an
    // element closes with something in it.
    std::string current;
    int depth = 0;
};

// Gives the distinct texts of a picture. Each tag clears what was collected, so text standing
// before a child element is dropped and the text just before a closing tag is kept. If the XML
// does not parse, parsed is false and the result holds what came before the error.
std::set<std::string> svgTexts(const std::string &svg, bool &parsed) {
    SvgNames names;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &names);
    XML_SetElementHandler(
        parser, [](void *data, const XML_Char *, const XML_Char **) { static_cast<SvgNames *>(data)->current.clear(); },
        [](void *data, const XML_Char *) {
            auto *n = static_cast<SvgNames *>(data);
            if (!n->current.empty()) n->texts.insert(n->current);
            n->current.clear();
        });
    // Expat may hand over one text in several pieces, without a closing zero byte, so each piece
    // is appended by its length.
    XML_SetCharacterDataHandler(parser, [](void *data, const XML_Char *s, int len) {
        static_cast<SvgNames *>(data)->current.append(s, static_cast<size_t>(len));
    });
    // The final 1 says that this is the whole document, so an element left open counts as an error
    // too.
    parsed = XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return names.texts;
}

TEST(SimhostReports, TheSameRunTwiceGivesTheSameLogTraceAndPicture) {
    testsupport::ScratchDir dir;
    dir.linkRuntime();
    dir.installCrewAddon();
    // The seed is written into the scenario, so both runs start from the same one without an
    // option.
    dir.write("run.scn", std::string("BEGIN_ENVIRONMENT\n  Seed 5\nEND_ENVIRONMENT\n") + kTwoRovers);
    // The last command is at 3 s, so the run ends 2 s later at 5 s. The 250 steps, the row count
    // and the times looked for below follow from that.
    dir.write("run.txt", "0.5 thrust Rider-1 main 1\n1.5 thrust Rider-1 main 0\n2 thrust Rider-2 yawleft 1\n"
                         "3 thrust Rider-2 yawleft 0\n");
    std::string log[2], trace[2], svg[2];
    for (int i = 0; i < 2; ++i) {
        // Both runs write to the same names, because the log quotes them and different names would
        // make the logs differ. The files are therefore read into memory before the second run
        // replaces them.
        HostRun run = runHost("--root=. --scenariox=run.scn --script=run.txt --trace=t.csv --plot=p.svg");
        ASSERT_EQ(run.status, 0) << run.output;
        log[i] = run.output;
        trace[i] = dir.read("t.csv");
        svg[i] = dir.read("p.svg");
    }
    EXPECT_EQ(log[0], log[1]);
    EXPECT_EQ(trace[0], trace[1]);
    EXPECT_EQ(svg[0], svg[1]);
    // A row per vessel per step, and one before the first step: 250 steps of 0.02 s.
    size_t rows = 0;
    for (char c : trace[0]) rows += c == '\n';
    // One heading, then for each of the two rovers 250 steps and the starting row: 1 + 2 x 251 =
    // 503 lines.
    EXPECT_EQ(rows, 1u + 2u * 251u);
    EXPECT_EQ(trace[0].rfind("time_s,vessel,class,x_m,y_m,z_m,", 0), 0u);
    // The line break in front ties the match to the start of a row, so 5.000 is the time and not
    // the end of another number.
    EXPECT_TRUE(contains(trace[0], "\n5.000,Rider-2,RIDERUMMU,")) << "the last row of Rider-2";
    // The summary table lists both rovers and the crew; the log names each file written.
    EXPECT_TRUE(contains(log[0], "Amos_Trell")) << log[0];
    for (const char *file : {"trace ", "picture "})
        EXPECT_TRUE(contains(log[0], "5.000  " + std::string(file) + dir.path())) << file << "\n" << log[0];

    bool parsed = false;
    std::set<std::string> texts = svgTexts(svg[0], parsed);
    EXPECT_TRUE(parsed) << svg[0];
    EXPECT_TRUE(texts.count("Rider-1 (DUSTRIDER)")) << svg[0];
    EXPECT_TRUE(texts.count("Rider-2 (RIDERUMMU)")) << svg[0];
    EXPECT_TRUE(contains(svg[0], "class=\"airlock\"")) << svg[0];
    EXPECT_TRUE(contains(svg[0], "class=\"scale\"")) << svg[0];
}

// A picture's elements in document order: name, attributes, text.
struct SvgElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;
    // A missing attribute gives NaN and not 0, because 0 is a fair coordinate. NaN compares false
    // with any number, so a check for a near or equal value fails on it.
    double number(const std::string &attribute) const {
        auto it = attributes.find(attribute);
        return it == attributes.end() ? std::nan("") : std::atof(it->second.c_str());
    }
    // The class must match as a whole; an element with a second class name beside the wanted one
    // would not be found.
    bool is(const std::string &element, const std::string &cls) const {
        auto it = attributes.find("class");
        return name == element && it != attributes.end() && it->second == cls;
    }
};

// Flattens the picture into a list in the order of the opening tags. The nesting is used just
// while parsing, to give each piece of text to its element, so a caller that needs to know the
// group an element is in must follow the order, as the label search does.
std::vector<SvgElement> svgElements(const std::string &svg, bool &parsed) {
    struct Document {
        std::vector<SvgElement> elements;
        // Positions and not pointers, since elements moves its contents when it grows and a
        // pointer to an open element would then be stale.
        std::vector<size_t> open;  // the elements not yet closed, innermost last
    } doc;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &doc);
    XML_SetElementHandler(
        parser,
        [](void *data, const XML_Char *name, const XML_Char **attributes) {
            auto *d = static_cast<Document *>(data);
            SvgElement e{name, {}, {}};
            // Expat passes names and values in turn, ended by a null pointer, hence the step of
            // two.
            for (int i = 0; attributes[i] != nullptr; i += 2) e.attributes[attributes[i]] = attributes[i + 1];
            // Taken before the element is added, the size is the position it is about to get: 0
            // for the root, 1 for the element after it.
            d->open.push_back(d->elements.size());
            d->elements.push_back(e);
        },
        [](void *data, const XML_Char *) { static_cast<Document *>(data)->open.pop_back(); });
    XML_SetCharacterDataHandler(parser, [](void *data, const XML_Char *s, int len) {
        auto *d = static_cast<Document *>(data);
        // Text goes to the innermost open element. Once a child closes, further text counts for
        // its parent again.
        if (!d->open.empty()) d->elements[d->open.back()].text.append(s, static_cast<size_t>(len));
    });
    parsed = XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return doc.elements;
}

// The points of a polyline.
std::vector<std::pair<double, double>> polylinePoints(const SvgElement &line) {
    std::vector<std::pair<double, double>> points;
    // Points stand as "x,y" with blanks between them. For "10.5,20" the first atof stops at the
    // comma and gives 10.5, the second starts behind it and gives 20. A line without the attribute
    // throws and so fails the test.
    std::istringstream in(line.attributes.at("points"));
    for (std::string point; in >> point;)
        points.emplace_back(std::atof(point.c_str()), std::atof(point.c_str() + point.find(',') + 1));
    return points;
}

// The pictures of samples whose labels crowd (captain-eva) or end near the
// edge (speed-brake): every vessel's name inside the map's frame and clear
// of the other labels there, and a time strip from the run's start to its end.
TEST(SimhostReports, ThePictureNamesEveryVesselInItsFrameAndSpansTheRunInTime) {
    // The vessels must have a name on the map, and those starting with Rider a speed line as well.
    // The crew names must be exactly those with a band in the time strip.
    struct Sample {
        const char *name;
        std::vector<std::string> vessels, crew;
    } samples[] = {{"captain-eva", {"Rider-1", "UMmu_Capt-Amos_Trell"}, {"Amos_Trell"}},
                   {"speed-brake", {"Rider-1"}, {"Amos_Trell"}},
                   {"crew-transfer", {"Rider-1", "Rider-2", "UMmuTRider-2"}, {"Amos_Trell"}}};
    for (const Sample &s : samples) {
        SCOPED_TRACE(s.name);
        testsupport::ScratchDir dir;
        dir.linkRuntime();
        dir.installCrewAddon();
        const std::string base = std::string(SCENARIOS_DIR) + "/" + s.name;
        HostRun run = runHost("--root=. --scenariox=" + base + ".scn --script=" + base + ".script --plot=p.svg");
        ASSERT_EQ(run.status, 0) << run.output;
        const size_t at = run.output.find("simulation time ");
        ASSERT_NE(at, std::string::npos) << run.output;
        // 16 is the length of "simulation time ", so atof starts at the number and stops at the
        // blank before the unit. The time comes from the log because the samples run for different
        // lengths.
        const double end = std::atof(run.output.c_str() + at + 16);
        bool parsed = false;
        const std::vector<SvgElement> svg = svgElements(dir.read("p.svg"), parsed);
        ASSERT_TRUE(parsed) << dir.read("p.svg");

        // Names inside the frame; labels there (names, event numbers) apart.
        const auto frame = std::find_if(svg.begin(), svg.end(), [](const SvgElement &e) { return e.is("rect", "frame"); });
        // Must stop the test here, since the lines below read through the iterator.
        ASSERT_NE(frame, svg.end());
        const double fx0 = frame->number("x"), fy0 = frame->number("y");
        const double fx1 = fx0 + frame->number("width"), fy1 = fy0 + frame->number("height");
        struct Label {
            std::string text;
            double x0, y0, x1, y1;
        };
        std::vector<Label> labels;
        bool inMap = false;
        for (const SvgElement &e : svg) {
            // The list is flat, so groups are followed by their opening tags: the map group
            // switches this on, the strip group switches it off, and other groups with a class
            // leave it as it was. Groups without a class are passed over.
            if (e.name == "g" && e.attributes.count("class")) inMap = e.is("g", "map") || (inMap && !e.is("g", "strip"));
            if (!inMap || e.name != "text" || e.number("y") <= fy0 || e.number("y") >= fy1) continue;
            if (e.number("x") < fx0) continue;  // the coordinates on the frame's left side
            const double size = e.number("font-size");
            // An estimate from the character count, as the picture gives no text widths: 0.7 of
            // the font size per character for names, 0.62 for the rest. At size 10 the 19
            // characters of "Rider-1 (DUSTRIDER)" come to 133.
            const double width = static_cast<double>(e.text.size()) * size * (e.is("text", "name") ? 0.7 : 0.62);
            // The box starts at x, and y is the baseline, so it reaches 0.95 of the size up and
            // 0.25 down. At size 10 and y 100 it spans 90.5 to 102.5.
            labels.push_back({e.text, e.number("x"), e.number("y") - 0.95 * size, e.number("x") + width, e.number("y") + 0.25 * size});
        }
        for (const std::string &vessel : s.vessels) {
            // The blank and bracket after the name keep Rider-1 from matching a longer name that
            // starts the same way.
            const auto label = std::find_if(labels.begin(), labels.end(),
                                            [&](const Label &l) { return l.text.rfind(vessel + " (", 0) == 0; });
            ASSERT_NE(label, labels.end()) << vessel << "\n" << dir.read("p.svg");
            EXPECT_TRUE(label->x0 >= fx0 && label->x1 <= fx1 && label->y0 >= fy0 && label->y1 <= fy1)
                << vessel << " at " << label->x0 << " " << label->y0 << " .. " << label->x1 << " " << label->y1;
        }
        for (size_t i = 0; i < labels.size(); ++i)
            for (size_t j = i + 1; j < labels.size(); ++j) {
                const Label &a = labels[i], &b = labels[j];
                // Two boxes overlap when they do so in both directions at once. The comparisons
                // are strict, so labels that just touch are accepted.
                EXPECT_FALSE(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1) << "[" << a.text << "] " << a.x0 << "," << a.y0 << " on [" << b.text << "]";
            }

        // The time axis runs from 0 to the run's end; each rover's speed and
        // each crew band lie on it, the rovers' speeds over the whole of it.
        const auto axis = std::find_if(svg.begin(), svg.end(), [](const SvgElement &e) { return e.is("g", "time-axis"); });
        ASSERT_NE(axis, svg.end());
        EXPECT_EQ(axis->number("data-t0"), 0.0);
        // The end was read from a log that prints thousandths of a second, so the comparison is no
        // finer than that.
        EXPECT_NEAR(axis->number("data-t1"), end, 1e-3);
        // The same two ends in the picture's own units. The speed lines and crew bands below are
        // measured against these, with 0.05 of a unit allowed.
        const double x0 = axis->number("data-x0"), x1 = axis->number("data-x1");
        std::set<std::string> speeds, bands;
        for (const SvgElement &e : svg) {
            if (e.is("polyline", "speed-line")) {
                const auto points = polylinePoints(e);
                // The check for emptiness has to come first and stop the test, because front and
                // back need at least one point.
                ASSERT_FALSE(points.empty());
                EXPECT_NEAR(points.front().first, x0, 0.05) << e.attributes.at("data-name");
                EXPECT_NEAR(points.back().first, x1, 0.05) << e.attributes.at("data-name");
                for (const auto &[x, y] : points) EXPECT_TRUE(x >= x0 - 0.05 && x <= x1 + 0.05) << x;
                speeds.insert(e.attributes.at("data-name"));
            }
            // Unlike a speed line, a band need not fill the strip, since a member may leave or
            // board on the way; it must just stay within the axis.
            if (e.is("rect", "aboard")) {
                EXPECT_GE(e.number("x"), x0 - 0.05);
                EXPECT_LE(e.number("x") + e.number("width"), x1 + 0.05);
                bands.insert(e.attributes.at("data-name"));
            }
        }
        // A rover must have its speed line, and a vessel whose name does not start with Rider must
        // have none. This loop asks about the sample's listed names.
        for (const std::string &vessel : s.vessels)
            EXPECT_EQ(speeds.count(vessel), vessel.rfind("Rider", 0) == 0 ? 1u : 0u) << vessel;
        // Compared as whole sets, so a band for somebody not expected fails just as a missing one
        // does.
        EXPECT_EQ(bands, std::set<std::string>(s.crew.begin(), s.crew.end()));
    }
}

TEST(SimhostReports, SaveLoadSaveGivesTheSameFile) {
    testsupport::ScratchDir dir;
    dir.linkRuntime();
    dir.installCrewAddon();
    dir.write("run.scn", kTwoRovers);
    // Ending at 0 s keeps motion out of it: the save shows the state as loaded. The comparison is
    // between the two saves and not with run.scn, whose hand-written form need not be the one the
    // program writes.
    ASSERT_EQ(runHost("--root=. --scenariox=run.scn --until=0 --save=a.scn").status, 0);
    ASSERT_EQ(runHost("--root=. --scenariox=a.scn --until=0 --save=b.scn").status, 0);
    EXPECT_EQ(dir.read("a.scn"), dir.read("b.scn"));
    // Equal files alone would not do, since a crew lost in the first save would be missing from
    // both.
    EXPECT_TRUE(contains(dir.read("b.scn"), "UMMUCREW Capt-Amos_Trell-41-65-74")) << dir.read("b.scn");
}

// ---------------------------------------------------------------- samples

// Each sample under scenarios/ runs with its script, and every check passes.
TEST(SimhostSamples, EverySampleRunsAndItsChecksPass) {
    struct Sample {
        std::string name, args;
        std::vector<std::string> mentions;
        std::string writes;  // a file the run leaves in the scratch folder
        // On unless a sample says otherwise; the one for the missing add-on turns it off to get
        // the program's messages about it.
        bool crewAddon = true;
    };
    // The name stands for both the scenario and the script of the sample. rover-on-the-plain
    // appears twice, with the sound plug-in and without it, since its sound messages go to the
    // plug-in in one run and to a log file in the other.
    const Sample samples[] = {
        {"rover-on-the-plain", "--plugin=Modules/OrbiterSound.so",
         {"OrbiterSound.so: Rider-1, sound id 0: switched off the sound options 5 6 7 1 13 14 16 17 (set to 0)",
          "OrbiterSound.so: Rider-2, sound id 1: switched off the sound options 5 6 7 1 13 14 16 17 (set to 0)"}, ""},
        {"rover-on-the-plain", "", {"no sound plug-in: the rover writes its sound messages to "}, "OrbiterSound_Log.txt"},
        {"coasting", "", {}, ""},
        {"drop", "", {}, ""},
        {"crew-save-reload", "", {"saved crew-saved.scn"}, "crew-saved.scn"},
        {"captain-eva", "", {"2.500  crew: Amos_Trell left Rider-1", "crew: Amos_Trell boarded Rider-1"}, ""},
        {"crew-transfer", "", {"crew: Amos_Trell left Rider-1", "crew: Amos_Trell boarded Rider-2"}, ""},
        {"crew-ejection", "", {"crew: Amos_Trell left Rider-1"}, ""},
        {"speed-brake", "", {}, ""},
        {"crash-drop", "", {}, "crash-drop.saved.scn"},
        {"yaw-turn", "", {}, ""},
        {"tilting-part", "", {"key G taken"}, ""},
        {"crew-addon-absent", "",
         {"debug: This addon require UMMU addon wich is not installed or outdated.",
          "crew-addon-absent.scn:13: Rider-1 took no line \"UMMUCREW Capt-Amos_Trell-41-65-74\""}, "", false},
    };
    for (const Sample &s : samples) {
        testsupport::ScratchDir dir;
        dir.linkRuntime();
        if (s.crewAddon) dir.installCrewAddon();
        const std::string base = std::string(SCENARIOS_DIR) + "/" + s.name;
        HostRun run = runHost("--root=. --scenariox=" + base + ".scn --script=" + base + ".script " + s.args);
        EXPECT_EQ(run.status, 0) << s.name << "\n" << run.output;
        // The blank in front matters: without it, 10 failed would match too.
        EXPECT_TRUE(contains(run.output, " 0 failed")) << s.name << "\n" << run.output;
        // A script whose checks were lost would also report 0 failed, so at least one must have
        // passed.
        EXPECT_FALSE(contains(run.output, "checks: 0 passed")) << s.name << " has checks";
        for (const std::string &m : s.mentions) EXPECT_TRUE(contains(run.output, m)) << s.name << ": " << m << "\n" << run.output;
        if (!s.writes.empty()) {
            EXPECT_TRUE(dir.exists(s.writes)) << s.name << ": " << s.writes;
        }
        // Applies to the runs without extra options, where no sound plug-in is asked for.
        EXPECT_FALSE(s.args.empty() && contains(run.output, "SoundOption3")) << run.output;
        if (s.name == "crew-save-reload") {
            // The saved crews load back: the same checks pass on the saved file
            // (under another name: the script saves crew-saved.scn again).
            std::filesystem::rename("crew-saved.scn", "reloaded.scn");
            // The script is the same as in the first run, so it makes a new crew-saved.scn. Had
            // the scenario kept that name, it would be an input and an output of one run, which
            // the program refuses.
            HostRun again = runHost("--root=. --scenariox=reloaded.scn --script=" + base + ".script");
            EXPECT_EQ(again.status, 0) << again.output;
            // The exact count shows that both checks were made on the reloaded crews, so this
            // number has to follow the sample's script if checks are added there.
            EXPECT_TRUE(contains(again.output, "checks: 2 passed, 0 failed")) << again.output;
        }
    }
}

}  // namespace
