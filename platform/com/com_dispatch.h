// The COM face of an automation object: a real IDispatch over the object's
// member table. There is one wrapper per object while any client holds it, so
// two references to the same object compare equal (VBScript's `Is`), and a
// wrapper handed back to the library as an argument is recognised and
// unwrapped to the object itself.
#pragma once
#include <atomic>

#include "platform/com/win32_api.h"

namespace zentu::com {

class ComDispatch final : public ::IDispatch {
 public:
  // The wrapper of `object` with a new reference, made on first use; null
  // for a null object.
  static ::IDispatch* wrap(const automation::DispatchRef& object);
  // The object behind a wrapper of this library; null for anything else.
  static automation::DispatchRef unwrap(::IUnknown* candidate);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* badArgument) override;

 private:
  explicit ComDispatch(automation::DispatchRef object);
  ~ComDispatch() = default;
  // Adds a reference unless the count already reached zero (the wrapper is
  // on its way out and must not be handed out again).
  bool addRefIfAlive();

  std::atomic<ULONG> references_{1};
  automation::DispatchRef object_;
  automation::DispatchObject* members_;  // object_ as a member-table object; null when foreign
};

}  // namespace zentu::com
