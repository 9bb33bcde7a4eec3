// Docking: ports joined and parted, both vessels told, and docks a scenario
// names before the other vessel exists resolved once it does.
#include <algorithm>
#include <cmath>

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

namespace {

VECTOR3 unitOr(const VECTOR3 &v, const VECTOR3 &otherwise) {
    const double l = length(v);
    return l > 1e-12 ? scale(v, 1.0 / l) : otherwise;
}

// A port's frame in its vessel's frame: columns its approach direction, its
// reference direction (made square to the first) and their cross product.
MATRIX3 portFrame(const VECTOR3 &dir, const VECTOR3 &rot) {
    const VECTOR3 d = unitOr(dir, _V(0, 0, 1));
    VECTOR3 r = sub(rot, scale(d, dot(rot, d)));
    r = unitOr(r, std::fabs(d.y) < 0.9 ? unitOr(cross(d, _V(0, 1, 0)), _V(1, 0, 0)) : _V(1, 0, 0));
    const VECTOR3 c = cross(d, r);
    return MATRIX3{{d.x, r.x, c.x, d.y, r.y, c.y, d.z, r.z, c.z}};
}

MATRIX3 transposed(const MATRIX3 &m) { return MATRIX3{{m.m11, m.m21, m.m31, m.m12, m.m22, m.m32, m.m13, m.m23, m.m33}}; }

}  // namespace

// As the real host joins two vessels (its SuperVessel.cpp): the
// vessel docking (the later in the host's list) is turned so that its
// port's approach direction is opposite the other port's and its reference
// direction is the other's, and moved so that the ports coincide. Vessels
// already docked to it move with it, as one rigid body. Velocities and
// angular velocities (global) stay as they were: the physics joins the
// momenta.
void World::Impl::joinAtPorts(Vessel &a, const Vessel::Dock &da, Vessel &b, const Vessel::Dock &db) {
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i < vessels.size(); ++i) {
        if (vessels[i].get() == &a) ia = i;
        if (vessels[i].get() == &b) ib = i;
    }
    Vessel &mover = ia > ib ? a : b, &anchor = ia > ib ? b : a;
    const Vessel::Dock &dm = ia > ib ? da : db, &dn = ia > ib ? db : da;
    // The mover's frame in the anchor's: its port frame onto the anchor's,
    // approach reversed.
    const MATRIX3 target = portFrame(scale(dn.dir, -1), dn.rot);
    const MATRIX3 relative = mul(target, transposed(portFrame(dm.dir, dm.rot)));
    const MATRIX3 rotation = mul(anchor.rotation, relative);
    const VECTOR3 position = sub(add(anchor.position, mul(anchor.rotation, dn.pos)), mul(rotation, dm.pos));
    const MATRIX3 turn = mul(rotation, transposed(mover.rotation));  // global
    const VECTOR3 from = mover.position;
    // The mover and what is docked to it. Already joined to the anchor
    // through other docks, the two are one rigid body as they stand, and
    // nothing moves.
    std::vector<Vessel *> group{&mover};
    for (size_t i = 0; i < group.size(); ++i)
        for (auto &d : group[i]->docks)
            if (Vessel *o = find(d->docked); o != nullptr && std::find(group.begin(), group.end(), o) == group.end()) {
                if (o == &anchor) return;
                group.push_back(o);
            }
    for (Vessel *v : group) {
        const VECTOR3 spin = mul(v->rotation, v->angularVelocity);  // global: kept, as the velocity is
        v->position = add(position, mul(turn, sub(v->position, from)));
        v->rotation = v == &mover ? rotation : mul(turn, v->rotation);
        v->angularVelocity = tmul(v->rotation, spin);
        v->landed = false;
        v->quietTime = 0;
        v->placed = true;
    }
    anchor.landed = false;
    anchor.quietTime = 0;
}

bool World::dock(OBJHANDLE a, UINT portA, OBJHANDLE b, UINT portB) {
    Vessel *va = impl_->find(a), *vb = impl_->find(b);
    if (va == nullptr || vb == nullptr || va == vb || portA >= va->docks.size() || portB >= vb->docks.size())
        return false;
    Vessel::Dock &da = *va->docks[portA], &db = *vb->docks[portB];
    if (da.docked == b && da.dockedPort == portB && db.docked == a && db.dockedPort == portA) return true;
    if (impl_->find(da.docked) != nullptr || impl_->find(db.docked) != nullptr) return false;
    impl_->joinAtPorts(*va, da, *vb, db);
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
