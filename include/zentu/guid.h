// 16-byte class and interface identifiers and their braced text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zentu/export.h"

namespace zentu::automation {

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];

    friend ZENTU_EXPORT bool operator==(const GUID& a, const GUID& b);
};
using IID = GUID;
using CLSID = GUID;

// Upper-case braced text.
ZENTU_EXPORT std::string formatGuid(const GUID& id);
// Accepts the braced form in either case; anything else gives nullopt.
ZENTU_EXPORT std::optional<GUID> parseGuid(std::string_view text);

}  // namespace zentu::automation
