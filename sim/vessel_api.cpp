// VESSEL and VESSEL2 as the stand-in host defines them: every operation acts
// on the host's record of the vessel, looked up by the vessel's handle on
// each call, so that an interface whose vessel is gone does nothing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "internal.h"

using sim::World;

namespace {

// The stand-in host keeps the vessel's handle, not a record address, in the
// interface's record pointer, and looks the record up by it on every call: an
// interface that outlives its vessel is then recognised, never followed, even
// when the record's memory has been reused. The pointer is never dereferenced.
Vessel *asRecordPointer(OBJHANDLE h) { return reinterpret_cast<Vessel *>(h); }

// The record of the vessel behind the interface's handle, if it is one of the
// current world's vessels. Each call names the operation, which the world's
// call journal keeps when it is on (a call of the host's own names none).
Vessel *live(Vessel *stored, const char *operation) {
    return sim::journaledVessel(reinterpret_cast<OBJHANDLE>(stored), operation);
}

// What GetName and GetClassNameA give for an interface without a vessel.
char emptyText[1] = {0};

template <typename T>
bool sameBits(const T &a, const T &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether the angles GetStatus kept were derived from the vessel's rotation
// as it is now.
bool statusAnglesCurrent(const Vessel &v) {
    return v.statusAngles.set && sameBits(v.statusAngles.from, v.rotation);
}

// The rotation's attitude angles, derived once per rotation.
VECTOR3 statusAngles(Vessel &v) {
    if (!statusAnglesCurrent(v)) {
        v.statusAngles.angles = sim::anglesFromRotation(v.rotation);
        v.statusAngles.from = v.rotation;
        v.statusAngles.set = true;
    }
    return v.statusAngles.angles;
}

// The rotation a status's angles stand for: the vessel's own when they are
// bit for bit what GetStatus derived from it.
MATRIX3 rotationForAngles(const Vessel &v, const VECTOR3 &angles) {
    if (statusAnglesCurrent(v) && sameBits(v.statusAngles.angles, angles)) return v.rotation;
    return sim::rotationFromAngles(angles);
}

}  // namespace

namespace sim {

VECTOR3 airspeed(const Vessel &v, REFFRAME frame) {
    // The plain neither moves nor turns: the velocity over it is the velocity.
    const VECTOR3 &overGround = v.velocity;  // global axes
    switch (frame) {
        case FRAME_LOCAL: return tmul(v.rotation, overGround);
        case FRAME_GLOBAL: return overGround;
        case FRAME_REFLOCAL: return overGround;  // the plain's axes are the global ones
        case FRAME_HORIZON: {
            // East, up and north at the vessel's place, in global axes.
            const VECTOR3 east = _V(1, 0, 0), up = _V(0, 1, 0), north = _V(0, 0, 1);
            return _V(dot(overGround, east), dot(overGround, up), dot(overGround, north));
        }
    }
    return overGround;
}

bool finite(double x) { return std::isfinite(x); }
bool finite(const VECTOR3 &v) { return finite(v.x) && finite(v.y) && finite(v.z); }
bool finite(const MATRIX3 &m) {
    for (double x : m.data)
        if (!finite(x)) return false;
    return true;
}

void refuse(const Vessel &v, const char *operation, const std::string &why) {
    if (World::Impl *w = currentWorld()) w->note(v.name + ": " + operation + " refused: " + why);
}

}  // namespace sim

// ---------------------------------------------------------------- Vessel look-ups

namespace {

// The record in a list of owned records whose handle is h, or null.
template <typename Record>
Record *byHandle(const std::vector<std::unique_ptr<Record>> &list, void *h) {
    if (h == nullptr) return nullptr;
    for (const auto &r : list)
        if (r->handle == h) return r.get();
    return nullptr;
}

}  // namespace

Vessel::Attachment *Vessel::findAttachment(ATTACHMENTHANDLE h) {
    Attachment *a = byHandle(parentPoints, h);
    return a != nullptr ? a : byHandle(childPoints, h);
}

Vessel::Thruster *Vessel::findThruster(THRUSTER_HANDLE h) { return byHandle(thrusters, h); }

Vessel::Dock *Vessel::findDock(DOCKHANDLE h) { return byHandle(docks, h); }

Vessel::Propellant *Vessel::findTank(PROPELLANT_HANDLE h) { return byHandle(tanks, h); }

Vessel::ThrusterGroup *Vessel::findGroup(THGROUP_TYPE type) {
    for (auto &g : groups)
        if (g->type == type) return g.get();
    return nullptr;
}

Vessel::Thruster *Vessel::findThrusterOfGroup(THGROUP_TYPE type, size_t index) {
    ThrusterGroup *g = findGroup(type);
    if (g == nullptr || index >= g->members.size()) return nullptr;
    return g->members[index];
}

Vessel::AnimationComponent *Vessel::findAnimationComponent(ANIMATIONCOMPONENT_HANDLE h) {
    for (auto &a : animations)
        if (AnimationComponent *c = byHandle(a.components, h)) return c;
    return nullptr;
}

// ---------------------------------------------------------------- VESSEL

VESSEL::VESSEL(OBJHANDLE hVessel, int fmodel)
    : vessel(asRecordPointer(hVessel)),
      flightmodel(static_cast<short>(fmodel)),
      version(0) {}

void VESSEL::SetSize(double size) const {
    if (Vessel *v = live(vessel, __func__)) v->size = size;
}
void VESSEL::SetEmptyMass(double m) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr) return;
    if (!sim::finite(m) || m < 0) return sim::refuse(*v, __func__, "mass " + sim::formatNumber(m));
    v->emptyMass = m;
}
void VESSEL::SetCW(double cw_z_pos, double cw_z_neg, double cw_x, double cw_y) const {
    if (Vessel *v = live(vessel, __func__)) {
        v->cw[0] = cw_z_pos;
        v->cw[1] = cw_z_neg;
        v->cw[2] = cw_x;
        v->cw[3] = cw_y;
    }
}
void VESSEL::SetWingAspect(double aspect) const {
    if (Vessel *v = live(vessel, __func__)) v->wingAspect = aspect;
}
void VESSEL::SetWingEffectiveness(double eff) const {
    if (Vessel *v = live(vessel, __func__)) v->wingEffectiveness = eff;
}
void VESSEL::SetCrossSections(const VECTOR3 &cs) const {
    if (Vessel *v = live(vessel, __func__)) v->crossSections = cs;
}
void VESSEL::SetRotDrag(const VECTOR3 &rd) const {
    if (Vessel *v = live(vessel, __func__)) v->rotDrag = rd;
}
void VESSEL::SetPitchMomentScale(double scale) const {
    if (Vessel *v = live(vessel, __func__)) v->pitchMomentScale = scale;
}
void VESSEL::SetBankMomentScale(double scale) const {
    if (Vessel *v = live(vessel, __func__)) v->bankMomentScale = scale;
}
// The current name of the same scale: the host keeps one value for both.
void VESSEL::SetYawMomentScale(double scale) const {
    if (Vessel *v = live(vessel, __func__)) v->bankMomentScale = scale;
}
void VESSEL::SetPMI(const VECTOR3 &pmi) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr) return;
    if (!sim::finite(pmi)) return sim::refuse(*v, __func__, "not finite");
    v->pmi = pmi;
}
void VESSEL::SetTrimScale(double scale) const {
    if (Vessel *v = live(vessel, __func__)) v->trimScale = scale;
}
void VESSEL::SetCameraOffset(const VECTOR3 &co) const {
    if (Vessel *v = live(vessel, __func__)) v->cameraOffset = co;
}
namespace {

// The real host's default empty mass (kg; its vessel constructor), which
// the three-point form below treats specially; a vessel whose empty mass
// has not been set here counts as having it.
constexpr double kDefaultEmptyMass = 1e3;
// The suspension the three-point form gives a vessel of the default empty
// mass (N/m; host's Vessel.cpp, three-point touchdown form).
constexpr double kDefaultStiffness = 1e6;
// Stiffness per kg of empty mass otherwise ((N/m)/kg; the same law).
constexpr double kStiffnessPerKg = 20.0;
// Damping as a share of the stiffness (s; the same law).
constexpr double kDampingPerStiffness = 0.1;

void setTouchdown(Vessel &v, const VECTOR3 *points, const Vessel::TouchdownLaw *laws, size_t n) {
    v.touchdown.assign(points, points + n);
    v.touchdownLaws.assign(laws, laws + n);
    v.touchdownSet = true;
    v.placed = true;
}

}  // namespace

