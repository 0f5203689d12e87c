// The component runtime: creates objects by ProgID or class identifier through
// the registry file, loads the server libraries, and unloads those that say
// they may go. Failures come back as result codes; lastError() describes the
// last one on the calling thread.
#pragma once
#include <string>
#include <string_view>

#include "zentu/com_ptr.h"

namespace zentu::runtime {

using automation::CLSID;
using automation::DispatchRef;
using automation::HRESULT;
using automation::IID;

// ProgID -> class identifier (HKCR\<ProgID>\CLSID). REGDB_E_CLASSNOTREG when
// the ProgID is not registered, REGDB_E_READREGDB when the registry is corrupt.
HRESULT clsidFromProgId(std::string_view progId, CLSID& out);

// The class factory of clsid from the library under HKCR\CLSID\{clsid}\InProcServer32.
// CO_E_DLLNOTFOUND when the library cannot be loaded, CO_E_ERRORINDLL when it
// lacks the entry points, CLASS_E_CLASSNOTAVAILABLE when it lacks the class.
HRESULT getClassObject(const CLSID& clsid, const IID& iid, void** out);

// A new object (its dispatch interface) by class identifier or by ProgID.
HRESULT createObject(const CLSID& clsid, DispatchRef& out);
HRESULT createObject(std::string_view progId, DispatchRef& out);

// Unloads every loaded server library whose DllCanUnloadNow answers S_OK.
void freeUnusedLibraries();
// Number of server libraries loaded now.
size_t loadedLibraryCount();

// What went wrong in the last failing call on this thread (empty after success).
std::string lastError();

}  // namespace zentu::runtime
