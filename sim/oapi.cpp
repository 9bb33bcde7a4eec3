// The host's free functions, acting on the current world.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "internal.h"

namespace {

// Counts for the whole process, across worlds. Date2Int raises it before looking at its argument,
// so calls with a null or malformed date count too.
int date2IntCount = 0;

// The same pairs in both directions. meshByName adds to both maps together, which keeps meshName
// able to name the handles it gave out.
struct MeshRegistry {
    std::unordered_map<std::string, void *> byName;
    std::unordered_map<void *, std::string> byHandle;
};

MeshRegistry &meshes() {
    // Built on first use, so it is ready even if a module asks for a mesh from its own static
    // initialisers.
    static MeshRegistry registry;
    return registry;
}

// A debug line for calls made while no world exists, guarded as the world's.
char *spareDebugLine() {
    static sim::DebugLine line;
    return line.data();
}

}  // namespace

namespace sim {

int date2IntCalls() { return date2IntCount; }

// The same name gives the same handle for as long as the process runs, whichever world is current.
// Case matters: "Rover" and "rover" get two handles. No file is opened, so a handle does not show
// that the mesh exists.
MESHHANDLE meshByName(const char *name) {
    if (name == nullptr) return nullptr;
    MeshRegistry &r = meshes();
    auto it = r.byName.find(name);
    if (it != r.byName.end()) return it->second;
    void *h = newHandle();
    r.byName[name] = h;
    r.byHandle[h] = name;
    return h;
}

std::string meshName(MESHHANDLE h) {
    // find, unlike the index operator, adds no entry for an unknown handle.
    auto it = meshes().byHandle.find(h);
    return it != meshes().byHandle.end() ? it->second : std::string();
}

}  // namespace sim

VESSEL *oapiGetVesselInterface(OBJHANDLE hVessel) {
    Vessel *v = sim::currentVessel(hVessel);
    return v != nullptr ? v->iface : nullptr;
}

double oapiGetEmptyMass(OBJHANDLE hVessel) {
    Vessel *v = sim::journaledVessel(hVessel, __func__);
    return v != nullptr ? v->emptyMass : 0.0;
}

void oapiSetEmptyMass(OBJHANDLE hVessel, double mass) {
    Vessel *v = sim::journaledVessel(hVessel, __func__);
    if (v == nullptr) return;
    // Zero is accepted; a negative, infinite or NaN mass is refused and the old one stays.
    if (!sim::finite(mass) || mass < 0) return sim::refuse(*v, __func__, "mass " + sim::formatNumber(mass));
    v->emptyMass = mass;
}

OBJHANDLE oapiCreateVessel(const char *name, const char *classname, const VESSELSTATUS &status) {
    sim::World::Impl *w = sim::currentWorld();
    if (w == nullptr || name == nullptr || classname == nullptr) return nullptr;
    std::string error;
    OBJHANDLE h = w->create(name, classname, &status, nullptr, &error);
    // A failed creation is noted in the log, because the caller gets just a null handle.
    if (h == nullptr) w->note("cannot create " + std::string(name) + ": " + error);
    return h;
}

bool oapiDeleteVessel(OBJHANDLE hVessel, OBJHANDLE) {
    sim::World::Impl *w = sim::currentWorld();
    return w != nullptr && w->world.deleteVessel(hVessel);
}

OBJHANDLE oapiSetFocusObject(OBJHANDLE hVessel) {
    sim::World::Impl *w = sim::currentWorld();
    return w != nullptr ? w->changeFocus(hVessel) : nullptr;
}

OBJHANDLE oapiGetFocusObject() {
    sim::World::Impl *w = sim::currentWorld();
    return w != nullptr ? w->focus : nullptr;
}

DWORD oapiGetVesselCount() {
    sim::World::Impl *w = sim::currentWorld();
    return w != nullptr ? static_cast<DWORD>(w->vessels.size()) : 0;
}

