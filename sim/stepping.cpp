// Time in the stand-in host: one step is the pre-step callbacks, the motion,
// the post-step callbacks, then the removal of vessels marked for deletion.
#include "internal.h"

namespace sim {

void World::step() {
    Impl &w = *impl_;
    if (w.callbackDepth > 0) return;  // never from inside a callback
    ActiveWorld active(&w);
    double dt = w.settings.step;
    w.lastStep = dt;
    double next = w.simt + dt;
    double mjd = w.settings.mjd0 + next / 86400.0;
    // Vessels created during the step join at the next. Each is looked up in
    // the table directly, inline, rather than through the host calls' look-up.
    std::vector<OBJHANDLE> &list = w.stepVessels;
    list.clear();
    for (auto &v : w.vessels) list.push_back(v->handle);

    {
        InCallback inCallback(w.callbackDepth);
        for (OBJHANDLE h : list) {
            Vessel *v = w.byHandle.find(h);
            if (v == nullptr || v->markedForDeletion) continue;
            if (VESSEL2 *cb = w.callbacks(*v)) {
                ++w.preStepCalls;
                cb->clbkPreStep(next, dt, mjd);
            }
        }
        w.physics(dt);
        w.simt = next;
        for (OBJHANDLE h : list) {
            Vessel *v = w.byHandle.find(h);
            if (v == nullptr || v->markedForDeletion) continue;
            if (VESSEL2 *cb = w.callbacks(*v)) {
                ++w.postStepCalls;
                cb->clbkPostStep(next, dt, mjd);
            }
        }
    }
    w.checkDebugLine();
    w.removeMarked();
    w.updateVisuals();
    w.checkDebugLine();
}

void World::run(int steps) {
    for (int i = 0; i < steps; ++i) step();
}

double World::simTime() const { return impl_->simt; }
double World::lastStep() const { return impl_->lastStep; }

}  // namespace sim
