#include "status_display.h"

#include <cstdio>
#include <cstring>

#include "../host/hostapi.h"

namespace {

constexpr int kCrewStarted = 1;
constexpr int kCrewAddonMissing = -999;

}  // namespace

namespace status_display {

void reportCrewStart(char *statusLine, size_t size, int crewStartState, const char *address) {
    if (statusLine == nullptr || size == 0) return;
    switch (crewStartState) {
    case kCrewStarted:
        statusLine[0] = '\0';
        break;
    case kCrewAddonMissing:
        std::snprintf(statusLine, size,
                      "This addon require UMMU addon wich is not installed or outdated. See %s "
                      "to install it",
                      address);
        break;
    default:
        std::snprintf(statusLine, size, "Misc error with UMMU See %s to install it again", address);
        break;
    }
}

void writeStatus(char *statusLine, size_t size, const char *format, va_list args) {
    if (statusLine == nullptr || size == 0) return;
    if (std::vsnprintf(statusLine, size, format, args) < 0) statusLine[0] = '\0';
}

void showStatusLine(const VESSEL &rover, const char *statusLine) {
    if (rover.GetHandle() != oapiGetFocusObject()) return;
    char *debugLine = oapiDebugString();
    if (debugLine == nullptr || statusLine == nullptr) return;
    // Every step while focused: a bounded length and one block copy.
    const void *end = std::memchr(statusLine, '\0', kDebugLineSize - 1);
    const size_t n = end != nullptr ? static_cast<size_t>(static_cast<const char *>(end) - statusLine)
                                    : kDebugLineSize - 1;
    std::memcpy(debugLine, statusLine, n);
    debugLine[n] = '\0';
}

void clearDebugLine() { oapiDebugString()[0] = '\0'; }

}  // namespace status_display
