/*
 * Converts automation variants between types and into text, and names result codes. `readNumber`
 * reads a scalar variant into a `Number`: integer kinds exactly, doubles as real, and text through
 * `parseNumber`, which always yields a real. `toInteger` rounds a real and range-checks the result
 * for each integer target. `coerce` first handles pass-through and same-type cases, then branches
 * on the target and uses `readNumber`, `toInteger` or `toText`. Failures are reported only as
 * HRESULTs; `out` is written only on success.
 */
#include "platform/automation/coerce.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/common/textnum.h"

namespace zentu::automation {

namespace {

// A scalar source value read as a number: integers exactly, doubles as they are.
struct Number {
    // `isReal` selects which field holds the value; text such as "42" is read as the real 42.0.
    bool isReal = false;
    int64_t integer = 0;
    double real = 0;
};

// Only these four characters are trimmed; any other blank character makes the text a mismatch.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string_view trimmed(std::u16string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Only ASCII A–Z are folded; lengths must match first, and each byte of `b` is widened as it is.
bool equalsNoCase(std::u16string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = char16_t(b[i]);
        if (x >= u'A' && x <= u'Z') x = char16_t(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z') y = char16_t(y - u'A' + u'a');
        if (x != y) return false;
    }
    return true;
}

// Decimal text: optional sign, digits with at most one point, optional exponent.
HRESULT parseNumber(std::u16string_view text, Number& out) {
    // " 12 " parses as 12, but inner blanks fail.
    std::u16string_view s = trimmed(text);
    std::string ascii;
    ascii.reserve(s.size());
    // `digits` counts only mantissa digits; `exponentDigits` counts only digits after the e.
    bool digits = false, point = false, exponent = false, exponentDigits = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c >= u'0' && c <= u'9') {
            (exponent ? exponentDigits : digits) = true;
        } else if ((c == u'+' || c == u'-') &&
                   (i == 0 || (exponent && (s[i - 1] == u'e' || s[i - 1] == u'E')))) {
            // "+1e+2" reaches `from_chars` as "1e2".
            if (c == u'+') continue;  // from_chars takes no plus sign
        } else if (c == u'.' && !point && !exponent) {
            point = true;
        } else if ((c == u'e' || c == u'E') && digits && !exponent) {
            exponent = true;
        } else {
            return DISP_E_TYPEMISMATCH;
        }
        ascii.push_back(char(c));
    }
    // "", ".", "-", "1e" and "1e+" all fail here.
    if (!digits || (exponent && !exponentDigits)) return DISP_E_TYPEMISMATCH;
    double value = 0;
    auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // Too large for a double, such as "1e400", is an overflow rather than a mismatch.
    if (ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
    if (ec != std::errc() || end != ascii.data() + ascii.size()) return DISP_E_TYPEMISMATCH;
    out.isReal = true;
    out.real = value;
    return S_OK;
}

HRESULT readNumber(const Variant& v, Number& out) {
    switch (v.type()) {
    // Empty reads as 0, so an empty variant converts to 0, false or 0.0.
    case VT::EMPTY: out.integer = 0; return S_OK;
    case VT::I2: out.integer = v.i2(); return S_OK;
    case VT::I4: out.integer = v.i4(); return S_OK;
    case VT::UI2: out.integer = v.ui2(); return S_OK;
    case VT::UI4: out.integer = v.ui4(); return S_OK;
    // True reads as -1, so true coerced to UI2 overflows.
    case VT::BOOL: out.integer = v.boolean() ? -1 : 0; return S_OK;
    case VT::R8: out.isReal = true; out.real = v.r8(); return S_OK;
    case VT::BSTR: return parseNumber(v.bstr(), out);
    // Null, arrays, objects and other types cannot be read as numbers.
    default: return DISP_E_TYPEMISMATCH;
    }
}

// An integer in [low, high]; doubles are rounded half to even first.
HRESULT toInteger(const Number& n, int64_t low, int64_t high, int64_t& out) {
    if (n.isReal) {
        // NaN fits no integer range and is reported as an overflow.
        if (std::isnan(n.real)) return DISP_E_OVERFLOW;
        // So 2.5 becomes 2, 3.5 becomes 4, and -0.4 becomes -0, which equals 0 and passes an
        // unsigned range.
        double r = std::nearbyint(n.real);  // default rounding mode: half to even
        // Infinity also fails here; the bounds used, up to `UINT32_MAX`, are exact in a double.
        if (r < double(low) || r > double(high)) return DISP_E_OVERFLOW;
        out = int64_t(r);
        return S_OK;
    }
    // E.g. the I4 value 70000 coerced to I2 overflows.
    if (n.integer < low || n.integer > high) return DISP_E_OVERFLOW;
    out = n.integer;
    return S_OK;
}

}  // namespace

