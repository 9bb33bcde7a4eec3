#include "status_display.h"

#include <cstdio>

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

void clearDebugLine() { oapiDebugString()[0] = '\0'; }

}  // namespace status_display
