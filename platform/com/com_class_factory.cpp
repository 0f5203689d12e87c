/*
 * Adapts the library's own class factories to the COM IClassFactory interface. of() keeps one
 * adapter per library factory in a map that is created on first use, guarded by a mutex and never
 * freed. CreateInstance makes the object through the library factory, wraps it with ComDispatch
 * and answers the requested interface from that wrapper.
 */
#include "platform/com/com_class_factory.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/com/com_dispatch.h"

namespace zentu::com {

ComClassFactory& ComClassFactory::of(automation::IClassFactory* factory) {
  static std::mutex lock;
  static auto* factories = new std::map<automation::IClassFactory*, std::unique_ptr<ComClassFactory>>;
  std::lock_guard<std::mutex> guard(lock);
  // The map entry is created empty on the first lookup, so a later call for the same factory
  // returns the same adapter.
  auto& entry = (*factories)[factory];
  if (!entry) entry.reset(new ComClassFactory(factory));
  return *entry;
}

HRESULT ComClassFactory::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
    *out = static_cast<::IClassFactory*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT ComClassFactory::CreateInstance(::IUnknown* outer, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  void* made = nullptr;
  // The library factory is always asked for IDispatch, and the interface the client wants is
  // resolved on the wrapper.
  HRESULT hr = factory_->CreateInstance(nullptr, automation::IID_IDispatch, &made);
  if (FAILED(hr)) return hr;
  ::IDispatch* wrapper = ComDispatch::wrap(automation::DispatchRef::adopt(static_cast<automation::IDispatch*>(made)));
  if (!wrapper) return E_OUTOFMEMORY;
  hr = wrapper->QueryInterface(iid, out);
  wrapper->Release();  // the interface handed out holds the object now, or nothing does
  return hr;
}

HRESULT ComClassFactory::LockServer(BOOL lock) { return factory_->LockServer(lock != FALSE); }

}  // namespace zentu::com
