// Crew leaving the rover (EVA, transfer, ejection) and coming aboard.
#include <cstring>

#include "crew_exchange.h"
#include "crew_manager.h"
#include "crew_text.h"

namespace {

constexpr size_t kArrivedTextBytes = 45;
constexpr int32_t kArrivedTextSize = 40;  // what getArrivedName may fill: 32 characters at most
constexpr size_t kArrivedRoleBytes = 6;   // five characters taken; the roster keeps four
constexpr size_t kArrivedPrefixChars = 5;  // "UMmu_" before a record's display name
constexpr size_t kArrivedNameChars = 32;   // of a display name, what arrival reads

// Spawn results as the crew manager reports them.
int32_t departureResult(int32_t spawnResult) {
    switch (spawnResult) {
        case 1: return 1;
        case 2: return 2;
        case -2: return -2;
        case -1: return -5;
        default: return -6;
    }
}

// A display name as crew vessels carry it ("Eng-Ann Lee"), split at its
// first hyphen into role code (five characters taken; the roster keeps four)
// and name (at most 25 characters); without a hyphen the role is empty.
void splitDisplayName(const char *text, char (&role)[kArrivedRoleBytes],
                      char (&name)[CrewManager::kMaxNameChars + 1]) {
    role[0] = '\0';
    const char *hyphen = std::strchr(text, '-');
    if (hyphen == nullptr) {
        crew_text::copyBounded(name, sizeof name, text, CrewManager::kMaxNameChars);
        return;
    }
    const size_t roleChars = static_cast<size_t>(hyphen - text);
    crew_text::copyBounded(role, sizeof role, text, roleChars < sizeof role - 1 ? roleChars : sizeof role - 1);
    crew_text::copyBounded(name, sizeof name, hyphen + 1, CrewManager::kMaxNameChars);
}

}  // namespace

void CrewManager::displayName(int32_t slot, char (&text)[kDisplayNameBytes]) const {
    const CrewMember &m = roster[slot];
    if (m.role[0] == '\0') {
        crew_text::copyBounded(text, sizeof text, m.name, sizeof text - 1);
        return;
    }
    char rolePrefix[sizeof m.role + 1];
    crew_text::joinBounded(rolePrefix, sizeof rolePrefix, m.role, "-", sizeof rolePrefix - 1);
    crew_text::joinBounded(text, sizeof text, rolePrefix, m.name, sizeof text - 1);
}

int32_t CrewManager::finishDeparture(int32_t slot, int32_t spawnResult) {
    const int32_t result = departureResult(spawnResult);
    if (result != 1 && result != 2) return result;
    crew_text::copyBounded(lastDepartedName, sizeof lastDepartedName, roster[slot].name,
                           sizeof lastDepartedName - 1);
    removeMember(lastDepartedName);
    return result;
}

int32_t CrewManager::evaMember(const char *name) {
    if (!ready()) return -6;
    if (!searchableName(name)) return -4;
    if (crewCount < 1) return 0;
    lastDepartedName[0] = '\0';
    if (airlockOpen == 0) return -1;

    AirlockLink *l = link();
    // Docked to a ship: it must publish a crew airlock with a free seat.
    VESSEL *rover = oapiGetVesselInterface(vesselHandle);
    if (rover != nullptr) {
        DOCKHANDLE dock = rover->GetDockHandle(static_cast<UINT>(l->dockIndex));
        if (dock != nullptr && rover->GetDockStatus(dock) != nullptr) {
            const int32_t seats = l->dockedShipFreeSeats(l->dockIndex);
            if (seats == 0) return -3;
            if (seats < 0) return -5;
        }
    }

    const int32_t slot = findByName(name);
    if (slot < 0) return -4;
    char display[kDisplayNameBytes];
    displayName(slot, display);
    const CrewMember &m = roster[slot];
    const int32_t spawned = l->spawnCrewVessel(display, m.age, evaSpawnValue, m.pulse,
                                               static_cast<int32_t>(m.weight), evaMeshName,
                                               &evaPosition, &evaRotation, nullptr);
    return finishDeparture(slot, spawned);
}

