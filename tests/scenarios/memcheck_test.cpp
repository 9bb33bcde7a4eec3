// The module under valgrind's memcheck: the command-line program runs the
// crew transfer sample (both deliverables, the crew add-on stand-in, the
// sound add-on stand-in; EVA, transfer, arrival and the exchange files) and
// memcheck must find no invalid access, no use of an undefined value and
// no memory definitely lost.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_support.h"

namespace {

TEST(Memcheck, CrewTransferSampleRunsClean) {
#ifdef ROVER_SANITIZED
    GTEST_SKIP() << "memcheck cannot run a program built with the address sanitizer; "
                    "the normal build runs this test";
#else
    constexpr int kFrames = 300;         // 6 s of the sample at its 20 ms step
    constexpr int kMemcheckErrors = 99;  // memcheck's exit code when it found something
    if (std::system("valgrind --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "valgrind is not installed: the module was not run under memcheck";
    testsupport::ScratchDir dir;
    dir.linkRuntime();
    dir.installCrewAddon();
    const std::string base = std::string(SCENARIO_DIR) + "/crew-transfer";
    const testsupport::HostRun run = testsupport::runProgram(
        "valgrind",
        "--tool=memcheck --error-exitcode=" + std::to_string(kMemcheckErrors) +
            " --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite"
            " --track-fds=no --quiet " +
            std::string(SIMHOST_PROGRAM) + " --quiet --root=" + dir.path() + " --scenariox=" + base +
            ".scn --script=" + base + ".script --plugin=" + SOUND_PLUGIN +
            " --maxframes=" + std::to_string(kFrames));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("=="), std::string::npos) << run.output;  // memcheck's report lines
#endif
}

}  // namespace
