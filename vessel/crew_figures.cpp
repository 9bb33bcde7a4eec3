#include "crew_figures.h"

#include <cstdint>
#include <cstring>

#include "deliverable.h"

namespace crew_figures {

namespace {

constexpr const char kDefaultSuit[] = "ummu/ummu";
constexpr int kLocalRoleSize = 8;  // bytes: role codes are at most 4 characters

// A role code of at most four characters packed into one number, its first
// character lowest; a text of five or more characters packs to what no code
// gives. Packed, the role is matched against every code by one switch.
constexpr int kPackedChars = 5;
constexpr uint64_t packed(const char *code) {
    uint64_t value = 0;
    for (int i = 0; i < kPackedChars && code[i] != '\0'; ++i)
        value |= static_cast<uint64_t>(static_cast<unsigned char>(code[i])) << (8 * i);
    return value;
}

// The figure (index in seatFigureMeshes) that stands for the role, or -1.
// Codes compare exactly, letter case included.
int figureOfRole(const char *role) {
    switch (packed(role)) {
    case packed(""): case packed("Ast"):
        return 0;  // UmmuRid1
    case packed("Capt"):
        return 1;  // UmmuRid1P
    case packed("Sec"):
        return 2;  // UmmuRid1SEC
    case packed("Vip"):
        return 3;  // UmmuRid1VIP
    case packed("Med"): case packed("Doc"):
        return 4;  // UmmuRid1MED
    case packed("Sci"): case packed("Bio"): case packed("Geo"): case packed("Exo"):
    case packed("Clim"): case packed("APhy"): case packed("Chem"):
        return 5;  // UmmuRid1SCI
    case packed("Eng"): case packed("Min"): case packed("Tech"): case packed("Spe"):
        return 6;  // UmmuRid1TECH
    case packed("RG09"):
        return 7;  // regolith9manrid
    default:
        return -1;
    }
}

// The figures are set in this order.
constexpr int kFigureOrder[ROVER_CLASS::kSeatFigureCount] = {0, 1, 2, 3, 5, 4, 6, 7};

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
    // Every step: unrolled, each figure is a load, a choice and the call.
#pragma GCC unroll 8
    for (const int figure : kFigureOrder)
        rover.SetMeshVisibilityMode(rover.seatFigureMeshes[figure],
                                    figure == shown ? MESHVIS_ALWAYS : MESHVIS_NEVER);
}

}  // namespace crew_figures
