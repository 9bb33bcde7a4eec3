// The little of a C runtime's start-up that a vessel module built in
// Microsoft's ABI needs, since it links no Microsoft runtime library: the
// DLL's entry point, the floating-point marker and the module's own new and
// delete. Everything else comes from the system's msvcrt.dll.
#include <cstddef>
#include <new>
#include <windows.h>

extern "C" {
void *malloc(size_t size);
void free(void *p);

// Every object that uses floating point refers to this symbol; a C runtime
// defines it, and its value means nothing.
int _fltused = 0;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
}

namespace {

// Initializers of objects with dynamic initialization, which the compiler
// places between these two markers (.CRT$XCA < .CRT$XCU < .CRT$XCZ); the
// module has none today, but one added later must not be skipped. Objects
// that need destructors at unload would call atexit, which the build does
// not provide: such a module does not link.
using Initializer = void (*)();
__attribute__((section(".CRT$XCA"), used)) const Initializer firstInitializer = nullptr;
__attribute__((section(".CRT$XCZ"), used)) const Initializer lastInitializer = nullptr;

void runInitializers() {
    for (const Initializer *i = &firstInitializer + 1; i < &lastInitializer; ++i) {
        if (*i != nullptr) (*i)();
    }
}

}  // namespace

// The DLL's entry point (the linker's default name for it): initializers on
// load, then the module's own DllMain (host/module_glue_windows.cpp).
extern "C" BOOL WINAPI _DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) runInitializers();
    return DllMain(instance, reason, reserved);
}

// The vessel is allocated and freed here, in the module, over the C
// runtime's heap: the host never frees what the module allocated, nor the
// other way round. No exceptions: an allocation that fails gives null.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return malloc(size != 0 ? size : 1); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return malloc(size != 0 ? size : 1); }
void operator delete(void *p) noexcept { free(p); }
void operator delete(void *p, std::size_t) noexcept { free(p); }
void operator delete[](void *p) noexcept { free(p); }
void operator delete[](void *p, std::size_t) noexcept { free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { free(p); }
