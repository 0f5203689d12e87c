// Conversion between the system's VARIANT and the automation layer's Variant.
#pragma once
#include "platform/com/win32_api.h"

namespace zentu::com {

// A VARIANT as the automation layer's value. By-reference VARIANTs are read
// through their reference; objects of this library become the objects
// themselves, objects of other servers an empty object reference. Small and
// unusual numbers (VT_UI1, VT_I1, VT_R4, VT_CY,
// VT_DECIMAL, VT_I8, VT_UI8) become the nearest type the layer has; a date
// (VT_DATE) becomes its text "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS". Types
// without a counterpart give DISP_E_TYPEMISMATCH.
HRESULT fromVariant(const VARIANT& in, automation::Variant& out);

// The automation layer's value as a new VARIANT (out is overwritten, not
// cleared). Objects are handed out through their one COM wrapper.
HRESULT toVariant(const automation::Variant& in, VARIANT& out);

// Writes `value` into the caller's variable behind a by-reference VARIANT,
// converting it to the variable's type when that is not VARIANT itself.
HRESULT writeThrough(const VARIANT& byRef, const automation::Variant& value);

}  // namespace zentu::com
