// The exported entry points of zentu.dll, as the system's COM runtime and
// regsvr32 call them (exported by name through zentu.def).
#include "platform/automation/object_count.h"
#include "server/server_frame.h"

#include "platform/com/com_class_factory.h"

using zentu::server::classTable;

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
  // out is set to null first, so every failure below leaves it null.
  if (!out) return E_POINTER;
  *out = nullptr;
  void* factory = nullptr;
  // The shared lookup is always asked for its own IClassFactory, using the CLSID converted by
  // fromWindows. The caller's iid is never passed to it.
  HRESULT hr = zentu::server::getClassObject(classTable(), zentu::com::fromWindows(clsid),
                                             zentu::automation::IID_IClassFactory, &factory);
  if (FAILED(hr)) return hr;
  auto& com = zentu::com::ComClassFactory::of(static_cast<zentu::automation::IClassFactory*>(factory));
  // The caller's iid is answered by the object ComClassFactory::of gives for the shared factory,
  // not by the shared factory itself.
  return com.QueryInterface(iid, out);
}

STDAPI DllCanUnloadNow(void) { return zentu::automation::canUnloadNow() ? S_OK : S_FALSE; }

STDAPI DllRegisterServer(void) {
  std::string path = zentu::server::libraryPathOf(reinterpret_cast<const void*>(&DllRegisterServer));
  if (path.empty()) return E_FAIL;
  return zentu::server::registerClasses(classTable(), path);
}

STDAPI DllUnregisterServer(void) {
  std::string path = zentu::server::libraryPathOf(reinterpret_cast<const void*>(&DllUnregisterServer));
  return zentu::server::unregisterClasses(classTable(), path);
}
