// Crew coming aboard: walking crew vessels in the open airlock box, and
// transfer crew vessels that a docked ship addressed to this rover.
#include <cstring>

#include "../host/hosttypes.h"
#include "../host/platform.h"
#include "airlock_link.h"
#include "crew_addon.h"
#include "crew_exchange.h"
#include "crew_text.h"

namespace {

constexpr size_t kPrefixChars = 5;         // "UMmu_" / "UMmuT"
constexpr size_t kObjectNameBytes = 95;    // buffer for a vessel's object name
constexpr int32_t kMaxArrivedNameChars = 32;

// Crew vessels taken aboard, with the simulation time at which it happened.
// The host removes a deleted vessel only after the current step, so within
// that step another rover's scan could still find it.
struct Claim {
    OBJHANDLE vessel;
    double simTime;  // s
};
constexpr int kClaimSlots = 16;
Claim claims[kClaimSlots];
int nextClaim = 0;

// Whether any crew vessel was claimed at this simulation time; claims of
// earlier times can never match, so most scans skip the list altogether.
bool anyClaimAt(double now) {
    for (const Claim &c : claims)
        if (c.vessel != nullptr && c.simTime == now) return true;
    return false;
}

bool claimedAt(OBJHANDLE h, double now) {
    for (const Claim &c : claims)
        if (c.vessel == h && c.simTime == now) return true;
    return false;
}

// A text that fits a 40-byte name field and carries something after the
// five-character prefix.
bool carriesMember(const char *name) {
    const size_t n = crew_text::boundedLength(name, 40);
    return n > kPrefixChars && n < 40;
}

}  // namespace

void AirlockLink::claimArrival(OBJHANDLE crewVessel) {
    claims[nextClaim] = Claim{crewVessel, oapiGetSimTime()};
    nextClaim = (nextClaim + 1) % kClaimSlots;
}

int32_t AirlockLink::scanArrivals() {
    scanTimer += oapiGetSimStep();
    if (!(scanTimer > kScanPeriod)) return 0;
    scanTimer = 0.0;
    if (airlockState != 1) return 0;
    if (vessel == nullptr || vesselHandle == nullptr) return -3;

    // Read once per scan: nothing the walk below does creates, removes or
    // moves a vessel, or advances the time.
    const double now = oapiGetSimTime();
    const bool anyClaims = anyClaimAt(now);
    const VesselCount count = oapiGetVesselCount();
    OwnPlace own;
    for (VesselCount i = 0; i < count; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        if (h == nullptr || h == vesselHandle || (anyClaims && claimedAt(h, now))) continue;
        VESSEL *v = oapiGetVesselInterface(h);
        if (v == nullptr) continue;
        const char *className = v->GetClassName();
        if (className == nullptr || !crew_text::startsWith(className, crew_addon::kCrewVesselClass))
            continue;
        const DWORD parentPoints = v->AttachmentCount(true);
        if (parentPoints < 2) continue;

        char objectName[kObjectNameBytes] = {0};
        oapiGetObjectName(h, objectName, sizeof objectName);
        if (crew_text::startsWith(objectName, crew_addon::kTransferVesselPrefix)) {
            char ownAddress[kCrewVesselNameBytes];
            transferVesselName(vessel->GetName(), ownAddress);
            // Addressed to another ship: the walk ends here.
            if (std::strcmp(objectName, ownAddress) != 0) return 0;
            return takeTransfer(h);
        }
        if (walkIn(h, v, parentPoints, own) == 1) return 1;
    }
    return 0;
}

int32_t AirlockLink::walkIn(OBJHANDLE h, VESSEL *crewVessel, DWORD parentPoints, OwnPlace &own) {
    // Where it stands first: most crew vessels a scan meets are elsewhere.
    if (!own.known) {
        VECTOR3 roverGlobal;
        oapiGetGlobalPos(vesselHandle, &roverGlobal);
        vessel->Global2Local(roverGlobal, own.local);
        own.known = true;
    }
    VECTOR3 crewGlobal, crewLocal;
    oapiGetGlobalPos(h, &crewGlobal);
    vessel->Global2Local(crewGlobal, crewLocal);
    const double d[3] = {crewLocal.x - own.local.x, crewLocal.y - own.local.y,
                         crewLocal.z - own.local.z};
    for (int axis = 0; axis < 3; ++axis)
        if (!(airlockBox[2 * axis] <= d[axis] && d[axis] <= airlockBox[2 * axis + 1])) return 0;

    ATTACHMENTHANDLE point = crewVessel->GetAttachmentHandle(true, parentPoints - 1);
    if (point == nullptr) return 0;
    const char *id = crewVessel->GetAttachmentId(point);
    if (id == nullptr || std::strcmp(id, crew_addon::kCrewDataAttachmentId) != 0) return 0;
    const char *name = crewVessel->GetName();
    if (name == nullptr || !carriesMember(name)) return 0;

    VECTOR3 pos = _V(0, 0, 0), dir = _V(0, 0, 0), rot = _V(0, 0, 0);
    crewVessel->GetAttachmentParams(point, pos, dir, rot);

    std::memset(arrivedName, 0, sizeof arrivedName);
    crew_text::copyBounded(arrivedName, sizeof arrivedName, name, sizeof arrivedName - 1);
    crew_text::replaceChar(arrivedName, '_', ' ');
    arrivedAge = crew_text::truncToInt(pos.x);
    arrivedPulse = crew_text::truncToInt(pos.y);
    arrivedWeight = crew_text::truncToInt(pos.z);
    pendingArrival = h;
    return 1;
}

int32_t AirlockLink::takeTransfer(OBJHANDLE h) {
    // Read into a scratch record first: the module-wide record changes only
    // when a whole record naming a member was read.
    CrewExchangeRecord read;
    const bool whole = crew_exchange::readFile(crew_addon::kTransferExchangeFile, read) &&
                       carriesMember(read.vesselName);
    platform::removeHostFile(crew_addon::kTransferExchangeFile);
    pendingArrival = h;
    if (!whole) return 3;

    crewExchangeRecord = read;
    std::memset(arrivedName, 0, sizeof arrivedName);
    crew_text::copyBounded(arrivedName, sizeof arrivedName, read.vesselName,
                           sizeof arrivedName - 1);
    arrivedAge = read.age;
    arrivedPulse = read.pulse;
    arrivedWeight = read.weight;
    return 2;
}

void AirlockLink::getArrivedName(char *buffer, int32_t size) const {
    if (buffer == nullptr || size <= 0) return;
    const int32_t count = size < kMaxArrivedNameChars ? size : kMaxArrivedNameChars;
    // Skip the prefix, but never past the text's end.
    const size_t skip = crew_text::boundedLength(arrivedName, kPrefixChars);
    const char *text = arrivedName + skip;
    int32_t i = 0;
    for (; i < count && text[i] != '\0'; ++i) buffer[i] = text[i];
    for (; i < count; ++i) buffer[i] = '\0';
}
