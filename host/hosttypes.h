// Names for the few host types that differ between the host's Windows SDK
// and its Linux port, for module code that must compile against either.
//
// Each is taken from the host's own declaration, not chosen per flavour, so
// this header works over our host/hostapi.h in both flavours and over either
// host's published headers alike:
//   HostKey         the key code clbkConsumeBufferedKey takes (DWORD / int);
//   VesselCount     what oapiGetVesselCount returns (DWORD / int);
//   AttachmentIndex what AttachmentCount returns and GetAttachmentHandle takes.
// The class name query is GetClassName() in both (the Windows platform's
// headers rename it to GetClassNameA themselves).
#pragma once

#include <utility>

#include "hostapi.h"

namespace hostapi_detail {
template <class Member>
struct FirstParameter;
template <class Class, class Result, class First, class... Rest>
struct FirstParameter<Result (Class::*)(First, Rest...)> {
    using type = First;
};
}  // namespace hostapi_detail

using HostKey = hostapi_detail::FirstParameter<decltype(&VESSEL2::clbkConsumeBufferedKey)>::type;
using VesselCount = decltype(oapiGetVesselCount());
using AttachmentIndex = decltype(std::declval<const VESSEL &>().AttachmentCount(true));
