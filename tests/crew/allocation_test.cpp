// No crew operation allocates: every heap allocation made while crew
// operations run is counted, and those made by crew code must be none.
//
// Counting: in a normal build this program replaces the malloc family and
// the global operator new/delete; in a sanitizer build the address
// sanitizer owns the allocator, and its allocation hook counts instead.
//
// The stand-in host stores what the module hands it (attachment points,
// scenario lines) on its own heap, as any host may. Its allocations are not
// the module's: every host operation the crew code calls is wrapped at link
// time (--wrap, see CMakeLists.txt) so that allocations inside it are
// counted apart. A host operation the crew code calls but the list does not
// wrap shows up as a module allocation, so the test errs on the strict side.
#include <malloc.h>
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "movement_fixture.h"

#include "allocation_counter.h"

// ---------------------------------------------------------------- host operations, wrapped

// The host operations the crew code calls, by their linker names; each runs
// in a host scope. Member functions take the object as their first argument.
extern "C" {
double __real__Z8oapiRandv();
double __wrap__Z8oapiRandv() {
    HostScope s;
    return __real__Z8oapiRandv();
}
VESSEL *__real__Z22oapiGetVesselInterfacePv(OBJHANDLE);
VESSEL *__wrap__Z22oapiGetVesselInterfacePv(OBJHANDLE h) {
    HostScope s;
    return __real__Z22oapiGetVesselInterfacePv(h);
}
double __real__Z16oapiGetEmptyMassPv(OBJHANDLE);
double __wrap__Z16oapiGetEmptyMassPv(OBJHANDLE h) {
    HostScope s;
    return __real__Z16oapiGetEmptyMassPv(h);
}
void __real__Z16oapiSetEmptyMassPvd(OBJHANDLE, double);
void __wrap__Z16oapiSetEmptyMassPvd(OBJHANDLE h, double m) {
    HostScope s;
    __real__Z16oapiSetEmptyMassPvd(h, m);
}
void __real__Z24oapiWriteScenario_stringPvPcS0_(FILEHANDLE, char *, char *);
void __wrap__Z24oapiWriteScenario_stringPvPcS0_(FILEHANDLE f, char *item, char *value) {
    HostScope s;
    __real__Z24oapiWriteScenario_stringPvPcS0_(f, item, value);
}
ATTACHMENTHANDLE __real__ZNK6VESSEL16CreateAttachmentEbRK7VECTOR3S2_S2_PKcb(
    const VESSEL *, bool, const VECTOR3 &, const VECTOR3 &, const VECTOR3 &, const char *, bool);
ATTACHMENTHANDLE __wrap__ZNK6VESSEL16CreateAttachmentEbRK7VECTOR3S2_S2_PKcb(
    const VESSEL *v, bool toParent, const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot,
    const char *id, bool loose) {
    HostScope s;
    return __real__ZNK6VESSEL16CreateAttachmentEbRK7VECTOR3S2_S2_PKcb(v, toParent, pos, dir, rot,
                                                                        id, loose);
}
void __real__ZNK6VESSEL19SetAttachmentParamsEPvRK7VECTOR3S3_S3_(const VESSEL *, ATTACHMENTHANDLE,
                                                                const VECTOR3 &, const VECTOR3 &,
                                                                const VECTOR3 &);
void __wrap__ZNK6VESSEL19SetAttachmentParamsEPvRK7VECTOR3S3_S3_(const VESSEL *v,
                                                                ATTACHMENTHANDLE a,
                                                                const VECTOR3 &pos,
                                                                const VECTOR3 &dir,
                                                                const VECTOR3 &rot) {
    HostScope s;
    __real__ZNK6VESSEL19SetAttachmentParamsEPvRK7VECTOR3S3_S3_(v, a, pos, dir, rot);
}

// The host operations of leaving and arriving crew, wrapped the same way.
#define HOST_CALL(ret, sym, params, args)   \
    ret __real_##sym params;                \
    ret __wrap_##sym params {               \
        HostScope s;                        \
        return __real_##sym args;           \
    }
HOST_CALL(double, _Z14oapiGetSimStepv, (), ())
HOST_CALL(double, _Z14oapiGetSimTimev, (), ())
HOST_CALL(OBJHANDLE, _Z16oapiCreateVesselPKcS0_RK12VESSELSTATUS,
          (const char *n, const char *c, const VESSELSTATUS &st), (n, c, st))
