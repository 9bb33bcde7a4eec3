// Makes the compiler lay out VESSEL2's table of callbacks in the build's ABI,
// for callback_slots.cmake to read (-fdump-vtable-layouts): a class derived
// from VESSEL2 whose table is emitted here, by its constructor.
#include "host/hostapi.h"

class VtableProbe final : public VESSEL2 {
public:
    explicit VtableProbe(OBJHANDLE vessel);
};

VtableProbe::VtableProbe(OBJHANDLE vessel) : VESSEL2(vessel) {}
