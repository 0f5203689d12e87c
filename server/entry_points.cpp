// The exported entry points of a server library, over its class table.
#include "platform/automation/object_count.h"
#include "platform/automation/server_entry.h"
#include "server/server_frame.h"

using namespace zentu::automation;
using zentu::server::classTable;

// Null arguments are refused before either of them is dereferenced.
extern "C" HRESULT DllGetClassObject(const CLSID* clsid, const IID* iid, void** out) {
    if (!clsid || !iid || !out) return E_POINTER;
    return zentu::server::getClassObject(classTable(), *clsid, *iid, out);
}

extern "C" HRESULT DllCanUnloadNow(void) { return canUnloadNow() ? S_OK : S_FALSE; }

extern "C" HRESULT DllRegisterServer(void) {
    // The library's own path is found from the address of one of its own functions. Registration
    // writes that path as each class's InProcServer32 value, so an empty path fails before
    // anything is written.
    std::string path = zentu::server::libraryPathOf(reinterpret_cast<const void*>(&DllRegisterServer));
    if (path.empty()) return E_FAIL;
    return zentu::server::registerClasses(classTable(), path);
}

extern "C" HRESULT DllUnregisterServer(void) {
    std::string path = zentu::server::libraryPathOf(reinterpret_cast<const void*>(&DllUnregisterServer));
    // An empty path does not stop removal, because the path only fills a value and removal goes by
    // key.
    return zentu::server::unregisterClasses(classTable(), path);
}
