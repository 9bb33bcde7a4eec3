// The host's debug line: the buffer oapiDebugString hands out. Kept apart
// from internal.h so that its platform implementations need not include the
// host interface (whose DWORD the Windows headers declare differently).
#pragma once

#include <cstddef>

namespace sim {

constexpr size_t kDebugLineBytes = 256;  // terminator included

// The host's debug line in memory of its own: under the address sanitizer a
// plain allocation of kDebugLineBytes (the sanitizer reports a write past
// it); otherwise the line's last byte is the last of a page and the page
// after it is inaccessible, and a write there stops the process with
// "debug line written past its end".
class DebugLine {
public:
    DebugLine();
    ~DebugLine();
    DebugLine(const DebugLine &) = delete;
    DebugLine &operator=(const DebugLine &) = delete;
    char *data() { return line_; }
    const char *data() const { return line_; }

private:
    char *line_ = nullptr;
    // The pages around the line; the sanitizer build allocates it instead.
    [[maybe_unused]] void *mapping_ = nullptr;
    [[maybe_unused]] size_t mappingBytes_ = 0;
};

}  // namespace sim
