// Automation variants: the values that cross the dispatch interface.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zentu/com_ptr.h"
#include "zentu/export.h"

namespace zentu::automation {

// Variant type codes (the conventional numbers). ARRAY and BYREF are flags
// combined with an element type: ARRAY|VARIANT, ARRAY|BSTR, BYREF|VARIANT.
// VARIANT as a declared member type means "any value, as given";
// VARIANT_REF means "a Variant the callee may write" (VARIANT*).
enum class VT : uint16_t {
    EMPTY = 0,
    NULL_ = 1,  // NULL is a macro
    I2 = 2,
    I4 = 3,
    R8 = 5,
    BSTR = 8,
    DISPATCH = 9,
    BOOL = 11,
    VARIANT = 12,
    UI2 = 18,
    UI4 = 19,
    ARRAY = 0x2000,
    BYREF = 0x4000,
    VARIANT_REF = 0x4000 | 12,
};
constexpr VT operator|(VT a, VT b) { return VT(uint16_t(a) | uint16_t(b)); }
constexpr VT operator&(VT a, VT b) { return VT(uint16_t(a) & uint16_t(b)); }
constexpr VT baseType(VT t) { return VT(uint16_t(t) & 0x0FFF); }

class Variant;

// A safe array: bounds per dimension and the elements in storage order.
// Elements are Variants; for an array of strings every element holds a BSTR.
struct ZENTU_EXPORT SafeArray {
    struct Bound {
        int32_t lower = 0;
        uint32_t count = 0;
    };
    VT elementType = VT::VARIANT;  // VARIANT or BSTR
    std::vector<Bound> bounds;     // one per dimension, size() == dimension count
    std::vector<Variant> elements;

    size_t dimensions() const { return bounds.size(); }
    // One-dimensional array with the given lower bound.
    static SafeArray vector(VT elementType, int32_t lowerBound, std::vector<Variant> elements);
};

class ZENTU_EXPORT Variant {
public:
    Variant() = default;  // EMPTY
    Variant(int16_t v);
    Variant(int32_t v);
    Variant(uint16_t v);
    Variant(uint32_t v);
    Variant(double v);
    Variant(bool v);
    Variant(std::u16string v);
    Variant(const char16_t* v);
    Variant(std::string_view utf8);  // stored as UTF-16
    Variant(const std::string& utf8);
    Variant(const char* utf8);
    Variant(DispatchRef v);  // a null reference is an empty object reference
    Variant(SafeArray array);

    static Variant null();
    // An empty object reference (DISPATCH holding null).
    static Variant nothing();
    // A by-reference variant pointing at target, which must outlive it.
    static Variant byRef(Variant& target);

    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant();

    VT type() const { return type_; }
    bool isEmpty() const { return type_ == VT::EMPTY; }
    bool isNull() const { return type_ == VT::NULL_; }
    bool isByRef() const { return type_ == VT::VARIANT_REF; }
    bool isArray() const { return (type_ & VT::ARRAY) == VT::ARRAY; }
    void clear() { *this = Variant(); }

    // Typed reads. Each requires the matching type() (checked: a mismatch throws
    // std::logic_error, a programming fault, never a client's).
    int16_t i2() const;
    int32_t i4() const;
    uint16_t ui2() const;
    uint32_t ui4() const;
    double r8() const;
    bool boolean() const;
    const std::u16string& bstr() const;
    std::string utf8() const;  // bstr() as UTF-8
    const DispatchRef& dispatch() const;
    const SafeArray& array() const;
    SafeArray& array();
    Variant& referent() const;  // the target of a BYREF variant

    // Follows BYREF links (a by-reference variant may point at another).
    const Variant& dereferenced() const;

private:
    VT type_ = VT::EMPTY;
    int64_t integer_ = 0;
    double real_ = 0;
    Variant* ref_ = nullptr;
    std::u16string text_;
    DispatchRef object_;
    std::unique_ptr<SafeArray> array_;
};

// Text conversion at the boundary: internal text is UTF-8, automation strings UTF-16.
// Invalid input sequences become U+FFFD.
ZENTU_EXPORT std::u16string utf8ToUtf16(std::string_view utf8);
ZENTU_EXPORT std::string utf16ToUtf8(std::u16string_view utf16);

}  // namespace zentu::automation
