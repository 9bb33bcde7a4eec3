// The stand-in host's module loading on POSIX systems.
//
// Modules are opened with RTLD_NOW | RTLD_LOCAL: every symbol is bound at
// load, so a missing host operation is reported then, and a module's own
// symbols never resolve another module's. RTLD_DEEPBIND is not used: the
// sanitizer runtime refuses it.
#include <dlfcn.h>

#include "library.h"

namespace sim::library {
namespace {

std::string loaderMessage() {
    const char *message = dlerror();
    return message != nullptr ? message : "no message from the loader";
}

}  // namespace

const char *const kModuleSuffix = ".so";

void *open(const std::string &path, std::string &error) {
    dlerror();
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) error = loaderMessage();
    return handle;
}

void *symbol(void *handle, const char *name, std::string *error) {
    if (handle == nullptr) return nullptr;
    dlerror();
    void *found = dlsym(handle, name);
    if (found == nullptr && error != nullptr) *error = loaderMessage();
    return found;
}

bool close(void *handle, std::string &error) {
    if (dlclose(handle) == 0) return true;
    error = loaderMessage();
    return false;
}

bool isLoaded(const std::string &path) {
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

}  // namespace sim::library
