/*
 * Keeps a rover's crew as an array without gaps and carries its effects outward to the host's
 * empty mass and the airlock link. init claims a link table entry and defineAirlock completes
 * readiness, which the roster, seat and EVA setters require. addMember and removeMember adjust the
 * roster, the weight total and the empty mass together and publish the seats last, because the
 * free count is computed from the updated crewCount. Name lookups resolve to a slot through
 * findByName.
 */
#include "crew_manager.h"

#include <cstring>

#include "crew_addon.h"
#include "crew_text.h"

int32_t linkCounter = 0;

namespace {

int32_t clampInt(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : (value > high ? high : value);
}

}  // namespace

// ---------------------------------------------------------------- start-up

int32_t CrewManager::init(OBJHANDLE rover) {
    if (rover == nullptr) return -1;
    // Every entry handed out: refuse before touching anything, so the new
    // rover's crew stays inert instead of sharing a live rover's link.
    if (linkCounter < 0 || linkCounter >= kAirlockLinkCount) return -1;

    const int32_t index = linkCounter;
    const int32_t result = airlockLinkTable[index].init(rover);
    // A failed start keeps this manager as it was (with the link it may
    // already own) and leaves the entry to the next rover.
    if (result != 1) return result;

    std::memset(roster, 0, sizeof roster);
    crewCount = 0;
    maxSeats = kDefaultMaxSeats;
    crewWeightTotal = 0.0;
    loadedLineCount = -1;
    massAccounting = 1;
    airlockOpen = 1;
    evaSpawnValue = kDefaultEvaSpawnValue;
    crew_text::copyBounded(evaMeshName, sizeof evaMeshName, crew_addon::kDefaultCrewMesh,
                           kMaxEvaMeshChars);
    evaPosition = _V(0, 0, 3);
    evaRotation = _V(0, 0, 0);
    ejectPosition = _V(0, 0, 0);
    ejectRotation = _V(0, 0, 0);
    ejectVelocity = _V(0, 2, 0);
    emptyText[0] = '\0';
    std::memset(lastDepartedName, 0, sizeof lastDepartedName);
    std::memset(lastArrivedName, 0, sizeof lastArrivedName);
    vesselHandle = rover;
    // The index and the kStarted flag are what link() tests, so the entry becomes reachable only
    // here, after its start has succeeded.
    linkIndex = index;
    std::memset(&arriving, 0, sizeof arriving);
    arrivingCount = 0;
    carrierCheck = 0;
    // A plain assignment, not an OR: it drops kAirlockDefined, so the manager is not ready until
    // defineAirlock has run on the entry just taken.
    stateFlags = kStarted;
    ++linkCounter;
    return 1;
}

// ---------------------------------------------------------------- helpers

AirlockLink *CrewManager::link() const {
    // Asks for kStarted only, not full readiness, because defineAirlock needs the link before the
    // manager is ready.
    if ((stateFlags & kStarted) == 0 || linkIndex < 0 || linkIndex >= kAirlockLinkCount)
        return nullptr;
    return &airlockLinkTable[linkIndex];
}

void CrewManager::publishSeats(bool withAux) const {
    AirlockLink *l = link();
    if (l == nullptr) return;
    // A seat kept for a member on his way is not offered to anyone else.
    const int32_t free = maxSeats - crewCount - arrivingCount;
    // With 8 seats, 5 aboard and 1 arriving, 2 are published. With 5 seats the sum is -1, since
    // setMaxSeats does not count the arriving member, and 0 goes out instead.
    l->setFreeSeats(free > 0 ? free : 0);
    if (withAux) l->setAuxValue(0);
}

void CrewManager::changeEmptyMass(double kg) const {
    if (vesselHandle == nullptr || massAccounting != 1) return;
    // The change is relative to the host's current value, so whatever else makes up the empty mass
    // is kept.
    oapiSetEmptyMass(vesselHandle, oapiGetEmptyMass(vesselHandle) + kg);
}

bool CrewManager::searchableName(const char *name) {
    return name != nullptr &&
           crew_text::boundedLength(name, kNameRefusalLength) < static_cast<size_t>(kNameRefusalLength);
}

// Callers run searchableName first, as null is not tested here. The text is compared as given,
// without sanitizeName: a member added as "O'Neil" is stored, and found, as "O Neil".
int32_t CrewManager::findByName(const char *name) const {
    for (int32_t i = 0; i < crewCount; ++i)
        if (crew_text::equalIgnoringCase(roster[i].name, name, kNameRefusalLength)) return i;
    return -1;
}

void CrewManager::sanitizeName(char *text) {
    if (text == nullptr) return;
    // Works byte by byte, so a letter encoded in two UTF-8 bytes turns into two spaces. The cast
    // keeps bytes above 127 from arriving as negative values where char is signed.
    for (char *p = text; *p != '\0'; ++p)
        if (!crew_text::isAsciiAlnum(static_cast<unsigned char>(*p))) *p = ' ';
}

// ---------------------------------------------------------------- roster

int32_t CrewManager::addMember(const char *name, int32_t age, int32_t pulse, int32_t weight,
                               const char *role) {
    // The last test guards the array itself, whatever maxSeats holds: at 100 members nothing more
    // is added.
    if (!ready() || crewCount >= maxSeats || name == nullptr || crewCount > kMaxCrew - 1) return 0;

    CrewMember &slot = roster[crewCount];
    fillMember(slot, name, age, pulse, weight, role);
    ++crewCount;

    // Uses the stored weight, not the argument. A weight of 500 is clamped to 300, and 300 is also
    // what removeMember later takes off, so total and empty mass return to their earlier values.
    crewWeightTotal += slot.weight;
    changeEmptyMass(slot.weight);
    publishSeats(true);
    return 1;
}