// The suspension comes from the empty mass at the time of this call, as in
// the real host: mass added later (a crew member) leaves it as it was.
void VESSEL::SetTouchdownPoints(const VECTOR3 &pt1, const VECTOR3 &pt2, const VECTOR3 &pt3) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr) return;
    if (!(sim::finite(pt1) && sim::finite(pt2) && sim::finite(pt3)))
        return sim::refuse(*v, __func__, "a point not finite");
    const double emptyMass = v->emptyMass > 0 ? v->emptyMass : kDefaultEmptyMass;
    Vessel::TouchdownLaw law;
    law.stiffness = emptyMass == kDefaultEmptyMass ? kDefaultStiffness : emptyMass * kStiffnessPerKg;
    law.damping = law.stiffness * kDampingPerStiffness;
    law.mu = v->mu;
    law.muLng = v->muLng;
    const VECTOR3 points[3] = {pt1, pt2, pt3};
    const Vessel::TouchdownLaw laws[3] = {law, law, law};
    setTouchdown(*v, points, laws, 3);
}
void VESSEL::SetTouchdownPoints(const TOUCHDOWNVTX *tdvtx, int ntdvtx) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr) return;
    if (tdvtx == nullptr || ntdvtx < 3) return sim::refuse(*v, __func__, "fewer than three points");
    std::vector<VECTOR3> points;
    std::vector<Vessel::TouchdownLaw> laws;
    for (int i = 0; i < ntdvtx; ++i) {
        const TOUCHDOWNVTX &t = tdvtx[i];
        if (!sim::finite(t.pos) || !(t.stiffness >= 0 && t.damping >= 0 && t.mu >= 0 && t.mu_lng >= 0) ||
            !std::isfinite(t.stiffness + t.damping + t.mu + t.mu_lng))
            return sim::refuse(*v, __func__, "a point's position or values not finite, or negative");
        points.push_back(t.pos);
        laws.push_back({t.stiffness, t.damping, t.mu, t.mu_lng});
    }
    setTouchdown(*v, points.data(), laws.data(), points.size());
}
void VESSEL::SetSurfaceFrictionCoeff(double mu_lng, double mu_lat) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr) return;
    if (!(mu_lng >= 0 && mu_lat >= 0 && std::isfinite(mu_lng + mu_lat)))
        return sim::refuse(*v, __func__, "a coefficient not finite, or negative");
    v->mu = mu_lat;
    v->muLng = mu_lng;
    for (Vessel::TouchdownLaw &law : v->touchdownLaws) {
        law.mu = mu_lat;
        law.muLng = mu_lng;
    }
}
void VESSEL::EnableTransponder(bool enable) const {
    if (Vessel *v = live(vessel, __func__)) v->transponder = enable;
}
void VESSEL::EnableIDS(DOCKHANDLE hDock, bool bEnable) const {
    if (Vessel *v = live(vessel, __func__))
        if (Vessel::Dock *d = v->findDock(hDock)) d->idsEnabled = bEnable;
}
bool VESSEL::SetIDSChannel(DOCKHANDLE hDock, DWORD ch) const {
    Vessel *v = live(vessel, __func__);
    Vessel::Dock *d = v != nullptr ? v->findDock(hDock) : nullptr;
    if (d == nullptr) return false;
    d->idsChannel = ch;
    return true;
}
int VESSEL::GetFlightModel() const {
    Vessel *v = live(vessel, __func__);
    return v != nullptr ? v->flightModel : flightmodel;
}

