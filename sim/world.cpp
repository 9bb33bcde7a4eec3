// The stand-in host's world: vessels, their life cycle, focus, time and the
// debug line (scenario files: scenario_file.cpp).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "internal.h"
#include "library.h"

namespace sim {

namespace {

std::vector<World::Impl *> &activeWorlds() {
    static std::vector<World::Impl *> stack;
    return stack;
}

uintptr_t handleCounter = 0;

// A vessel without a module: the host's default callbacks only.
class PlainVessel final : public VESSEL2 {
public:
    using VESSEL2::VESSEL2;
};

double clamp01(double x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

}  // namespace

void *newHandle() {
    // Spaced out and offset so that no handle is a small integer or looks aligned.
    handleCounter += 0x10;
    return reinterpret_cast<void *>(0x5000000 + handleCounter + 0x3);
}

World::Impl *currentWorld() { return activeWorlds().empty() ? nullptr : activeWorlds().back(); }

ActiveWorld::ActiveWorld(World::Impl *w) { activeWorlds().push_back(w); }
ActiveWorld::~ActiveWorld() { activeWorlds().pop_back(); }

// ---------------------------------------------------------------- World::Impl

Vessel *World::Impl::find(OBJHANDLE h) {
    if (h == nullptr) return nullptr;
    auto it = byHandle.find(h);
    return it != byHandle.end() ? it->second : nullptr;
}

VESSEL2 *World::Impl::callbacks(Vessel &v) {
    if (v.iface == nullptr || v.iface->Version() < 1) return nullptr;
    return static_cast<VESSEL2 *>(v.iface);
}

void World::Impl::note(const std::string &text) { log.push_back({simt, text}); }

void World::Impl::dockEvent(OBJHANDLE h, UINT port, OBJHANDLE mate) {
    Vessel *v = find(h);
    if (v == nullptr || v->markedForDeletion) return;
    VESSEL2 *cb = callbacks(*v);
    if (cb == nullptr) return;
    ActiveWorld active(this);
    InCallback inCallback(callbackDepth);
    cb->clbkDockEvent(static_cast<int>(port), mate);
}

void World::Impl::checkDebugLine() {
    std::string text(debug.data(), strnlen(debug.data(), kDebugLineBytes));
    if (text != lastDebugText) {
        lastDebugText = text;
        note("debug: " + text);
    }
}

OBJHANDLE World::Impl::changeFocus(OBJHANDLE h) {
    Vessel *next = find(h);
    if (next == nullptr || next->markedForDeletion || focus == h) return nullptr;
    OBJHANDLE old = find(focus) != nullptr ? focus : nullptr;
    focus = h;
    note("focus: " + next->name);
    InCallback inCallback(callbackDepth);
    if (Vessel *previous = find(old)) {
        trace("clbkFocusChanged " + previous->name + " 0");
        if (VESSEL2 *cb = callbacks(*previous)) cb->clbkFocusChanged(false, h, old);
    }
    if (Vessel *now = find(h)) {
        trace("clbkFocusChanged " + now->name + " 1");
        if (VESSEL2 *cb = callbacks(*now)) cb->clbkFocusChanged(true, h, old);
    }
    return old;
}

void World::Impl::destroy(Vessel &v) {
    OBJHANDLE h = v.handle;
    std::string name = v.name;
    if (focus == h && !tearingDown) {
        // There is always a focus vessel while any vessel remains.
        OBJHANDLE next = nullptr;
        for (auto &other : vessels)
            if (other->handle != h && !other->markedForDeletion) {
                next = other->handle;
                break;
            }
        if (next != nullptr) changeFocus(next);
    }
    if (focus == h) {
        focus = nullptr;
        if (!tearingDown) note("focus: none");
    }
    for (auto &d : v.docks)
        if (Vessel *other = find(d->docked))
            if (d->dockedPort < other->docks.size()) other->docks[d->dockedPort]->docked = nullptr;
    std::erase_if(pendingDocks, [h](const auto &p) { return p.first == h; });

    {
        InCallback inCallback(callbackDepth);
        trace("ovcExit " + name);
        if (v.module != nullptr) {
            if (v.module->ovcExit != nullptr) v.module->ovcExit(v.iface);
        } else {
            delete static_cast<PlainVessel *>(v.iface);  // the host's own object
        }
    }
    v.iface = nullptr;

    byHandle.erase(h);
    auto it = std::find_if(vessels.begin(), vessels.end(), [&](auto &p) { return p.get() == &v; });
    if (it != vessels.end()) vessels.erase(it);
    if (!tearingDown) note("deleted " + name);
}

void World::Impl::removeMarked() {
    for (;;) {
        auto it = std::find_if(vessels.begin(), vessels.end(), [](auto &v) { return v->markedForDeletion; });
        if (it == vessels.end()) return;
        destroy(**it);
    }
}

void World::Impl::resolvePendingDocks() {
    for (size_t i = 0; i < pendingDocks.size();) {
        auto &[h, link] = pendingDocks[i];
        Vessel *other = world.findByName(link.other);
        if (find(h) != nullptr && other != nullptr) {
            world.dock(h, link.port, other->handle, link.otherPort);
            pendingDocks.erase(pendingDocks.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

OBJHANDLE World::Impl::create(const std::string &name, const std::string &className,
                              const VESSELSTATUS *status, const std::vector<std::string> *lines,
                              std::string *error) {
    ActiveWorld active(this);
    auto fail = [&](const std::string &text) -> OBJHANDLE {
        if (error != nullptr) *error = text;
        return nullptr;
    };
    ClassInfo info = classInfo(className);
    LoadedModule *module = nullptr;
    if (!info.found) {
        if (!settings.plainVesselForUnknownClass)
            return fail("unknown vessel class " + className + ": no class configuration " + info.configPath);
    } else if (!info.moduleName.empty()) {
        LoadResult r = world.loadModule(modulePath(info.moduleName));
        if (r.module == nullptr) return fail(r.error);
        module = r.module;
    }

    if (status != nullptr && !(finite(status->rpos) && finite(status->rvel) && finite(status->vrot) &&
                               finite(status->arot) && finite(status->fuel) && finite(status->eng_main) &&
                               finite(status->eng_hovr)))
        return fail("the status of " + name + " is not finite");
    auto record = std::make_unique<Vessel>();
    Vessel &v = *record;
    v.handle = newHandle();
    v.name = name;
    v.className = className;
    v.flightModel = settings.flightModel;
    v.module = module;
    OBJHANDLE h = v.handle;
    vessels.push_back(std::move(record));
    byHandle[h] = &v;

    VESSEL *iface = nullptr;
    {
        InCallback inCallback(callbackDepth);
        trace("ovcInit " + name);
        iface = module != nullptr ? module->ovcInit(h, v.flightModel) : new PlainVessel(h, v.flightModel);
    }
    if (iface == nullptr) {
        // Exactly this record: ovcInit may have created other vessels meanwhile.
        std::erase_if(pendingDocks, [h](const auto &p) { return p.first == h; });
        byHandle.erase(h);
        std::erase_if(vessels, [&](const auto &p) { return p.get() == &v; });
        return fail("ovcInit of " + module->path + " gave no vessel for " + name);
    }
    v.iface = iface;
    VESSEL2 *cb = callbacks(v);

    {
        InCallback inCallback(callbackDepth);
        if (cb != nullptr) {
            ScenarioReader config(info.lines);
            trace("clbkSetClassCaps " + name);
            cb->clbkSetClassCaps(config.handle());
        }
        if (status != nullptr) {
            // A vessel created from a status record takes it through its state
            // callback, whose default applies it; one from a scenario block
            // starts from the record and then reads its own lines.
            if (cb != nullptr && lines == nullptr) {
                trace("clbkSetStateEx " + name);
                cb->clbkSetStateEx(status);
            } else {
                applyVesselStatus(v, *status);
            }
        }
        if (lines != nullptr) {
            ScenarioReader reader(*lines);
            ScenarioStatusPtr scenarioStatus = makeScenarioStatus();
            trace("clbkLoadStateEx " + name);
            if (cb != nullptr) {
                cb->clbkLoadStateEx(reader.handle(), scenarioStatus.get());
            } else {
                char *line = nullptr;  // no callbacks: every line is a default line
                while (oapiReadScenario_nextline(reader.handle(), line)) iface->ParseScenarioLineEx(line, scenarioStatus.get());
            }
            applyStatus(*this, v, *scenarioStatus);
        }
        if (settings.dynamics && v.landed) settleOnGround(v);
        if (cb != nullptr) {
            trace("clbkPostCreation " + name);
            cb->clbkPostCreation();
        }
    }

    note("created " + name + " (" + className + ")");
    if (find(focus) == nullptr && !v.markedForDeletion) changeFocus(h);
    resolvePendingDocks();
    if (callbackDepth == 0) checkDebugLine();
    return h;
}

World::Impl::ClassInfo World::Impl::classInfo(const std::string &className) const {
    ClassInfo info;
    std::string relative = "Config/Vessels/" + className + ".cfg";
    info.configPath = findIgnoringCase(settings.root, relative);
    std::ifstream in(info.configPath);
    if (!in) return info;
    info.found = true;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        info.lines.push_back(line);
        size_t eq = line.find('=');
        if (eq != std::string::npos && equalsIgnoreCase(trim(line.substr(0, eq)), "Module"))
            info.moduleName = trim(line.substr(eq + 1));
    }
    return info;
}

std::string World::Impl::modulePath(const std::string &moduleName) const {
    std::string name = moduleName;
    std::replace(name.begin(), name.end(), '\\', '/');
    return findIgnoringCase(settings.root, "Modules/" + name + library::kModuleSuffix);
}

std::string World::Impl::fromRoot(const std::string &path) const {
    if (!path.empty() && (path[0] == '/' || std::filesystem::path(path).is_absolute())) return path;
    return findIgnoringCase(settings.root, path);
}

void applyVesselStatus(Vessel &v, const VESSELSTATUS &status) {
    v.position = status.rpos;
    v.velocity = status.rvel;
    v.angularVelocity = status.vrot;
    v.rotation = rotationFromAngles(status.arot);
    v.landed = status.status == 1;
    // The record's levels apply to the default tank and engines.
    if (!v.tanks.empty()) v.tanks[0]->mass = clamp01(status.fuel) * v.tanks[0]->maxMass;
    for (auto &g : v.groups) {
        if (g->type == THGROUP_MAIN)
            for (auto *t : g->members) t->level = clamp01(status.eng_main);
        if (g->type == THGROUP_HOVER)
            for (auto *t : g->members) t->level = clamp01(status.eng_hovr);
    }
}

void applyStatus(World::Impl &w, Vessel &v, const ScenarioStatus &s) {
    World &world = w.world;
    if (s.landed) v.landed = *s.landed;
    if (s.position) v.position = *s.position;
    if (s.velocity) v.velocity = *s.velocity;
    if (s.rotation) v.rotation = *s.rotation;
    if (s.angularVelocity) v.angularVelocity = *s.angularVelocity;
    for (auto &[index, level] : s.propellantLevels)
        if (index >= 0 && static_cast<size_t>(index) < v.tanks.size())
            v.tanks[static_cast<size_t>(index)]->mass = level * v.tanks[static_cast<size_t>(index)]->maxMass;
    for (auto &link : s.docks) {
        Vessel *other = world.findByName(link.other);
        if (other != nullptr) world.dock(v.handle, link.port, other->handle, link.otherPort);
        else w.pendingDocks.push_back({v.handle, link});
    }
}

// ---------------------------------------------------------------- World

std::string checkSettings(const Settings &s) {
    if (!finite(s.step) || s.step < kMinStep || s.step > kMaxStep)
        return "step " + formatNumber(s.step) + " s is not from " + formatNumber(kMinStep) + " to " +
               formatNumber(kMaxStep) + " s";
    if (!finite(s.gravity) || s.gravity < 0 || s.gravity > kMaxGravity)
        return "gravity " + formatNumber(s.gravity) + " m/s^2 is not from 0 to " + formatNumber(kMaxGravity);
    if (!finite(s.mjd0)) return "the date is not a finite number";
    return {};
}

MATRIX3 attitude(double heading, double pitch, double roll) {
    double ch = std::cos(heading), sh = std::sin(heading);
    double cp = std::cos(-pitch), sp = std::sin(-pitch);
    double cr = std::cos(roll), sr = std::sin(roll);
    MATRIX3 ry{{ch, 0, sh, 0, 1, 0, -sh, 0, ch}};
    MATRIX3 rx{{1, 0, 0, 0, cp, -sp, 0, sp, cp}};
    MATRIX3 rz{{cr, -sr, 0, sr, cr, 0, 0, 0, 1}};
    return mul(mul(ry, rx), rz);
}

World::World(Settings settings) : impl_(std::make_unique<Impl>(*this)) {
    std::string error = checkSettings(settings);
    if (!error.empty()) throw std::invalid_argument(error);
    impl_->settings = std::move(settings);
    impl_->random.seed(impl_->settings.seed);
    activeWorlds().push_back(impl_.get());
}

World::~World() {
    auto &stack = activeWorlds();
    std::erase(stack, impl_.get());
    stack.push_back(impl_.get());  // what the modules call while they go acts on this world
    impl_->tearingDown = true;
    while (!impl_->vessels.empty()) impl_->destroy(*impl_->vessels.back());
    while (!impl_->modules.empty()) {
        std::string ignored;
        if (impl_->modules.back()->handle != nullptr) library::close(impl_->modules.back()->handle, ignored);
        impl_->modules.pop_back();
    }
    std::erase(stack, impl_.get());
}

World *World::current() {
    Impl *w = currentWorld();
    return w != nullptr ? &w->world : nullptr;
}

const Settings &World::settings() const { return impl_->settings; }

bool World::setStep(double seconds) {
    Settings s = impl_->settings;
    s.step = seconds;
    if (!checkSettings(s).empty()) return false;
    impl_->settings.step = seconds;
    return true;
}

bool World::setGravity(double g) {
    Settings s = impl_->settings;
    s.gravity = g;
    if (!checkSettings(s).empty()) return false;
    impl_->settings.gravity = g;
    return true;
}

void World::setSeed(uint64_t seed) {
    impl_->settings.seed = seed;
    impl_->random.seed(seed);
}

bool World::setDate(double mjd) {
    if (!finite(mjd)) return false;
    impl_->settings.mjd0 = mjd - impl_->simt / 86400.0;
    return true;
}

double World::date() const { return impl_->settings.mjd0 + impl_->simt / 86400.0; }

const std::vector<HINSTANCE> &World::initLibCalls() const { return impl_->initLibCalls; }

OBJHANDLE World::createVessel(const std::string &name, const std::string &className,
                              const VESSELSTATUS &status, std::string *error) {
    return impl_->create(name, className, &status, nullptr, error);
}

OBJHANDLE World::createVesselFromLines(const std::string &name, const std::string &className,
                                       const std::vector<std::string> &lines, std::string *error) {
    VESSELSTATUS status;
    std::memset(&status, 0, sizeof status);
    status.status = 1;
    status.fuel = 1.0;
    return impl_->create(name, className, &status, &lines, error);
}

bool World::deleteVessel(OBJHANDLE h) {
    Vessel *v = impl_->find(h);
    if (v == nullptr) return false;
    if (!v->markedForDeletion) impl_->note("deleting " + v->name);
    v->markedForDeletion = true;
    return true;
}

Vessel *World::find(OBJHANDLE h) { return impl_->find(h); }

Vessel *World::findByName(const std::string &name) {
    for (auto &v : impl_->vessels)
        if (v->name == name) return v.get();
    return nullptr;
}

std::vector<OBJHANDLE> World::vessels() const {
    std::vector<OBJHANDLE> out;
    for (auto &v : impl_->vessels) out.push_back(v->handle);
    return out;
}

void World::step() {
    Impl &w = *impl_;
    if (w.callbackDepth > 0) return;  // never from inside a callback
    ActiveWorld active(&w);
    double dt = w.settings.step;
    w.lastStep = dt;
    double next = w.simt + dt;
    double mjd = w.settings.mjd0 + next / 86400.0;
    std::vector<OBJHANDLE> list = vessels();  // vessels created during the step join at the next

    {
        InCallback inCallback(w.callbackDepth);
        for (OBJHANDLE h : list) {
            Vessel *v = w.find(h);
            if (v == nullptr || v->markedForDeletion) continue;
            if (VESSEL2 *cb = w.callbacks(*v)) {
                ++w.preStepCalls;
                cb->clbkPreStep(next, dt, mjd);
            }
        }
        w.physics(dt);
        w.simt = next;
        for (OBJHANDLE h : list) {
            Vessel *v = w.find(h);
            if (v == nullptr || v->markedForDeletion) continue;
            if (VESSEL2 *cb = w.callbacks(*v)) {
                ++w.postStepCalls;
                cb->clbkPostStep(next, dt, mjd);
            }
        }
    }
    w.checkDebugLine();
    w.removeMarked();
    w.checkDebugLine();
}

void World::run(int steps) {
    for (int i = 0; i < steps; ++i) step();
}

double World::simTime() const { return impl_->simt; }
double World::lastStep() const { return impl_->lastStep; }

double World::rand() {
    // 53 random bits: uniform in [0, 1), the same on every platform for a seed.
    return static_cast<double>(impl_->random() >> 11) * (1.0 / 9007199254740992.0);
}

OBJHANDLE World::focus() const { return impl_->find(impl_->focus) != nullptr ? impl_->focus : nullptr; }

OBJHANDLE World::setFocus(OBJHANDLE h) {
    ActiveWorld active(impl_.get());
    OBJHANDLE old = impl_->changeFocus(h);
    if (impl_->callbackDepth == 0) impl_->checkDebugLine();
    return old;
}

int World::pressKey(DWORD key, bool down) {
    ActiveWorld active(impl_.get());
    Vessel *v = impl_->find(impl_->focus);
    if (v == nullptr || v->markedForDeletion) return 0;
    VESSEL2 *cb = impl_->callbacks(*v);
    if (cb == nullptr) return 0;
    char kstate[256] = {0};
    if (down) kstate[key & 0xFF] = static_cast<char>(0x80);
    impl_->trace("clbkConsumeBufferedKey " + v->name);
    int result;
    {
        InCallback inCallback(impl_->callbackDepth);
        result = cb->clbkConsumeBufferedKey(key, down, kstate);
    }
    if (impl_->callbackDepth == 0) impl_->checkDebugLine();
    return result;
}

void World::createVisual(OBJHANDLE h) {
    ActiveWorld active(impl_.get());
    Vessel *v = impl_->find(h);
    if (v == nullptr) return;
    VESSEL2 *cb = impl_->callbacks(*v);
    if (cb == nullptr) return;
    impl_->trace("clbkVisualCreated " + v->name);
    {
        InCallback inCallback(impl_->callbackDepth);
        cb->clbkVisualCreated(newHandle(), 1);
    }
    if (impl_->callbackDepth == 0) impl_->checkDebugLine();
}

bool World::setThrusterGroupLevel(OBJHANDLE h, THGROUP_TYPE type, double level) {
    Vessel *v = impl_->find(h);
    if (v == nullptr) return false;
    if (!finite(level) || level < 0 || level > 1) {
        impl_->note(v->name + ": thruster level " + formatNumber(level) + " refused: not from 0 to 1");
        return false;
    }
    bool any = false;
    for (auto &g : v->groups)
        if (g->type == type) {
            any = true;
            for (auto *t : g->members) t->level = level;
        }
    return any;
}

bool World::setRudderLevel(OBJHANDLE h, double level) {
    Vessel *v = impl_->find(h);
    if (v == nullptr) return false;
    if (!finite(level) || level < -1 || level > 1) {
        impl_->note(v->name + ": rudder level " + formatNumber(level) + " refused: not from -1 to 1");
        return false;
    }
    v->rudderLevel = level;
    return true;
}

namespace {

// The vessel, if the value is finite; otherwise the refusal is noted.
template <typename Value>
Vessel *forState(World::Impl &w, OBJHANDLE h, const Value &value, const char *what) {
    Vessel *v = w.find(h);
    if (v != nullptr && !finite(value)) {
        w.note(v->name + ": " + what + " refused: not finite");
        return nullptr;
    }
    return v;
}

}  // namespace

bool World::setPosition(OBJHANDLE h, const VECTOR3 &global) {
    Vessel *v = forState(*impl_, h, global, "position");
    if (v != nullptr) v->position = global;
    return v != nullptr;
}

bool World::setAttitude(OBJHANDLE h, const MATRIX3 &vesselToGlobal) {
    Vessel *v = forState(*impl_, h, vesselToGlobal, "attitude");
    if (v != nullptr) v->rotation = vesselToGlobal;
    return v != nullptr;
}

bool World::setVelocity(OBJHANDLE h, const VECTOR3 &global) {
    Vessel *v = forState(*impl_, h, global, "velocity");
    if (v != nullptr) v->velocity = global;
    return v != nullptr;
}

bool World::setAngularVelocity(OBJHANDLE h, const VECTOR3 &vesselFrame) {
    Vessel *v = forState(*impl_, h, vesselFrame, "angular velocity");
    if (v != nullptr) v->angularVelocity = vesselFrame;
    return v != nullptr;
}

bool World::setLanded(OBJHANDLE h) {
    Vessel *v = impl_->find(h);
    if (v != nullptr) impl_->settleOnGround(*v);
    return v != nullptr;
}

bool World::dock(OBJHANDLE a, UINT portA, OBJHANDLE b, UINT portB) {
    Vessel *va = impl_->find(a), *vb = impl_->find(b);
    if (va == nullptr || vb == nullptr || va == vb || portA >= va->docks.size() || portB >= vb->docks.size())
        return false;
    Vessel::Dock &da = *va->docks[portA], &db = *vb->docks[portB];
    if (da.docked == b && da.dockedPort == portB && db.docked == a && db.dockedPort == portA) return true;
    if (impl_->find(da.docked) != nullptr || impl_->find(db.docked) != nullptr) return false;
    da.docked = b;
    da.dockedPort = portB;
    db.docked = a;
    db.dockedPort = portA;
    impl_->note("docked " + va->name + ":" + std::to_string(portA) + " " + vb->name + ":" + std::to_string(portB));
    impl_->dockEvent(a, portA, b);
    impl_->dockEvent(b, portB, a);
    return true;
}

bool World::undock(OBJHANDLE a, UINT portA) {
    Vessel *va = impl_->find(a);
    if (va == nullptr || portA >= va->docks.size()) return false;
    Vessel::Dock &da = *va->docks[portA];
    Vessel *vb = impl_->find(da.docked);
    if (vb == nullptr) return false;
    OBJHANDLE b = vb->handle;
    UINT portB = da.dockedPort;
    if (portB < vb->docks.size()) vb->docks[portB]->docked = nullptr;
    da.docked = nullptr;
    impl_->note("undocked " + va->name + ":" + std::to_string(portA));
    impl_->dockEvent(a, portA, nullptr);
    if (portB < vb->docks.size()) impl_->dockEvent(b, portB, nullptr);
    return true;
}

char *World::debugString() { return impl_->debug.data(); }

std::string World::debugText() const {
    return std::string(impl_->debug.data(), strnlen(impl_->debug.data(), kDebugLineBytes));
}

// ---------------------------------------------------------------- report

const std::vector<LogEntry> &World::log() const { return impl_->log; }
void World::note(const std::string &text) { impl_->note(text); }
const std::vector<std::string> &World::lifecycle() const { return impl_->lifecycle; }
long World::preStepCalls() const { return impl_->preStepCalls; }
long World::postStepCalls() const { return impl_->postStepCalls; }

}  // namespace sim
