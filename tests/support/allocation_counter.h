// Allocation counting for a test program that checks module code does not
// allocate. Include it in exactly one source file of the program: it replaces
// the malloc family and the global operator new/delete (in a sanitizer
// build, where the address sanitizer owns the allocator, it installs the
// sanitizer's allocation hook instead).
//
// Allocations are counted only inside a CountWindow; those made inside a
// HostScope (a wrapped host operation) count as the host's, the rest as the
// module's.
#pragma once

#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

bool counting = false;
int hostDepth = 0;
long moduleAllocations = 0;
long hostAllocations = 0;

void noteAllocation() {
    if (!counting) return;
    if (hostDepth > 0)
        ++hostAllocations;
    else
        ++moduleAllocations;
}

struct HostScope {
    HostScope() { ++hostDepth; }
    ~HostScope() { --hostDepth; }
};

struct CountWindow {
    CountWindow() { counting = true; }
    ~CountWindow() { counting = false; }
};

}  // namespace

// ---------------------------------------------------------------- counting allocator

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *));
namespace {
void mallocHook(const volatile void *, size_t) { noteAllocation(); }
void freeHook(const volatile void *) {}
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(mallocHook, freeHook);
}  // namespace
#else
extern "C" {
void *__libc_malloc(size_t);
void __libc_free(void *);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void *__libc_valloc(size_t);
void *__libc_pvalloc(size_t);

void *malloc(size_t n) noexcept {
    noteAllocation();
    return __libc_malloc(n);
}
void free(void *p) noexcept { __libc_free(p); }
void *calloc(size_t count, size_t n) noexcept {
    noteAllocation();
    return __libc_calloc(count, n);
}
void *realloc(void *p, size_t n) noexcept {
    noteAllocation();
    return __libc_realloc(p, n);
}
void *memalign(size_t alignment, size_t n) noexcept {
    noteAllocation();
    return __libc_memalign(alignment, n);
}
void *aligned_alloc(size_t alignment, size_t n) noexcept {
    noteAllocation();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void **out, size_t alignment, size_t n) noexcept {
    noteAllocation();
    void *p = __libc_memalign(alignment, n);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
void *valloc(size_t n) noexcept {
    noteAllocation();
    return __libc_valloc(n);
}
void *pvalloc(size_t n) noexcept {
    noteAllocation();
    return __libc_pvalloc(n);
}
}  // extern "C"

void *operator new(size_t n) {
    void *p = malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void *operator new[](size_t n) { return operator new(n); }
void *operator new(size_t n, const std::nothrow_t &) noexcept { return malloc(n == 0 ? 1 : n); }
void *operator new[](size_t n, const std::nothrow_t &) noexcept { return malloc(n == 0 ? 1 : n); }
void *operator new(size_t n, std::align_val_t a) {
    void *p = aligned_alloc(static_cast<size_t>(a), (n + static_cast<size_t>(a) - 1) & ~(static_cast<size_t>(a) - 1));
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void *operator new[](size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void *p) noexcept { free(p); }
void operator delete[](void *p) noexcept { free(p); }
void operator delete(void *p, size_t) noexcept { free(p); }
void operator delete[](void *p, size_t) noexcept { free(p); }
void operator delete(void *p, std::align_val_t) noexcept { free(p); }
void operator delete[](void *p, std::align_val_t) noexcept { free(p); }
void operator delete(void *p, size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void *p, size_t, std::align_val_t) noexcept { free(p); }
#endif
