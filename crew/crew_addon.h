// Where the crew subsystem meets the crew add-on, which is installed into the
// simulator separately. Each text the two sides must agree on is written here
// once; everything else names these constants.
#pragma once

namespace crew_addon {

// Presence test: the add-on counts as installed when this file, relative to
// the simulator's working directory, can be opened for reading. It is never
// loaded or read.
constexpr const char kPresencePath[] = "modules\\UMmu.dll";
// The host's Linux port loads the module of "Module = NAME" from
// Modules/libNAME.so: there, a crew add-on built for the port counts as
// installed under that name as well.
constexpr const char kPortPresencePath[] = "modules\\libUMmu.so";

// Host class of the crew vessels the add-on provides.
constexpr const char kCrewVesselClass[] = "UMmu";

// Where the host looks for that class's configuration, in this order. A
// host asked to create a vessel of a class it has no configuration for ends
// the whole simulation, so no crew vessel is asked for while neither file
// can be opened.
constexpr const char *const kCrewVesselClassFiles[] = {"Config\\Vessels\\UMmu.cfg", "Config\\UMmu.cfg"};

// Crew vessel names: EVA and ejection give "UMmu_" plus the display name;
// a transfer gives "UMmuT" plus the receiving ship's name.
constexpr const char kEvaVesselPrefix[] = "UMmu_";
constexpr const char kTransferVesselPrefix[] = "UMmuT";

// Exchange files, one record each, relative to the working directory.
constexpr const char kEvaExchangeFile[] = "config\\UMmutmp.cfg";
constexpr const char kTransferExchangeFile[] = "config\\UMmutmpT.cfg";

// Attachment point ids: the airlock point every crew-enabled vessel
// publishes, and the point on a crew vessel that carries age, pulse and weight.
constexpr const char kAirlockAttachmentId[] = "UMmu";
constexpr const char kCrewDataAttachmentId[] = "U-Mm";

// Meshes named as data: the default crew vessel mesh and the plain suit.
constexpr const char kDefaultCrewMesh[] = "UMmu\\UMMu";
constexpr const char kPlainSuitMesh[] = "mmu";

// Where the rover's messages send a user to install the add-on; a build-time
// setting (CREW_ADDON_ADDRESS).
#ifndef CREW_ADDON_ADDRESS
#define CREW_ADDON_ADDRESS "docs/crew-addon.md"
#endif
constexpr const char kDownloadAddress[] = CREW_ADDON_ADDRESS;

}  // namespace crew_addon
