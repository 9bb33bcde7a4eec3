// What the rover shows the user: its status line, and the host's debug line
// that displays it while the rover has the focus.
#pragma once

#include <cstddef>

namespace status_display {

// Writes the report of the crew start-up result into the status line,
// replacing what it held: empty when the crew started (1), else a message
// that sends the user to the crew add-on's install address. Bounded by
// size whatever the address holds; the text is always terminated.
void reportCrewStart(char *statusLine, size_t size, int crewStartState, const char *address);

// Empties the host's debug line.
void clearDebugLine();

}  // namespace status_display
