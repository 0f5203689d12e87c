// Why a late-bound call failed, in words a script writer can act on: which
// argument could not be converted to which type, how many arguments a member
// takes. Worked out from the member's table entry after the call failed, so a
// successful call pays nothing for it.
#pragma once
#include <span>
#include <string>

#include "zentu/interfaces.h"
#include "zentu/variant.h"

namespace zentu::runtime {

// The automation type as the reference pages write it: "short", "long",
// "double", "BOOL", "string", "object", "VARIANT", "VARIANT*", "none".
const char* automationTypeName(automation::VT type);

// A value as a message shows it: 'text', 42, True, null, an object ...
std::string describeValue(const automation::Variant& value);

// The reason for failure hr of Invoke(id, flags, args) on object, without the
// member's name: "argument 2: cannot convert 'x' to short", "value: cannot
// convert 70000 to short (out of range)", "takes 2 arguments, given 1"; the
// result's name when there is nothing more to say.
std::string describeCallFailure(automation::IDispatch& object, automation::DISPID id, uint16_t flags,
                                std::span<const automation::Variant> args, automation::HRESULT hr);

}  // namespace zentu::runtime
