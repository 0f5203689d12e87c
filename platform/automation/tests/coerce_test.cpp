/*
 * Checks coerce against tables of inputs, target types and expected results. The tables cover text
 * parsing with blanks, signs, fractions and exponents, half-to-even rounding, range overflow,
 * booleans as -1/0, empty versus null, objects, arrays and by-reference targets. Further tests pin
 * number/text conversion to a period decimal point under a comma locale, show reading through
 * references, and use very long text.
 */
#include <gtest/gtest.h>

#include "platform/automation/coerce.h"
#include "platform/common/testing/comma_decimal_locale.h"

using namespace zentu::automation;

namespace {

// The expected value is left empty and ignored on rows whose hr is a failure.
struct Case {
    const char* what;
    Variant in;
    VT target;
    HRESULT hr;
    Variant expected;  // checked when hr is S_OK
};

// The type is compared first. Types with no case below, such as EMPTY, count as equal once their
// types match.
bool same(const Variant& a, const Variant& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case VT::I2: return a.i2() == b.i2();
    case VT::I4: return a.i4() == b.i4();
    case VT::UI2: return a.ui2() == b.ui2();
    case VT::UI4: return a.ui4() == b.ui4();
    // Exact equality is used because every expected double in the tables is exactly representable.
    case VT::R8: return a.r8() == b.r8();
    case VT::BOOL: return a.boolean() == b.boolean();
    case VT::BSTR: return a.bstr() == b.bstr();
    // Compares the references themselves, so only the same object matches.
    case VT::DISPATCH: return a.dispatch() == b.dispatch();
    default: return true;
    }
}

}  // namespace

TEST(Coerce, ConvertsAsAnAutomationRuntime) {
    // Rounding is half to even: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. 32767.5 rounds to
    // 32768, which is past I2's maximum, hence overflow. true becomes -1, both as a number and as
    // text.
    const Case cases[] = {
        {"text to I2", Variant("12"), VT::I2, S_OK, Variant(int16_t(12))},
        {"text with blanks and sign", Variant(" -7 "), VT::I4, S_OK, Variant(int32_t(-7))},
        {"text beyond I2", Variant("70000"), VT::I2, DISP_E_OVERFLOW, {}},
        {"text that is no number", Variant("x"), VT::I2, DISP_E_TYPEMISMATCH, {}},
        {"number then junk", Variant("12x"), VT::I4, DISP_E_TYPEMISMATCH, {}},
        {"empty text", Variant(""), VT::I4, DISP_E_TYPEMISMATCH, {}},
        {"text fraction rounds", Variant("2.5"), VT::I4, S_OK, Variant(int32_t(2))},
        {"text exponent", Variant("1e3"), VT::R8, S_OK, Variant(1000.0)},
        {"2.5 rounds to even", Variant(2.5), VT::I4, S_OK, Variant(int32_t(2))},
        {"3.5 rounds to even", Variant(3.5), VT::I4, S_OK, Variant(int32_t(4))},
        {"-2.5 rounds to even", Variant(-2.5), VT::I2, S_OK, Variant(int16_t(-2))},
        {"2.6 rounds up", Variant(2.6), VT::I4, S_OK, Variant(int32_t(3))},
        {"32767.5 rounds out of I2", Variant(32767.5), VT::I2, DISP_E_OVERFLOW, {}},
        {"I4 beyond I2", Variant(int32_t(40000)), VT::I2, DISP_E_OVERFLOW, {}},
        {"negative to UI4", Variant(int32_t(-1)), VT::UI4, DISP_E_OVERFLOW, {}},
        {"UI4 max to R8", Variant(uint32_t(4294967295u)), VT::R8, S_OK, Variant(4294967295.0)},
        {"UI4 max beyond I4", Variant(uint32_t(4294967295u)), VT::I4, DISP_E_OVERFLOW, {}},
        {"double to UI4", Variant(4294967295.0), VT::UI4, S_OK, Variant(uint32_t(4294967295u))},
        {"true to I2", Variant(true), VT::I2, S_OK, Variant(int16_t(-1))},
        {"false to I4", Variant(false), VT::I4, S_OK, Variant(int32_t(0))},
        {"non-zero to BOOL", Variant(int32_t(5)), VT::BOOL, S_OK, Variant(true)},
        {"zero double to BOOL", Variant(0.0), VT::BOOL, S_OK, Variant(false)},
        {"text True to BOOL", Variant("True"), VT::BOOL, S_OK, Variant(true)},
        {"text 0 to BOOL", Variant("0"), VT::BOOL, S_OK, Variant(false)},
        {"empty to I4", Variant(), VT::I4, S_OK, Variant(int32_t(0))},
        {"null to I4", Variant::null(), VT::I4, DISP_E_TYPEMISMATCH, {}},
        {"null to text", Variant::null(), VT::BSTR, DISP_E_TYPEMISMATCH, {}},
        {"I4 to text", Variant(int32_t(-42)), VT::BSTR, S_OK, Variant("-42")},
        {"UI4 to text", Variant(uint32_t(4294967295u)), VT::BSTR, S_OK, Variant("4294967295")},
        {"double to text", Variant(0.1), VT::BSTR, S_OK, Variant("0.1")},
        {"whole double to text", Variant(4294967295.0), VT::BSTR, S_OK, Variant("4294967295")},
        {"large double to text", Variant(1e20), VT::BSTR, S_OK, Variant("1E+20")},
        {"bool to text", Variant(true), VT::BSTR, S_OK, Variant("-1")},
        {"empty to text", Variant(), VT::BSTR, S_OK, Variant("")},
        {"empty to object", Variant(), VT::DISPATCH, S_OK, Variant::nothing()},
        {"number to object", Variant(int32_t(1)), VT::DISPATCH, DISP_E_TYPEMISMATCH, {}},
        {"object to number", Variant::nothing(), VT::I4, DISP_E_TYPEMISMATCH, {}},
        {"array to number", Variant(SafeArray::vector(VT::VARIANT, 0, {Variant(int32_t(1))})), VT::I4,
         DISP_E_TYPEMISMATCH, {}},
        {"array to text", Variant(SafeArray::vector(VT::BSTR, 0, {})), VT::BSTR, DISP_E_TYPEMISMATCH, {}},
        {"plain value for by-reference", Variant(int32_t(1)), VT::VARIANT_REF, DISP_E_TYPEMISMATCH, {}},
    };
    // Each row coerces into a fresh Variant, and the failure message carries the row's label and
    // the name of the code returned.
    for (const Case& c : cases) {
        Variant out;
        HRESULT hr = coerce(c.in, c.target, out);
        EXPECT_EQ(hr, c.hr) << c.what << ": " << hresultName(hr);
        // Only successful rows compare values.
        if (c.hr == S_OK) {
            EXPECT_TRUE(same(out, c.expected)) << c.what;
        }
    }
}

