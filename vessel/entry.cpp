// The module's exports and its load and unload glue.
#include <new>

#include "../host/platform.h"
#include "rover.h"

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int moduleVersion = 0;  // computed by the first GetModuleVersion
platform::Routine exitHook = nullptr;

using ExitRoutine = void (*)(HINSTANCE);

}  // namespace

MODULE_EXPORT VESSEL *ovcInit(OBJHANDLE hvessel, int flightmodel) {
    return new (std::nothrow) ROVER_CLASS(hvessel, flightmodel);
}

MODULE_EXPORT void ovcExit(VESSEL *vessel) {
    // The VESSEL part sits inside the whole object; convert back before deleting.
    delete static_cast<ROVER_CLASS *>(vessel);
}

MODULE_EXPORT int GetModuleVersion(void) {
    if (moduleVersion == 0) {
        char date[] = "Apr 25 2006";
        moduleVersion = Date2Int(date);
    }
    return moduleVersion;
}

namespace platform {

void moduleLoaded(HINSTANCE instance) {
    InitLib(instance);
    exitHook = findOwnExport("ExitModule");
    if (exitHook == nullptr) exitHook = findOwnExport("opcDLLExit");
}

void moduleUnloading(HINSTANCE instance) {
    if (exitHook != nullptr) reinterpret_cast<ExitRoutine>(exitHook)(instance);
}

}  // namespace platform
