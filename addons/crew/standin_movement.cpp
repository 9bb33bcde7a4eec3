// Walking: over the ground at a walking pace to a point or into a named
// rover's airlock box (the centre of the box the rover publishes on its
// "UMmu" point), or under the player's keys while it has the focus (arrow up
// and down walk forward and back, left and right turn it, each for as long
// as the key is held; E asks to board). A transfer crew vessel waits for the
// ship it is addressed to: it takes no commands.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "standin_vessel.h"

namespace crew_standin {
namespace {

constexpr double kWalkSpeed = 1.4;         // m/s
constexpr double kTurnRate = 1.0;          // rad/s, turning on the spot
constexpr double kArrivedDistance = 0.02;  // m: close enough to the target

// A vector in the frame of the rotation matrix R (R maps that frame's
// vectors to the outer one's).
VECTOR3 toLocal(const MATRIX3 &R, const VECTOR3 &g) {
    return _V(R.m11 * g.x + R.m21 * g.y + R.m31 * g.z, R.m12 * g.x + R.m22 * g.y + R.m32 * g.z,
              R.m13 * g.x + R.m23 * g.y + R.m33 * g.z);
}

}  // namespace

OBJHANDLE vesselNamed(const std::string &name) {
    char text[256];
    for (VesselCount i = 0; i < oapiGetVesselCount(); ++i) {
        OBJHANDLE h = oapiGetVesselByIndex(static_cast<int>(i));
        oapiGetObjectName(h, text, sizeof text);
        if (name == text) return h;
    }
    return nullptr;
}

// The player's keys while the crew vessel has the focus: E asks to board;
// the arrows walk and turn it while they are held.
int CrewVessel::clbkConsumeBufferedKey(HostKey key, bool down, char *) {
    switch (key) {
    case OAPI_KEY_E:
        if (down) board();
        return 1;
    case OAPI_KEY_UP: keys_.forward = down; break;
    case OAPI_KEY_DOWN: keys_.back = down; break;
    case OAPI_KEY_LEFT: keys_.left = down; break;
    case OAPI_KEY_RIGHT: keys_.right = down; break;
    default: return 0;
    }
    if (down && !isTransfer()) walk_ = Walk::None;  // the player's keys take over
    return 1;
}

// A key held while the focus moves away is released elsewhere.
void CrewVessel::clbkFocusChanged(bool getfocus, OBJHANDLE, OBJHANDLE) {
    if (!getfocus) keys_ = Keys{};
}

int CrewVessel::command(const std::string &text) {
    if (isTransfer()) return 0;  // it waits for the ship it is addressed to
    char rover[200] = {0};
    double x = 0, z = 0;
    if (text == "board") return board();
    if (text == "stop") {
        walk_ = Walk::None;
        return 1;
    }
    if (std::sscanf(text.c_str(), "walk %lf %lf", &x, &z) == 2) {
        walk_ = Walk::ToPoint;
        point_ = _V(x, 0, z);
        return 1;
    }
    if (std::sscanf(text.c_str(), "walkto %199s", rover) == 1) {
        if (vesselNamed(rover) == nullptr) return 0;
        walk_ = Walk::ToAirlock;
        rover_ = rover;
        return 1;
    }
    return 0;
}

void CrewVessel::walkByKeys(double simdt) const {
    const double stride = kWalkSpeed * simdt * ((keys_.forward ? 1 : 0) - (keys_.back ? 1 : 0));
    const double angle = kTurnRate * simdt * ((keys_.right ? 1 : 0) - (keys_.left ? 1 : 0));
    moveOnGround(_V(0, 0, stride), angle);
}

// One step toward the target (relative to the body it stands on, global
// axes), across the ground in its own frame.
void CrewVessel::walkToward(const VECTOR3 &target, double simdt) {
    const Stance now = stance();
    VECTOR3 ahead = toLocal(now.upright, toLocal(now.rotation, minus(target, now.status.rpos)));
    ahead.y = 0;
    const double distance = std::sqrt(ahead.x * ahead.x + ahead.z * ahead.z);
    const double stride = kWalkSpeed * simdt;
    if (distance <= stride || distance < kArrivedDistance) {
        walk_ = Walk::None;
    } else {
        ahead = _V(ahead.x / distance * stride, 0, ahead.z / distance * stride);
    }
    moveOnGround(now, ahead, 0);
}

// The point walked to, relative to the body it stands on (global axes; a
// point given by the script is on the stand-in host's plain); false when the
// rover is gone or shows no airlock.
bool CrewVessel::walkTarget(VECTOR3 &target) const {
    if (walk_ == Walk::ToPoint) {
        target = point_;
        return true;
    }
    VESSEL *rover = oapiGetVesselInterface(vesselNamed(rover_));
    if (rover == nullptr) return false;
    for (AttachmentIndex i = 0; i < rover->AttachmentCount(false); ++i) {
        ATTACHMENTHANDLE h = rover->GetAttachmentHandle(false, i);
        const char *id = rover->GetAttachmentId(h);
        if (id == nullptr || std::strcmp(id, "UMmu") != 0) continue;
        VECTOR3 pos, dir, rot;
        rover->GetAttachmentParams(h, pos, dir, rot);
        // The box: pos = (xmin, xmax, ymin), dir = (ymax, zmin, zmax).
        const VECTOR3 centre = _V((pos.x + pos.y) / 2, (pos.z + dir.x) / 2, (dir.y + dir.z) / 2);
        rover->Local2Rel(centre, target);
        return true;
    }
    return false;
}

}  // namespace crew_standin
