// Neither the per-step update nor the key handler allocates: every heap
// allocation made while they run is counted, and those made by module code
// must be none.
//
// The rover here is built from the module's sources into this program (the
// vessel class over a host vessel record), so that the host operations its
// code calls can be wrapped at link time (--wrap, see CMakeLists.txt): what
// the stand-in host allocates for itself inside them (a created crew
// vessel, a log line) is counted apart. A host operation the rover calls
// but the list does not wrap shows up as a module allocation, so the test
// errs on the strict side.
//
// Counting: in a normal build this program replaces the malloc family and
// the global operator new/delete; in a sanitizer build the address
// sanitizer owns the allocator, and its allocation hook counts instead.
#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "sim/world.h"
#include "test_support.h"
#include "vessel/rover.h"

#include "allocation_counter.h"

// ---------------------------------------------------------------- host operations, wrapped

// Every host operation the rover's code calls, by its linker name; each
// runs in a host scope. Member functions take the object first.
extern "C" {
#define HOST_CALL(ret, sym, params, args)   \
    ret __real_##sym params;                \
    ret __wrap_##sym params {               \
        HostScope hostScope_;               \
        return __real_##sym args;           \
    }
// The per-step update and the keys
HOST_CALL(char *, _Z15oapiDebugStringv, (), ())
HOST_CALL(OBJHANDLE, _Z18oapiGetFocusObjectv, (), ())
HOST_CALL(double, _ZNK6VESSEL11GetAirspeedEv, (const VESSEL *v), (v))
HOST_CALL(bool, _ZNK6VESSEL12SetAnimationEjd, (const VESSEL *v, UINT a, double st), (v, a, st))
HOST_CALL(bool, _ZNK6VESSEL13GroundContactEv, (const VESSEL *v), (v))
HOST_CALL(double, _ZNK6VESSEL16GetThrusterLevelEPv, (const VESSEL *v, THRUSTER_HANDLE t), (v, t))
HOST_CALL(bool, _ZNK6VESSEL17GetAirspeedVectorE8REFFRAMER7VECTOR3,
          (const VESSEL *v, REFFRAME f, VECTOR3 &a), (v, f, a))
HOST_CALL(void, _ZNK6VESSEL21SetMeshVisibilityModeEjt, (const VESSEL *v, UINT i, WORD m), (v, i, m))
HOST_CALL(double, _ZNK6VESSEL22GetControlSurfaceLevelE12AIRCTRL_TYPE, (const VESSEL *v, AIRCTRL_TYPE t),
          (v, t))
HOST_CALL(void, _ZNK6VESSEL8AddForceERK7VECTOR3S2_, (const VESSEL *v, const VECTOR3 &f, const VECTOR3 &r),
          (v, f, r))
HOST_CALL(OBJHANDLE, _ZNK6VESSEL9GetHandleEv, (const VESSEL *v), (v))
// The crew's operations underneath them
HOST_CALL(double, _Z8oapiRandv, (), ())
HOST_CALL(VESSEL *, _Z22oapiGetVesselInterfacePv, (OBJHANDLE h), (h))
HOST_CALL(double, _Z16oapiGetEmptyMassPv, (OBJHANDLE h), (h))
HOST_CALL(void, _Z16oapiSetEmptyMassPvd, (OBJHANDLE h, double m), (h, m))
HOST_CALL(ATTACHMENTHANDLE, _ZNK6VESSEL16CreateAttachmentEbRK7VECTOR3S2_S2_PKcb,
          (const VESSEL *v, bool p, const VECTOR3 &a, const VECTOR3 &b, const VECTOR3 &c, const char *id,
           bool l),
          (v, p, a, b, c, id, l))
HOST_CALL(void, _ZNK6VESSEL19SetAttachmentParamsEPvRK7VECTOR3S3_S3_,
          (const VESSEL *v, ATTACHMENTHANDLE a, const VECTOR3 &p, const VECTOR3 &d, const VECTOR3 &r),
          (v, a, p, d, r))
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

using Rover = ROVER_CLASS;

// The rover built from this program's copy of the module code, over a host
// vessel record; the host's own callbacks of that record do nothing.
struct AllocationRig {
    explicit AllocationRig(bool crewAddon) : world(settings()) {
        dir.linkRuntime();
        if (crewAddon) dir.installCrewAddon();
        VESSELSTATUS status{};
        h = world.createVessel("Rider", "RoverUnderTest", status);
        rover = std::make_unique<Rover>(h, 1);
        rover->clbkSetClassCaps(nullptr);
        world.setFocus(h);
        world.step();
    }
    static sim::Settings settings() {
        sim::Settings s;
        s.dynamics = false;  // every reading is the state set here
        return s;
    }
    // One step of the host with the rover's update before and after it,
    // the update counted.
    void step() {
        {
            CountWindow window;
            rover->clbkPreStep(world.simTime(), world.lastStep(), 51544.5);
        }
        world.step();
        CountWindow window;
        rover->clbkPostStep(world.simTime(), world.lastStep(), 51544.5);
    }
    int key(DWORD code, bool down = true) {
        CountWindow window;
        return rover->clbkConsumeBufferedKey(code, down, nullptr);
    }

