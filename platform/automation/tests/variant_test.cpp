/*
 * Tests GUID text round trips and rejected shapes, UTF-8/UTF-16 conversion including invalid
 * sequences and ASCII mixed with other characters, and the copy, by-reference and self-assignment
 * behaviour of Variant.
 */
#include <gtest/gtest.h>

#include "zentu/guid.h"
#include "zentu/variant.h"

using namespace zentu::automation;

TEST(Guid, TextRoundTripAndRejects) {
    // The formatted form is upper case, while the parsed text is lower case, which shows that
    // parsing ignores case.
    const GUID id{0x92FE01ECu, 0x08ADu, 0x483Eu, {0xBD, 0x1F, 0xE9, 0x50, 0x1F, 0x27, 0x1F, 0x74}};
    EXPECT_EQ(formatGuid(id), "{92FE01EC-08AD-483E-BD1F-E9501F271F74}");
    auto parsed = parseGuid("{92fe01ec-08ad-483e-bd1f-e9501f271f74}");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, id);
    // Rejected inputs, in order: empty text, no braces, one digit short, a non-hex character, a
    // wrong separator, one digit too many.
    for (const char* bad : {"", "92FE01EC-08AD-483E-BD1F-E9501F271F74", "{92FE01EC-08AD-483E-BD1F-E9501F271F7}",
                            "{92FE01EC-08AD-483E-BD1F-E9501F271F7G}", "{92FE01EC+08AD-483E-BD1F-E9501F271F74}",
                            "{92FE01EC-08AD-483E-BD1F-E9501F271F744}"})
        EXPECT_FALSE(parseGuid(bad)) << bad;
}

TEST(Text, Utf8Utf16RoundTripAndInvalidInput) {
    const std::string text = "Zentu \xE6\xAD\xA3\xE5\xB8\xB8 \xF0\x9F\x98\x80";  // CJK and an astral character
    std::u16string wide = utf8ToUtf16(text);
    // The astral character is stored as a surrogate pair, so it counts as two UTF-16 units.
    EXPECT_EQ(wide.size(), 6u + 2u + 1u + 2u);
    EXPECT_EQ(utf16ToUtf8(wide), text);
    // Truncated, overlong and stray continuation bytes each become one replacement.
    EXPECT_EQ(utf8ToUtf16("a\xE6\xAD"), u"a\uFFFD\uFFFD");
    EXPECT_EQ(utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");
    // A lone high surrogate encodes as the UTF-8 form of the replacement character.
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    // ASCII converts in bulk, eight bytes at a time: a character outside it
    // anywhere in or after a block of eight must still be decoded.
    for (size_t at : {0u, 7u, 8u, 9u, 15u, 16u, 17u}) {
        // The two-byte sequence starts at positions before, on and after the 8-byte block edges,
        // including positions where it straddles an edge.
        const std::string mixed = std::string(at, 'a') + "\xC3\xA9" + std::string(10, 'b');
        const std::u16string expected = std::u16string(at, u'a') + u"\u00E9" + std::u16string(10, u'b');
        EXPECT_EQ(utf8ToUtf16(mixed), expected) << at;
        EXPECT_EQ(utf16ToUtf8(expected), mixed) << at;
    }
}

TEST(Variant, CopiesArraysDeeplyAndKeepsTypes) {
    Variant a(SafeArray::vector(VT::VARIANT, 5, {Variant(int32_t(1)), Variant("two")}));
    EXPECT_EQ(a.type(), VT::ARRAY | VT::VARIANT);
    // The copy is deep: changing b's element leaves a's element as it was.
    Variant b = a;
    b.array().elements[0] = Variant(3.5);
    EXPECT_EQ(a.array().elements[0].i4(), 1);
    // The copy also keeps the array's lower bound of 5.
    EXPECT_EQ(b.array().bounds[0].lower, 5);
    EXPECT_EQ(b.array().elements[1].utf8(), "two");
    // An array variant does not convert on access; i4() throws.
    EXPECT_THROW(a.i4(), std::logic_error);
}

TEST(Variant, ByRefWritesReachTheTarget) {
    Variant target(int16_t(1));
    Variant ref = Variant::byRef(target);
    // outer refers to ref, which refers to target, and dereferenced follows both levels.
    Variant outer = Variant::byRef(ref);
    EXPECT_TRUE(outer.isByRef());
    EXPECT_EQ(outer.dereferenced().i2(), 1);
    // Assigning through the reference replaces target's type as well as its value.
    ref.referent() = Variant(uint32_t(7));
    EXPECT_EQ(target.ui4(), 7u);
}

TEST(Variant, SelfAssignmentFromOwnElementIsSafe) {
    Variant v(SafeArray::vector(VT::VARIANT, 0, {Variant("inner")}));
    // The source is an element owned by v itself, yet the assignment must still yield its value.
    v = std::move(v.array().elements[0]);
    EXPECT_EQ(v.utf8(), "inner");
    Variant w(SafeArray::vector(VT::VARIANT, 0, {Variant("copy")}));
    // The same holds for copy assignment from one of its own elements.
    w = w.array().elements[0];
    EXPECT_EQ(w.utf8(), "copy");
}
