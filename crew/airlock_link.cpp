/*
 * Keeps the published airlock data of each rover as members of its table entry and sends them to
 * the host through one attachment point. init comes first, since it resets the entry and fetches
 * the vessel interface; defineAirlock then creates the point, and until it has succeeded the other
 * setters have nothing to publish to. Setters store into the members and call publish, which packs
 * them with wireVectors.
 */
#include "airlock_link.h"

#include <cstring>

#include "../host/platform.h"
#include "crew_addon.h"

AirlockLink airlockLinkTable[kAirlockLinkCount];

namespace {

bool validState(int32_t state) { return state == 0 || state == 1; }

// The wire format: box in position and direction, widened from single
// precision exactly; state, aux value and free seats in rotation.
void wireVectors(const float box[6], int32_t state, int32_t aux, int32_t seats, VECTOR3 &pos,
                 VECTOR3 &dir, VECTOR3 &rot) {
    // The y pair is split across the two vectors: a box of {-1, 1, -2, 2, 0, 3} gives pos (-1, 1,
    // -2) and dir (2, 0, 3).
    pos = _V(static_cast<double>(box[0]), static_cast<double>(box[1]), static_cast<double>(box[2]));
    dir = _V(static_cast<double>(box[3]), static_cast<double>(box[4]), static_cast<double>(box[5]));
    rot = _V(state == 1 ? 1.0 : 0.0, static_cast<double>(aux), static_cast<double>(seats));
}

}  // namespace

int32_t AirlockLink::crewAddonPresent() {
    if (platform::hostFileReadable(crew_addon::kPresencePath)) return 1;
#if ROVER_HOST_PORT
    if (platform::hostFileReadable(crew_addon::kPortPresencePath)) return 1;
#endif
    return -999;
}

bool AirlockLink::crewVesselClassInstalled() {
    for (const char *file : crew_addon::kCrewVesselClassFiles)
        if (platform::hostFileReadable(file)) return true;
    return false;
}

int32_t AirlockLink::init(OBJHANDLE rover) {
    // With a draw of 0.1, scanArrivals first looks after a further 0.15 s; with 0.6 it does so on
    // its first call.
    scanTimer = oapiRand();
    dockIndex = 0;
    vessel = nullptr;
    vesselHandle = rover;
    // A null handle is what makes the next defineAirlock create a point instead of updating one.
    attachment = nullptr;
    ejectMode = 0;
    pendingArrival = nullptr;
    airlockState = 0;
    std::memset(airlockBox, 0, sizeof airlockBox);
    std::memset(arrivedName, 0, sizeof arrivedName);
    arrivedAge = 0;
    arrivedPulse = 0;
    arrivedWeight = kStartArrivedWeight;
    auxValue = kStartAuxValue;
    freeSeats = kStartFreeSeats;
    ejectFlag = 0;

    if (crewAddonPresent() < 1) return -999;
    if (rover == nullptr) return -1;
    vessel = oapiGetVesselInterface(rover);
    return vessel != nullptr ? 1 : -1;
}

void AirlockLink::publish() const {
    VECTOR3 pos, dir, rot;
    // Uses vessel and attachment unchecked, so callers must have established that both are
    // non-null.
    wireVectors(airlockBox, airlockState, auxValue, freeSeats, pos, dir, rot);
    vessel->SetAttachmentParams(attachment, pos, dir, rot);
}

int32_t AirlockLink::defineAirlock(int32_t state, float xMin, float xMax, float yMin, float yMax,
                                   float zMin, float zMax) {
    // Written as "not min <= max" so that a NaN bound is refused too: a peer
    // could place nothing inside such a box.
    if (!(xMin <= xMax) || !(yMin <= yMax) || !(zMin <= zMax)) return -1;
    if (!validState(state) || vessel == nullptr) return -1;

    const float box[6] = {xMin, xMax, yMin, yMax, zMin, zMax};
    if (attachment == nullptr) {
        // Created from the values it will hold, and stored only once the host
        // has created it: a point that does not exist is not reported defined.
        VECTOR3 pos, dir, rot;
        wireVectors(box, state, auxValue, freeSeats, pos, dir, rot);
        // The first false makes this a point for attaching children, so AttachmentCount(true), by
        // which scans recognise crew vessels, does not count it.
        ATTACHMENTHANDLE created =
            vessel->CreateAttachment(false, pos, dir, rot, crew_addon::kAirlockAttachmentId, false);
        if (created == nullptr) return -1;
        attachment = created;
        airlockState = state;
        std::memcpy(airlockBox, box, sizeof airlockBox);
        return 1;
    }
    // Members change before publish, which reads them.
    airlockState = state;
    std::memcpy(airlockBox, box, sizeof airlockBox);
    publish();
    return 1;
}

int32_t AirlockLink::setAirlockState(int32_t state) {
    // Tested before validity, which is harmless because airlockState holds only 0 or 1.
    if (state == airlockState) return 1;
    if (!validState(state) || !canPublish()) return -1;
    airlockState = state;
    publish();
    return 1;
}

int32_t AirlockLink::getAirlockState() const {
    if (!canPublish()) return -1;
    return airlockState;
}

int32_t AirlockLink::setFreeSeats(int32_t seats) {
    // Refused before storing: a 2 sent too early is dropped, and the point created later still
    // carries 1000.
    if (!canPublish()) return -1;
    freeSeats = seats;
    publish();
    return 1;
}

int32_t AirlockLink::setAuxValue(int32_t value) {
    if (!canPublish()) return -1;
    auxValue = value;
    publish();
    return 1;
}

MATRIX3 &matrixProduct(MATRIX3 &result, const MATRIX3 &a, const MATRIX3 &b) {
    MATRIX3 product;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0;
            // Element (1, 2), for example, is a[3]*b[2] + a[4]*b[5] + a[5]*b[8].
            for (int k = 0; k < 3; ++k) sum += a.data[r * 3 + k] * b.data[k * 3 + c];
            product.data[r * 3 + c] = sum;
        }
    result = product;
    return result;
}
