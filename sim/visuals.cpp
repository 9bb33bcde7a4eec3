// Visuals as the host makes them: the camera follows the focus vessel, and a
// vessel has a visual while it is within kVisualRange of the camera. The
// host makes and drops visuals as it draws a frame, between steps, never
// inside another vessel's callback.
#include "internal.h"

namespace sim {

void World::Impl::dropVisual(Vessel &v) {
    if (v.visual == nullptr) return;
    VISHANDLE visual = v.visual;
    v.visual = nullptr;
    trace("clbkVisualDestroyed " + v.name);
    if (VESSEL2 *cb = callbacks(v)) {
        InCallback inCallback(callbackDepth);
        cb->clbkVisualDestroyed(visual, 0);
    }
}

void World::Impl::updateVisuals() {
    if (!settings.cameraVisuals || callbackDepth > 0) return;
    const Vessel *camera = find(focus);
    std::vector<OBJHANDLE> &list = visualVessels;  // a callback may create or mark vessels
    list.clear();
    for (auto &v : vessels) list.push_back(v->handle);
    for (OBJHANDLE h : list) {
        Vessel *v = find(h);
        if (v == nullptr) continue;
        const bool inView = camera != nullptr && !v->markedForDeletion &&
                            length(sub(v->position, camera->position)) <= kVisualRange;
        if (!inView) {
            dropVisual(*v);
            continue;
        }
        if (v->visual != nullptr) continue;
        v->visual = newHandle();
        trace("clbkVisualCreated " + v->name);
        if (VESSEL2 *cb = callbacks(*v)) {
            InCallback inCallback(callbackDepth);
            cb->clbkVisualCreated(v->visual, 1);
        }
    }
}

}  // namespace sim
