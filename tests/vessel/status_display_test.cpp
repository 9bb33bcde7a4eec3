// The status texts stay inside the status line whatever the install address
// holds.
#include "vessel/status_display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kStatusLineSize = 1000;  // bytes, as in the vessel object

TEST(CrewStartReport, LongAddressIsCutAtTheEndOfTheLine) {
    const std::string address(3 * kStatusLineSize, 'a');
    for (const int state : {-999, -1}) {
        SCOPED_TRACE(state);
        // Exactly the line's size, so the address sanitizer sees any write past it.
        std::vector<char> line(kStatusLineSize, 'x');
        status_display::reportCrewStart(line.data(), line.size(), state, address.c_str());
        EXPECT_EQ(line.back(), '\0');
        EXPECT_EQ(std::strlen(line.data()), kStatusLineSize - 1);
        const std::string text(line.data());
        const std::string start = state == -999 ? "This addon require UMMU addon" : "Misc error with UMMU See aaa";
        EXPECT_EQ(text.compare(0, start.size(), start), 0) << text.substr(0, 60);
    }
}

TEST(CrewStartReport, ShortLinesAndTheEmptyReport) {
    char tiny[8];
    status_display::reportCrewStart(tiny, sizeof tiny, -999, "docs/crew-addon.md");
    EXPECT_STREQ(tiny, "This ad");
    std::memset(tiny, 'x', sizeof tiny);
    status_display::reportCrewStart(tiny, sizeof tiny, 1, "docs/crew-addon.md");
    EXPECT_EQ(tiny[0], '\0');
    EXPECT_EQ(tiny[1], 'x');  // the started report writes only the terminator
}

}  // namespace
