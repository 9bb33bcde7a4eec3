#include "crew_figures.h"

#include <cstring>

#include "deliverable.h"

namespace crew_figures {

namespace {

constexpr const char kDefaultSuit[] = "ummu/ummu";
constexpr int kLocalRoleSize = 8;  // bytes: role codes are at most 4 characters

// The role codes each seated figure stands for, in the order of
// seatFigureMeshes; a list ends at the first null.
constexpr int kMaxFigureRoles = 7;
constexpr const char *kFigureRoles[ROVER_CLASS::kSeatFigureCount][kMaxFigureRoles + 1] = {
    {"", "Ast"},                                                 // UmmuRid1
    {"Capt"},                                                    // UmmuRid1P
    {"Sec"},                                                     // UmmuRid1SEC
    {"Vip"},                                                     // UmmuRid1VIP
    {"Med", "Doc"},                                              // UmmuRid1MED
    {"Sci", "Bio", "Geo", "Exo", "Clim", "APhy", "Chem"},         // UmmuRid1SCI
    {"Eng", "Min", "Tech", "Spe"},                               // UmmuRid1TECH
    {"RG09"},                                                    // regolith9manrid
};

// The figures are set in this order.
constexpr int kFigureOrder[ROVER_CLASS::kSeatFigureCount] = {0, 1, 2, 3, 5, 4, 6, 7};

// The figure that stands for the role, or -1. This runs every step: the
// first character rules out almost every code before a comparison is made.
int figureOfRole(const char *role) {
    for (int figure = 0; figure < ROVER_CLASS::kSeatFigureCount; ++figure)
        for (const char *const *code = kFigureRoles[figure]; *code != nullptr; ++code)
            if ((*code)[0] == role[0] && std::strcmp(*code, role) == 0) return figure;
    return -1;
}

}  // namespace

const RoleSuit RoleSuitTable[kRoleSuitRows] = {
    {"", "ummu/ummu"},          {"Capt", "ummu/ummup"},    {"Ast", "ummu/ummu"},
    {"Sec", "ummu/ummuSEC"},    {"Vip", "ummu/ummuVIP"},   {"Sci", "ummu/ummuSCI"},
    {"Bio", "ummu/ummuSCI"},    {"Doc", "ummu/ummuMED"},   {"Geo", "ummu/ummuSCI"},
    {"Exo", "ummu/ummuSCI"},    {"Clim", "ummu/ummuSCI"},  {"APhy", "ummu/ummuSCI"},
    {"Chem", "ummu/ummuSCI"},   {"Eng", "ummu/ummuTECH"},  {"Min", "ummu/ummuTECH"},
    {"Tech", "ummu/ummuTECH"},  {"Spe", "ummu/ummuTECH"},  {"RG09", ROVER_RG09_SUIT},
};
static_assert(sizeof ROVER_RG09_SUIT <= kSuitFieldSize, "the RG09 suit fits its field");

const char *suitForRole(const char *role) {
    char code[kLocalRoleSize] = {};
    if (role != nullptr) {
        for (int i = 0; i < kLocalRoleSize - 1 && role[i] != '\0'; ++i) code[i] = role[i];
    }
    for (const RoleSuit &row : RoleSuitTable)
        if (std::strcmp(row.role, code) == 0) return row.suit;
    return kDefaultSuit;
}

void showSeatedFigure(const ROVER_CLASS &rover) {
    const int32_t count = rover.crew.getCrewCount();
    const char *role = rover.crew.getRoleBySlot(0);
    if (role == nullptr) role = "";
    const int shown = count > 0 ? figureOfRole(role) : -1;
    for (const int figure : kFigureOrder)
        rover.SetMeshVisibilityMode(rover.seatFigureMeshes[figure],
                                    figure == shown ? MESHVIS_ALWAYS : MESHVIS_NEVER);
}

}  // namespace crew_figures
