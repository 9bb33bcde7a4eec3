// The seated figure follows the role of the member in the seat, in both
// deliverables; the crew comes from the rover's scenario lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive_fixture.h"

namespace {

using rovertest::Rover;

// One row of the test: the crew line given to a new rover and the index that must then be visible.
// An index of kSeatFigureCount or more would match no figure in the loop and so act like -1.
struct FigureCase {
    const char *what;
    const char *crewLine;  // null: no one aboard
    int figure;            // entry of seatFigureMeshes shown, -1 none
};

// The role is the text before the first dash; the rest of the line stays the same, so only the
// role can change the figure. Near misses such as Cap or APHY must show nothing, not fall back to
// figure 0 as an empty role does.
const FigureCase kFigureCases[] = {
    {"empty role", "UMMUCREW -Ann_Lee-30-70-80", 0},
    {"Ast", "UMMUCREW Ast-Ann_Lee-30-70-80", 0},
    {"ast in lower case", "UMMUCREW ast-Ann_Lee-30-70-80", -1},
    {"Capt", "UMMUCREW Capt-Ann_Lee-30-70-80", 1},
    {"Sec", "UMMUCREW Sec-Ann_Lee-30-70-80", 2},
    {"Vip", "UMMUCREW Vip-Ann_Lee-30-70-80", 3},
    {"Med", "UMMUCREW Med-Ann_Lee-30-70-80", 4},
    {"Doc", "UMMUCREW Doc-Ann_Lee-30-70-80", 4},
    {"Sci", "UMMUCREW Sci-Ann_Lee-30-70-80", 5},
    {"Bio", "UMMUCREW Bio-Ann_Lee-30-70-80", 5},
    {"Geo", "UMMUCREW Geo-Ann_Lee-30-70-80", 5},
    {"Exo", "UMMUCREW Exo-Ann_Lee-30-70-80", 5},
    {"Clim", "UMMUCREW Clim-Ann_Lee-30-70-80", 5},
    {"APhy", "UMMUCREW APhy-Ann_Lee-30-70-80", 5},
    {"Chem", "UMMUCREW Chem-Ann_Lee-30-70-80", 5},
    {"Eng", "UMMUCREW Eng-Ann_Lee-30-70-80", 6},
    {"Min", "UMMUCREW Min-Ann_Lee-30-70-80", 6},
    {"Tech", "UMMUCREW Tech-Ann_Lee-30-70-80", 6},
    {"Spe", "UMMUCREW Spe-Ann_Lee-30-70-80", 6},
    {"RG09", "UMMUCREW RG09-Ann_Lee-30-70-80", 7},
    {"a role in no table", "UMMUCREW Pilo-Ann_Lee-30-70-80", -1},
    {"APHY: case counts", "UMMUCREW APHY-Ann_Lee-30-70-80", -1},
    {"Cap: the beginning of a code is no code", "UMMUCREW Cap-Ann_Lee-30-70-80", -1},
    {"no one aboard", nullptr, -1},
};

TEST(SeatedFigure, ExactlyTheFigureOfTheSeatedRoleInBothDeliverables) {
    for (const char *cls : {"DUSTRIDER", "RIDERUMMU"}) {
        rovertest::RoverSim sim;
        int n = 0;
        for (const FigureCase &c : kFigureCases) {
            SCOPED_TRACE(std::string(cls) + ": " + c.what);
            // The status line keeps the block from being empty: with no lines at all the default
            // captain would stay aboard and the null row would show figure 1.
            std::vector<std::string> lines = {"STATUS Landed"};
            if (c.crewLine != nullptr) lines.push_back(c.crewLine);
            OBJHANDLE h = sim.createFromLines("Rover" + std::to_string(n++), lines, cls);
            Rover &r = sim.rover(h);
            // Stops here if the crew line was not taken, since an empty seat would let the -1 rows
            // pass for the wrong reason.
            ASSERT_EQ(r.crew.crewCount, c.crewLine != nullptr ? 1 : 0);
            for (int steps = 1; steps <= 2; ++steps) {  // set again at every step
                sim.world.step();
                for (int f = 0; f < Rover::kSeatFigureCount; ++f) {
                    SCOPED_TRACE(f);
                    // For Doc, entry 4 must be visible and the others hidden; with -1 no index
                    // matches, so all must be hidden.
                    EXPECT_EQ(sim.record(h).meshes.at(r.seatFigureMeshes[f]).visibility,
                              f == c.figure ? MESHVIS_ALWAYS : MESHVIS_NEVER);
                }
            }
            EXPECT_EQ(sim.record(h).meshes.at(r.meshMain).visibility, MESHVIS_ALWAYS);
        }
    }
}

TEST(SeatedFigure, FollowsAChangeOfTheSeatedMemberAtTheNextStep) {
    rovertest::RoverSim sim;
    OBJHANDLE h = sim.create("Rover");  // the captain of the default crew
    Rover &r = sim.rover(h);
    // Gives the highest visible index, or -1 when all are hidden.
    auto shown = [&]() {
        int figure = -1;
        for (int f = 0; f < Rover::kSeatFigureCount; ++f)
            if (sim.record(h).meshes.at(r.seatFigureMeshes[f]).visibility == MESHVIS_ALWAYS) figure = f;
        return figure;
    };
    sim.world.step();
    EXPECT_EQ(shown(), 1);
    std::snprintf(r.crew.roster[0].role, sizeof r.crew.roster[0].role, "Doc");
    // Still the captain's figure, because editing the roster touches no mesh until a step runs.
    EXPECT_EQ(shown(), 1);
    sim.world.step();
    EXPECT_EQ(shown(), 4);
    // The roster entry still says Doc, so the count alone must hide the figure.
    r.crew.crewCount = 0;  // the seat emptied
    sim.world.step();
    EXPECT_EQ(shown(), -1);
}

}  // namespace
