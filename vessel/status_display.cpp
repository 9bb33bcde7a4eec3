/*
 * Produces the rover's status text and puts it on screen. Key commands and the crew start report
 * fill the rover's buffer; at each step shownText chooses between that buffer and a warning, and
 * the result is copied to the host's debug line and, in port builds, to an on-screen note. Both
 * copies are made only while the rover has the focus.
 */
#include "status_display.h"

#include <cstdio>
#include <cstring>

#include "../host/hostapi.h"

namespace {

// The start states with their own handling; any other value, such as -1, gets the general error
// text.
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
    // A text that is too long is not a failure: it is cut and still terminated, so a 1000-byte
    // line keeps 999 characters. Only a negative result, a formatting error, empties the line.
    if (std::vsnprintf(statusLine, size, format, args) < 0) statusLine[0] = '\0';
}

// The crash message outranks the warning, and the warning outranks any other text. The match is on
// the whole text, so the crash message must stand in the line unaltered. The result points to one
// of the two arguments; nothing is copied.
const char *shownText(const char *statusLine, const char *warning) {
    if (warning == nullptr || statusLine == nullptr) return statusLine;
    return std::strcmp(statusLine, kCrashMessage) == 0 ? statusLine : warning;
}

void showStatusLine(const VESSEL &rover, const char *statusLine) {
    if (rover.GetHandle() != oapiGetFocusObject()) return;
    char *debugLine = oapiDebugString();
    if (debugLine == nullptr || statusLine == nullptr) return;
    // Every step while focused: a bounded length and one block copy.
    const void *end = std::memchr(statusLine, '\0', kDebugLineSize - 1);
    // The search stops at the terminator or at the limit, which leaves one byte of the debug line
    // for the terminator.
    const size_t n = end != nullptr ? static_cast<size_t>(static_cast<const char *>(end) - statusLine)
                                    : kDebugLineSize - 1;
    std::memcpy(debugLine, statusLine, n);
    debugLine[n] = '\0';
}

void clearDebugLine() { oapiDebugString()[0] = '\0'; }

#if ROVER_HOST_PORT
namespace {
// Along the bottom of the view, in fractions of its width and height.
constexpr double kNoteLeft = 0.02, kNoteTop = 0.88, kNoteRight = 0.98, kNoteBottom = 0.99;
constexpr double kNoteSize = 0.6;  // of the host's default note lettering
const VECTOR3 kNoteColour = {{1.0, 0.9, 0.5}};
}  // namespace

void showStatusNote(const VESSEL &rover, const char *statusLine, StatusNote &note) {
    if (statusLine == nullptr || rover.GetHandle() != oapiGetFocusObject()) return;
    // A null handle means no note exists, so creation is tried again at each focused step until
    // the host supplies one.
    if (note.handle == nullptr) {
        note.handle = oapiCreateAnnotation(true, kNoteSize, kNoteColour);
        if (note.handle == nullptr) return;  // the host has no view (yet)
        oapiAnnotationSetPos(note.handle, kNoteLeft, kNoteTop, kNoteRight, kNoteBottom);
        note.shown[0] = '\0';  // a new note is empty
    }
    const void *end = std::memchr(statusLine, '\0', StatusNote::kTextSize - 1);
    const size_t n = end != nullptr ? static_cast<size_t>(static_cast<const char *>(end) - statusLine)
                                    : StatusNote::kTextSize - 1;
    // Skips the host call when the text is unchanged. The second test catches a shorter text:
    // after "Mesh changed", "Mesh" matches in 4 characters, but shown[4] is a space, so the note
    // is rewritten.
    if (std::strncmp(note.shown, statusLine, n) == 0 && note.shown[n] == '\0') return;
    std::memcpy(note.shown, statusLine, n);
    note.shown[n] = '\0';
    oapiAnnotationSetText(note.handle, note.shown);
}

// Clearing the handle lets both focus loss and the destructor call this, and makes showStatusNote
// create a new note when the focus returns.
void removeStatusNote(StatusNote &note) {
    if (note.handle == nullptr) return;
    oapiDelAnnotation(note.handle);
    note.handle = nullptr;
}
#endif

}  // namespace status_display
