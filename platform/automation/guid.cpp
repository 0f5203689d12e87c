/*
 * Compares, formats and parses GUIDs in the braced 8-4-4-4-12 hexadecimal text form. formatGuid
 * writes upper-case digits and parseGuid accepts either case, so a formatted GUID parses back to
 * an equal value.
 */
#include "zentu/guid.h"

#include <cstring>

#include "platform/common/strprintf.h"

namespace zentu::automation {

// Data4 is a byte array, so it is compared with memcmp rather than with ==.
bool operator==(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

std::string formatGuid(const GUID& id) {
    // Each field is zero-padded to its full width, and Data4 is split 2 + 6 around the fourth
    // hyphen.
    return strprintf("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.Data1, id.Data2, id.Data3,
                     id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
                     id.Data4[7]);
}

namespace {

// Returns -1 for any character that is not a hex digit, which parseGuid treats as a reject.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<GUID> parseGuid(std::string_view text) {
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: 32 digits in groups 8-4-4-4-12.
    static constexpr std::string_view shape = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    // The length is checked first, so the loop's text[i] stays within bounds.
    if (text.size() != shape.size()) return std::nullopt;
    uint8_t digits[32];
    size_t n = 0;
    for (size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 'x') {
            int v = hexValue(text[i]);
            if (v < 0) return std::nullopt;
            digits[n++] = uint8_t(v);
        } else if (text[i] != shape[i]) {
            return std::nullopt;
        }
    }
    // Folds count nibbles most significant first; for example digits 0 and 8 give 0x08.
    auto take = [&](size_t from, size_t count) {
        uint32_t v = 0;
        for (size_t i = 0; i < count; ++i) v = (v << 4) | digits[from + i];
        return v;
    };
    GUID id{};
    id.Data1 = take(0, 8);
    id.Data2 = uint16_t(take(8, 4));
    id.Data3 = uint16_t(take(12, 4));
    // The fourth and fifth groups together hold the 16 digits that fill Data4, two per byte.
    for (size_t i = 0; i < 8; ++i) id.Data4[i] = uint8_t(take(16 + 2 * i, 2));
    return id;
}

}  // namespace zentu::automation
