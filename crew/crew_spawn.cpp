// Crew vessels leaving a rover: EVA, ejection and transfer to a docked ship.
#include <cmath>
#include <cstring>

#include "airlock_link.h"
#include "crew_addon.h"
#include "crew_exchange.h"
#include "crew_text.h"

namespace {

constexpr int32_t kMaxSpawnAge = 120, kDefaultSpawnAge = 41;          // years
constexpr int32_t kMaxSpawnValue = 4000, kDefaultSpawnValue = 100;
constexpr int32_t kMaxSpawnPulse = 140, kDefaultSpawnPulse = 60;      // per minute
constexpr double kSpinPushFactor = 5.0;  // (m/s) per (rad/s) of the rover's turn

int32_t orDefault(int32_t value, int32_t max, int32_t fallback) {
    return (value < 0 || value > max) ? fallback : value;
}

bool isAirlockPoint(const VESSEL *v, ATTACHMENTHANDLE h) {
    if (h == nullptr) return false;
    const char *id = v->GetAttachmentId(h);
    return id != nullptr && std::strcmp(id, crew_addon::kAirlockAttachmentId) == 0;
}

// The record's fields every spawn sets; meshName and ejected are the
// caller's to set or keep.
void fillRecord(const char *displayName, int32_t age, int32_t spawnValue, int32_t pulse,
                int32_t weight) {
    CrewExchangeRecord &r = crewExchangeRecord;
    crew_text::joinBounded(r.vesselName, sizeof r.vesselName, crew_addon::kEvaVesselPrefix,
                           displayName, crew_exchange::kMaxTextChars);
    r.age = age;
    r.pulse = pulse;
    r.spawnValue = spawnValue;
    r.weight = weight;
    r.reserved = 0;
}

// A spawned vessel's status starts as its source's, with full tanks, engines
// off and in free flight. A landed source turns only with the ground: the
// host's record of it then carries its height above the ground where a turn
// rate would be, which a crew vessel in free flight would take for one and
// tumble over.
void prepareStatus(VESSELSTATUS &status) {
    if (status.status == 1) status.vrot = _V(0, 0, 0);
    status.fuel = 1.0;
    status.eng_main = 0.0;
    status.eng_hovr = 0.0;
    status.status = 0;
}

}  // namespace

void transferVesselName(const char *shipName, char (&name)[kCrewVesselNameBytes]) {
    crew_text::joinBounded(name, sizeof name, crew_addon::kTransferVesselPrefix, shipName,
                           kCrewVesselNameBytes - 1);
    crew_text::replaceChar(name, ' ', '_');
}

OBJHANDLE AirlockLink::dockedShip(int32_t port) const {
    if (vessel == nullptr || port < 0) return nullptr;
    DOCKHANDLE dock = vessel->GetDockHandle(static_cast<UINT>(port));
    return dock != nullptr ? vessel->GetDockStatus(dock) : nullptr;
}

int32_t AirlockLink::spawnCrewVessel(const char *displayName, int32_t age, int32_t spawnValue,
                                     int32_t pulse, int32_t weight, const char *meshName,
                                     const VECTOR3 *position, const VECTOR3 *rotation,
                                     const VECTOR3 *velocity) {
    age = orDefault(age, kMaxSpawnAge, kDefaultSpawnAge);
    spawnValue = orDefault(spawnValue, kMaxSpawnValue, kDefaultSpawnValue);
    pulse = orDefault(pulse, kMaxSpawnPulse, kDefaultSpawnPulse);
    if (vessel == nullptr) return -3;

    OBJHANDLE ship = (ejectMode == 0 && vessel->DockCount() > 0) ? dockedShip(dockIndex) : nullptr;
    if (ship != nullptr)
        return spawnTransfer(ship, displayName, age, spawnValue, pulse, weight, rotation);
    return spawnEva(displayName, age, spawnValue, pulse, weight, meshName, position, rotation,
                    velocity);
}

int32_t AirlockLink::spawnTransfer(OBJHANDLE ship, const char *displayName, int32_t age,
                                   int32_t spawnValue, int32_t pulse, int32_t weight,
                                   const VECTOR3 *rotation) {
    VESSEL *peer = oapiGetVesselInterface(ship);
    if (peer == nullptr) return -3;

    // The first open "UMmu" point of the ship gives its airlock box.
    const DWORD count = peer->AttachmentCount(false);
    if (count == 0) return -1;
    bool sawClosed = false, found = false;
    VECTOR3 pos = _V(0, 0, 0), dir = _V(0, 0, 0), rot = _V(0, 0, 0);
    for (DWORD i = 0; i < count && !found; ++i) {
        ATTACHMENTHANDLE h = peer->GetAttachmentHandle(false, i);
        if (!isAirlockPoint(peer, h)) continue;
        pos = dir = rot = _V(0, 0, 0);
        peer->GetAttachmentParams(h, pos, dir, rot);
        if (rot.x != 0.0)
            found = true;
        else
            sawClosed = true;
    }
    if (!found) return sawClosed ? -2 : -1;

    char name[kCrewVesselNameBytes];
    transferVesselName(peer->GetName(), name);
    if (transferInFlight() || transferCarrierExists(name)) return kTransferInFlight;
    if (!crewVesselClassInstalled()) return kCrewClassMissing;

    VESSELSTATUS status;
    peer->GetStatus(status);
    prepareStatus(status);
    // The box travels as pos = (xmin, xmax, ymin), dir = (ymax, zmin, zmax).
    const VECTOR3 centre = _V((pos.x + pos.y) / 2, (pos.z + dir.x) / 2, (dir.y + dir.z) / 2);
    peer->Local2Rel(centre, status.rpos);

    fillRecord(displayName, age, spawnValue, pulse, weight);
    crewExchangeRecord.ejected = 0;
    // The receiver learns who comes aboard from this file alone: without it
    // the member would leave this roster and reach no other.
    if (!crew_exchange::writeFile(crew_addon::kTransferExchangeFile, crewExchangeRecord))
        return kExchangeFileUnwritable;

    OBJHANDLE created = oapiCreateVessel(name, crew_addon::kCrewVesselClass, status);
    if (created != nullptr && rotation != nullptr) rotateSpawnedVessel(*rotation, created);
    VESSEL *crewVessel = oapiGetVesselInterface(created);
    if (crewVessel == nullptr) return 3;
    crewVessel->CreateAttachment(true,
                                 _V(static_cast<double>(age), static_cast<double>(pulse),
                                    static_cast<double>(weight)),
                                 _V(0, 0, 0), _V(0, 0, 0), crew_addon::kCrewDataAttachmentId,
                                 false);
    return 2;
}

