/*
 * Carries out the rover's key commands and leaves each answer in StatusLine, from where
 * clbkPostStep displays it. The commands share selectedCrew, a slot index: 1 and 2 move it, while
 * Escape and E turn it into a name, because the crew ejects or sends out members by name. The
 * crew's result code then decides the text and whether the selection returns to slot 0.
 */
#include "keys.h"

#include "../crew/crew_addon.h"

namespace keys {

namespace {

constexpr int kSeats = 1;  // the rover's one seat

// Format A (key 1) has two spaces after the slot number, format B (key 2) one.
constexpr const char kSelectedNext[] =
    "Slot %i  %s \"%s\" aged %i Selected for EVA or Transfer, please press \"E\" to EVA \"ESC\" to eject";
constexpr const char kSelectedPrevious[] =
    "Slot %i %s \"%s\" aged %i Selected for EVA or Transfer, please press \"E\" to EVA \"ESC\" to eject";

// True when there is someone to select; else says so.
bool anyoneToSelect(ROVER_CLASS &rover) {
    if (rover.crew.getCrewCount() > 0) return true;
    rover.setStatus("Sorry no one aboard unable to select");
    return false;
}

// Both formats take the same four arguments in the same order: slot, role, name, age. A change to
// one format must keep that order.
void showSelection(ROVER_CLASS &rover, bool next) {
    const CrewManager &crew = rover.crew;
    const int32_t slot = rover.selectedCrew;
    if (next)
        rover.setStatus(kSelectedNext, slot, crew.getRoleBySlot(slot), crew.getNameBySlot(slot),
                        crew.getAgeBySlot(slot));
    else
        rover.setStatus(kSelectedPrevious, slot, crew.getRoleBySlot(slot), crew.getNameBySlot(slot),
                        crew.getAgeBySlot(slot));
}

}  // namespace

// The selection is reset before the text is written, so the name comes from getLastDepartedName
// and not from the slot.
void ejectSelected(ROVER_CLASS &rover) {
    const int32_t result = rover.crew.ejectMember(rover.crew.getNameBySlot(rover.selectedCrew));
    rover.selectedCrew = 0;
    if (result == 1) rover.setStatus("%s EJECTED", rover.crew.getLastDepartedName());
}

void selectNext(ROVER_CLASS &rover) {
    if (!anyoneToSelect(rover)) return;
    // With three aboard, slot 1 moves to 2 and then stays there; with one aboard, 0 < 0 fails and
    // slot 0 is shown again.
    if (rover.selectedCrew < rover.crew.getCrewCount() - 1) ++rover.selectedCrew;
    showSelection(rover, true);
}

void selectPrevious(ROVER_CLASS &rover) {
    if (!anyoneToSelect(rover)) return;
    if (rover.selectedCrew > 0) --rover.selectedCrew;
    showSelection(rover, false);
}

// evaByName sets the suit from the member's role before the crew acts. Only codes 2 and 1 mean
// that someone left; the error codes keep the selection, so the same member can be tried again.
void evaSelected(ROVER_CLASS &rover) {
    const int32_t result = rover.evaByName(rover.crew.getNameBySlot(rover.selectedCrew));
    const char *address = crew_addon::kDownloadAddress;
    switch (result) {
    case 2:
        rover.setStatus("Transfer to docked ship Ok - %s transfered", rover.crew.getLastDepartedName());
        rover.selectedCrew = 0;
        break;
    case 1:
        rover.setStatus("EVA OK - %s left the ship", rover.crew.getLastDepartedName());
        rover.selectedCrew = 0;
        break;
    case 0: rover.setStatus("Error, no one on board, unable to EVA"); break;
    case -1: rover.setStatus("Error, airlock is closed, unable to EVA"); break;
    case -2: rover.setStatus("Error, docked ship's airlock is closed, unable to transfer"); break;
    case -3: rover.setStatus("Error, docked ship is already full transfer failed"); break;
    case -4: rover.setStatus("Error, no crew by this name in ship"); break;
    case -5:
        rover.setStatus("Error, docked ship do not use UMmu 1.5, ask author to add it See %s", address);
        break;
    case -6: rover.setStatus("Misc error with UMMU See %s to install it again", address); break;
    default: break;  // no text for other codes
    }
}

void reportAboard(ROVER_CLASS &rover) {
    const int32_t count = rover.crew.getCrewCount();
    rover.setStatus("%i souls aboard ship %s, %i seats available", count, rover.GetName(),
                    kSeats - count);
}

void toggleAirlock(ROVER_CLASS &rover) {
    CrewManager &crew = rover.crew;
    // Any state other than 0 counts as open here and is set to 0.
    crew.setAirlockState(crew.getAirlockState() == 0 ? 1 : 0);
    rover.setStatus(crew.getAirlockState() == 1 ? "Airlock is now open" : "Airlock is now closed");
}

void usePlainSuit(ROVER_CLASS &rover) {
    rover.crew.setEvaMeshName(crew_addon::kPlainSuitMesh);
    rover.setStatus("Mesh changed");
}

void clearStatus(ROVER_CLASS &rover) { rover.setStatus("%s", ""); }

}  // namespace keys