// ---------------------------------------------------------------- docks and attachment points

DOCKHANDLE VESSEL::CreateDock(const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr) return nullptr;
    auto d = std::make_unique<Vessel::Dock>();
    d->handle = sim::newHandle();
    d->pos = pos;
    d->dir = dir;
    d->rot = rot;
    v->docks.push_back(std::move(d));
    return v->docks.back()->handle;
}

ATTACHMENTHANDLE VESSEL::CreateAttachment(bool toparent, const VECTOR3 &pos, const VECTOR3 &dir,
                                          const VECTOR3 &rot, const char *id, bool loose) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr) return nullptr;
    auto a = std::make_unique<Vessel::Attachment>();
    a->handle = sim::newHandle();
    a->toParent = toparent;
    a->pos = pos;
    a->dir = dir;
    a->rot = rot;
    a->id = id != nullptr ? id : "";
    a->loose = loose;
    auto &list = toparent ? v->parentPoints : v->childPoints;
    list.push_back(std::move(a));
    return list.back()->handle;
}

DOCKHANDLE VESSEL::GetDockHandle(UINT n) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr || n >= v->docks.size()) return nullptr;
    return v->docks[n]->handle;
}

OBJHANDLE VESSEL::GetDockStatus(DOCKHANDLE hDock) const {
    Vessel *v = live(vessel, __func__);
    Vessel::Dock *d = v != nullptr ? v->findDock(hDock) : nullptr;
    if (d == nullptr || d->docked == nullptr) return nullptr;
    // Removal undocks both sides; still, never hand out a handle that is gone.
    return sim::currentVessel(d->docked) != nullptr ? d->docked : nullptr;
}