int32_t CrewManager::ejectMember(const char *name) {
    if (!ready()) return -6;
    if (!searchableName(name)) return -4;
    if (crewCount < 1) return 0;
    lastDepartedName[0] = '\0';

    const int32_t slot = findByName(name);
    if (slot < 0) return -4;
    char display[kDisplayNameBytes];
    displayName(slot, display);
    const CrewMember &m = roster[slot];
    AirlockLink *l = link();
    l->setEjectMode(1);
    l->setEjectFlag(1);
    const int32_t spawned = l->spawnCrewVessel(display, m.age, evaSpawnValue, m.pulse,
                                               static_cast<int32_t>(m.weight), evaMeshName,
                                               &ejectPosition, &ejectRotation, &ejectVelocity);
    l->setEjectFlag(0);
    l->setEjectMode(0);
    return finishDeparture(slot, spawned);
}

int32_t CrewManager::processArrival() {
    if (!ready()) return -1;
    if (airlockOpen == 0) return 0;
    // Without a free seat the crew vessel would be deleted and its member
    // added nowhere: he waits outside (or, sent across, in flight) instead.
    if (crewCount >= maxSeats) return 0;
    if (carrierCheck == 1) {
        const int32_t settled = settleLoadedTransfer();
        if (settled != 0) return settled;
    }
    AirlockLink *l = link();
    const int32_t found = l->scanArrivals();
    if (found <= 0) return 0;
    OBJHANDLE crewVessel = l->getPendingArrival();
    if (found == 3) {
        // A transfer crew vessel for this rover whose record is gone: no one
        // can be vouched for, and left in place it would end every scan.
        if (crewVessel != nullptr) {
            oapiDeleteVessel(crewVessel);
            AirlockLink::claimArrival(crewVessel);
        }
        return 0;
    }

    char text[kArrivedTextBytes] = {0};
    l->getArrivedName(text, kArrivedTextSize);
    char role[kArrivedRoleBytes] = {0};
    char name[kMaxNameChars + 1] = {0};
    splitDisplayName(text, role, name);

    if (crewVessel == nullptr) return 0;
    if (found == 1) oapiSetFocusObject(vesselHandle);
    oapiDeleteVessel(crewVessel);
    AirlockLink::claimArrival(crewVessel);
    crew_text::copyBounded(lastArrivedName, sizeof lastArrivedName, name, kMaxNameChars);
    addMember(name, l->getArrivedAge(), l->getArrivedPulse(), l->getArrivedWeight(), role);
    return found == 2 ? 2 : 1;
}

// ---------------------------------------------------------------- transfers across a save

bool CrewManager::memberOnItsWay(CrewMember &m) const {
    if (arrivingCount > 0) {
        m = arriving;
        return true;
    }
    AirlockLink *l = link();
    CrewExchangeRecord record;
    if (l == nullptr || !l->transferOnItsWay(record)) return false;
    // As processArrival would take him: the text after the record's prefix
    // (at most 32 characters), split into role and name, numbers clamped.
    char text[kArrivedTextBytes] = {0};
    crew_text::copyBounded(text, sizeof text, record.vesselName + kArrivedPrefixChars, kArrivedNameChars);
    char role[kArrivedRoleBytes] = {0};
    char name[kMaxNameChars + 1] = {0};
    splitDisplayName(text, role, name);
    fillMember(m, name, record.age, record.pulse, record.weight, role);
    return true;
}

int32_t CrewManager::settleLoadedTransfer() {
    carrierCheck = 0;
    // The crew vessel the scenario brought back shows no member: the host
    // keeps no attachment point a module made while the scenario ran. Its
    // member, if the save knew him, is in arriving.
    OBJHANDLE carrier = link()->transferCarrier(false);
    if (carrier != nullptr) {
        oapiDeleteVessel(carrier);
        AirlockLink::claimArrival(carrier);
    }
    if (arrivingCount == 0) return 0;
    arrivingCount = 0;
    crew_text::copyBounded(lastArrivedName, sizeof lastArrivedName, arriving.name, kMaxNameChars);
    addMember(arriving.name, arriving.age, arriving.pulse, static_cast<int32_t>(arriving.weight), arriving.role);
    std::memset(&arriving, 0, sizeof arriving);
    return 2;
}
