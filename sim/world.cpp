// The stand-in host's world: the one place its state lives, which world is
// current, handles, and the run's log. What the world owns lives in the file
// named for it: vessels and their life (vessel_lifetime.cpp), focus, keys and
// visuals (focus.cpp), time (stepping.cpp), the environment (environment.cpp),
// state setters (vessel_state.cpp), docking (docking.cpp), the debug line
// (debug_line.cpp), class configurations and modules (loader.cpp), scenario
// files (scenario_file.cpp) and motion (physics.cpp).
#include <algorithm>
#include <stdexcept>

#include "internal.h"
#include "library.h"

namespace sim {

namespace {

std::vector<World::Impl *> &activeWorlds() {
    static std::vector<World::Impl *> stack;
    return stack;
}

// After every change of the stack: its top is the world host calls act on.
void refreshActiveWorld() { activeWorld = activeWorlds().empty() ? nullptr : activeWorlds().back(); }

uintptr_t handleCounter = 0;

}  // namespace

void *newHandle() {
    // Spaced out and offset so that no handle is a small integer or looks aligned.
    const uintptr_t h = kFirstHandle + handleCounter;
    handleCounter += kHandleStride;
    return reinterpret_cast<void *>(h);
}

uintptr_t nextHandleValue() { return kFirstHandle + handleCounter; }

World::Impl *activeWorld = nullptr;

ActiveWorld::ActiveWorld(World::Impl *w) {
    activeWorlds().push_back(w);
    refreshActiveWorld();
}
ActiveWorld::~ActiveWorld() {
    activeWorlds().pop_back();
    refreshActiveWorld();
}

World::World(Settings settings) : impl_(std::make_unique<Impl>(*this)) {
    std::string error = checkSettings(settings);
    if (!error.empty()) throw std::invalid_argument(error);
    impl_->settings = std::move(settings);
    impl_->random.seed(impl_->settings.seed);
    activeWorlds().push_back(impl_.get());
    refreshActiveWorld();
}

World::~World() {
    auto &stack = activeWorlds();
    std::erase(stack, impl_.get());
    stack.push_back(impl_.get());  // what the modules call while they go acts on this world
    refreshActiveWorld();
    impl_->tearingDown = true;
    while (!impl_->vessels.empty()) impl_->destroy(*impl_->vessels.back());
    while (!impl_->modules.empty()) {
        std::string ignored;
        if (impl_->modules.back()->handle != nullptr) library::close(impl_->modules.back()->handle, ignored);
        impl_->modules.pop_back();
    }
    std::erase(stack, impl_.get());
    refreshActiveWorld();
}

World *World::current() {
    Impl *w = currentWorld();
    return w != nullptr ? &w->world : nullptr;
}

const std::vector<HINSTANCE> &World::initLibCalls() const { return impl_->initLibCalls; }

Vessel *World::Impl::findInTable(OBJHANDLE h) {
    if (h == nullptr) return nullptr;
    Vessel *v = byHandle.find(h);
    if (v == nullptr) return nullptr;
    lastFoundHandle = h;
    lastFound = v;
    return v;
}

VESSEL2 *World::Impl::callbacks(Vessel &v) {
    if (v.iface == nullptr || v.iface->Version() < 1) return nullptr;
    return static_cast<VESSEL2 *>(v.iface);
}

namespace {

// Out of line: inlined, the journal's growth path would make every look-up
// save and restore registers.
[[gnu::noinline]] void journal(Vessel &v, const char *operation) { v.hostCalls.push_back(operation); }

}  // namespace

Vessel *lookUpAndJournal(OBJHANDLE h, const char *operation) {
    World::Impl *w = currentWorld();
    Vessel *v = w != nullptr ? w->find(h) : nullptr;
    if (v != nullptr && operation != nullptr && w->settings.journalHostCalls) journal(*v, operation);
    return v;
}

void World::Impl::note(const std::string &text) { log.push_back({simt, text}); }

Vessel *World::find(OBJHANDLE h) { return impl_->find(h); }

// ---------------------------------------------------------------- report

const std::vector<LogEntry> &World::log() const { return impl_->log; }
void World::note(const std::string &text) { impl_->note(text); }
const std::vector<std::string> &World::lifecycle() const { return impl_->lifecycle; }
long World::preStepCalls() const { return impl_->preStepCalls; }
long World::postStepCalls() const { return impl_->postStepCalls; }

}  // namespace sim
