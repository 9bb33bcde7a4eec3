// The debug line in memory of its own on Windows: the line's last byte is the
// last of a page and the page after it allows no access, so a write past its
// end faults at the write; a vectored handler names the cause before the
// fault takes its usual course.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <new>

#include "debug_line.h"

namespace sim {
namespace {

// The guard pages of every debug line, for the fault handler. A few lines
// exist at a time (one per world, one spare); more are simply not named.
constexpr int kGuardSlots = 64;
volatile std::uintptr_t guardPages[kGuardSlots];
std::size_t pageBytes = 0;
bool handlerInstalled = false;

LONG CALLBACK onFault(EXCEPTION_POINTERS *info) {
    const EXCEPTION_RECORD *record = info->ExceptionRecord;
    if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    auto address = static_cast<std::uintptr_t>(record->ExceptionInformation[1]);
    for (std::uintptr_t page : guardPages)
        if (page != 0 && address >= page && address < page + pageBytes) {
            static const char kMessage[] = "simhost: debug line written past its end (it holds 256 bytes)\n";
            DWORD written = 0;
            WriteFile(GetStdHandle(STD_ERROR_HANDLE), kMessage, sizeof kMessage - 1, &written, nullptr);
            // Nothing could sensibly continue after the write: stop here, as
            // the POSIX host's default fault action does.
            TerminateProcess(GetCurrentProcess(), 3);
        }
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

DebugLine::DebugLine() {
    if (pageBytes == 0) {
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        pageBytes = system.dwPageSize;
    }
    mappingBytes_ = 2 * pageBytes;
    void *p = VirtualAlloc(nullptr, mappingBytes_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (p == nullptr) throw std::bad_alloc();
    mapping_ = p;
    char *guard = static_cast<char *>(p) + pageBytes;
    DWORD previous = 0;
    VirtualProtect(guard, pageBytes, PAGE_NOACCESS, &previous);
    line_ = guard - kDebugLineBytes;
    if (!handlerInstalled) {
        handlerInstalled = true;
        AddVectoredExceptionHandler(1, onFault);
    }
    for (volatile std::uintptr_t &slot : guardPages)
        if (slot == 0) {
            slot = reinterpret_cast<std::uintptr_t>(guard);
            break;
        }
}

DebugLine::~DebugLine() {
    auto guard = reinterpret_cast<std::uintptr_t>(static_cast<char *>(mapping_) + pageBytes);
    for (volatile std::uintptr_t &slot : guardPages)
        if (slot == guard) slot = 0;
    VirtualFree(mapping_, 0, MEM_RELEASE);
}

}  // namespace sim
