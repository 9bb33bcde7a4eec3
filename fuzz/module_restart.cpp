// Built into the fuzzing copy of the rover module only: puts the module-wide
// crew state back to how a fresh load leaves it (all zero), so that one
// process can start any number of rovers, input after input, while the
// module stays loaded. The module itself never calls it.
#include <cstring>

#include "crew/airlock_link.h"
#include "crew/crew_exchange.h"
#include "crew/crew_manager.h"

extern "C" __attribute__((visibility("default"))) void RoverFuzzRestart() {
    linkCounter = 0;
    std::memset(static_cast<void *>(airlockLinkTable), 0, sizeof airlockLinkTable);
    std::memset(static_cast<void *>(&crewExchangeRecord), 0, sizeof crewExchangeRecord);
}