UINT VESSEL::DockCount() const {
    Vessel *v = live(vessel, __func__);
    return v != nullptr ? static_cast<UINT>(v->docks.size()) : 0;
}

DWORD VESSEL::AttachmentCount(bool toparent) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr) return 0;
    return static_cast<DWORD>((toparent ? v->parentPoints : v->childPoints).size());
}

ATTACHMENTHANDLE VESSEL::GetAttachmentHandle(bool toparent, DWORD i) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr) return nullptr;
    auto &list = toparent ? v->parentPoints : v->childPoints;
    return i < list.size() ? list[i]->handle : nullptr;
}

const char *VESSEL::GetAttachmentId(ATTACHMENTHANDLE attachment) const {
    Vessel *v = live(vessel, __func__);
    Vessel::Attachment *a = v != nullptr ? v->findAttachment(attachment) : nullptr;
    return a != nullptr ? a->id.c_str() : nullptr;
}

void VESSEL::GetAttachmentParams(ATTACHMENTHANDLE attachment, VECTOR3 &pos, VECTOR3 &dir,
                                 VECTOR3 &rot) const {
    Vessel *v = live(vessel, __func__);
    Vessel::Attachment *a = v != nullptr ? v->findAttachment(attachment) : nullptr;
    if (a == nullptr) return;
    pos = a->pos;
    dir = a->dir;
    rot = a->rot;
}

void VESSEL::SetAttachmentParams(ATTACHMENTHANDLE attachment, const VECTOR3 &pos,
                                 const VECTOR3 &dir, const VECTOR3 &rot) const {
    Vessel *v = live(vessel, __func__);
    Vessel::Attachment *a = v != nullptr ? v->findAttachment(attachment) : nullptr;
    if (a == nullptr) return;
    a->pos = pos;
    a->dir = dir;
    a->rot = rot;
}

bool VESSEL::DelAttachment(ATTACHMENTHANDLE attachment) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr || attachment == nullptr) return false;
    for (auto *list : {&v->parentPoints, &v->childPoints}) {
        auto it = std::find_if(list->begin(), list->end(),
                               [attachment](const auto &a) { return a->handle == attachment; });
        if (it != list->end()) {
            list->erase(it);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- propellant and thrusters

PROPELLANT_HANDLE VESSEL::CreatePropellantResource(double maxmass, double mass,
                                                   double efficiency) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr) return nullptr;
    if (!sim::finite(maxmass) || !sim::finite(mass) || !sim::finite(efficiency))
        return sim::refuse(*v, __func__, "not finite"), nullptr;
    auto t = std::make_unique<Vessel::Propellant>();
    t->handle = sim::newHandle();
    t->maxMass = maxmass < 0 ? 0 : maxmass;
    t->mass = mass < 0 ? t->maxMass : (mass > t->maxMass ? t->maxMass : mass);
    t->initialMass = mass;
    t->efficiency = efficiency;
    v->tanks.push_back(std::move(t));
    return v->tanks.back()->handle;
}