void CrewManager::fillMember(CrewMember &m, const char *name, int32_t age, int32_t pulse,
                             int32_t weight, const char *role) {
    // Clearing first leaves the role empty when none is given and removes what an earlier occupant
    // left in the slot.
    std::memset(&m, 0, sizeof m);
    crew_text::copyBounded(m.name, sizeof m.name, name, kMaxNameChars);
    sanitizeName(m.name);
    if (role != nullptr) crew_text::copyBounded(m.role, sizeof m.role, role, kMaxRoleChars);
    m.age = clampInt(age, kMinAge, kMaxAge);
    m.pulse = clampInt(pulse, kMinPulse, kMaxPulse);
    m.weight = static_cast<double>(clampInt(weight, kMinWeight, kMaxWeight));
}

int32_t CrewManager::removeMember(const char *name) {
    if (!searchableName(name) || !ready() || crewCount < 1) return 0;
    const int32_t i = findByName(name);
    if (i < 0) return 0;

    // Read before the slot is overwritten below. Removing slot 1 of four members copies slot 3
    // into it, so the order becomes 0, 3, 2 and slot numbers a caller noted earlier may name
    // someone else.
    const double weight = roster[i].weight;
    crewWeightTotal -= weight;
    changeEmptyMass(-weight);

    // The last member takes the freed slot; the vacated slot keeps its old
    // bytes, which nothing reads.
    const int32_t last = crewCount - 1;
    if (i != last) roster[i] = roster[last];
    --crewCount;
    publishSeats(true);
    return 1;
}

int32_t CrewManager::getCrewCount() const { return ready() ? crewCount : 0; }

const char *CrewManager::getNameBySlot(int32_t slot) const {
    if (!ready() || slot < 0 || slot >= crewCount) return emptyText;
    return roster[slot].name;
}

int32_t CrewManager::getAgeBySlot(int32_t slot) const {
    if (!ready() || slot < 0 || slot >= crewCount) return -1;
    return roster[slot].age;
}

const char *CrewManager::getRoleBySlot(int32_t slot) const {
    if (!ready() || slot < 0 || slot >= crewCount) return emptyText;
    return roster[slot].role;
}

int32_t CrewManager::setPulseBySlot(int32_t slot, int32_t pulse) {
    if (!ready() || slot < 0 || slot >= crewCount) return -1;
    // The ceiling is lower than in addMember: a member added with 170 keeps that pulse, but
    // setting 170 here stores 130.
    roster[slot].pulse = clampInt(pulse, kMinPulse, kMaxSetPulse);
    return 1;
}

int32_t CrewManager::getAgeByName(const char *name) const {
    if (!searchableName(name) || !ready() || crewCount < 1) return -1;
    const int32_t i = findByName(name);
    return i < 0 ? -1 : roster[i].age;
}

const char *CrewManager::getRoleByName(const char *name) const {
    if (name == nullptr || !ready()) return nullptr;
    if (!searchableName(name) || crewCount < 1) return emptyText;
    const int32_t i = findByName(name);
    return i < 0 ? emptyText : roster[i].role;
}

// ---------------------------------------------------------------- airlock and seats

int32_t CrewManager::getAirlockState() {
    if (!ready()) return -1;
    const int32_t state = link()->getAirlockState();
    if (state < 0) return -1;  // cannot happen while ready: the point exists
    airlockOpen = state;
    return state;
}

int32_t CrewManager::setAirlockState(int32_t state) {
    if (!ready()) return -1;
    AirlockLink *l = link();
    const int32_t result = l->setAirlockState(state);
    const int32_t readBack = l->getAirlockState();
    // Takes the state the link reports, not the one requested, so a refused value such as 2 never
    // ends up in airlockOpen.
    if (readBack >= 0) airlockOpen = readBack;
    // A state the link refuses is reported as refused, not as done: the
    // caller would otherwise take the airlock to be in a state it is not.
    return result == 1 ? 1 : -1;
}

int32_t CrewManager::setMaxSeats(int32_t seats) {
    // Nobody is put out to meet a smaller limit: with 5 aboard, 4 is refused, while 5 is accepted
    // and publishes 0 free seats.
    if (!ready() || seats < 1 || seats > kMaxCrew || seats < crewCount) return 0;
    maxSeats = seats;
    publishSeats(true);
    return 1;
}

int32_t CrewManager::defineAirlock(int32_t state, float xMin, float xMax, float yMin, float yMax,
                                   float zMin, float zMax) {
    AirlockLink *l = link();
    if (l == nullptr) return 0;  // no link of our own to define it on
    if (l->defineAirlock(state, xMin, xMax, yMin, yMax, zMin, zMax) != 1) return 0;
    // Set only after the link has accepted the box; this is the bit ready() was waiting for, and
    // the OR keeps kStarted.
    stateFlags |= kAirlockDefined;
    airlockOpen = state;
    publishSeats(false);
    return 1;
}

int32_t CrewManager::setEvaPosRot(VECTOR3 position, VECTOR3 rotation) {
    if (!ready()) return 0;
    evaPosition = position;
    evaRotation = rotation;
    return 1;
}

int32_t CrewManager::setEvaMeshName(const char *mesh) {
    if (mesh == nullptr || !ready()) return 0;
    // The field has kMaxEvaMeshChars + 1 bytes, so a name of 150 characters still has room for its
    // terminator.
    crew_text::copyBounded(evaMeshName, sizeof evaMeshName, mesh, kMaxEvaMeshChars);
    return 1;
}