HRESULT toText(const Variant& value, std::u16string& out) {
    // A by-reference variant is formatted by the value it refers to.
    const Variant& v = value.dereferenced();
    char buffer[64];
    switch (v.type()) {
    case VT::EMPTY: out.clear(); return S_OK;
    case VT::BSTR: out = v.bstr(); return S_OK;
    case VT::I2: std::snprintf(buffer, sizeof buffer, "%d", v.i2()); break;
    case VT::I4: std::snprintf(buffer, sizeof buffer, "%d", v.i4()); break;
    case VT::UI2: std::snprintf(buffer, sizeof buffer, "%u", unsigned(v.ui2())); break;
    case VT::UI4: std::snprintf(buffer, sizeof buffer, "%u", v.ui4()); break;
    // Booleans give "-1"/"0", not "True"/"False".
    case VT::BOOL: std::snprintf(buffer, sizeof buffer, "%s", v.boolean() ? "-1" : "0"); break;
    case VT::R8: {
        double d = v.r8();
        // -0.0 compares equal to 0, so this assignment replaces it with +0.
        if (d == 0) d = 0;  // no "-0"
        // "%.15G" with a decimal point whatever the host's locale, so that the
        // text reads back as the same number.
        std::string text = formatGeneral(d, 15);
        // Upper-casing gives the "E" of "1E+20".
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out = utf8ToUtf16(text);
        return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
    }
    out = utf8ToUtf16(buffer);
    return S_OK;
}

HRESULT coerce(const Variant& value, VT target, Variant& out) {
    // A VARIANT target keeps the value as given, including by-reference values.
    if (target == VT::VARIANT) {
        out = value;
        return S_OK;
    }
    if (target == VT::VARIANT_REF) {
        // A plain value cannot satisfy a by-reference target here; `invokeMember` gives such
        // arguments a temporary before reaching this function.
        if (!value.isByRef()) return DISP_E_TYPEMISMATCH;
        out = value;
        return S_OK;
    }
    const Variant& v = value.dereferenced();
    // A value already of the target type is copied after dereferencing, so a by-reference I4
    // yields a plain I4.
    if (v.type() == target) {
        out = v;
        return S_OK;
    }
    switch (target) {
    case VT::BSTR: {
        std::u16string text;
        HRESULT hr = toText(v, text);
        if (failed(hr)) return hr;
        out = Variant(std::move(text));
        return S_OK;
    }
    case VT::DISPATCH:
        // Only empty becomes the null object; a dispatch value already returned at the same-type
        // check.
        if (v.isEmpty()) {
            out = Variant::nothing();
            return S_OK;
        }
        return DISP_E_TYPEMISMATCH;
    case VT::BOOL: {
        // " TRUE " is true; other text falls through to the number parse, so "2" is true and "yes"
        // is a mismatch.
        if (v.type() == VT::BSTR) {
            std::u16string_view s = trimmed(v.bstr());
            if (equalsNoCase(s, "true")) { out = Variant(true); return S_OK; }
            if (equalsNoCase(s, "false")) { out = Variant(false); return S_OK; }
        }
        Number n;
        HRESULT hr = readNumber(v, n);
        if (failed(hr)) return hr;
        out = Variant(n.isReal ? n.real != 0 : n.integer != 0);
        return S_OK;
    }
    case VT::R8: {
        Number n;
        HRESULT hr = readNumber(v, n);
        if (failed(hr)) return hr;
        out = Variant(n.isReal ? n.real : double(n.integer));
        return S_OK;
    }
    case VT::I2:
    case VT::I4:
    case VT::UI2:
    case VT::UI4: {
        Number n;
        HRESULT hr = readNumber(v, n);
        if (failed(hr)) return hr;
        int64_t i = 0;
        switch (target) {
        // On overflow `out` is left untouched and the overflow code is returned.
        case VT::I2: hr = toInteger(n, INT16_MIN, INT16_MAX, i); if (hr == S_OK) out = Variant(int16_t(i)); break;
        case VT::I4: hr = toInteger(n, INT32_MIN, INT32_MAX, i); if (hr == S_OK) out = Variant(int32_t(i)); break;
        case VT::UI2: hr = toInteger(n, 0, UINT16_MAX, i); if (hr == S_OK) out = Variant(uint16_t(i)); break;
        // Only UI4 reaches this default, because the outer case admits four types.
        default: hr = toInteger(n, 0, UINT32_MAX, i); if (hr == S_OK) out = Variant(uint32_t(i)); break;
        }
        return hr;
    }
    default:
        // Unsupported targets give `DISP_E_BADVARTYPE`, which is distinct from a value that cannot
        // convert.
        return DISP_E_BADVARTYPE;
    }
}

const char* hresultName(HRESULT hr) {
    switch (hr) {
    case S_OK: return "S_OK";
    case S_FALSE: return "S_FALSE";
    case E_NOINTERFACE: return "E_NOINTERFACE";
    case E_POINTER: return "E_POINTER";
    case E_FAIL: return "E_FAIL";
    case E_INVALIDARG: return "E_INVALIDARG";
    case E_OUTOFMEMORY: return "E_OUTOFMEMORY";
    case CLASS_E_NOAGGREGATION: return "CLASS_E_NOAGGREGATION";
    case CLASS_E_CLASSNOTAVAILABLE: return "CLASS_E_CLASSNOTAVAILABLE";
    case REGDB_E_CLASSNOTREG: return "REGDB_E_CLASSNOTREG";
    case REGDB_E_READREGDB: return "REGDB_E_READREGDB";
    case REGDB_E_WRITEREGDB: return "REGDB_E_WRITEREGDB";
    case CO_E_DLLNOTFOUND: return "CO_E_DLLNOTFOUND";
    case CO_E_ERRORINDLL: return "CO_E_ERRORINDLL";
    case DISP_E_UNKNOWNINTERFACE: return "DISP_E_UNKNOWNINTERFACE";
    case DISP_E_MEMBERNOTFOUND: return "DISP_E_MEMBERNOTFOUND";
    case DISP_E_TYPEMISMATCH: return "DISP_E_TYPEMISMATCH";
    case DISP_E_UNKNOWNNAME: return "DISP_E_UNKNOWNNAME";
    case DISP_E_EXCEPTION: return "DISP_E_EXCEPTION";
    case DISP_E_OVERFLOW: return "DISP_E_OVERFLOW";
    case DISP_E_BADVARTYPE: return "DISP_E_BADVARTYPE";
    case DISP_E_BADPARAMCOUNT: return "DISP_E_BADPARAMCOUNT";
    case DISP_E_BADINDEX: return "DISP_E_BADINDEX";
    // The two property codes get phrases, since they have no standard symbol.
    case E_PROPERTY_READONLY: return "read-only property";
    case E_PROPERTY_WRITEONLY: return "write-only property";
    default: return "unknown result";
    }
}

}  // namespace zentu::automation
