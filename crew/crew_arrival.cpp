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

// A vessel's object name, terminated whatever the host wrote (or if it
// wrote nothing). Its first eight bytes are always set, so that a prefix of
// up to eight can be compared as a block.
void readObjectName(OBJHANDLE h, char (&name)[kObjectNameBytes]) {
    std::memset(name, 0, 8);
    oapiGetObjectName(h, name, sizeof name);
    name[sizeof name - 1] = '\0';
}

// Whether an object name read by readObjectName is a transfer crew vessel's.
// A name that ends sooner differs at its end, since the prefix has no zero.
bool isTransferName(const char (&name)[kObjectNameBytes]) {
    constexpr size_t kPrefix = sizeof crew_addon::kTransferVesselPrefix - 1;
    static_assert(kPrefix <= 8);
    return std::memcmp(name, crew_addon::kTransferVesselPrefix, kPrefix) == 0;
}

// Whether a ship in the simulation is the one a transfer crew vessel of
// this name is addressed to (its name formed as every sender forms it).
bool addresseeExists(const char *carrierName) {
    char shipName[kObjectNameBytes];
    char address[kCrewVesselNameBytes];
    for (VesselCount i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        if (h == nullptr) continue;
        readObjectName(h, shipName);
        transferVesselName(shipName, address);
        if (std::strcmp(address, carrierName) == 0) return true;
    }
    return false;
}

// A vessel of the crew add-on's class: its class name begins "UMmu".
bool isCrewClass(VESSEL *v) {
    if (v == nullptr) return false;
    const char *className = v->GetClassName();
    return className != nullptr && crew_text::startsWith(className, crew_addon::kCrewVesselClass);
}

// A vessel that shows what a crew vessel must show: a class name beginning
// "UMmu" and at least two attachment points for parents (their count in
// parentPoints).
bool isCrewVessel(VESSEL *v, DWORD &parentPoints) {
    if (!isCrewClass(v)) return false;
    parentPoints = v->AttachmentCount(true);
    return parentPoints >= 2;
}

// A text that fits a 40-byte name field and carries something after the
// five-character prefix.
bool carriesMember(const char *name) {
    const size_t n = crew_text::boundedLength(name, 40);
    return n > kPrefixChars && n < 40;
}

}  // namespace

bool transferInFlight() {
    char objectName[kObjectNameBytes];
    for (VesselCount i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        DWORD parentPoints = 0;
        if (h == nullptr || !isCrewVessel(oapiGetVesselInterface(h), parentPoints)) continue;
        readObjectName(h, objectName);
        if (isTransferName(objectName) && addresseeExists(objectName)) return true;
    }
    return false;
}

bool transferCarrierExists(const char (&name)[kCrewVesselNameBytes]) {
    char objectName[kObjectNameBytes];
    for (VesselCount i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        if (h == nullptr || !isCrewClass(oapiGetVesselInterface(h))) continue;
        readObjectName(h, objectName);
        if (std::strcmp(objectName, name) == 0) return true;
    }
    return false;
}

OBJHANDLE AirlockLink::transferCarrier(bool live) const {
    if (vessel == nullptr) return nullptr;
    char address[kCrewVesselNameBytes];
    transferVesselName(vessel->GetName(), address);
    char objectName[kObjectNameBytes];
    for (VesselCount i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        VESSEL *v = h != nullptr ? oapiGetVesselInterface(h) : nullptr;
        if (!isCrewClass(v)) continue;
        readObjectName(h, objectName);
        if (std::strcmp(objectName, address) != 0) continue;
        DWORD parentPoints = 0;
        if (isCrewVessel(v, parentPoints) == live) return h;
    }
    return nullptr;
}

bool AirlockLink::transferOnItsWay(CrewExchangeRecord &record) const {
    if (transferCarrier(true) == nullptr) return false;
    CrewExchangeRecord read;
    if (!crew_exchange::readFile(crew_addon::kTransferExchangeFile, read) || !carriesMember(read.vesselName))
        return false;
    record = read;
    return true;
}

void AirlockLink::claimArrival(OBJHANDLE crewVessel) {
    // The host removes a deleted vessel only after the current step, so
    // another rover (of this module or of any other) could still find it in
    // this step. Taking its boarding points away makes it a vessel that no
    // arrival scan takes, whatever module runs the scan.
    VESSEL *v = oapiGetVesselInterface(crewVessel);
    if (v == nullptr) return;
    for (DWORD i = v->AttachmentCount(true); i > 0; --i) {
        ATTACHMENTHANDLE point = v->GetAttachmentHandle(true, i - 1);
        const char *id = point != nullptr ? v->GetAttachmentId(point) : nullptr;
        if (id != nullptr && std::strcmp(id, crew_addon::kCrewDataAttachmentId) == 0)
            v->DelAttachment(point);
    }
}

int32_t AirlockLink::scanArrivals() {
    scanTimer += oapiGetSimStep();
    if (!(scanTimer > kScanPeriod)) return 0;
    scanTimer = 0.0;
    if (airlockState != 1) return 0;
    if (vessel == nullptr || vesselHandle == nullptr) return -3;

    // Read once per scan: nothing the walk below creates, removes or moves a
    // vessel.
    const VesselCount count = oapiGetVesselCount();
    OwnPlace own;
    for (VesselCount i = 0; i < count; ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        if (h == nullptr || h == vesselHandle) continue;
        VESSEL *v = oapiGetVesselInterface(h);
        DWORD parentPoints = 0;
        if (!isCrewVessel(v, parentPoints)) continue;

        char objectName[kObjectNameBytes];
        readObjectName(h, objectName);
        if (isTransferName(objectName)) {
            char ownAddress[kCrewVesselNameBytes];
            transferVesselName(vessel->GetName(), ownAddress);
            if (std::strcmp(objectName, ownAddress) == 0) return takeTransfer(h);
            // Addressed to another ship: the walk ends here while that ship
            // exists. One that is gone never takes its crew vessel, which
            // would otherwise stop every scan of every rover for good.
            if (addresseeExists(objectName)) return 0;
            continue;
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
        for (int i = 0; i < 6; ++i) own.box[i] = airlockBox[i];
        own.known = true;
    }
    VECTOR3 crewGlobal, crewLocal;
    oapiGetGlobalPos(h, &crewGlobal);
    vessel->Global2Local(crewGlobal, crewLocal);
    const double d[3] = {crewLocal.x - own.local.x, crewLocal.y - own.local.y,
                         crewLocal.z - own.local.z};
    // All six faces at once, one branch: which face a crew vessel elsewhere
    // is beyond changes from vessel to vessel, and a branch per face would
    // be mispredicted half the time. A NaN is inside no face.
    bool inside = true;
    for (int axis = 0; axis < 3; ++axis)
        inside &= (own.box[2 * axis] <= d[axis]) & (d[axis] <= own.box[2 * axis + 1]);
    if (!inside) return 0;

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