TEST(Coerce, NumbersAndTextsConvertAlikeUnderACommaLocale) {
    // The locale stays in force for the whole test. The expectations show a period decimal point
    // and exponents written as E with a sign and at least two digits.
    zentu::testing::CommaDecimalLocale comma;
    struct Case {
        Variant in;
        VT target;
        Variant want;
    } cases[] = {
        {Variant(0.25), VT::BSTR, Variant("0.25")},
        {Variant(1e20), VT::BSTR, Variant("1E+20")},
        {Variant(-1.5e-7), VT::BSTR, Variant("-1.5E-07")},
        {Variant("2.5"), VT::R8, Variant(2.5)},
    };
    for (const Case& c : cases) {
        Variant out;
        ASSERT_EQ(coerce(c.in, c.target, out), S_OK);
        // The target type is printed as an integer to identify the failing row.
        EXPECT_TRUE(same(out, c.want)) << int(c.target);
    }
}

TEST(Coerce, ReadsThroughReferencesAndPassesVariantsUnchanged) {
    // The referent holds text "300", which fits in I2, so coercion reads through the reference and
    // converts.
    Variant target("300");
    Variant ref = Variant::byRef(target);
    Variant out;
    ASSERT_EQ(coerce(ref, VT::I2, out), S_OK);
    EXPECT_EQ(out.i2(), 300);
    // A VARIANT target leaves the by-reference variant as given rather than dereferencing it.
    ASSERT_EQ(coerce(ref, VT::VARIANT, out), S_OK);
    EXPECT_TRUE(out.isByRef());
    ASSERT_EQ(coerce(ref, VT::VARIANT_REF, out), S_OK);
    // Compares addresses, so out must refer to target itself, not to a copy.
    EXPECT_EQ(&out.referent(), &target);
}

TEST(Coerce, LongTextIsHandled) {
    // 100000 nines form a valid number too large for I4, giving overflow rather than a type
    // mismatch.
    std::string digits(100000, '9');
    Variant out;
    EXPECT_EQ(coerce(Variant(digits), VT::I4, out), DISP_E_OVERFLOW);
    // Long non-numeric text converts to BSTR whole, with no truncation.
    EXPECT_EQ(coerce(Variant(std::string(100000, 'a')), VT::BSTR, out), S_OK);
    EXPECT_EQ(out.bstr().size(), 100000u);
}
