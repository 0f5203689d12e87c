/*
 * Gives library objects a COM IDispatch face and keeps at most one live wrapper per object. wrap()
 * looks the object up in a process-wide map under wrappersLock and reuses the wrapper while its
 * count is still nonzero; Release() takes a wrapper out of the map when its count reaches zero.
 * unwrap() recognises wrappers through a private interface ID. Invoke converts the caller's
 * VARIANT arguments with fromVariant, calls the object's Invoke, writes by-reference results back
 * and converts the result with toVariant.
 */
#include "platform/com/com_dispatch.h"

#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/com/com_variant.h"

namespace zentu::com {
namespace {

// Answered only by wrappers of this library: how a dispatch argument is
// recognised as one of ours. {6F1D3B2A-4C5E-4A7B-9E0D-1C2B3A4F5E60}
const ::IID kIID_ZentuWrapper = {0x6F1D3B2A, 0x4C5E, 0x4A7B, {0x9E, 0x0D, 0x1C, 0x2B, 0x3A, 0x4F, 0x5E, 0x60}};

std::mutex wrappersLock;
std::unordered_map<automation::IDispatch*, ComDispatch*>& wrappers() {
  static auto* map = new std::unordered_map<automation::IDispatch*, ComDispatch*>;  // outlives static teardown
  return *map;
}

}  // namespace

// members_ is null when the object is not a DispatchObject, and Invoke then treats no argument as
// by-reference.
ComDispatch::ComDispatch(automation::DispatchRef object)
    : object_(std::move(object)), members_(automation::dispatchCast<automation::DispatchObject>(object_.get())) {}

::IDispatch* ComDispatch::wrap(const automation::DispatchRef& object) {
  if (!object) return nullptr;
  std::lock_guard<std::mutex> guard(wrappersLock);
  auto& map = wrappers();
  auto found = map.find(object.get());
  // A wrapper whose count has already reached zero is being destroyed, so a new one replaces it in
  // the map; the dying wrapper's Release then sees that the entry is no longer its own and leaves
  // it.
  if (found != map.end() && found->second->addRefIfAlive()) return found->second;
  // The count starts at 1, which is the reference returned to the caller.
  auto* wrapper = new ComDispatch(object);
  map[object.get()] = wrapper;
  return wrapper;
}

automation::DispatchRef ComDispatch::unwrap(::IUnknown* candidate) {
  if (!candidate) return {};
  void* ours = nullptr;
  // Only ComDispatch answers kIID_ZentuWrapper, and it adds a reference when it does, which is
  // released right after the object is copied out.
  if (FAILED(candidate->QueryInterface(kIID_ZentuWrapper, &ours)) || !ours) return {};
  auto* wrapper = static_cast<ComDispatch*>(ours);
  automation::DispatchRef object = wrapper->object_;
  wrapper->Release();
  return object;
}

bool ComDispatch::addRefIfAlive() {
  ULONG count = references_.load();
  // compare_exchange_weak reloads count when it fails, so the loop retries until it adds one to a
  // nonzero count or sees zero.
  while (count != 0)
    if (references_.compare_exchange_weak(count, count + 1)) return true;
  return false;
}

HRESULT ComDispatch::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  bool answers = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, kIID_ZentuWrapper);
  if (!answers) {
    // The class's own dispatch interface, answered by the same dispatch.
    void* own = nullptr;
    // A result of 0 means success; the interface obtained is only a probe and is released at once,
    // and the client gets this wrapper instead.
    if (object_->QueryInterface(fromWindows(iid), &own) == 0 && own) {
      static_cast<automation::IUnknown*>(own)->Release();
      answers = true;
    }
  }
  if (!answers) return E_NOINTERFACE;
  AddRef();
  *out = static_cast<::IDispatch*>(this);
  return S_OK;
}

ULONG ComDispatch::AddRef() { return ++references_; }

ULONG ComDispatch::Release() {
  ULONG left = --references_;
  if (left == 0) {
    {
      std::lock_guard<std::mutex> guard(wrappersLock);
      auto& map = wrappers();
      auto found = map.find(object_.get());
      // The entry is erased only if it still names this wrapper, because wrap() may already have
      // put a fresh one there.
      if (found != map.end() && found->second == this) map.erase(found);
    }
    delete this;
  }
  return left;
}

HRESULT ComDispatch::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;  // no type library: clients bind by name
  return S_OK;
}

HRESULT ComDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return DISP_E_BADINDEX;
}

HRESULT ComDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  // Only names[0] is looked up; any further names would be named arguments, so they get
  // DISPID_UNKNOWN and the call reports DISP_E_UNKNOWNNAME even though ids[0] is set.
  if (count == 0) return S_OK;
  const std::u16string name(reinterpret_cast<const char16_t*>(names[0]));
  automation::DISPID id = DISPID_UNKNOWN;
  HRESULT hr = object_->GetIDsOfNames(name, &id);
  ids[0] = id;
  // Members take no named arguments.
  for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (FAILED(hr)) return hr;
  return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT ComDispatch::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO*, UINT* badArgument) {
  if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  // A call with no parameters is treated as one with zero arguments.
  static DISPPARAMS none{};
  if (!params) params = &none;
  const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  // The only named argument is the value of a property write.
  if (params->cNamedArgs > 1 ||
      (params->cNamedArgs == 1 && !(put && params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT)))
    return DISP_E_NONAMEDARGS;

  // The member table decides which arguments may be written back, and without it no by-reference
  // write happens.
  const automation::Member* member = members_ ? members_->memberTable().byId(id) : nullptr;
  const UINT count = params->cArgs;
  // The caller's arguments arrive last first.
  auto callerArgument = [&](UINT position) -> VARIANT& { return params->rgvarg[count - 1 - position]; };
  auto declaresReference = [&](UINT position) {
    return member && member->kind == automation::MemberKind::Method && position < member->arguments.size() &&
           member->arguments[position] == automation::VT::VARIANT_REF;
  };

  try {
    // The values live here; a VARIANT* argument points at its value so the
    // member's write can be carried back to the caller's variable.
    std::vector<automation::Variant> values(count);
    std::vector<automation::Variant> arguments(count);
    for (UINT i = 0; i < count; ++i) {
      HRESULT hr = fromVariant(callerArgument(i), values[i]);
      if (FAILED(hr)) {
        // badArgument is reported in the caller's rgvarg order, which is the reverse of the order
        // used here.
        if (badArgument) *badArgument = count - 1 - i;
        return hr;
      }
      const bool byRef = V_VT(&callerArgument(i)) & VT_BYREF;
      // A by-reference VARIANT passed to a member that does not declare a reference gets a copy,
      // so the member's write never reaches the caller.
      arguments[i] = byRef && declaresReference(i) ? automation::Variant::byRef(values[i]) : values[i];
    }

    automation::Variant value;
    HRESULT hr = object_->Invoke(id, flags, arguments, result ? &value : nullptr);
    if (FAILED(hr)) return hr;

    // Write-back happens only after the member succeeds, so a failing call leaves the caller's
    // variables untouched.
    for (UINT i = 0; i < count; ++i)
      if ((V_VT(&callerArgument(i)) & VT_BYREF) && declaresReference(i)) {
        hr = writeThrough(callerArgument(i), values[i]);
        if (FAILED(hr)) return hr;
      }
    if (result) {
      VariantInit(result);
      return toVariant(value, *result);
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return DISP_E_EXCEPTION;
  }
}

}  // namespace zentu::com
