// The Windows headers for the COM bridge. They define S_OK, DISP_E_*,
// DISPATCH_METHOD and other names of the automation layer as macros, so every
// header of the automation layer is included before them, here, and bridge
// code after this point names results and flags in their Windows spelling
// (the values are the same).
#pragma once
#include "platform/automation/dispatch_object.h"
#include "zentu/interfaces.h"
#include "platform/automation/member_table.h"
#include "zentu/variant.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

namespace zentu::com {

namespace automation = zentu::automation;

// The automation layer's identifiers have the system's layout.
inline const ::GUID& toWindows(const automation::GUID& id) { return reinterpret_cast<const ::GUID&>(id); }
inline const automation::GUID& fromWindows(const ::GUID& id) { return reinterpret_cast<const automation::GUID&>(id); }
static_assert(sizeof(::GUID) == sizeof(automation::GUID));

}  // namespace zentu::com
