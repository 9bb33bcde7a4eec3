// The rover's keyboard commands. Each answers through the status line;
// the rover's key callback picks the command by key code (rover.cpp).
//
//   Escape  eject the selected member       1 / 2  select next / previous
//   E       EVA (or transfer when docked)   S      who is aboard
//   D       open or close the airlock       G      move the tilting part
//   C       plain suit for what follows     N      clear the status line
#pragma once

#include "rover.h"

namespace keys {

// Escape: ejects the selected member; the selection goes back to slot 0
// whatever the result. Only a done ejection writes a text.
void ejectSelected(ROVER_CLASS &rover);
// 1 and 2: the next or previous slot, staying at either end.
void selectNext(ROVER_CLASS &rover);
void selectPrevious(ROVER_CLASS &rover);
// E: EVA or transfer of the selected member, suit by role; the text of
// the result code. A member who left takes the selection back to slot 0.
void evaSelected(ROVER_CLASS &rover);
// S: how many are aboard and how many of the one seat are free.
void reportAboard(ROVER_CLASS &rover);
// D: toggles the airlock and reports the state read back.
void toggleAirlock(ROVER_CLASS &rover);
// C: the plain suit for the next ejection, until an EVA sets it by role.
void usePlainSuit(ROVER_CLASS &rover);
// N: empties the status line.
void clearStatus(ROVER_CLASS &rover);

}  // namespace keys
