// Shared by the tests of crew leaving and arriving: a rover with a ready
// crew, placed away from the origin, turned and pitched; a second ship that
// can dock to it and publish a crew airlock; and readers of the exchange
// files written from the record's byte layout.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "crew/crew_exchange.h"
#include "crew_fixture.h"

namespace crewtest {

inline MATRIX3 rotX(double a) {
    return MATRIX3{{1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a)}};
}
inline MATRIX3 rotY(double a) {
    return MATRIX3{{std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a)}};
}
inline MATRIX3 rotZ(double a) {
    return MATRIX3{{std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1}};
}
inline MATRIX3 mul(const MATRIX3 &a, const MATRIX3 &b) {
    MATRIX3 r;
    matrixProduct(r, a, b);
    return r;
}
inline VECTOR3 apply(const MATRIX3 &m, const VECTOR3 &v) {
    return _V(m.m11 * v.x + m.m12 * v.y + m.m13 * v.z, m.m21 * v.x + m.m22 * v.y + m.m23 * v.z,
              m.m31 * v.x + m.m32 * v.y + m.m33 * v.z);
}
inline VECTOR3 plus(const VECTOR3 &a, const VECTOR3 &b) { return _V(a.x + b.x, a.y + b.y, a.z + b.z); }

#define EXPECT_VEC_NEAR(got, want, tol)              \
    do {                                             \
        const VECTOR3 g_ = (got), w_ = (want);       \
        EXPECT_NEAR(g_.x, w_.x, tol) << "x";         \
        EXPECT_NEAR(g_.y, w_.y, tol) << "y";         \
        EXPECT_NEAR(g_.z, w_.z, tol) << "z";         \
    } while (0)

#define EXPECT_MAT_NEAR(got, want, tol)                                   \
    do {                                                                  \
        const MATRIX3 g_ = (got), w_ = (want);                            \
        for (int i_ = 0; i_ < 9; ++i_) EXPECT_NEAR(g_.data[i_], w_.data[i_], tol) << i_; \
    } while (0)

// What a crew exchange file holds, read straight from its bytes at the
// documented offsets (little-endian), not through the module's decoder.
struct FileRecord {
    bool present = false;
    size_t size = 0;
    std::string vesselName, meshName;  // up to the terminator
    bool vesselNameTerminated = false, meshNameTerminated = false;
    int32_t age = 0, pulse = 0, spawnValue = 0, weight = 0, reserved = 0, ejected = 0;
};

inline int32_t littleEndian(const std::string &b, size_t at) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return static_cast<int32_t>(u);
}

inline FileRecord readRecordFile(const testsupport::ScratchDir &dir, const std::string &relative) {
    FileRecord r;
    if (!dir.exists(relative)) return r;
    std::string b = dir.read(relative);
    r.present = true;
    r.size = b.size();
    if (b.size() < 104) return r;
    auto text = [&](size_t at, std::string &out, bool &terminated) {
        size_t end = b.find('\0', at);
        terminated = end != std::string::npos && end < at + 40;
        out = b.substr(at, terminated ? end - at : 40);
    };
    text(0, r.vesselName, r.vesselNameTerminated);
    text(40, r.meshName, r.meshNameTerminated);
    r.age = littleEndian(b, 80);
    r.pulse = littleEndian(b, 84);
    r.spawnValue = littleEndian(b, 88);
    r.weight = littleEndian(b, 92);
    r.reserved = littleEndian(b, 96);
    r.ejected = littleEndian(b, 100);
    return r;
}

// 104 bytes of a record as another vessel module would write them.
inline std::string recordBytes(const std::string &vesselName, const std::string &meshName, int32_t age,
                               int32_t pulse, int32_t spawnValue, int32_t weight, int32_t ejected) {
    std::string b(104, '\0');
    b.replace(0, std::min<size_t>(vesselName.size(), 40), vesselName.substr(0, 40));
    b.replace(40, std::min<size_t>(meshName.size(), 40), meshName.substr(0, 40));
    const int32_t ints[6] = {age, pulse, spawnValue, weight, 0, ejected};
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < 4; ++i)
            b[80 + 4 * k + i] = static_cast<char>((static_cast<uint32_t>(ints[k]) >> (8 * i)) & 0xFF);
    return b;
}

