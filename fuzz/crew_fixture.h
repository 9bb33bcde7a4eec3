// The crew targets' world: a scratch installation with the crew add-on, a
// stand-in host world in which every class is a plain vessel (so any class
// name can be given), and rovers with ready crews built from this program's
// copy of the crew code.
#pragma once

#include <cstring>
#include <string>

#include "crew/airlock_link.h"
#include "crew/crew_manager.h"
#include "fuzz_support.h"
#include "sim/world.h"

namespace fuzzcrew {

constexpr double kBareMass = 350.0;  // kg

inline sim::Settings settings() {
    sim::Settings s;
    s.dynamics = false;  // poses stay exactly as set
    return s;
}

// Once per process: the scratch folder with the crew add-on's presence file.
inline void installOnce() {
    static const bool done = [] {
        fuzzsupport::scratchRoot();
        fuzzsupport::writeFile("Modules/UMmu.dll", "crew add-on\n", 12);
        std::filesystem::create_directories(std::filesystem::path(fuzzsupport::scratchRoot()) / "Config");
        return true;
    }();
    (void)done;
}

// A plain vessel with the bare mass and a ready crew with an open airlock
// box of -2 .. 2 m on every axis.
inline OBJHANDLE readyRover(sim::World &world, const std::string &name, CrewManager &crew,
                            int32_t seats = 8) {
    VESSELSTATUS status{};
    OBJHANDLE h = world.createVessel(name, "Plain", status);
    FUZZ_CHECK(h != nullptr);
    oapiSetEmptyMass(h, kBareMass);
    FUZZ_CHECK(crew.init(h) == 1);
    FUZZ_CHECK(crew.defineAirlock(1, -2.f, 2.f, -2.f, 2.f, -2.f, 2.f) == 1);
    FUZZ_CHECK(crew.setMaxSeats(seats) == 1);
    return h;
}

// The next processArrival scans.
inline int32_t scanNow(CrewManager &crew) {
    airlockLinkTable[crew.linkIndex].scanTimer = 1.0;
    return crew.processArrival();
}

// Whatever came aboard, the roster is whole: members within the seats, each
// a valid record, their weight exactly in the empty mass.
inline void checkRoster(const CrewManager &crew, OBJHANDLE rover) {
    FUZZ_CHECK(crew.crewCount >= 0 && crew.crewCount <= crew.maxSeats);
    double weights = 0;
    for (int32_t i = 0; i < crew.crewCount; ++i) {
        const CrewMember &m = crew.roster[i];
        const size_t nameChars = strnlen(m.name, sizeof m.name);
        FUZZ_CHECK(nameChars <= static_cast<size_t>(CrewManager::kMaxNameChars));
        for (size_t k = 0; k < nameChars; ++k) {
            const unsigned char c = static_cast<unsigned char>(m.name[k]);
            FUZZ_CHECK(c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
        }
        FUZZ_CHECK(strnlen(m.role, sizeof m.role) <= static_cast<size_t>(CrewManager::kMaxRoleChars));
        FUZZ_CHECK(m.age >= CrewManager::kMinAge && m.age <= CrewManager::kMaxAge);
        FUZZ_CHECK(m.pulse >= CrewManager::kMinPulse && m.pulse <= CrewManager::kMaxPulse);
        FUZZ_CHECK(m.weight >= CrewManager::kMinWeight && m.weight <= CrewManager::kMaxWeight);
        weights += m.weight;
    }
    FUZZ_CHECK(crew.crewWeightTotal == weights);
    FUZZ_CHECK(oapiGetEmptyMass(rover) == kBareMass + weights);
    FUZZ_CHECK(strnlen(crew.getLastArrivedName(), CrewManager::kMaxNameChars + 1) <=
               static_cast<size_t>(CrewManager::kMaxNameChars));
}

}  // namespace fuzzcrew
