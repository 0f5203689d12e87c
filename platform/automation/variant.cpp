/*
 * Implements a tagged value that holds one of several integer widths, a double, a boolean, UTF-16
 * text, an object reference, an owned array or a non-owning reference to another Variant, together
 * with UTF-8 and UTF-16 conversion. Each constructor sets type_ along with the matching payload
 * field. Each typed accessor checks type_ and throws std::logic_error on a mismatch rather than
 * converting. Narrow-string constructors pass through utf8ToUtf16, and utf8() goes back through
 * utf16ToUtf8. Copies duplicate the owned array but keep the same ref_ target, and a moved-from
 * Variant is left EMPTY.
 */
#include "zentu/variant.h"

#include <stdexcept>
#include <cstring>

namespace zentu::automation {

// Builds a one-dimensional array whose single bound records the lower index and the element count;
// for example, lowerBound 1 with three elements covers indices 1 to 3.
SafeArray SafeArray::vector(VT elementType, int32_t lowerBound, std::vector<Variant> elements) {
    SafeArray a;
    a.elementType = elementType;
    a.bounds.push_back({lowerBound, uint32_t(elements.size())});
    a.elements = std::move(elements);
    return a;
}

Variant::Variant(int16_t v) : type_(VT::I2), integer_(v) {}
Variant::Variant(int32_t v) : type_(VT::I4), integer_(v) {}
Variant::Variant(uint16_t v) : type_(VT::UI2), integer_(v) {}
Variant::Variant(uint32_t v) : type_(VT::UI4), integer_(v) {}
Variant::Variant(double v) : type_(VT::R8), real_(v) {}
// Booleans are stored as 0 or 1 in the integer field, and boolean() reads any nonzero value as
// true.
Variant::Variant(bool v) : type_(VT::BOOL), integer_(v ? 1 : 0) {}
Variant::Variant(std::u16string v) : type_(VT::BSTR), text_(std::move(v)) {}
// A null pointer becomes empty text, as it does in the UTF-8 pointer constructor below.
Variant::Variant(const char16_t* v) : Variant(std::u16string(v ? v : u"")) {}
Variant::Variant(std::string_view utf8) : Variant(utf8ToUtf16(utf8)) {}
Variant::Variant(const std::string& utf8) : Variant(utf8ToUtf16(utf8)) {}
Variant::Variant(const char* utf8) : Variant(utf8ToUtf16(utf8 ? utf8 : "")) {}
Variant::Variant(DispatchRef v) : type_(VT::DISPATCH), object_(std::move(v)) {}
// The type combines the ARRAY flag with the element type, while array() tests the owned pointer
// rather than this type.
Variant::Variant(SafeArray array)
    : type_(VT::ARRAY | array.elementType), array_(std::make_unique<SafeArray>(std::move(array))) {}

Variant Variant::null() {
    Variant v;
    v.type_ = VT::NULL_;
    return v;
}

// Nothing is a DISPATCH variant with an empty reference, not a separate type.
Variant Variant::nothing() { return Variant(DispatchRef()); }

// The reference does not own target, so target must outlive this variant and every copy of it,
// since copies keep the same pointer.
Variant Variant::byRef(Variant& target) {
    Variant v;
    v.type_ = VT::VARIANT_REF;
    v.ref_ = &target;
    return v;
}

// Every field is copied whatever the type, but only the array is duplicated, so the copy owns its
// own elements.
Variant::Variant(const Variant& o)
    : type_(o.type_), integer_(o.integer_), real_(o.real_), ref_(o.ref_), text_(o.text_), object_(o.object_) {
    if (o.array_) array_ = std::make_unique<SafeArray>(*o.array_);
}

Variant::Variant(Variant&& o) noexcept
    : type_(o.type_), integer_(o.integer_), real_(o.real_), ref_(o.ref_), text_(std::move(o.text_)),
      object_(std::move(o.object_)), array_(std::move(o.array_)) {
    // Leaving the source EMPTY stops its accessors from reporting the type of a payload that was
    // moved away.
    o.type_ = VT::EMPTY;
}

Variant& Variant::operator=(const Variant& o) {
    // Copying into a temporary and then moving it in lets the move assignment's handling of a
    // source owned by this variant cover copies too.
    if (this != &o) *this = Variant(o);
    return *this;
}

Variant& Variant::operator=(Variant&& o) noexcept {
    if (this == &o) return *this;
    // Moving out first keeps a self-contained value valid even when o is owned by
    // something this variant releases (an array element, an object's member).
    Variant taken(std::move(o));
    type_ = taken.type_;
    integer_ = taken.integer_;
    real_ = taken.real_;
    ref_ = taken.ref_;
    text_ = std::move(taken.text_);
    object_ = std::move(taken.object_);
    array_ = std::move(taken.array_);
    taken.type_ = VT::EMPTY;
    return *this;
}

Variant::~Variant() = default;

namespace {
// Every typed accessor below calls this; it never returns, so the accessors need no value after
// it.
[[noreturn]] void wrongType(const char* wanted) {
    throw std::logic_error(std::string("variant read as ") + wanted + " but holds another type");
}
}  // namespace

int16_t Variant::i2() const {
    if (type_ != VT::I2) wrongType("I2");
    return int16_t(integer_);
}
int32_t Variant::i4() const {
    if (type_ != VT::I4) wrongType("I4");
    return int32_t(integer_);
}
uint16_t Variant::ui2() const {
    if (type_ != VT::UI2) wrongType("UI2");
    return uint16_t(integer_);
}
uint32_t Variant::ui4() const {
    if (type_ != VT::UI4) wrongType("UI4");
    return uint32_t(integer_);
}
double Variant::r8() const {
    if (type_ != VT::R8) wrongType("R8");
    return real_;
}
bool Variant::boolean() const {
    if (type_ != VT::BOOL) wrongType("BOOL");
    return integer_ != 0;
}
const std::u16string& Variant::bstr() const {
    if (type_ != VT::BSTR) wrongType("BSTR");
    return text_;
}
// Throws just as bstr() does when the value is not text.
std::string Variant::utf8() const { return utf16ToUtf8(bstr()); }
const DispatchRef& Variant::dispatch() const {
    if (type_ != VT::DISPATCH) wrongType("DISPATCH");
    return object_;
}
const SafeArray& Variant::array() const {
    if (!array_) wrongType("ARRAY");
    return *array_;
}
SafeArray& Variant::array() {
    if (!array_) wrongType("ARRAY");
    return *array_;
}
// Returns the variant this reference points at, so that a member can write into it.
Variant& Variant::referent() const {
    if (type_ != VT::VARIANT_REF) wrongType("BYREF");
    return *ref_;
}

const Variant& Variant::dereferenced() const {
    const Variant* v = this;
    // A chain of references cannot loop in valid use; the bound guards against misuse.
    for (int depth = 0; v->type_ == VT::VARIANT_REF && v->ref_ && depth < 64; ++depth) v = v->ref_;
    return *v;
}

namespace {

// Length of the run of ASCII characters at the start of s: those convert one
// to one, in bulk, without the per-character decoding that follows them.
size_t asciiPrefix(std::string_view s) {
    size_t n = 0;
    // Eight bytes at a time while none has its top bit set.
    for (; n + 8 <= s.size(); n += 8) {
        uint64_t word;
        // memcpy reads the eight bytes without needing the string data to be aligned.
        std::memcpy(&word, s.data() + n, 8);
        // Any byte with its top bit set ends the fast scan, and the byte loop below then finds its
        // exact position.
        if (word & 0x8080808080808080ull) break;
    }
    while (n < s.size() && static_cast<unsigned char>(s[n]) < 0x80) ++n;
    return n;
}

size_t asciiPrefix(std::u16string_view s) {
    size_t n = 0;
    while (n < s.size() && s[n] < 0x80) ++n;
    return n;
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view s) {
    const size_t ascii = asciiPrefix(s);
    // The ASCII prefix is widened byte for byte straight into a presized string, and input that is
    // all ASCII returns here.
    std::u16string out(ascii, u'\0');
    const unsigned char* from = reinterpret_cast<const unsigned char*>(s.data());
    char16_t* to = out.data();
    for (size_t k = 0; k < ascii; ++k) to[k] = from[k];
    if (ascii == s.size()) return out;
    // UTF-8 never needs more UTF-16 units than it has bytes, so this reservation covers the rest
    // of the output.
    out.reserve(s.size());
    size_t i = ascii;
    while (i < s.size()) {
        unsigned char c = s[i];
        char32_t cp;
        size_t len;
        // The lead byte fixes the sequence length and its payload bits; a stray continuation byte,
        // or a byte of 0xF8 or above, becomes U+FFFD on its own.
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
        else { out.push_back(0xFFFD); ++i; continue; }
        // A sequence cut short by the end of input, or by a byte that is not a continuation,
        // fails; then only the lead byte is consumed, so the bytes after it are decoded afresh.
        bool valid = i + len <= s.size();
        for (size_t k = 1; valid && k < len; ++k) {
            unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80) valid = false;
            else cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects overlong forms, values past U+10FFFF and surrogate halves. For example, 0xC0
        // 0x80 decodes to 0, which is below minimum[2] of 0x80, so it becomes U+FFFD; 0xC3 0xA9
        // decodes to 0xE9 and is kept.
        static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
        if (!valid) { out.push_back(0xFFFD); ++i; continue; }
        // Code points above the BMP split into a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // which gives 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += len;
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
    // The ASCII prefix is narrowed unit for unit, and text that is all ASCII returns here.
    const size_t ascii = asciiPrefix(s);
    std::string out(ascii, '\0');
    const char16_t* from = s.data();
    char* to = out.data();
    for (size_t k = 0; k < ascii; ++k) to[k] = char(from[k]);
    if (ascii == s.size()) return out;
    out.reserve(s.size());
    for (size_t i = ascii; i < s.size(); ++i) {
        char32_t cp = s[i];
        // A high surrogate followed by a low one joins back into a single code point: 0xD83D then
        // 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // unpaired surrogate
        }
        // Encodes the code point in one to four bytes according to its range, with the lead byte
        // carrying the length marker.
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace zentu::automation