    testsupport::ScratchDir dir;
    sim::World world;
    OBJHANDLE h = nullptr;
    std::unique_ptr<Rover> rover;
};

// A walking crew vessel asking to board, as the crew add-on makes them:
// inside the rover's airlock box, or as far off as given.
void walkIn(sim::World &world, OBJHANDLE rover, const char *name, double away = 0.0) {
    VESSELSTATUS status{};
    const VECTOR3 at = world.find(rover)->position;
    status.rpos = _V(at.x + 0.5 + away, at.y + 0.3, at.z + 0.5 + away);
    OBJHANDLE h = world.createVessel(name, "UMmu", status);
    VESSEL *v = oapiGetVesselInterface(h);
    v->CreateAttachment(true, _V(0, 0, 0), _V(0, 1, 0), _V(0, 0, 1), "UMmuP");
    v->CreateAttachment(true, _V(35, 72, 80), _V(0, 1, 0), _V(0, 0, 1), "U-Mm");
}

void *volatile sink;

// The counter itself: an allocation by test code in a window is seen as a
// module allocation, one inside a host operation as a host allocation.
TEST(VesselAllocations, CounterSeesAllocations) {
    AllocationRig rig(true);
    const long module = moduleAllocations, host = hostAllocations;
    {
        CountWindow window;
        sink = std::malloc(24);
        std::free(sink);
        VESSELSTATUS status{};
        oapiCreateVessel("Counted", "UMmu", status);
    }
    EXPECT_EQ(moduleAllocations - module, 1);
    EXPECT_GE(hostAllocations - host, 1);
}

TEST(VesselAllocations, NeitherTheStepNorTheKeysAllocate) {
    for (const bool crewAddon : {true, false}) {
        SCOPED_TRACE(crewAddon ? "crew ready" : "crew add-on missing");
        moduleAllocations = 0;
        AllocationRig rig(crewAddon);
        Rover &r = *rig.rover;
        sim::World &w = rig.world;
        long results = 0;
        // Driving: forward above the brake speed, backward, coasting,
        // turning both ways, standing; the tilting part on its way.
        const double levels[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0.5}, {0, 0, -1}, {1, 1, 0}};
        const double speeds[] = {12, -9, 3, 0.1, 0};
        results += rig.key(OAPI_KEY_G);
        // Every arrival scan meanwhile passes over a crew vessel asking to
        // board far from the airlock.
        walkIn(w, rig.h, "UMmu_Eng-Far_Off", 40.0);
        for (const double speed : speeds) {
            for (const auto &l : levels) {
                w.setVelocity(rig.h, _V(0, 0, speed));
                w.setThrusterGroupLevel(rig.h, THGROUP_MAIN, l[0]);
                w.setThrusterGroupLevel(rig.h, THGROUP_RETRO, l[1]);
                w.setRudderLevel(rig.h, l[2]);
                for (int i = 0; i < 5; ++i) rig.step();
            }
        }
        // Every key, presses and releases.
        const DWORD keys[] = {OAPI_KEY_1, OAPI_KEY_2, OAPI_KEY_S, OAPI_KEY_D, OAPI_KEY_D, OAPI_KEY_G,
                              OAPI_KEY_C, OAPI_KEY_N, 0x10,       OAPI_KEY_ESCAPE};
        for (const DWORD k : keys) results += rig.key(k) + rig.key(k, false);
        w.setVelocity(rig.h, _V(0, 0, 0));
        // A walk-in, its report, and the member out again by EVA and by ejection.
        walkIn(w, rig.h, "UMmu_Eng-Ann_Lee");
        for (int i = 0; i < 80; ++i) rig.step();
        results += rig.key(OAPI_KEY_E);  // out on EVA
        walkIn(w, rig.h, "UMmu_Doc-Bea_Holm");
        for (int i = 0; i < 80; ++i) rig.step();
        results += rig.key(OAPI_KEY_ESCAPE);
        results += rig.key(OAPI_KEY_E);  // no one aboard
        // A crash with the text in the debug line.
        walkIn(w, rig.h, "UMmu_Sci-Cai_Ro");
        for (int i = 0; i < 80; ++i) rig.step();
        w.setVelocity(rig.h, _V(0, -5, 0));
        rig.step();

        EXPECT_EQ(moduleAllocations, 0);
        // The calls did their work.
        EXPECT_NE(results, 0);
        EXPECT_NE(r.wheelPosition, 0.0);
        if (crewAddon) {
            EXPECT_EQ(r.crew.crewCount, 1);
            EXPECT_EQ(r.crew.roster[0].pulse, 0);
            EXPECT_NE(w.findByName("UMmu_Doc-Bea_Holm"), nullptr);  // ejected: a new one
        }
        EXPECT_EQ(w.debugText(), "Oooh no ! Crash - All crew aboard killed");
        rig.rover.reset();
    }
}

}  // namespace
