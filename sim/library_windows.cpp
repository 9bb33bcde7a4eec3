// The stand-in host's module loading on Windows: LoadLibrary, whose module
// entry point (the load glue) runs inside it, GetProcAddress and
// FreeLibrary. Every import is bound at load, so a missing host operation
// is reported then.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

#include "library.h"

namespace sim::library {
namespace {

// The system's text for the last error, with its number.
std::string loaderMessage() {
    DWORD code = GetLastError();
    char text[512] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ')) text[--n] = '\0';
    char number[32];
    std::snprintf(number, sizeof number, "error %lu", static_cast<unsigned long>(code));
    return n > 0 ? std::string(text) + " (" + number + ")" : std::string(number);
}

// The path in the platform's own form: backslashes only.
std::string nativePath(std::string path) {
    for (char &c : path)
        if (c == '/') c = '\\';
    return path;
}

}  // namespace

const char *const kModuleSuffix = ".dll";

void *open(const std::string &path, std::string &error) {
    // No error dialog for a module that does not load; the message comes back as text.
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryExA(nativePath(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) error = loaderMessage();
    SetErrorMode(previous);
    return reinterpret_cast<void *>(module);
}

void *symbol(void *handle, const char *name, std::string *error) {
    if (handle == nullptr) return nullptr;
    void *found = reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name));
    if (found == nullptr && error != nullptr) *error = loaderMessage();
    return found;
}

bool close(void *handle, std::string &error) {
    if (FreeLibrary(static_cast<HMODULE>(handle))) return true;
    error = loaderMessage();
    return false;
}

bool isLoaded(const std::string &path) {
    HMODULE module = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, nativePath(path).c_str(), &module) != 0 &&
           module != nullptr;
}

}  // namespace sim::library
