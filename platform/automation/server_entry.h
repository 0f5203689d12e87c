// The four entry points a server library exports with C linkage. The runtime
// looks them up by these names and calls them through these types.
#pragma once
#include "zentu/export.h"
#include "zentu/interfaces.h"

extern "C" {

// Hands out the class factory of clsid as interface iid (IClassFactory or IUnknown);
// CLASS_E_CLASSNOTAVAILABLE for a class the library does not have.
ZENTU_EXPORT zentu::automation::HRESULT DllGetClassObject(const zentu::automation::CLSID* clsid,
                                                          const zentu::automation::IID* iid, void** out);
// S_OK when the library may be unloaded (object count 0), S_FALSE otherwise.
ZENTU_EXPORT zentu::automation::HRESULT DllCanUnloadNow(void);
// Write / remove the library's registry entries.
ZENTU_EXPORT zentu::automation::HRESULT DllRegisterServer(void);
ZENTU_EXPORT zentu::automation::HRESULT DllUnregisterServer(void);

}

namespace zentu::automation {
using DllGetClassObjectFn = HRESULT (*)(const CLSID*, const IID*, void**);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
}  // namespace zentu::automation
