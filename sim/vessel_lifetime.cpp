// Vessels and their life in the stand-in host: creation from a status record
// or a scenario block (module, set-up, state, post-creation), the status
// records applied, marking for deletion and removal, look-ups in the list.
#include <algorithm>
#include <cstring>

#include "internal.h"

namespace sim {

namespace {

// A vessel without a module: the host's default callbacks only.
class PlainVessel final : public VESSEL2 {
public:
    using VESSEL2::VESSEL2;
};

// Written so that 1.5 becomes 1 and -0.2 becomes 0; a NaN fails both comparisons and comes back as
// it is, so values must be checked for finiteness beforehand.
double clamp01(double x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

}  // namespace

// Takes the vessel out in a fixed order: focus and dock links first, then the visual, then the
// interface object, and the record last. The reference v is dead once the record is erased.
void World::Impl::destroy(Vessel &v) {
    OBJHANDLE h = v.handle;
    // Copied because the final note is written after the record that holds the name is gone.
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
    // Still true when no unmarked vessel was left to take the focus, or during teardown, where the
    // focus is cleared without being passed on.
    if (focus == h) {
        focus = nullptr;
        if (!tearingDown) note("focus: none");
    }
    // The partner's dock is cleared too, so it does not keep the handle of a vessel that no longer
    // exists.
    for (auto &d : v.docks)
        if (Vessel *other = find(d->docked))
            if (d->dockedPort < other->docks.size()) other->docks[d->dockedPort]->docked = nullptr;
    std::erase_if(pendingDocks, [h](const auto &p) { return p.first == h; });

    // Must come before ovcExit, because clbkVisualDestroyed runs on the interface object that
    // ovcExit ends.
    dropVisual(v);
    {
        InCallback inCallback(callbackDepth);
        trace("ovcExit " + name);
        // The object goes back the way it came: one made by a module's ovcInit is handed to that
        // module's ovcExit, a PlainVessel from create is deleted here.
        if (v.module != nullptr) {
            if (v.module->ovcExit != nullptr) v.module->ovcExit(v.iface);
        } else {
            delete static_cast<PlainVessel *>(v.iface);  // the host's own object
        }
    }
    v.iface = nullptr;

    // Done after the callbacks, so the handle is still registered while they run.
    byHandle.erase(h);
    forgetFound();
    // Looked up by address only now, since callbacks above may have changed the list and shifted
    // positions.
    auto it = std::find_if(vessels.begin(), vessels.end(), [&](auto &p) { return p.get() == &v; });
    if (it != vessels.end()) vessels.erase(it);
    if (!tearingDown) note("deleted " + name);
}

// Searches from the start after each removal, because destroy erases from the list and would
// invalidate a kept iterator. A vessel that gets marked during another's removal is therefore
// removed in the same call.
void World::Impl::removeMarked() {
    for (;;) {
        auto it = std::find_if(vessels.begin(), vessels.end(), [](auto &v) { return v->markedForDeletion; });
        if (it == vessels.end()) return;
        destroy(**it);
    }
}

// Returns the new handle, or null with the reason in error. With status alone the record is the
// vessel's state; with lines as well, the record is the starting point and the lines override it.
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
    // The module stays null for a tolerated unknown class and for a known class that names no
    // module; both end up as a PlainVessel.
    if (!info.found) {
        if (!settings.plainVesselForUnknownClass)
            return fail("unknown vessel class " + className + ": no class configuration " + info.configPath);
    } else if (!info.moduleName.empty()) {
        LoadResult r = world.loadModule(modulePath(info.moduleName));
        if (r.module == nullptr) return fail(r.error);
        module = r.module;
    }

    // Checked before the record is registered, so a refusal here leaves nothing to undo.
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
    // Registered before ovcInit, so the handle can already be found while the module builds its
    // object. The list owns records by pointer, so v stays valid when the list grows.
    vessels.push_back(std::move(record));
    byHandle.insert(h, &v);

    VESSEL *iface = nullptr;
    {
        InCallback inCallback(callbackDepth);
        trace("ovcInit " + name);
        iface = module != nullptr ? module->ovcInit(h, v.flightModel) : new PlainVessel(h, v.flightModel);
    }
    // Only a module can lead here, as a plain new never yields null; that is why module->path can
    // be read below.
    if (iface == nullptr) {
        // Exactly this record: ovcInit may have created other vessels meanwhile.
        std::erase_if(pendingDocks, [h](const auto &p) { return p.first == h; });
        byHandle.erase(h);
        forgetFound();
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
            // Applied after all lines have been read, so the values found there replace those of
            // the starting record.
            applyStatus(*this, v, *scenarioStatus);
        }
        // Runs once the position and landed flag are final, and before clbkPostCreation, which
        // thus sees the settled vessel.
        if (settings.dynamics && v.landed) settleOnGround(v);
        if (cb != nullptr) {
            trace("clbkPostCreation " + name);
            cb->clbkPostCreation();
        }
    }

    note("created " + name + " (" + className + ")");
    // The vessel takes the focus only if the current focus no longer resolves, as for the first
    // vessel, and not if its own callbacks already marked it for deletion.
    if (find(focus) == nullptr && !v.markedForDeletion) changeFocus(h);
    // The new vessel may be the partner that an earlier one is waiting for by name.
    resolvePendingDocks();
    if (callbackDepth == 0) checkDebugLine();
    return h;
}

// Overwrites the whole motion state. The fuel fraction scales the first tank: 0.25 with a maximum
// mass of 2000 gives 500. Other tanks and engine groups other than main and hover are left alone.
void applyVesselStatus(Vessel &v, const VESSELSTATUS &status) {
    v.position = status.rpos;
    v.velocity = status.rvel;
    v.angularVelocity = hostAngularVelocity(status.vrot);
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

// Applies only the values that were set, so anything the scenario did not mention keeps its
// present value.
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
    // A partner that does not exist yet, because it is created later, leaves the link pending;
    // create retries after each new vessel.
    for (auto &link : s.docks) {
        Vessel *other = world.findByName(link.other);
        if (other != nullptr) world.dock(v.handle, link.port, other->handle, link.otherPort);
        else w.pendingDocks.push_back({v.handle, link});
    }
}

OBJHANDLE World::createVessel(const std::string &name, const std::string &className,
                              const VESSELSTATUS &status, std::string *error) {
    return impl_->create(name, className, &status, nullptr, error);
}

OBJHANDLE World::createVesselFromLines(const std::string &name, const std::string &className,
                                       const std::vector<std::string> &lines, std::string *error) {
    // Defaults for a block that says little: landed, first tank full, engines off, all vectors
    // zero.
    VESSELSTATUS status;
    std::memset(&status, 0, sizeof status);
    status.status = 1;
    status.fuel = 1.0;
    return impl_->create(name, className, &status, &lines, error);
}

// Only marks the vessel; removeMarked destroys it later. A second call still returns true but
// writes no second note.
bool World::deleteVessel(OBJHANDLE h) {
    Vessel *v = impl_->find(h);
    if (v == nullptr) return false;
    if (!v->markedForDeletion) impl_->note("deleting " + v->name);
    v->markedForDeletion = true;
    return true;
}


// Names are not forced to be unique, so the earliest created match wins.
Vessel *World::findByName(const std::string &name) {
    for (auto &v : impl_->vessels)
        if (v->name == name) return v.get();
    return nullptr;
}

// Includes vessels marked for deletion but not yet removed.
std::vector<OBJHANDLE> World::vessels() const {
    std::vector<OBJHANDLE> out;
    for (auto &v : impl_->vessels) out.push_back(v->handle);
    return out;
}

}  // namespace sim
