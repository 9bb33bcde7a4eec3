// The four names in which the two deliverables differ, set by the build:
// ROVER_CLASS (vessel class), ROVER_MODULE_NAME (module file name),
// ROVER_MAIN_MESH (main body mesh) and ROVER_RG09_SUIT (suit of role "RG09").
#pragma once

#if !defined(ROVER_CLASS) || !defined(ROVER_MODULE_NAME) || !defined(ROVER_MAIN_MESH) || \
    !defined(ROVER_RG09_SUIT)
#error "the build names the deliverable: ROVER_CLASS, ROVER_MODULE_NAME, ROVER_MAIN_MESH, ROVER_RG09_SUIT"
#endif

namespace deliverable {
constexpr const char kModuleName[] = ROVER_MODULE_NAME;
constexpr const char kMainMesh[] = ROVER_MAIN_MESH;
constexpr const char kRg09Suit[] = ROVER_RG09_SUIT;
}  // namespace deliverable
