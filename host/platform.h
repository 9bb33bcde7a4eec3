// The few operating-system facilities the module needs, behind one small
// interface: loaded modules and their exported routines, the load and unload
// notifications, and files named in the host's style.
//
// Host-style paths ("config\UMmutmp.cfg", "modules\UMmu.dll") are relative to
// the simulator's working directory; a backslash separates components, and a
// component that does not exist in the exact letter case is looked up without
// regard to case, as on the host's own platform.
//
// Everything here except openHostFile works without heap allocation, so the
// crew subsystem may use it on its allocation-free paths.
#pragma once

#include <cstddef>
#include <cstdio>

// The instance handle as the host interface (and the Windows platform's own
// headers) declare it. Declared here rather than by including hostapi.h, so
// that a source of the Windows implementation can include the platform's
// headers, whose DWORD is not the interface's fixed-width one.
struct HINSTANCE__;
typedef HINSTANCE__ *HINSTANCE;

namespace platform {

using ModuleHandle = void *;
using Routine = void (*)();

// ---------------------------------------------------------------- modules

// An already loaded module found by its file name, or null. The module is
// not loaded and gains no reference. Letter case is ignored, as on the host's
// platform. On Windows the name is the module's file name as such; on POSIX
// systems a name ending ".dll" also matches the shared library of the same
// stem ending ".so".
ModuleHandle findLoadedModule(const char *fileName);

// A routine exported by that module itself (not by what it links against), or null.
Routine findRoutine(ModuleHandle module, const char *name);

// This module's own instance handle.
HINSTANCE ownInstance();

// A routine exported by this module itself, or null.
Routine findOwnExport(const char *name);

// Defined by the module: run by the loader when this module is loaded and
// before it is unloaded. The platform's glue calls them.
void moduleLoaded(HINSTANCE instance);
void moduleUnloading(HINSTANCE instance);

// ---------------------------------------------------------------- host-style files

// Size of the buffers that hold a resolved path, terminator included.
constexpr size_t kMaxPathBytes = 512;

// Resolves a host-style path into a path of this platform. Components are
// matched exactly first and then without regard to case; a final component
// that does not exist is kept as written (so that a file can be created).
// Returns false when the result does not fit, or a directory on the way is
// missing.
bool resolveHostPath(const char *hostPath, char *out, size_t outSize);

// True when the file exists and can be opened for reading.
bool hostFileReadable(const char *hostPath);

// Creates or truncates the file and writes the bytes. False when the file
// cannot be opened or not every byte was written.
bool writeHostFile(const char *hostPath, const void *data, size_t size);

// Reads up to size bytes from the start of the file. Returns the number of
// bytes read, or -1 when the file cannot be opened.
long readHostFile(const char *hostPath, void *data, size_t size);

// Deletes the file. False when it was not there or could not be deleted.
bool removeHostFile(const char *hostPath);

// Opens a file with a C stdio mode ("r+t", "a+t", ...). Null on failure.
std::FILE *openHostFile(const char *hostPath, const char *mode);

}  // namespace platform
