// Late-bound calls on a dispatch reference by member name, as a script client
// makes them: every call finds the member by name and goes through Invoke with
// the runtime's argument coercion.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "zentu/interfaces.h"
#include "zentu/variant.h"

namespace zentu::device::testing {

using automation::DispatchRef;
using automation::HRESULT;
using automation::Variant;

struct LateBound {
  DispatchRef object;

  HRESULT invoke(const std::string& name, uint16_t flags, std::vector<Variant> args, Variant* result) const {
    automation::DISPID id = automation::DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(automation::utf8ToUtf16(name), &id);
    if (automation::failed(hr)) return hr;
    return object->Invoke(id, flags, args, result);
  }
  // A method call (or property read) that must succeed; its result.
  Variant call(const std::string& name, std::vector<Variant> args = {}) const {
    Variant result;
    HRESULT hr = invoke(name, automation::DISPATCH_METHOD | automation::DISPATCH_PROPERTYGET, std::move(args), &result);
    if (automation::failed(hr)) throw std::runtime_error(name + " failed");
    return result;
  }
  HRESULT tryCall(const std::string& name, std::vector<Variant> args, Variant* result = nullptr) const {
    return invoke(name, automation::DISPATCH_METHOD, std::move(args), result);
  }
  Variant get(const std::string& name) const { return call(name); }
  HRESULT put(const std::string& name, Variant value) const {
    return invoke(name, automation::DISPATCH_PROPERTYPUT, {std::move(value)}, nullptr);
  }
  // A property read that gives an object, wrapped for further calls.
  LateBound object_(const std::string& name, std::vector<Variant> args = {}) const {
    return LateBound{call(name, std::move(args)).dispatch()};
  }
};

}  // namespace zentu::device::testing
