// The debug line in memory of its own, so that a write past its end is
// caught at the write, whatever its length; its changes go to the log.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "internal.h"

#if defined(__SANITIZE_ADDRESS__)
#define SIM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SIM_ADDRESS_SANITIZER 1
#endif
#endif

namespace sim {

#ifdef SIM_ADDRESS_SANITIZER

// The sanitizer reports any access past a heap block, naming where it was
// allocated: here.
DebugLine::DebugLine() : line_(new char[kDebugLineBytes]()) {}
DebugLine::~DebugLine() { delete[] line_; }

#else

namespace {

// The guard pages of every debug line, for the fault handler. A few lines
// exist at a time (one per world, one spare); more are simply not named.
constexpr int kGuardSlots = 64;
std::uintptr_t guardPages[kGuardSlots];
std::size_t pageBytes = 0;
struct sigaction previousAction;
bool handlerInstalled = false;

void onFault(int signal, siginfo_t *info, void *context) {
    auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (std::uintptr_t page : guardPages)
        if (page != 0 && address >= page && address < page + pageBytes) {
            static const char kMessage[] = "simhost: debug line written past its end (it holds 256 bytes)\n";
            ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
            (void)written;
            break;
        }
    // Whatever the fault, the previous handler (or the default) deals with it.
    sigaction(signal, &previousAction, nullptr);
    if (previousAction.sa_flags & SA_SIGINFO) {
        if (previousAction.sa_sigaction != nullptr) previousAction.sa_sigaction(signal, info, context);
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
    }
}

void installHandler() {
    if (handlerInstalled) return;
    handlerInstalled = true;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &previousAction);
}

}  // namespace

DebugLine::DebugLine() {
    if (pageBytes == 0) pageBytes = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    mappingBytes_ = 2 * pageBytes;
    void *p = mmap(nullptr, mappingBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    mapping_ = p;
    char *guard = static_cast<char *>(p) + pageBytes;
    mprotect(guard, pageBytes, PROT_NONE);
    line_ = guard - kDebugLineBytes;
    installHandler();
    for (std::uintptr_t &slot : guardPages)
        if (slot == 0) {
            slot = reinterpret_cast<std::uintptr_t>(guard);
            break;
        }
}

DebugLine::~DebugLine() {
    auto guard = reinterpret_cast<std::uintptr_t>(static_cast<char *>(mapping_) + pageBytes);
    for (std::uintptr_t &slot : guardPages)
        if (slot == guard) slot = 0;
    munmap(mapping_, mappingBytes_);
}

#endif

void World::Impl::checkDebugLine() {
    std::string text(debug.data(), strnlen(debug.data(), kDebugLineBytes));
    if (text != lastDebugText) {
        lastDebugText = text;
        note("debug: " + text);
    }
}

char *World::debugString() { return impl_->debug.data(); }

std::string World::debugText() const {
    return std::string(impl_->debug.data(), strnlen(impl_->debug.data(), kDebugLineBytes));
}

}  // namespace sim
