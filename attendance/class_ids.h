// ProgID, class identifier and dispatch interface identifier of the attendance
// class. Fixed for good: clients and registries refer to them.
#pragma once
#include "platform/automation/class_identity.h"

namespace zentu::classid {

inline constexpr ClassIdentity Attendance{"Zentu.Attendance",
    {0x6B9A7A01u, 0xEC5Au, 0x49EFu, {0xBB, 0x92, 0xD2, 0x87, 0x46, 0x81, 0x3E, 0xE8}},
    {0x092E1EA9u, 0xD8D2u, 0x4D7Eu, {0xB6, 0x57, 0x93, 0x9A, 0x90, 0x65, 0x22, 0xA3}}};

}  // namespace zentu::classid