THRUSTER_HANDLE VESSEL::CreateThruster(const VECTOR3 &pos, const VECTOR3 &dir, double maxth0,
                                       PROPELLANT_HANDLE hp, double isp0, double isp_ref,
                                       double p_ref) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr) return nullptr;
    if (!sim::finite(pos) || !sim::finite(dir) || !sim::finite(maxth0) || !sim::finite(isp0) || maxth0 < 0)
        return sim::refuse(*v, __func__, "position, direction, thrust or Isp not finite (or thrust below 0)"), nullptr;
    auto t = std::make_unique<Vessel::Thruster>();
    t->handle = sim::newHandle();
    t->pos = pos;
    t->dir = dir;
    t->maxThrust = maxth0;
    t->tank = v->findTank(hp);
    t->isp0 = isp0;
    t->ispRef = isp_ref;
    t->pRef = p_ref;
    v->thrusters.push_back(std::move(t));
    return v->thrusters.back()->handle;
}

THGROUP_HANDLE VESSEL::CreateThrusterGroup(THRUSTER_HANDLE *th, int nth, THGROUP_TYPE thgt) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr || nth < 0 || (nth > 0 && th == nullptr)) return nullptr;
    auto g = std::make_unique<Vessel::ThrusterGroup>();
    for (int i = 0; i < nth; ++i) {
        Vessel::Thruster *t = v->findThruster(th[i]);
        if (t == nullptr) return nullptr;  // not one of this vessel's thrusters
        g->members.push_back(t);
    }
    g->handle = sim::newHandle();
    g->type = thgt;
    v->groups.push_back(std::move(g));
    return v->groups.back()->handle;
}

// The stand-in host takes no manual attitude input (no keyboard or
// joystick: its scripts set the groups' own levels), so no group has a
// manual level beside its own.
#if ROVER_HOST_PORT
double VESSEL::GetManualControlLevel(THGROUP_TYPE thgt, int mode, int device) const {
#else
double VESSEL::GetManualControlLevel(THGROUP_TYPE thgt, DWORD mode, DWORD device) const {
#endif
    (void)thgt, (void)mode, (void)device;
    live(vessel, __func__);  // a stale handle is reported as for any call
    return 0.0;
}

double VESSEL::GetThrusterLevel(THRUSTER_HANDLE th) const {
    Vessel *v = live(vessel, __func__);
    Vessel::Thruster *t = v != nullptr ? v->findThruster(th) : nullptr;
    return t != nullptr ? t->level : 0.0;
}

// ---------------------------------------------------------------- meshes and animations

UINT VESSEL::AddMesh(MESHHANDLE hMesh, const VECTOR3 *ofs) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr) return 0;
    Vessel::Mesh m;
    m.handle = hMesh;
    m.name = sim::meshName(hMesh);
    if (ofs != nullptr) {
        m.hasOffset = true;
        m.offset = *ofs;
    }
    v->meshes.push_back(m);
    return static_cast<UINT>(v->meshes.size() - 1);
}

void VESSEL::SetMeshVisibilityMode(UINT idx, WORD mode) const {
    Vessel *v = live(vessel, __func__);
    if (v != nullptr && idx < v->meshes.size()) v->meshes[idx].visibility = mode;
}

UINT VESSEL::CreateAnimation(double initial_state) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr) return 0;
    Vessel::Animation a;
    a.initialState = initial_state;
    a.state = initial_state;
    v->animations.push_back(std::move(a));
    return static_cast<UINT>(v->animations.size() - 1);
}

