// ProgID, class identifier and dispatch interface identifier of the patrol
// class. Fixed for good: clients and registries refer to them.
#pragma once
#include "platform/automation/class_identity.h"

namespace zentu::classid {

inline constexpr ClassIdentity Patrol{"Zentu.Patrol",
    {0x91C9C7F1u, 0x98BBu, 0x4BF3u, {0x8F, 0xA9, 0x65, 0x62, 0xEE, 0x3F, 0x97, 0x13}},
    {0xC16E76A4u, 0xEFFDu, 0x48F8u, {0x80, 0x93, 0x72, 0x05, 0x18, 0x23, 0x2A, 0x11}}};

}  // namespace zentu::classid
