// The debug line's readings: its text, and its changes in the log. (Its
// memory is the platform's: debug_line.cpp, debug_line_windows.cpp.)
#include <cstring>

#include "internal.h"

namespace sim {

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