ANIMATIONCOMPONENT_HANDLE VESSEL::AddAnimationComponent(UINT anim, double state0, double state1,
                                                        MGROUP_TRANSFORM *trans,
                                                        ANIMATIONCOMPONENT_HANDLE parent) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr || anim >= v->animations.size() || trans == nullptr) return nullptr;
    if (parent != nullptr && v->findAnimationComponent(parent) == nullptr) return nullptr;
    auto c = std::make_unique<Vessel::AnimationComponent>();
    c->handle = sim::newHandle();
    c->state0 = state0;
    c->state1 = state1;
    c->transform = trans;
    c->parent = parent;
    v->animations[anim].components.push_back(std::move(c));
    return v->animations[anim].components.back()->handle;
}

bool VESSEL::SetAnimation(UINT anim, double state) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr || anim >= v->animations.size()) return false;
    v->animations[anim].state = state;
    ++v->animations[anim].setCount;
    return true;
}

// ---------------------------------------------------------------- scenario state

void VESSEL::SaveDefaultState(FILEHANDLE scn) const {
    Vessel *v = live(vessel, __func__);
    sim::ScenarioWriter::Impl *writer = sim::findWriter(scn);
    World::Impl *w = sim::currentWorld();
    if (v == nullptr || writer == nullptr || w == nullptr) return;
    sim::writeDefaultState(w->world, *v, writer);
}

void VESSEL::ParseScenarioLineEx(char *line, void *status) const {
    Vessel *v = live(vessel, __func__);
    World::Impl *w = sim::currentWorld();
    if (v == nullptr || line == nullptr || w == nullptr) return;
    std::string text(line);
    v->parsedLines.push_back(text);
    bool known;
    std::string why;
    if (sim::isRegisteredStatus(status)) {
        known = sim::parseDefaultLine(text, *static_cast<sim::ScenarioStatus *>(status), &why);
    } else {
        // No status record of ours: apply the line to the vessel at once.
        sim::ScenarioStatus direct;
        known = sim::parseDefaultLine(text, direct, &why);
        if (known) sim::applyStatus(*w, *v, direct);
    }
    if (!known) {
        v->unparsedLines.push_back(text);
        // One of the host's own lines that does not read: say so, the value stays out.
        static const char *const kDefaultKeys[] = {"STATUS", "POS", "VEL", "HEADING", "AROT", "VROT", "PRPLEVEL", "DOCKINFO"};
        std::string key = text.substr(0, text.find_first_of(" \t"));
        for (const char *k : kDefaultKeys) {
            if (!sim::equalsIgnoreCase(key, k)) continue;
            std::string reason = "\"";
            reason.append(sim::shownText(text)).append("\": ").append(why);
            sim::refuse(*v, "scenario line", reason);
        }
    }
}

// ---------------------------------------------------------------- motion and forces

bool VESSEL::GroundContact() const {
    Vessel *v = live(vessel, __func__);
    return v != nullptr && sim::groundContact(*v);
}

double VESSEL::GetAirspeed() const {
    Vessel *v = live(vessel, __func__);
    return v != nullptr ? sim::length(sim::airspeed(*v, FRAME_GLOBAL)) : 0.0;
}

bool VESSEL::GetAirspeedVector(REFFRAME frame, VECTOR3 &out) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr) return false;
    switch (frame) {
        case FRAME_GLOBAL:
        case FRAME_LOCAL:
        case FRAME_REFLOCAL:
        case FRAME_HORIZON:
            out = sim::airspeed(*v, frame);
            return true;
    }
    return false;  // not a frame
}

bool VESSEL::GetHorizonAirspeedVector(VECTOR3 &out) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr) return false;
    out = sim::airspeed(*v, FRAME_HORIZON);
    return true;
}

// Its mass under the plain's gravity, in the vessel's own frame.
bool VESSEL::GetWeightVector(VECTOR3 &G) const {
    Vessel *v = live(vessel, __func__);
    sim::World::Impl *w = sim::currentWorld();
    G = _V(0, 0, 0);
    if (v == nullptr || w == nullptr) return false;
    double mass = v->emptyMass;
    for (const auto &t : v->tanks) mass += t->mass;
    G = sim::tmul(v->rotation, _V(0, -w->settings.gravity * mass, 0));
    return true;
}

