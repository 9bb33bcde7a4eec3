// What the rover shows the user: its status line, and the host's debug line
// that displays it while the rover has the focus.
//
// Status line rules: every writer replaces the whole text, from the start of
// the buffer; nothing appends. Every write is bounded by the buffer and
// always terminated. The text stays until the next writer replaces it and is
// not saved with the scenario.
//
// What the debug line shows while the rover has the focus, highest first:
//   1. the crash message: the crash check writes it into the status line at
//      every step the crash holds, and nothing that step writes after it;
//      it stays until a key or an arrival replaces it;
//   2. the docked pair's warning (surface.h), for exactly the steps its
//      cause lasts: shown in place of the status line, which it does not
//      change, so that the line comes back when the cause ends;
//   3. the status line: the last of the crew start report, the arrival
//      messages and the keys' answers, each replacing the one before.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "../host/hostapi.h"

namespace status_display {

// The host's debug line holds this many bytes, terminator included.
constexpr size_t kDebugLineSize = 256;

// Writes the report of the crew start-up result into the status line,
// replacing what it held: empty when the crew started (1), else a message
// that sends the user to the crew add-on's install address. Bounded by
// size whatever the address holds; the text is always terminated.
void reportCrewStart(char *statusLine, size_t size, int crewStartState, const char *address);

// Replaces the status line by the formatted text, cut to the buffer.
void writeStatus(char *statusLine, size_t size, const char *format, va_list args);

// The crash message the crash check writes (crew_events.cpp).
constexpr char kCrashMessage[] = "Oooh no ! Crash - All crew aboard killed";

// What the debug line shows this step, by the order above: the warning
// (null when its cause is absent) unless the status line reports a crash,
// else the status line.
const char *shownText(const char *statusLine, const char *warning);

// While the rover has the input focus, copies the text into the host's
// debug line, cut to the debug line's size: a status text may be longer
// than the debug line holds.
void showStatusLine(const VESSEL &rover, const char *statusLine);

// Empties the host's debug line.
void clearDebugLine();

#if ROVER_HOST_PORT
// The host's Linux port draws no debug line, so there the status line is
// also shown as one of the port's on-screen notes, along the bottom of the
// view, while the rover has the focus. The note is made when first needed
// and given a text only when the status line has changed.
struct StatusNote {
    static constexpr size_t kTextSize = 1000;  // bytes, terminator included: a whole status line
    NOTEHANDLE handle = nullptr;
    char shown[kTextSize] = {};  // what the note holds
};

// While the rover has the input focus, shows the status line (at most
// kTextSize - 1 characters) on the rover's note.
void showStatusNote(const VESSEL &rover, const char *statusLine, StatusNote &note);

// Takes the note off the screen (the rover lost the focus, or goes).
void removeStatusNote(StatusNote &note);
#endif

}  // namespace status_display
