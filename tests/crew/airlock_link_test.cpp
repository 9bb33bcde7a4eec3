// The airlock link and its wire format on the "UMmu" attachment point.
#include <cmath>
#include <limits>

#include "crew_fixture.h"

using crewtest::CrewWorld;
using crewtest::wire;

namespace {

// A link of the table started on a fresh vessel, as CrewManager::init does.
struct LinkWorld : CrewWorld {
    OBJHANDLE rover = vessel();
    AirlockLink &link = airlockLinkTable[0];
    LinkWorld() { EXPECT_EQ(link.init(rover), 1); }
};

TEST(AirlockLink, RoverSetUpPublishesItsNineValues) {
    CrewWorld w;
    OBJHANDLE rover = w.vessel();
    CrewManager crew{};
    crewtest::makeReady(crew, rover);
    ASSERT_EQ(crew.setEvaPosRot(_V(-1.138, 0.371, -0.171), _V(0, 0, 0)), 1);
    ASSERT_EQ(crew.setMaxSeats(1), 1);
    ASSERT_EQ(crew.addMember("Amos Trell", 41, 65, 74, "Capt"), 1);

    auto points = w.airlockPoints(rover);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_FALSE(points[0]->toParent);
    EXPECT_FALSE(points[0]->loose);
    EXPECT_EQ(w.published(rover), wire(-2, 2, -2, 2, -2, 2, 1, 0, 0));
}

TEST(AirlockLink, NewPointCarries1000UntilTheRosterPublishes) {
    // The link alone: the point is created from the start values.
    {
        LinkWorld w;
        ASSERT_EQ(w.link.defineAirlock(0, -1.f, 1.f, 0.f, 2.f, -3.f, 3.f), 1);
        EXPECT_EQ(w.published(w.rover), wire(-1, 1, 0, 2, -3, 3, 0, 1000, 1000));
    }
    // Through the manager: defineAirlock publishes the free seats only; the
    // aux value stays 1000 until the first roster operation.
    {
        CrewWorld w;
        OBJHANDLE rover = w.vessel();
        CrewManager crew{};
        crewtest::makeReady(crew, rover);
        EXPECT_EQ(w.published(rover), wire(-2, 2, -2, 2, -2, 2, 1, 1000, 8));
        ASSERT_EQ(crew.setMaxSeats(3), 1);
        EXPECT_EQ(w.published(rover), wire(-2, 2, -2, 2, -2, 2, 1, 0, 3));
    }
}

TEST(AirlockLink, BoxTravelsInSinglePrecisionWidenedExactly) {
    LinkWorld w;
    const float box[6] = {0.1f, 0.2f, -0.3f, 1.0f / 3.0f, 1e-7f, 3.0e38f};
    ASSERT_EQ(w.link.defineAirlock(1, box[0], box[1], box[2], box[3], box[4], box[5]), 1);
    crewtest::Wire got = w.published(w.rover);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got.v[i], static_cast<double>(box[i])) << i;
    EXPECT_EQ(got.v[0], 0.100000001490116119384765625);  // not the double 0.1
    EXPECT_NE(got.v[0], 0.1);
}

TEST(AirlockLink, SecondDefineUpdatesTheOnePoint) {
    LinkWorld w;
    ASSERT_EQ(w.link.defineAirlock(1, -2.f, 2.f, -2.f, 2.f, -2.f, 2.f), 1);
    ATTACHMENTHANDLE first = w.link.attachment;
    ASSERT_EQ(w.link.setFreeSeats(4), 1);
    ASSERT_EQ(w.link.defineAirlock(0, -1.f, 1.f, 0.f, 0.f, 5.f, 6.f), 1);  // equal y bounds accepted
    EXPECT_EQ(w.link.attachment, first);
    EXPECT_EQ(w.airlockPoints(w.rover).size(), 1u);
    EXPECT_EQ(w.world.find(w.rover)->childPoints.size(), 1u);
    EXPECT_EQ(w.published(w.rover), wire(-1, 1, 0, 0, 5, 6, 0, 1000, 4));
}

