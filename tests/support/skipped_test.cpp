// Stands in for a test program that cannot run on this platform: the build
// names the reason, and the run reports the program skipped with it.
#include <gtest/gtest.h>

TEST(NotOnThisPlatform, Skipped) { GTEST_SKIP() << SKIP_REASON; }
