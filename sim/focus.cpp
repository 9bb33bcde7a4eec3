// The focus vessel and what reaches it: focus changes with their callbacks,
// key presses and the creation of visuals.
#include "internal.h"

namespace sim {

// Moves the focus in one order: the new handle is stored first, then the vessel losing focus is
// told, then the one gaining it, so both callbacks run with the change already made. Null comes
// back for a refused change and also when no live vessel held the focus before.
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
    // Looked up again rather than reusing next, because the previous vessel's callback has run
    // module code since.
    if (Vessel *now = find(h)) {
        trace("clbkFocusChanged " + now->name + " 1");
        if (VESSEL2 *cb = callbacks(*now)) cb->clbkFocusChanged(true, h, old);
    }
    return old;
}

// A stored handle whose vessel is gone reads as null.
OBJHANDLE World::focus() const { return impl_->find(impl_->focus) != nullptr ? impl_->focus : nullptr; }

OBJHANDLE World::setFocus(OBJHANDLE h) {
    ActiveWorld active(impl_.get());
    OBJHANDLE old = impl_->changeFocus(h);
    // Skipped when a module calls this from inside a callback.
    if (impl_->callbackDepth == 0) {
        impl_->updateVisuals();
        impl_->checkDebugLine();
    }
    return old;
}

int World::pressKey(DWORD key, bool down) {
    ActiveWorld active(impl_.get());
    Vessel *v = impl_->find(impl_->focus);
    if (v == nullptr || v->markedForDeletion) return 0;
    VESSEL2 *cb = impl_->callbacks(*v);
    if (cb == nullptr) return 0;
    char kstate[256] = {0};
    // The low byte picks the entry: key 0x11C sets entry 0x1C. On release the table stays all
    // zero.
    if (down) kstate[key & 0xFF] = static_cast<char>(0x80);
    impl_->trace("clbkConsumeBufferedKey " + v->name);
    int result;
    {
        // The block ends this guard before the depth test below, which would otherwise never see
        // 0.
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

}  // namespace sim