double VESSEL::GetControlSurfaceLevel(AIRCTRL_TYPE type) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr) return 0.0;
    switch (type) {
        case AIRCTRL_RUDDER: return v->rudderLevel;
        case AIRCTRL_ELEVATOR: return v->elevatorLevel;
    }
    return 0.0;
}

void VESSEL::AddForce(const VECTOR3 &F, const VECTOR3 &r) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr) return;
    if (!sim::finite(F) || !sim::finite(r)) return sim::refuse(*v, __func__, "force or point not finite");
    v->forcesThisStep.push_back({F, r});
}

// ---------------------------------------------------------------- identity, state and frames

OBJHANDLE VESSEL::GetHandle() const {
    Vessel *v = live(vessel, __func__);
    return v != nullptr ? v->handle : nullptr;
}

char *VESSEL::GetName() const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr) {
        emptyText[0] = 0;
        return emptyText;
    }
    return v->name.data();
}

char *VESSEL::GetClassNameA() const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr) {
        emptyText[0] = 0;
        return emptyText;
    }
    return v->className.data();
}

void VESSEL::GetStatus(VESSELSTATUS &status) const {
    Vessel *v = live(vessel, __func__);
    std::memset(&status, 0, sizeof status);
    status.port = -1;
    if (v == nullptr) return;
    status.rpos = v->position;
    status.rvel = v->velocity;
    status.vrot = sim::hostAngularVelocity(v->angularVelocity);
    status.arot = statusAngles(*v);
    if (!v->tanks.empty() && v->tanks[0]->maxMass > 0)
        status.fuel = v->tanks[0]->mass / v->tanks[0]->maxMass;
    if (Vessel::Thruster *t = v->findThrusterOfGroup(THGROUP_MAIN, 0)) status.eng_main = t->level;
    if (Vessel::Thruster *t = v->findThrusterOfGroup(THGROUP_HOVER, 0)) status.eng_hovr = t->level;
    status.status = v->landed ? 1 : 0;
}

// The vessel takes the status as its state at once: position, velocity,
// angular velocity, attitude and the landed flag (a landed vessel stands on
// its contact points when dynamics are on).
void VESSEL::DefSetState(const VESSELSTATUS *status) const {
    Vessel *v = live(vessel, __func__);
    sim::World::Impl *w = sim::currentWorld();
    if (v == nullptr || status == nullptr || w == nullptr) return;
    if (!sim::finite(status->rpos) || !sim::finite(status->rvel) || !sim::finite(status->vrot) ||
        !sim::finite(status->arot))
        return sim::refuse(*v, __func__, "a status that is not finite");
    const bool resting = sim::atRest(*v);
    const double height = v->position.y;
    const MATRIX3 rotation = v->rotation;
    v->position = status->rpos;
    v->velocity = status->rvel;
    v->angularVelocity = sim::hostAngularVelocity(status->vrot);
    v->rotation = rotationForAngles(*v, status->arot);
    if (status->status == 1) {
        v->landed = true;
        v->placed = true;
        if (w->settings.dynamics) w->settleOnGround(*v);
    } else if (!w->standsAsItRested(*v, height, rotation, resting)) {
        v->landed = false;
        v->placed = true;
    }
}

void VESSEL::GetRotationMatrix(MATRIX3 &R) const {
    Vessel *v = live(vessel, __func__);
    R = v != nullptr ? v->rotation : sim::identity();
}

void VESSEL::SetRotationMatrix(const MATRIX3 &R) const {
    Vessel *v = live(vessel, __func__);
    if (v == nullptr) return;
    if (!sim::finite(R)) return sim::refuse(*v, __func__, "not finite");
    const bool resting = sim::atRest(*v);
    const MATRIX3 rotation = v->rotation;
    v->rotation = R;
    const sim::World::Impl *w = sim::currentWorld();
    if (w != nullptr && w->standsAsItRested(*v, v->position.y, rotation, resting)) return;
    v->placed = true;
    if (resting && w != nullptr && w->settings.dynamics) v->landed = false;
}