constexpr const char kEvaFile[] = "Config/UMmutmp.cfg";
constexpr const char kTransferFile[] = "Config/UMmutmpT.cfg";

// Every class needs its configuration, as in the host: without one for
// "UMmu", the host creates no crew vessel.
inline sim::Settings movementSettings() {
    sim::Settings s;
    s.plainVesselForUnknownClass = false;
    // Kinematic: the rover keeps the pose and velocity set here, without
    // gravity or ground, so that box faces stay exact in its frame.
    s.dynamics = false;
    return s;
}

// What the installation holds of the crew vessel class "UMmu".
enum class CrewClass {
    Creatable,    // its configuration (plain vessels)
    NotCreated,   // a configuration naming a module that is not there: the host creates nothing
    NoClassFile,  // no configuration at all
};

// A rover with a ready crew of 8 seats, away from the origin, turned and
// pitched, moving; a ship "Ship Two" that can dock at its port 0.
struct MovementWorld {
    explicit MovementWorld(CrewClass crewClass = CrewClass::Creatable)
        : world(movementSettings()) {
        dir.installCrewAddon();
        dir.write("Config/Vessels/Plain.cfg", "ClassName = Plain\n");
        if (crewClass == CrewClass::NotCreated)
            dir.write("Config/Vessels/UMmu.cfg", "ClassName = UMmu\nModule = NotInstalled\n");
        if (crewClass == CrewClass::NoClassFile) std::filesystem::remove(dir.path() + "/Config/Vessels/UMmu.cfg");
        rover = plain("Rover");
        ship = plain("Ship Two");
        roverIface()->CreateDock(_V(0, 0, 2), _V(0, 0, 1), _V(0, 1, 0));
        shipIface()->CreateDock(_V(0, 0, -2), _V(0, 0, -1), _V(0, 1, 0));
        Vessel *r = world.find(rover);
        r->position = _V(120, 3, -40);
        r->velocity = _V(1, 0.5, 2);
        r->rotation = mul(rotY(0.7), rotX(0.3));
        Vessel *s = world.find(ship);
        s->position = _V(125, 3, -38);
        s->velocity = _V(1.5, 0, -0.5);
        s->rotation = mul(rotY(-1.1), rotZ(0.2));
        makeReady(crew, rover, 8);
    }

    OBJHANDLE plain(const std::string &name) {
        VESSELSTATUS status{};
        OBJHANDLE h = world.createVessel(name, "Plain", status);
        EXPECT_NE(h, nullptr) << name;
        if (h != nullptr) oapiSetEmptyMass(h, kBareMass);
        return h;
    }
    VESSEL *roverIface() { return oapiGetVesselInterface(rover); }
    VESSEL *shipIface() { return oapiGetVesselInterface(ship); }
    AirlockLink &link() { return airlockLinkTable[crew.linkIndex]; }

    // The ship publishes a crew airlock: box (m, ship frame), state, seats.
    ATTACHMENTHANDLE shipAirlock(double open, double seats, VECTOR3 pos = _V(-1, 3, -0.5),
                                 VECTOR3 dir = _V(1.5, 2, 4), const char *id = "UMmu") {
        return shipIface()->CreateAttachment(false, pos, dir, _V(open, 0, seats), id, false);
    }
    void dockShip() { ASSERT_TRUE(world.dock(rover, 0, ship, 0)); }

    // Crew vessels of class "UMmu" in the world.
    int crewVesselCount() {
        int n = 0;
        for (OBJHANDLE h : world.vessels())
            if (world.find(h)->className == "UMmu") ++n;
        return n;
    }

    testsupport::ScratchDir dir;
    sim::World world;
    OBJHANDLE rover = nullptr, ship = nullptr;
    CrewManager crew{};
};

}  // namespace crewtest
