// The class factory the system's COM runtime receives from DllGetClassObject:
// it makes the object through the library's own factory and hands out the
// object's COM wrapper.
#pragma once
#include "platform/com/win32_api.h"

namespace zentu::com {

class ComClassFactory final : public ::IClassFactory {
 public:
  // The one COM factory of a library factory; both live as long as the library.
  static ComClassFactory& of(automation::IClassFactory* factory);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  // Factories are static: references do not keep them, LockServer keeps the library.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(::IUnknown* outer, REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  explicit ComClassFactory(automation::IClassFactory* factory) : factory_(factory) {}
  automation::IClassFactory* factory_;
};

}  // namespace zentu::com