void VESSEL::GetAngularVel(VECTOR3 &avel) const {
    Vessel *v = live(vessel, __func__);
    avel = v != nullptr ? sim::hostAngularVelocity(v->angularVelocity) : _V(0, 0, 0);
}

void VESSEL::GlobalRot(const VECTOR3 &rloc, VECTOR3 &rglob) const {
    Vessel *v = live(vessel, __func__);
    rglob = v != nullptr ? sim::mul(v->rotation, rloc) : rloc;
}

void VESSEL::Local2Rel(const VECTOR3 &local, VECTOR3 &rel) const {
    Vessel *v = live(vessel, __func__);
    rel = v != nullptr ? sim::add(v->position, sim::mul(v->rotation, local)) : local;
}

void VESSEL::Global2Local(const VECTOR3 &global, VECTOR3 &local) const {
    Vessel *v = live(vessel, __func__);
    local = v != nullptr ? sim::tmul(v->rotation, sim::sub(global, v->position)) : global;
}

// ---------------------------------------------------------------- VESSEL2 and its defaults

VESSEL2::VESSEL2(OBJHANDLE hVessel, int fmodel) : VESSEL(hVessel, fmodel) { version = 1; }

void VESSEL2::clbkSetClassCaps(FILEHANDLE) {}

void VESSEL2::clbkSaveState(FILEHANDLE scn) { SaveDefaultState(scn); }

void VESSEL2::clbkLoadStateEx(FILEHANDLE scn, void *status) {
    char *line = nullptr;
    while (oapiReadScenario_nextline(scn, line)) ParseScenarioLineEx(line, status);
}

void VESSEL2::clbkSetStateEx(const void *status) {
    // The stand-in host hands a VESSELSTATUS.
    Vessel *v = live(vessel, nullptr);
    if (v != nullptr && status != nullptr) sim::applyVesselStatus(*v, *static_cast<const VESSELSTATUS *>(status));
}

void VESSEL2::clbkPostCreation() {}
void VESSEL2::clbkFocusChanged(bool, OBJHANDLE, OBJHANDLE) {}
void VESSEL2::clbkPreStep(double, double, double) {}
void VESSEL2::clbkPostStep(double, double, double) {}
bool VESSEL2::clbkPlaybackEvent(double, double, const char *, const char *) { return false; }
void VESSEL2::clbkVisualCreated(VISHANDLE, int) {}
void VESSEL2::clbkVisualDestroyed(VISHANDLE, int) {}
// The host draws its default head-up display itself; a headless host has none.
void VESSEL2::clbkDrawHUD(int, const HUDPAINTSPEC *, HDC) {}
void VESSEL2::clbkRCSMode(int) {}
void VESSEL2::clbkADCtrlMode(DWORD) {}
void VESSEL2::clbkHUDMode(int) {}
void VESSEL2::clbkMFDMode(int, int) {}
void VESSEL2::clbkNavMode(int, bool) {}
void VESSEL2::clbkDockEvent(int, OBJHANDLE) {}
void VESSEL2::clbkAnimate(double) {}
int VESSEL2::clbkConsumeDirectKey(char *) { return 0; }
int VESSEL2::clbkConsumeBufferedKey(DWORD, bool, char *) { return 0; }
bool VESSEL2::clbkLoadGenericCockpit() { return false; }
bool VESSEL2::clbkLoadPanel(int) { return false; }
bool VESSEL2::clbkPanelMouseEvent(int, int, int, int) { return false; }
bool VESSEL2::clbkPanelRedrawEvent(int, int, SURFHANDLE) { return false; }
bool VESSEL2::clbkLoadVC(int) { return false; }
bool VESSEL2::clbkVCMouseEvent(int, int, VECTOR3 &) { return false; }
bool VESSEL2::clbkVCRedrawEvent(int, int, SURFHANDLE) { return false; }