OBJHANDLE oapiGetVesselByIndex(int index) {
    sim::World::Impl *w = sim::currentWorld();
    if (w == nullptr || index < 0 || static_cast<size_t>(index) >= w->vessels.size()) return nullptr;
    const size_t i = static_cast<size_t>(index);
    const auto &list = w->vessels;
    // A module walking the list asks about the vessel next, and then about
    // the next ones: this one is found, and the records of the next ones
    // (and the interfaces of the nearer ones) are fetched while it works.
    if (i + 4 < list.size()) __builtin_prefetch(list[i + 4].get());
    // This reads the record at i + 2 to find its interface, which is why records are fetched
    // further ahead. At index 3 the interface of vessel 5 is fetched, and its record was requested
    // at index 1.
    if (i + 2 < list.size()) __builtin_prefetch(list[i + 2]->iface);
    Vessel &v = *list[i];
    w->keepFound(v);
    return v.handle;
}

// n is the size of the buffer, terminator included: with n = 5, "Rover1" is cut to "Rove". An
// unknown object gives an empty string.
void oapiGetObjectName(OBJHANDLE hObj, char *name, int n) {
    if (name == nullptr || n <= 0) return;
    Vessel *v = sim::currentVessel(hObj);
    const size_t size = v != nullptr ? v->name.size() : 0;
    size_t count = size < static_cast<size_t>(n) - 1 ? size : static_cast<size_t>(n) - 1;
    // With no vessel count is 0, so v is not followed when null.
    if (count > 0) std::memcpy(name, v->name.data(), count);
    name[count] = '\0';
}

void oapiGetGlobalPos(OBJHANDLE hObj, VECTOR3 *pos) {
    if (pos == nullptr) return;
    Vessel *v = sim::currentVessel(hObj);
    *pos = v != nullptr ? v->position : _V(0, 0, 0);
}

double oapiGetSimTime() {
    sim::World::Impl *w = sim::currentWorld();
    return w != nullptr ? w->simt : 0.0;
}

double oapiGetSimStep() {
    sim::World::Impl *w = sim::currentWorld();
    return w != nullptr ? w->lastStep : 0.0;
}

double oapiRand() {
    sim::World::Impl *w = sim::currentWorld();
    return w != nullptr ? w->world.rand() : 0.0;
}

MESHHANDLE oapiLoadMeshGlobal(const char *fname) { return sim::meshByName(fname); }

// The caller writes straight into the buffer, so there has to be one even when no world exists.
char *oapiDebugString() {
    sim::World::Impl *w = sim::currentWorld();
    return w != nullptr ? w->debug.data() : spareDebugLine();
}

void oapiWriteLog(char *line) {
    sim::World::Impl *w = sim::currentWorld();
    if (w == nullptr || line == nullptr) return;
    // The prefix also keeps a module's text from starting with "warning", which the log printer
    // would show even in a quiet run.
    w->note(std::string("log: ") + line);
}

void InitLib(HINSTANCE hModule) {
    sim::World::Impl *w = sim::currentWorld();
    if (w == nullptr) return;
    w->initLibCalls.push_back(hModule);
    // The first handle given during a load stays; calls outside a load are just recorded.
    if (w->loading != nullptr && w->loading->instance == nullptr) w->loading->instance = hModule;
    w->trace("InitLib");
}

// Packs the date as year, month and day, two digits each: "Mar 7 2006" gives 6 * 10000 + 3 * 100 +
// 7 = 60307.
int Date2Int(char *date) {
    ++date2IntCount;
    if (date == nullptr) return 0;
    static const char *const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    // "Mmm dd yyyy", as the compiler's date text; anything else gives 0.
    char month[4] = {0};
    int day = 0, year = 0, used = 0;
    if (std::strlen(date) > 32) return 0;
    // %n is not counted in sscanf's result, so 3 means that all the fields were read. used must
    // then be at the end of the text: "Mar 7 2006 x" gives 0.
    if (std::sscanf(date, "%3s %d %d%n", month, &day, &year, &used) != 3 || date[used] != '\0') return 0;
    int m = 0;
    for (int i = 0; i < 12; ++i) {
        bool same = true;
        // A month of fewer than three letters meets its terminator here and matches nothing.
        for (int k = 0; k < 3; ++k)
            if (std::tolower(static_cast<unsigned char>(month[k])) != kMonths[i][k]) same = false;
        if (same) m = i + 1;
    }
    if (m == 0 || day < 1 || day > 31 || year < 0) return 0;
    return (year % 100) * 10000 + m * 100 + day;
}