TEST(AirlockLink, RefusedDefineChangesNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *what;
        int32_t state;
        float b[6];
    } cases[] = {
        {"state 2", 2, {-1, 1, -1, 1, -1, 1}},
        {"state -1", -1, {-1, 1, -1, 1, -1, 1}},
        {"x inverted", 1, {1, -1, -1, 1, -1, 1}},
        {"y inverted", 1, {-1, 1, 0.5f, 0.25f, -1, 1}},
        {"z inverted", 0, {-1, 1, -1, 1, 1, 0.999f}},
        {"NaN bound", 1, {-1, 1, nan, 1, -1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Before any point exists: none is created.
        {
            LinkWorld w;
            EXPECT_EQ(w.link.defineAirlock(c.state, c.b[0], c.b[1], c.b[2], c.b[3], c.b[4], c.b[5]), -1);
            EXPECT_TRUE(w.airlockPoints(w.rover).empty());
            EXPECT_EQ(w.link.attachment, nullptr);
            EXPECT_EQ(w.link.airlockState, 0);
            EXPECT_TRUE(crewtest::allZero(w.link.airlockBox, sizeof w.link.airlockBox));
        }
        // After a definition: neither the link nor the point change.
        {
            LinkWorld w;
            ASSERT_EQ(w.link.defineAirlock(1, -2.f, 2.f, -2.f, 2.f, -2.f, 2.f), 1);
            w.scribble(w.rover);
            EXPECT_EQ(w.link.defineAirlock(c.state, c.b[0], c.b[1], c.b[2], c.b[3], c.b[4], c.b[5]), -1);
            EXPECT_EQ(w.link.airlockState, 1);
            EXPECT_EQ(w.link.airlockBox[2], -2.f);
            EXPECT_EQ(w.published(w.rover), wire(-777, -777, -777, -777, -777, -777, -777, -777, -777));
        }
    }
}

TEST(AirlockLink, WithoutPointOrInterfaceEverythingRefuses) {
    // Before defineAirlock: no point; the values are not kept.
    LinkWorld w;
    EXPECT_EQ(w.link.setFreeSeats(3), -1);
    EXPECT_EQ(w.link.setAuxValue(7), -1);
    EXPECT_EQ(w.link.getAirlockState(), -1);
    EXPECT_EQ(w.link.setAirlockState(1), -1);
    EXPECT_EQ(w.link.setAirlockState(0), 1);  // already closed: nothing to send
    EXPECT_EQ(w.link.freeSeats, 1000);
    EXPECT_EQ(w.link.auxValue, 1000);
    ASSERT_EQ(w.link.defineAirlock(1, -2.f, 2.f, -2.f, 2.f, -2.f, 2.f), 1);
    EXPECT_EQ(w.published(w.rover), wire(-2, 2, -2, 2, -2, 2, 1, 1000, 1000));

    // A link whose start found no vessel interface cannot define an airlock.
    AirlockLink &orphan = airlockLinkTable[1];
    EXPECT_EQ(orphan.init(w.staleHandle()), -1);
    EXPECT_EQ(orphan.vessel, nullptr);
    EXPECT_EQ(orphan.defineAirlock(1, -2.f, 2.f, -2.f, 2.f, -2.f, 2.f), -1);
    EXPECT_EQ(orphan.attachment, nullptr);

    // A point the host does not create is not reported as defined.
    AirlockLink &ghostLink = airlockLinkTable[2];
    ASSERT_EQ(ghostLink.init(w.vessel("Ghost")), 1);
    VESSEL ghost(w.staleHandle());  // the host knows no vessel behind it
    ghostLink.vessel = &ghost;
    EXPECT_EQ(ghostLink.defineAirlock(1, -2.f, 2.f, -2.f, 2.f, -2.f, 2.f), -1);
    EXPECT_EQ(ghostLink.attachment, nullptr);
    EXPECT_EQ(ghostLink.airlockState, 0);
    EXPECT_TRUE(crewtest::allZero(ghostLink.airlockBox, sizeof ghostLink.airlockBox));
    EXPECT_EQ(ghostLink.setFreeSeats(1), -1);
}

TEST(AirlockLink, AirlockStateSendsOnlyChanges) {
    LinkWorld w;
    ASSERT_EQ(w.link.defineAirlock(1, -2.f, 2.f, -2.f, 2.f, -2.f, 2.f), 1);
    EXPECT_EQ(w.link.getAirlockState(), 1);

    // Same state: 1, and the host's copy is not touched.
    w.scribble(w.rover);
    EXPECT_EQ(w.link.setAirlockState(1), 1);
    EXPECT_EQ(w.published(w.rover), wire(-777, -777, -777, -777, -777, -777, -777, -777, -777));

    // Invalid states refused, nothing sent.
    EXPECT_EQ(w.link.setAirlockState(5), -1);
    EXPECT_EQ(w.link.setAirlockState(-1), -1);
    EXPECT_EQ(w.link.getAirlockState(), 1);
    EXPECT_EQ(w.published(w.rover), wire(-777, -777, -777, -777, -777, -777, -777, -777, -777));

    // A change sends all nine values from the stored members.
    EXPECT_EQ(w.link.setAirlockState(0), 1);
    EXPECT_EQ(w.link.getAirlockState(), 0);
    EXPECT_EQ(w.published(w.rover), wire(-2, 2, -2, 2, -2, 2, 0, 1000, 1000));
}

TEST(AirlockLink, EveryPublicationSendsAllNineValues) {
    LinkWorld w;
    ASSERT_EQ(w.link.defineAirlock(1, -0.5f, 0.5f, 0.f, 1.5f, -1.f, 2.25f), 1);
    w.scribble(w.rover);
    ASSERT_EQ(w.link.setFreeSeats(3), 1);
    EXPECT_EQ(w.published(w.rover), wire(-0.5, 0.5, 0, 1.5, -1, 2.25, 1, 1000, 3));
    w.scribble(w.rover);
    ASSERT_EQ(w.link.setAuxValue(-42), 1);
    EXPECT_EQ(w.published(w.rover), wire(-0.5, 0.5, 0, 1.5, -1, 2.25, 1, -42, 3));
    // Integers travel exactly, whatever their size.
    ASSERT_EQ(w.link.setFreeSeats(std::numeric_limits<int32_t>::max()), 1);
    EXPECT_EQ(w.published(w.rover).v[8], 2147483647.0);
    EXPECT_EQ(static_cast<int32_t>(w.published(w.rover).v[8]), w.link.freeSeats);
}

TEST(AirlockLink, StartValues) {
    // The host's generator, drawn twice from a world with the same seed.
    double firstDraw, secondDraw;
    {
        sim::World sameSeed;
        firstDraw = sameSeed.rand();
        secondDraw = sameSeed.rand();
    }
    CrewWorld w;
    OBJHANDLE rover = w.vessel();
    AirlockLink &link = airlockLinkTable[0];
    std::memset(&link, 0xA5, sizeof link);  // whatever a previous owner left
    ASSERT_EQ(link.init(rover), 1);
    EXPECT_EQ(link.dockIndex, 0);
    EXPECT_EQ(link.vessel, oapiGetVesselInterface(rover));
    EXPECT_EQ(link.scanTimer, firstDraw);
    EXPECT_EQ(link.vesselHandle, rover);
    EXPECT_EQ(link.attachment, nullptr);
    EXPECT_EQ(link.ejectMode, 0);
    EXPECT_EQ(link.pendingArrival, nullptr);
    EXPECT_EQ(link.airlockState, 0);
    EXPECT_TRUE(crewtest::allZero(link.airlockBox, sizeof link.airlockBox));
    EXPECT_TRUE(crewtest::allZero(link.arrivedName, sizeof link.arrivedName));
    EXPECT_EQ(link.arrivedAge, 0);
    EXPECT_EQ(link.arrivedPulse, 0);
    EXPECT_EQ(link.arrivedWeight, 60);
    EXPECT_EQ(link.auxValue, 1000);
    EXPECT_EQ(link.freeSeats, 1000);
    EXPECT_EQ(link.ejectFlag, 0);

    // The scan timer starts from the host's generator: another link draws
    // the generator's next value.
    AirlockLink &second = airlockLinkTable[1];
    ASSERT_EQ(second.init(rover), 1);
    EXPECT_EQ(second.scanTimer, secondDraw);

    link.setEjectMode(1);
    link.setEjectFlag(1);
    EXPECT_EQ(link.ejectMode, 1);
    EXPECT_EQ(link.ejectFlag, 1);
}

TEST(AirlockLink, StartWithoutCrewAddonSetsValuesButNoInterface) {
    CrewWorld w(false);
    OBJHANDLE rover = w.vessel();
    AirlockLink &link = airlockLinkTable[0];
    EXPECT_EQ(AirlockLink::crewAddonPresent(), -999);
    EXPECT_EQ(link.init(rover), -999);
    EXPECT_EQ(link.vessel, nullptr);
    EXPECT_EQ(link.vesselHandle, rover);
    EXPECT_EQ(link.freeSeats, 1000);
    EXPECT_EQ(link.defineAirlock(1, -2.f, 2.f, -2.f, 2.f, -2.f, 2.f), -1);
    EXPECT_TRUE(w.airlockPoints(rover).empty());
}

// ---------------------------------------------------------------- matrixProduct

MATRIX3 mat(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
    MATRIX3 m;
    const double v[9] = {a, b, c, d, e, f, g, h, i};
    for (int k = 0; k < 9; ++k) m.data[k] = v[k];
    return m;
}

TEST(MatrixProduct, RowByColumn) {
    const MATRIX3 id = mat(1, 0, 0, 0, 1, 0, 0, 0, 1);
    const MATRIX3 a = mat(1, 2, 3, 4, 5, 6, 7, 8, 10);
    const MATRIX3 b = mat(-1, 0.5, 2, 3, -2, 0, 1, 1, -4);
    MATRIX3 r;

    EXPECT_EQ(&matrixProduct(r, id, a), &r);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(r.data[k], a.data[k]);
    matrixProduct(r, a, id);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(r.data[k], a.data[k]);

    // Worked by hand: element (r, c) = sum_k a(r, k) * b(k, c); not b * a.
    const MATRIX3 ab = mat(8, -0.5, -10, 17, -2, -16, 27, -2.5, -26);
    matrixProduct(r, a, b);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(r.data[k], ab.data[k]) << k;

    // The inputs are only read, even when the result is one of them.
    MATRIX3 c = a;
    matrixProduct(c, c, b);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(c.data[k], ab.data[k]) << k;
    c = b;
    matrixProduct(c, a, c);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(c.data[k], ab.data[k]) << k;
}

TEST(MatrixProduct, RotationTimesTransposeIsIdentity) {
    for (double angle : {0.3, -1.2, 2.9}) {
        const double c = std::cos(angle), s = std::sin(angle);
        const MATRIX3 rotations[3] = {mat(1, 0, 0, 0, c, s, 0, -s, c), mat(c, 0, s, 0, 1, 0, -s, 0, c),
                                      mat(c, s, 0, -s, c, 0, 0, 0, 1)};
        for (const MATRIX3 &rot : rotations) {
            MATRIX3 t, r;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) t.data[i * 3 + j] = rot.data[j * 3 + i];
            matrixProduct(r, rot, t);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.data[i * 3 + j], i == j ? 1.0 : 0.0, 1e-15);
        }
    }
}

}  // namespace
