// Argument coercion as an automation runtime does it when a call reaches a
// member with declared argument types.
#pragma once
#include "zentu/variant.h"

namespace zentu::automation {

// Converts value to type target (I2, I4, UI2, UI4, R8, BOOL, BSTR, DISPATCH;
// VARIANT passes the value through unchanged). A by-reference value is read
// through its reference. Results:
//   S_OK, with out set;
//   DISP_E_OVERFLOW when a number does not fit the target;
//   DISP_E_TYPEMISMATCH when the value cannot be converted (text that is no
//   number, null, arrays, objects to scalars).
// Doubles become integers by rounding half to even. Booleans are -1 / 0 as
// numbers; any non-zero number is true. Text is read as a decimal number
// (blanks around it, sign, fraction, exponent); to BOOL also "True"/"False".
HRESULT coerce(const Variant& value, VT target, Variant& out);

// The standard conversion of a value to text: integers in decimal, doubles with
// up to 15 significant digits ("0.1", "4294967295", "1E+20"), booleans "-1"/"0",
// empty "". Null, objects and arrays give DISP_E_TYPEMISMATCH.
HRESULT toText(const Variant& value, std::u16string& out);

// Text for diagnostics and error messages, e.g. "DISP_E_TYPEMISMATCH".
const char* hresultName(HRESULT hr);

}  // namespace zentu::automation