int32_t AirlockLink::spawnEva(const char *displayName, int32_t age, int32_t spawnValue,
                              int32_t pulse, int32_t weight, const char *meshName,
                              const VECTOR3 *position, const VECTOR3 *rotation,
                              const VECTOR3 *velocity) {
    if (!crewVesselClassInstalled()) return kCrewClassMissing;
    VECTOR3 w;
    vessel->GetAngularVel(w);
    const double k = (std::fabs(w.y) + std::fabs(w.x)) * kSpinPushFactor;  // m/s

    VESSELSTATUS status;
    vessel->GetStatus(status);
    prepareStatus(status);
    const VECTOR3 push = velocity != nullptr ? _V(velocity->x, velocity->y, velocity->z + k)
                                             : _V(0, 0, k);
    VECTOR3 pushGlobal;
    vessel->GlobalRot(push, pushGlobal);
    status.rvel = _V(status.rvel.x + pushGlobal.x, status.rvel.y + pushGlobal.y,
                     status.rvel.z + pushGlobal.z);
    vessel->Local2Rel(position != nullptr ? *position : _V(0, 0, 0), status.rpos);

    fillRecord(displayName, age, spawnValue, pulse, weight);
    crew_text::copyBounded(crewExchangeRecord.meshName, sizeof crewExchangeRecord.meshName,
                           meshName != nullptr ? meshName : "", crew_exchange::kMaxTextChars);
    crewExchangeRecord.ejected = ejectFlag;
    // The crew vessel learns who it carries from this file alone: without
    // the whole record the member would walk out as nobody, or as whoever
    // the file named last, and come back aboard so.
    if (!crew_exchange::writeFile(crew_addon::kEvaExchangeFile, crewExchangeRecord))
        return kExchangeFileUnwritable;

    char name[kCrewVesselNameBytes];
    crew_text::joinBounded(name, sizeof name, crew_addon::kEvaVesselPrefix, displayName,
                           kCrewVesselNameBytes - 1);
    crew_text::replaceChar(name, ' ', '_');
    OBJHANDLE created = oapiCreateVessel(name, crew_addon::kCrewVesselClass, status);
    // Without a crew vessel the member would leave the roster for nowhere:
    // the spawn fails and he stays aboard.
    if (created == nullptr) return kEvaVesselNotCreated;
    if (rotation != nullptr) rotateSpawnedVessel(*rotation, created);
    return 1;
}

void AirlockLink::rotateSpawnedVessel(const VECTOR3 &angles, OBJHANDLE vesselHandle) {
    VESSEL *v = oapiGetVesselInterface(vesselHandle);
    if (v == nullptr) return;
    MATRIX3 r0;
    v->GetRotationMatrix(r0);
    const double cx = std::cos(angles.x), sx = std::sin(angles.x);
    const double cy = std::cos(angles.y), sy = std::sin(angles.y);
    const double cz = std::cos(angles.z), sz = std::sin(angles.z);
    const MATRIX3 rx = {{1, 0, 0, 0, cx, sx, 0, -sx, cx}};
    const MATRIX3 ry = {{cy, 0, sy, 0, 1, 0, -sy, 0, cy}};
    const MATRIX3 rz = {{cz, sz, 0, -sz, cz, 0, 0, 0, 1}};
    MATRIX3 r;
    matrixProduct(r, r0, rx);
    matrixProduct(r, r, ry);
    matrixProduct(r, r, rz);
    v->SetRotationMatrix(r);
}

int32_t AirlockLink::dockedShipFreeSeats(int32_t port) const {
    if (attachment == nullptr || vessel == nullptr) return -1;
    VESSEL *peer = oapiGetVesselInterface(dockedShip(port));
    if (peer == nullptr) return -1;
    const DWORD count = peer->AttachmentCount(false);
    for (DWORD i = 0; i < count; ++i) {
        ATTACHMENTHANDLE h = peer->GetAttachmentHandle(false, i);
        if (!isAirlockPoint(peer, h)) continue;
        VECTOR3 pos = _V(0, 0, 0), dir = _V(0, 0, 0), rot = _V(0, 0, 0);
        peer->GetAttachmentParams(h, pos, dir, rot);
        return crew_text::truncToInt(rot.z);
    }
    return -1;
}
