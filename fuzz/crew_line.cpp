// The crew's scenario line reader: every line of the input is offered to a
// ready crew as the host offers a rover's block, line by line.
//
// Properties: the roster stays within its seats, every member read is a
// valid one (name of letters, digits and spaces, numbers in range), the
// empty mass carries exactly the crew's weight, at most one member is on
// his way (a transfer line) and weighs nothing yet, and the roster and that
// member saved as scenario lines read back into a fresh crew unchanged: no
// member is lost or altered on the way through a scenario file.
#include <cstring>
#include <string>
#include <vector>

#include "crew/crew_manager.h"
#include "crew_fixture.h"
#include "fuzz_support.h"
#include "sim/world.h"

namespace {

using fuzzcrew::kBareMass;
using fuzzcrew::readyRover;
using fuzzcrew::settings;

constexpr size_t kMaxLines = 256;

void checkMember(const CrewMember &m) {
    const size_t nameChars = strnlen(m.name, sizeof m.name);
    FUZZ_CHECK(nameChars >= 1 && nameChars <= static_cast<size_t>(CrewManager::kMaxNameChars));
    for (size_t i = 0; i < nameChars; ++i) {
        const unsigned char c = static_cast<unsigned char>(m.name[i]);
        FUZZ_CHECK(c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
    }
    FUZZ_CHECK(strnlen(m.role, sizeof m.role) <= static_cast<size_t>(CrewManager::kMaxRoleChars));
    FUZZ_CHECK(m.age >= CrewManager::kMinAge && m.age <= CrewManager::kMaxAge);
    FUZZ_CHECK(m.pulse >= 1 && m.pulse <= CrewManager::kMaxPulse);
    FUZZ_CHECK(m.weight >= CrewManager::kMinWeight && m.weight <= CrewManager::kMaxWeight);
    FUZZ_CHECK(m.weight == static_cast<double>(static_cast<int32_t>(m.weight)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzcrew::installOnce();

    // The first byte chooses the seats (1 .. 12), the rest are lines.
    const int32_t seats = size > 0 ? 1 + data[0] % 12 : CrewManager::kDefaultMaxSeats;
    if (size > 0) ++data, --size;

    linkCounter = 0;  // each input starts with a fresh table, as a fresh module would
    sim::World world(settings());
    CrewManager crew{};
    OBJHANDLE rover = readyRover(world, "Rover", crew, seats);
    // The set-up's default member, whom the first scenario line replaces.
    FUZZ_CHECK(crew.addMember("Default Member", 40, 70, 80, "Capt") == 1);

    std::vector<std::string> lines = fuzzsupport::split(data, size, '\n', kMaxLines);
    int32_t taken = 0;
    for (const std::string &line : lines) {
        const int32_t before = crew.crewCount, arrivingBefore = crew.arrivingCount;
        const int32_t result = crew.loadLine(line.c_str());
        FUZZ_CHECK(result == 0 || result == 1);
        if (result == 1 && crew.arrivingCount > arrivingBefore) {
            FUZZ_CHECK(crew.crewCount == before || (taken == 0 && crew.crewCount == 0));
            taken = crew.crewCount;  // the first line's reset may have emptied the roster
        } else if (result == 1) {
            ++taken;
            FUZZ_CHECK(crew.crewCount == before + 1 || (taken == 1 && crew.crewCount == 1));
        }
    }

    FUZZ_CHECK(crew.crewCount == taken);
    FUZZ_CHECK(crew.arrivingCount == 0 || crew.arrivingCount == 1);
    if (crew.arrivingCount == 1) checkMember(crew.arriving);
    FUZZ_CHECK(crew.crewCount >= 0 && crew.crewCount <= seats);
    double weights = 0;
    for (int32_t i = 0; i < crew.crewCount; ++i) {
        checkMember(crew.roster[i]);
        weights += crew.roster[i].weight;
    }
    FUZZ_CHECK(crew.crewWeightTotal == weights);
    FUZZ_CHECK(oapiGetEmptyMass(rover) == kBareMass + weights);

    // Saved and read back: the same roster, in the same order.
    sim::ScenarioWriter writer;
    crew.saveLines(writer.handle());
    FUZZ_CHECK(writer.lines().size() == static_cast<size_t>(crew.crewCount + crew.arrivingCount));
    CrewManager reread{};
    readyRover(world, "Reread", reread, seats);
    for (const std::string &saved : writer.lines()) {
        const size_t start = saved.find_first_not_of(' ');
        FUZZ_CHECK(start != std::string::npos);
        FUZZ_CHECK(reread.loadLine(saved.c_str() + start) == 1);
    }
    FUZZ_CHECK(reread.crewCount == crew.crewCount);
    FUZZ_CHECK(reread.arrivingCount == crew.arrivingCount);
    if (crew.arrivingCount == 1) {
        FUZZ_CHECK(std::strcmp(crew.arriving.name, reread.arriving.name) == 0);
        FUZZ_CHECK(std::strcmp(crew.arriving.role, reread.arriving.role) == 0);
        FUZZ_CHECK(crew.arriving.age == reread.arriving.age && crew.arriving.pulse == reread.arriving.pulse &&
                   crew.arriving.weight == reread.arriving.weight);
    }
    for (int32_t i = 0; i < crew.crewCount; ++i) {
        const CrewMember &a = crew.roster[i], &b = reread.roster[i];
        FUZZ_CHECK(std::strcmp(a.name, b.name) == 0);
        FUZZ_CHECK(std::strcmp(a.role, b.role) == 0);
        FUZZ_CHECK(a.age == b.age && a.pulse == b.pulse && a.weight == b.weight);
    }
    return 0;
}