HOST_CALL(bool, _Z16oapiDeleteVesselPvS_, (OBJHANDLE h, OBJHANDLE a), (h, a))
HOST_CALL(void, _Z16oapiGetGlobalPosPvP7VECTOR3, (OBJHANDLE h, VECTOR3 *p), (h, p))
HOST_CALL(void, _Z17oapiGetObjectNamePvPci, (OBJHANDLE h, char *n, int len), (h, n, len))
HOST_CALL(DWORD, _Z18oapiGetVesselCountv, (), ())
HOST_CALL(OBJHANDLE, _Z18oapiSetFocusObjectPv, (OBJHANDLE h), (h))
HOST_CALL(OBJHANDLE, _Z20oapiGetVesselByIndexi, (int i), (i))
HOST_CALL(void, _ZNK6VESSEL12Global2LocalERK7VECTOR3RS0_,
          (const VESSEL *v, const VECTOR3 &a, VECTOR3 &b), (v, a, b))
HOST_CALL(void, _ZNK6VESSEL13GetAngularVelER7VECTOR3, (const VESSEL *v, VECTOR3 &a), (v, a))
HOST_CALL(char *, _ZNK6VESSEL13GetClassNameAEv, (const VESSEL *v), (v))
HOST_CALL(DOCKHANDLE, _ZNK6VESSEL13GetDockHandleEj, (const VESSEL *v, UINT n), (v, n))
HOST_CALL(OBJHANDLE, _ZNK6VESSEL13GetDockStatusEPv, (const VESSEL *v, DOCKHANDLE d), (v, d))
HOST_CALL(DWORD, _ZNK6VESSEL15AttachmentCountEb, (const VESSEL *v, bool p), (v, p))
HOST_CALL(const char *, _ZNK6VESSEL15GetAttachmentIdEPv, (const VESSEL *v, ATTACHMENTHANDLE a), (v, a))
HOST_CALL(bool, _ZNK6VESSEL13DelAttachmentEPv, (const VESSEL *v, ATTACHMENTHANDLE a), (v, a))
HOST_CALL(void, _ZNK6VESSEL17GetRotationMatrixER7MATRIX3, (const VESSEL *v, MATRIX3 &m), (v, m))
HOST_CALL(void, _ZNK6VESSEL17SetRotationMatrixERK7MATRIX3, (const VESSEL *v, const MATRIX3 &m), (v, m))
HOST_CALL(ATTACHMENTHANDLE, _ZNK6VESSEL19GetAttachmentHandleEbj, (const VESSEL *v, bool p, DWORD i),
          (v, p, i))
HOST_CALL(void, _ZNK6VESSEL19GetAttachmentParamsEPvR7VECTOR3S2_S2_,
          (const VESSEL *v, ATTACHMENTHANDLE a, VECTOR3 &p, VECTOR3 &d, VECTOR3 &r), (v, a, p, d, r))
HOST_CALL(char *, _ZNK6VESSEL7GetNameEv, (const VESSEL *v), (v))
HOST_CALL(UINT, _ZNK6VESSEL9DockCountEv, (const VESSEL *v), (v))
HOST_CALL(void, _ZNK6VESSEL9GetStatusER12VESSELSTATUS, (const VESSEL *v, VESSELSTATUS &st), (v, st))
HOST_CALL(void, _ZNK6VESSEL9GlobalRotERK7VECTOR3RS0_, (const VESSEL *v, const VECTOR3 &a, VECTOR3 &b),
          (v, a, b))
HOST_CALL(void, _ZNK6VESSEL9Local2RelERK7VECTOR3RS0_, (const VESSEL *v, const VECTOR3 &a, VECTOR3 &b),
          (v, a, b))
#undef HOST_CALL
}  // extern "C"

