// Load and unload glue on POSIX systems: the shared library's load-time
// constructor and unload-time destructor. (On Windows, DllMain:
// module_glue_windows.cpp.)
#include "platform.h"

namespace {

__attribute__((constructor)) void onLoad() { platform::moduleLoaded(platform::ownInstance()); }

__attribute__((destructor)) void onUnload() { platform::moduleUnloading(platform::ownInstance()); }

}  // namespace
