// Load and unload glue on Windows: the DLL's entry point, which the loader
// calls with the module's own instance handle. (On POSIX systems, a
// load-time constructor and an unload-time destructor: module_glue_posix.cpp.)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        // The module has no use for per-thread notifications.
        DisableThreadLibraryCalls(instance);
        platform::moduleLoaded(instance);
        break;
    case DLL_PROCESS_DETACH:
        platform::moduleUnloading(instance);
        break;
    default:
        break;
    }
    return TRUE;
}