namespace {

void *volatile sink;

// The counter itself: an allocation by test code in a window is seen as a
// module allocation, one inside a host operation as a host allocation.
TEST(CrewAllocations, CounterSeesAllocations) {
    crewtest::CrewWorld w;
    OBJHANDLE rover = w.vessel();
    CrewManager crew{};
    crewtest::makeReady(crew, rover);
    ASSERT_EQ(crew.addMember("Amos Trell", 41, 65, 74, "Capt"), 1);
    sim::ScenarioWriter writer;
    char key[] = "SOME_LONG_SCENARIO_KEY";
    char value[] = "a value long enough that no text object keeps it inline";
    long module, host;
    {
        CountWindow window;
        sink = std::malloc(24);
        std::free(sink);
        sink = ::operator new(48);
        ::operator delete(sink);
        oapiWriteScenario_string(writer.handle(), key, value);
        module = moduleAllocations;
        host = hostAllocations;
    }
    EXPECT_EQ(module, 2);
    EXPECT_GE(host, 1);
    EXPECT_EQ(writer.lines().size(), 1u);
}

TEST(CrewAllocations, NoCrewOperationAllocates) {
    crewtest::CrewWorld w;
    OBJHANDLE rover = w.vessel();
    OBJHANDLE stale = w.staleHandle();
    OBJHANDLE other = w.vessel("Other");
    sim::ScenarioWriter writer;
    const std::string longName(5000, 'n');
    const std::string longLine = "UMMUCREW Capt-" + std::string(5000, 'A') + "-41-65-74";
    const std::string goodLine = "ummucrew Eng-Bea_Holm-35-70-60";
    const std::string badLines[] = {"UMMUCREW Capt-Name-0-65-74", "UMMUCREW Capt--41-65-74",
                                    "UMMUCREW Capt-Name-41", "STATUS Landed Moon", "UMMU"};
    char sanitizeMe[] = "O'Neil_Jr-\xC3\xA9";
    CrewManager crew{}, refused{}, inert{};
    MATRIX3 a{{1, 2, 3, 4, 5, 6, 7, 8, 9}}, b{{9, 8, 7, 6, 5, 4, 3, 2, 1}}, r;
    long results = 0;  // keeps the calls from being optimised away

    {
        CountWindow window;
        results += AirlockLink::crewAddonPresent();
        results += CrewManager::crewAddonPresent();
        results += crew.init(nullptr);
        results += crew.init(stale);
        results += crew.init(rover);
        results += crew.defineAirlock(1, -2.f, 2.f, -2.f, 2.f, -2.f, 2.f);
        results += crew.defineAirlock(1, -2.f, 2.f, -2.f, 2.f, -2.f, 2.f);
        results += crew.defineAirlock(2, -2.f, 2.f, -2.f, 2.f, -2.f, 2.f);
        results += crew.setEvaPosRot(_V(-1.138, 0.371, -0.171), _V(0, 0, 0));
        results += crew.setMaxSeats(4);
        results += crew.setMaxSeats(0);
        results += crew.addMember("Amos Trell", 41, 65, 74, "Capt");
        results += crew.addMember(longName.c_str(), 500, -5, 900, longName.c_str());
        results += crew.addMember("Ann-Lee", 30, 70, 80, nullptr);
        results += crew.getCrewCount();
        results += crew.getNameBySlot(1)[0];
        results += crew.getNameBySlot(-1)[0];
        results += crew.getAgeBySlot(0) + crew.getAgeBySlot(9);
        results += crew.getRoleBySlot(0)[0];
        results += crew.setPulseBySlot(0, 200) + crew.setPulseBySlot(7, 1);
        results += crew.getAgeByName("amos trell") + crew.getAgeByName(longName.c_str());
        results += crew.getRoleByName("ANN LEE")[0] + crew.getRoleByName("Nobody")[0];
        results += crew.getRoleByName(nullptr) == nullptr;
        results += crew.getLastDepartedName()[0] + crew.getLastArrivedName()[0];
        results += crew.getAirlockState();
        results += crew.setAirlockState(0) + crew.setAirlockState(0) + crew.setAirlockState(5);
        results += crew.setAirlockState(1);
        results += crew.setEvaMeshName("mmu") + crew.setEvaMeshName(longName.c_str());
        CrewManager::sanitizeName(sanitizeMe);
        results += crew.removeMember("ann lee") + crew.removeMember("Nobody");
        results += crew.saveLines(writer.handle());
        results += crew.loadLine(goodLine.c_str());  // the first line: resets, then taken
        for (const std::string &line : badLines) results += crew.loadLine(line.c_str());
        results += crew.loadLine(longLine.c_str());
        results += crew.loadLine(nullptr);
        results += crew.saveLines(writer.handle());

        AirlockLink &link = airlockLinkTable[crew.linkIndex];
        results += link.setFreeSeats(3) + link.setAuxValue(0) + link.getAirlockState();
        results += link.setAirlockState(0) + link.setAirlockState(1) + link.setAirlockState(9);
        link.setEjectMode(1);
        link.setEjectFlag(1);
        link.setEjectMode(0);
        link.setEjectFlag(0);
        matrixProduct(r, a, b);
        matrixProduct(r, r, a);

        // Every entry handed out: the next rover is refused.
        const int32_t counter = linkCounter;
        linkCounter = kAirlockLinkCount;
        results += inert.init(other) + inert.defineAirlock(1, -2.f, 2.f, -2.f, 2.f, -2.f, 2.f);
        linkCounter = counter;
    }
    // Without the crew add-on.
    std::remove((w.dir.path() + "/Modules/UMmu.dll").c_str());
    {
        CountWindow window;
        results += AirlockLink::crewAddonPresent();
        results += refused.init(other);
        results += refused.defineAirlock(1, -2.f, 2.f, -2.f, 2.f, -2.f, 2.f);
    }

    EXPECT_EQ(moduleAllocations, 0);
    // The operations did run and do their work.
    EXPECT_EQ(crew.getCrewCount(), 1);
    EXPECT_STREQ(crew.getNameBySlot(0), "Bea Holm");
    EXPECT_EQ(writer.lines().size(), 3u);
    EXPECT_EQ(refused.stateFlags, 0);
    EXPECT_EQ(inert.stateFlags, 0);
    EXPECT_STREQ(sanitizeMe, "O Neil Jr   ");
    EXPECT_NE(results, 0);
    EXPECT_EQ(r.m11, 30.0 * 1 + 24 * 4 + 18 * 7);
}

TEST(CrewAllocations, LeavingAndArrivingDoNotAllocate) {
    crewtest::MovementWorld w;
    CrewManager shipCrew{};
    crewtest::makeReady(shipCrew, w.ship, 4);
    ASSERT_EQ(w.crew.addMember("Ann Lee", 35, 72, 80, "Eng"), 1);
    ASSERT_EQ(w.crew.addMember("Bo", 50, 61, 90, "Doc"), 1);
    ASSERT_EQ(w.crew.addMember("Cy", 40, 66, 70, ""), 1);
    ASSERT_EQ(w.crew.addMember("Di", 30, 60, 60, "Capt"), 1);
    w.world.step();
    AirlockLink &link = w.link();
    AirlockLink &shipLink = airlockLinkTable[shipCrew.linkIndex];
    const std::string longName(5000, 'n');
    const VECTOR3 angles = _V(0.1, 0.2, 0.3);
    char arrived[45] = {0};
    long results = 0;

    auto scanSoon = [](AirlockLink &l) { l.scanTimer = 1.0; };
    {
        CountWindow window;
        results += w.crew.evaMember(longName.c_str()) + w.crew.evaMember(nullptr);
        results += w.crew.evaMember("Nobody") + w.crew.ejectMember("Nobody");
        results += w.crew.evaMember("ann lee");                       // EVA
        results += w.crew.ejectMember("Bo");                          // ejection
        results += link.dockedShipFreeSeats(0);                       // nothing docked
    }
    // The EVA crew vessel shows a member and stands in the box.
    Vessel *walker = w.world.findByName("UMmu_Eng-Ann_Lee");
    ASSERT_NE(walker, nullptr);
    walker->iface->CreateAttachment(true, _V(0, 0, 0), _V(0, 1, 0), _V(0, 0, 1), "UMmuP");
    walker->iface->CreateAttachment(true, _V(35, 72, 80), _V(0, 0, 0), _V(0, 0, 0), "U-Mm");
    walker->position = w.world.find(w.rover)->position;
    w.dockShip();
    {
        CountWindow window;
        scanSoon(link);
        results += w.crew.processArrival();                           // walk-in
        link.getArrivedName(arrived, 40);
        results += link.getArrivedAge() + link.getArrivedPulse() + link.getArrivedWeight();
        results += link.dockedShipFreeSeats(0);
        results += link.spawnCrewVessel(longName.c_str(), 130, 5000, 150, 80, longName.c_str(),
                                        nullptr, &angles, nullptr);
        AirlockLink::rotateSpawnedVessel(angles, w.rover);
    }
    Vessel *transfer = w.world.findByName("UMmuTShip_Two");  // from the direct spawn
    ASSERT_NE(transfer, nullptr);
    transfer->iface->CreateAttachment(true, _V(0, 0, 0), _V(0, 1, 0), _V(0, 0, 1), "UMmuP");
    {
        CountWindow window;
        scanSoon(shipLink);
        results += shipCrew.processArrival();                         // taken aboard the ship
    }
    w.world.step();  // the first transfer crew vessel is removed
    {
        CountWindow window;
        results += w.crew.evaMember("Di");                            // transfer
    }
    Vessel *second = w.world.findByName("UMmuTShip_Two");  // Di's
    ASSERT_NE(second, nullptr);
    second->iface->CreateAttachment(true, _V(0, 0, 0), _V(0, 1, 0), _V(0, 0, 1), "UMmuP");
    sim::ScenarioWriter onItsWay;
    {
        CountWindow window;
        results += shipCrew.saveLines(onItsWay.handle());             // Di on her way: read from the file
    }
    std::filesystem::remove(w.dir.path() + "/" + crewtest::kTransferFile);
    {
        CountWindow window;
        scanSoon(shipLink);
        results += shipCrew.processArrival();                         // its record is gone
    }

    EXPECT_EQ(moduleAllocations, 0);
    // The operations did run and do their work.
    EXPECT_EQ(w.crew.crewCount, 2);  // Cy, and Ann Lee again; Bo and Di left
    EXPECT_STREQ(w.crew.getLastArrivedName(), "Ann Lee");
    EXPECT_EQ(shipCrew.crewCount, 1);
    EXPECT_TRUE(second->markedForDeletion);
    EXPECT_STREQ(arrived, "Eng-Ann Lee");
    ASSERT_FALSE(onItsWay.lines().empty());
    EXPECT_NE(onItsWay.lines().back().find("UMMUTRANSFER"), std::string::npos) << onItsWay.lines().back();
    EXPECT_NE(results, 0);
}

}  // namespace
