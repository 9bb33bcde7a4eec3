// Docking: ports joined and parted, both vessels told, and docks a scenario
// names before the other vessel exists resolved once it does.
#include "internal.h"

namespace sim {

void World::Impl::dockEvent(OBJHANDLE h, UINT port, OBJHANDLE mate) {
    Vessel *v = find(h);
    if (v == nullptr || v->markedForDeletion) return;
    VESSEL2 *cb = callbacks(*v);
    if (cb == nullptr) return;
    ActiveWorld active(this);
    InCallback inCallback(callbackDepth);
    cb->clbkDockEvent(static_cast<int>(port), mate);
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

}  // namespace sim
