/*
 * Converts values in both directions between the system VARIANT and the automation Variant,
 * including SAFEARRAYs and object references. fromVariant reads through by-reference and array
 * VARIANTs, widens or converts the number types the layer lacks, and turns objects into library
 * objects through ComDispatch::unwrap. toVariant resolves references with dereferenced() and hands
 * objects out through ComDispatch::wrap. writeThrough builds a fresh VARIANT with toVariant and
 * stores it into the caller's variable, converting it first when that variable is typed. fromArray
 * and toArray call fromVariant and toVariant for each element, so nested arrays convert
 * recursively.
 */
#include "platform/com/com_variant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/com/com_dispatch.h"

namespace zentu::com {
namespace {

using automation::SafeArray;
using automation::Variant;

// A null BSTR is the system's empty string, and SysStringLen keeps any embedded null characters.
std::u16string textOf(BSTR text) {
  if (!text) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

// Returns null when allocation fails; toVariant checks for that, and toArray stores the result as
// is.
BSTR newText(const std::u16string& text) {
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
}

// A date as the text the engines read: the time only when there is one.
HRESULT dateText(DATE date, Variant& out) {
  SYSTEMTIME t{};
  // A date the system cannot turn into a calendar time gives DISP_E_OVERFLOW.
  if (!VariantTimeToSystemTime(date, &t)) return DISP_E_OVERFLOW;
  char text[32];
  // A value with no time of day gives only the date part, so midnight and a plain date read the
  // same.
  if (t.wHour == 0 && t.wMinute == 0 && t.wSecond == 0)
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", t.wYear, t.wMonth, t.wDay);
  else
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
  out = Variant(text);
  return S_OK;
}

// Through the system's own conversion, for the number types the layer lacks.
HRESULT asDouble(const VARIANT& in, Variant& out) {
  VARIANT converted;
  VariantInit(&converted);
  // After success, converted holds only a double, so it needs no clearing.
  HRESULT hr = VariantChangeType(&converted, const_cast<VARIANT*>(&in), 0, VT_R8);
  if (FAILED(hr)) return hr;
  out = Variant(V_R8(&converted));
  return S_OK;
}

// 64-bit integers: 32-bit when they fit, else the nearest double.
HRESULT wideInteger(LONGLONG value, Variant& out) {
  // For example, 3000123456 exceeds 2147483647 and becomes the double 3000123456.0, while -5 stays
  // I4.
  if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())
    out = Variant(static_cast<int32_t>(value));
  else
    out = Variant(static_cast<double>(value));
  return S_OK;
}

HRESULT wideInteger(ULONGLONG value, Variant& out) {
  // Unsigned values up to 2147483647 become I4, and larger ones such as 4000000000 become a
  // double.
  if (value <= static_cast<ULONGLONG>(std::numeric_limits<int32_t>::max()))
    out = Variant(static_cast<int32_t>(value));
  else
    out = Variant(static_cast<double>(value));
  return S_OK;
}

HRESULT fromArray(const SAFEARRAY* array, VARTYPE elementType, Variant& out) {
  // A null array, such as a by-reference array that points at nothing, becomes EMPTY.
  if (!array) {
    out = Variant();
    return S_OK;
  }
  SafeArray result;
  // Only BSTR arrays keep their element type; every other array becomes an array of variants.
  result.elementType = elementType == VT_BSTR ? automation::VT::BSTR : automation::VT::VARIANT;
  const UINT dimensions = SafeArrayGetDim(const_cast<SAFEARRAY*>(array));
  size_t total = 1;
  for (UINT d = 1; d <= dimensions; ++d) {
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(const_cast<SAFEARRAY*>(array), d, &lower);
    SafeArrayGetUBound(const_cast<SAFEARRAY*>(array), d, &upper);
    // An empty dimension, where upper is below lower, counts 0 and makes the total 0; a 2 by 3
    // array totals 6 elements.
    const uint32_t count = upper >= lower ? static_cast<uint32_t>(upper - lower + 1) : 0;
    result.bounds.push_back({lower, count});
    total *= count;
  }
  void* data = nullptr;
  HRESULT hr = SafeArrayAccessData(const_cast<SAFEARRAY*>(array), &data);
  if (FAILED(hr)) return hr;
  const auto* bytes = static_cast<const unsigned char*>(data);
  const ULONG size = array->cbElements;
  result.elements.resize(total);
  // Elements are read in storage order, and the loop stops at the first conversion that fails,
  // leaving out unchanged.
  for (size_t i = 0; i < total && SUCCEEDED(hr); ++i) {
    const void* element = bytes + i * size;
    if (elementType == VT_VARIANT) {
      hr = fromVariant(*static_cast<const VARIANT*>(element), result.elements[i]);
    } else {
      // An element of a typed array, read as the VARIANT of its type.
      VARIANT single;
      VariantInit(&single);
      V_VT(&single) = elementType;
      // At most eight bytes of the element are copied into the union; a BSTR element is only
      // borrowed and never cleared, so the array keeps ownership of it.
      std::memcpy(&single.llVal, element, std::min<size_t>(size, sizeof single.llVal));
      hr = fromVariant(single, result.elements[i]);
    }
  }
  // The array is unaccessed on both success and failure, which balances SafeArrayAccessData.
  SafeArrayUnaccessData(const_cast<SAFEARRAY*>(array));
  if (FAILED(hr)) return hr;
  out = Variant(std::move(result));
  return S_OK;
}

HRESULT toArray(const SafeArray& in, VARIANT& out) {
  std::vector<SAFEARRAYBOUND> bounds;
  // SAFEARRAYBOUND takes the element count first and the lower bound second.
  for (const SafeArray::Bound& b : in.bounds) bounds.push_back({b.count, b.lower});
  const VARTYPE elementType = in.elementType == automation::VT::BSTR ? VT_BSTR : VT_VARIANT;
  SAFEARRAY* array = SafeArrayCreate(elementType, static_cast<UINT>(bounds.size()), bounds.data());
  if (!array) return E_OUTOFMEMORY;
  void* data = nullptr;
  HRESULT hr = SafeArrayAccessData(array, &data);
  for (size_t i = 0; SUCCEEDED(hr) && i < in.elements.size(); ++i) {
    if (elementType == VT_BSTR) {
      // A BSTR array stores text only, so an element that is not text after resolving references
      // is stored as empty text.
      const Variant& element = in.elements[i].dereferenced();
      static_cast<BSTR*>(data)[i] = newText(element.type() == automation::VT::BSTR ? element.bstr() : u"");
    } else {
      hr = toVariant(in.elements[i], static_cast<VARIANT*>(data)[i]);
    }
  }
  // If access failed, data is still null and there is nothing to unaccess.
  if (data) SafeArrayUnaccessData(array);
  if (FAILED(hr)) {
    // Destroying the array also frees the elements already stored in it.
    SafeArrayDestroy(array);
    return hr;
  }
  V_VT(&out) = VT_ARRAY | elementType;
  V_ARRAY(&out) = array;
  return S_OK;
}

}  // namespace

HRESULT fromVariant(const VARIANT& in, Variant& out) {
  const VARTYPE type = V_VT(&in);
  // A reference to a VARIANT is read as that VARIANT, and a null pointer gives E_POINTER.
  if (type == (VT_BYREF | VT_VARIANT)) return V_VARIANTREF(&in) ? fromVariant(*V_VARIANTREF(&in), out) : E_POINTER;
  if (type & VT_ARRAY) {
    // A by-reference array is read through its pointer, and a null pointer yields EMPTY through
    // fromArray.
    const SAFEARRAY* array = (type & VT_BYREF) ? (V_ARRAYREF(&in) ? *V_ARRAYREF(&in) : nullptr) : V_ARRAY(&in);
    return fromArray(array, type & VT_TYPEMASK, out);
  }
  if (type & VT_BYREF) {
    // A typed reference (VT_BYREF|VT_I4 and the like) read as its value.
    VARIANT value;
    VariantInit(&value);
    // VariantCopyInd copies the referenced value into value, which is cleared once it has been
    // converted.
    HRESULT hr = VariantCopyInd(&value, const_cast<VARIANT*>(&in));
    if (FAILED(hr)) return hr;
    hr = fromVariant(value, out);
    VariantClear(&value);
    return hr;
  }
  switch (type) {
    case VT_EMPTY: out = Variant(); return S_OK;
    case VT_NULL: out = Variant::null(); return S_OK;
    case VT_I1: out = Variant(static_cast<int16_t>(V_I1(&in))); return S_OK;
    // VT_UI1 and VT_I1 both widen to I2, so 200 stays 200.
    case VT_UI1: out = Variant(static_cast<int16_t>(V_UI1(&in))); return S_OK;
    case VT_I2: out = Variant(static_cast<int16_t>(V_I2(&in))); return S_OK;
    case VT_UI2: out = Variant(static_cast<uint16_t>(V_UI2(&in))); return S_OK;
    case VT_I4: out = Variant(static_cast<int32_t>(V_I4(&in))); return S_OK;
    case VT_INT: out = Variant(static_cast<int32_t>(V_INT(&in))); return S_OK;
    case VT_UI4: out = Variant(static_cast<uint32_t>(V_UI4(&in))); return S_OK;
    case VT_UINT: out = Variant(static_cast<uint32_t>(V_UINT(&in))); return S_OK;
    // VT_I8 and VT_UI8 go through wideInteger.
    case VT_I8: return wideInteger(V_I8(&in), out);
    case VT_UI8: return wideInteger(V_UI8(&in), out);
    case VT_R8: out = Variant(V_R8(&in)); return S_OK;
    case VT_R4:
    case VT_CY:
    // These three types go through VariantChangeType to a double.
    case VT_DECIMAL: return asDouble(in, out);
    case VT_DATE: return dateText(V_DATE(&in), out);
    // Any value other than VARIANT_FALSE counts as true.
    case VT_BOOL: out = Variant(V_BOOL(&in) != VARIANT_FALSE); return S_OK;
    case VT_BSTR: out = Variant(textOf(V_BSTR(&in))); return S_OK;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      ::IUnknown* object = type == VT_DISPATCH ? V_DISPATCH(&in) : V_UNKNOWN(&in);
      if (!object) {
        out = Variant::nothing();
        return S_OK;
      }
      // An object of another server means nothing to the members: they see
      // no object, and refuse it as they refuse one of the wrong class.
      automation::DispatchRef ours = ComDispatch::unwrap(object);
      out = ours ? Variant(ours) : Variant::nothing();
      return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
  }
}

HRESULT toVariant(const Variant& given, VARIANT& out) {
  VariantInit(&out);
  // A reference variant is sent as the value its chain ends at.
  const Variant& in = given.dereferenced();
  if (in.isArray()) return toArray(in.array(), out);
  switch (in.type()) {
    // VariantInit has already set VT_EMPTY.
    case automation::VT::EMPTY: return S_OK;
    case automation::VT::NULL_: V_VT(&out) = VT_NULL; return S_OK;
    case automation::VT::I2: V_VT(&out) = VT_I2; V_I2(&out) = in.i2(); return S_OK;
    case automation::VT::I4: V_VT(&out) = VT_I4; V_I4(&out) = in.i4(); return S_OK;
    case automation::VT::UI2: V_VT(&out) = VT_UI2; V_UI2(&out) = in.ui2(); return S_OK;
    case automation::VT::UI4: V_VT(&out) = VT_UI4; V_UI4(&out) = in.ui4(); return S_OK;
    case automation::VT::R8: V_VT(&out) = VT_R8; V_R8(&out) = in.r8(); return S_OK;
    case automation::VT::BOOL: V_VT(&out) = VT_BOOL; V_BOOL(&out) = in.boolean() ? VARIANT_TRUE : VARIANT_FALSE; return S_OK;
    case automation::VT::BSTR:
      V_VT(&out) = VT_BSTR;
      V_BSTR(&out) = newText(in.bstr());
      // A null BSTR is accepted only for empty text, where it means the same thing.
      return V_BSTR(&out) || in.bstr().empty() ? S_OK : E_OUTOFMEMORY;
    case automation::VT::DISPATCH:
      V_VT(&out) = VT_DISPATCH;
      // A null object reference is sent as VT_DISPATCH with a null pointer.
      V_DISPATCH(&out) = ComDispatch::wrap(in.dispatch());
      return S_OK;
    // Any type without a VARIANT form gives DISP_E_BADVARTYPE, including a reference still
    // unresolved after 64 links.
    default: return DISP_E_BADVARTYPE;
  }
}

HRESULT writeThrough(const VARIANT& byRef, const Variant& value) {
  const VARTYPE type = V_VT(&byRef);
  if (type == (VT_BYREF | VT_VARIANT)) {
    VARIANT* target = V_VARIANTREF(&byRef);
    if (!target) return E_POINTER;
    VARIANT fresh;
    // The new value is built before the old one is cleared, so a failed conversion leaves the
    // caller's variable as it was.
    HRESULT hr = toVariant(value, fresh);
    if (FAILED(hr)) return hr;
    VariantClear(target);
    *target = fresh;
    return S_OK;
  }
  // A typed variable: the value converted to its type, stored through the pointer.
  VARIANT fresh;
  HRESULT hr = toVariant(value, fresh);
  if (FAILED(hr)) return hr;
  const VARTYPE base = type & ~VT_BYREF;
  // For example, a UI4 value of 0 written to a VT_BYREF|VT_I4 variable converts to I4 0 and is
  // stored through V_I4REF.
  hr = VariantChangeType(&fresh, &fresh, 0, base);
  if (FAILED(hr)) {
    VariantClear(&fresh);
    return hr;
  }
  // Only I2, I4, R8, BOOL and BSTR variables can be written; any other type gives
  // DISP_E_TYPEMISMATCH and leaves the variable alone.
  switch (base) {
    case VT_I2: *V_I2REF(&byRef) = V_I2(&fresh); break;
    case VT_I4: *V_I4REF(&byRef) = V_I4(&fresh); break;
    case VT_R8: *V_R8REF(&byRef) = V_R8(&fresh); break;
    case VT_BOOL: *V_BOOLREF(&byRef) = V_BOOL(&fresh); break;
    case VT_BSTR:
      // The variable's old text is freed and replaced, and ownership of the new text passes to the
      // variable.
      SysFreeString(*V_BSTRREF(&byRef));
      *V_BSTRREF(&byRef) = V_BSTR(&fresh);
      return S_OK;  // the text now belongs to the caller's variable
    default:
      VariantClear(&fresh);
      return DISP_E_TYPEMISMATCH;
  }
  VariantClear(&fresh);
  return S_OK;
}

}  // namespace zentu::com
