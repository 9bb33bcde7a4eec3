// The look of the crew: the seated figure that matches the role of the
// member in the seat, and the suit a member wears on EVA.
#pragma once

#include "rover.h"

namespace crew_figures {

constexpr int kRoleSuitRows = 18;
constexpr int kRoleFieldSize = 6;   // bytes, zero-padded
constexpr int kSuitFieldSize = 25;  // bytes, zero-padded

struct RoleSuit {
    char role[kRoleFieldSize];
    char suit[kSuitFieldSize];
};

// Role code -> suit mesh, searched from row 0; the deliverable being built
// gives the suit of role "RG09" (its last row).
extern const RoleSuit RoleSuitTable[kRoleSuitRows];

// The suit a member of this role wears: the first row whose role equals it
// exactly (letter case included), else the plain suit "ummu/ummu". No role
// (null) counts as the empty role.
const char *suitForRole(const char *role);

// Shows exactly the figure of the role of the member in slot 0; none when
// the seat is empty or the role has no figure. Set again at every step.
void showSeatedFigure(const ROVER_CLASS &rover);

}  // namespace crew_figures
