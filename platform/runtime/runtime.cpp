/*
 * Turns a ProgID or class identifier into a live dispatch object through the registry files.
 * clsidFromProgId reads HKCR\<ProgID>\CLSID, getClassObject reads the library path under
 * HKCR\CLSID\<guid>\InProcServer32, and loadLibrary opens that library once per path, keeping it
 * in a shared map with its two versioned entry points. createObject asks the library's class
 * factory for the object, while freeUnusedLibraries closes libraries whose DllCanUnloadNow allows
 * it; g_unloadGuard keeps the two from overlapping. Every failure stores a description in a
 * per-thread text through fail, and every success clears it through succeed.
 */
#include "platform/runtime/runtime.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "platform/automation/coerce.h"
#include "platform/automation/server_entry.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/thread_text.h"

namespace zentu::runtime {

using namespace automation;

namespace {

// One text per calling thread, so a failure on one thread never overwrites the description another
// thread is about to read.
ThreadText t_lastError;

// Returns hr unchanged, so a caller can store the text and return the code in one statement.
HRESULT fail(HRESULT hr, std::string text) {
    t_lastError.get() = std::move(text);
    return hr;
}

// Clearing here is what makes lastError() empty after a successful call.
HRESULT succeed() {
    t_lastError.get().clear();
    return S_OK;
}

// Held by value in the map and copied out to callers; only freeUnusedLibraries closes the handle.
struct LoadedLibrary {
    void* handle = nullptr;
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;
};

// Guards the library map for lookups, loads, unloads and the count.
std::mutex g_mutex;
// Creation holds it shared from loading to the new object, so an unload cannot
// slip in between while the library's object count is still 0.
std::shared_mutex g_unloadGuard;
// A function-local static, so the map exists before the first call that needs it, whatever the
// order of static initialisation.
std::map<std::string, LoadedLibrary>& libraries() {
    static std::map<std::string, LoadedLibrary> loaded;
    return loaded;
}

// "FILE" or "FILE (no such file)", for each file a lookup read.
std::string describeFiles(const std::vector<std::string>& paths) {
    // With two paths where only the second is missing, this gives "U or S (no such file)".
    std::string text;
    for (const std::string& path : paths) {
        if (!text.empty()) text += " or ";
        text += path;
        struct stat st;
        // Only ENOENT is marked; a path that fails stat for another reason is listed plainly.
        if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) text += " (no such file)";
    }
    return text;
}

// The default value of key and the registry file it came from, or a failure
// code with lastError set.
HRESULT readRegistryValue(const std::string& key, registry::FoundValue& out) {
    // Taken once so the error message names exactly the files that were searched.
    const std::vector<std::string> paths = registry::lookupPaths();
    try {
        if (auto v = registry::lookupValue(paths, key)) {
            out = std::move(*v);
            return S_OK;
        }
        // No file holds the key: the class counts as unregistered, and every searched file is
        // named in the message.
        return fail(REGDB_E_CLASSNOTREG, "class not registered: no " + key + " in " + describeFiles(paths));
    } catch (const registry::RegistryError& e) {
        // An unreadable or corrupt file gives a different code from an absent key, and its message
        // comes from the exception.
        return fail(REGDB_E_READREGDB, e.what());
    }
}

// Loads the library a registry file names; failures name both files.
HRESULT loadLibrary(const std::string& path, const std::string& registeredIn, LoadedLibrary& out) {
    // The lock covers the whole load, so two threads asking for the same path get one dlopen and
    // one map entry.
    std::lock_guard lock(g_mutex);
    auto& loaded = libraries();
    if (auto it = loaded.find(path); it != loaded.end()) {
        out = it->second;
        return S_OK;
    }
    // RTLD_NOW makes unresolved dependencies fail here rather than at a later call; RTLD_LOCAL
    // keeps the library's symbols from serving other libraries.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        return fail(CO_E_DLLNOTFOUND, "cannot load " + path + " (registered in " + registeredIn +
                                          "): " + (why ? why : "unknown error"));
    }
    LoadedLibrary lib;
    lib.handle = handle;
    // The entry points of a server built for another ABI carry another symbol
    // version: its objects would not fit this runtime's interfaces.
    lib.getClassObject = reinterpret_cast<DllGetClassObjectFn>(::dlvsym(handle, "DllGetClassObject", ZENTU_SERVER_ABI));
    lib.canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(::dlvsym(handle, "DllCanUnloadNow", ZENTU_SERVER_ABI));
    if (!lib.getClassObject || !lib.canUnloadNow) {
        // A plain lookup still finds the symbol when it exists under another version, which
        // separates a wrong-version server from a library that is not a server at all.
        const bool otherVersion = ::dlsym(handle, "DllGetClassObject") != nullptr;
        ::dlclose(handle);
        if (otherVersion)
            return fail(CO_E_ERRORINDLL, path + " (registered in " + registeredIn +
                                             ") is a server library of another version: this runtime loads " +
                                             ZENTU_SERVER_ABI + " servers");
        return fail(CO_E_ERRORINDLL, path + " (registered in " + registeredIn +
                                         ") is not a server library: its entry points are missing");
    }
    // Only libraries with both entry points are cached; a failed one is closed, so a later call
    // tries dlopen again.
    loaded.emplace(path, lib);
    out = lib;
    return S_OK;
}

}  // namespace

std::string lastError() { return t_lastError.get(); }

HRESULT clsidFromProgId(std::string_view progId, CLSID& out) {
    // A backslash would reach into another key, so "A\CLSID" would read HKCR\A\CLSID\CLSID.
    if (progId.empty() || progId.find('\\') != std::string_view::npos)
        return fail(REGDB_E_CLASSNOTREG, "class not registered: invalid ProgID \"" + std::string(progId) + "\"");
    registry::FoundValue entry;
    // "Zentu.Patrol" reads the default value of HKCR\Zentu.Patrol\CLSID.
    HRESULT hr = readRegistryValue("HKCR\\" + std::string(progId) + "\\CLSID", entry);
    if (failed(hr)) return hr;
    auto id = parseGuid(entry.text);
    if (!id)
        return fail(REGDB_E_READREGDB,
                    "registry entry of " + std::string(progId) + " in " + entry.path + " holds no class identifier");
    out = *id;
    return succeed();
}

HRESULT getClassObject(const CLSID& clsid, const IID& iid, void** out) {
    if (!out) return fail(E_POINTER, "no place for the result");
    *out = nullptr;
    registry::FoundValue entry;
    HRESULT hr = readRegistryValue("HKCR\\CLSID\\" + formatGuid(clsid) + "\\InProcServer32", entry);
    if (failed(hr)) return hr;
    const std::string& path = entry.text;
    LoadedLibrary lib;
    hr = loadLibrary(path, entry.path, lib);
    if (failed(hr)) return hr;
    // Called after loadLibrary has released g_mutex, so the server's code never runs under the map
    // lock.
    hr = lib.getClassObject(&clsid, &iid, out);
    if (failed(hr))
        return fail(hr, std::string(hresultName(hr)) + ": " + path + " has no class " + formatGuid(clsid));
    return succeed();
}

HRESULT createObject(const CLSID& clsid, DispatchRef& out) {
    out.reset();
    // Taken before getClassObject takes g_mutex, which is the same order freeUnusedLibraries uses,
    // so the two cannot deadlock.
    std::shared_lock guard(g_unloadGuard);
    void* p = nullptr;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, &p);
    if (failed(hr)) return hr;
    IClassFactory* factory = static_cast<IClassFactory*>(p);
    void* object = nullptr;
    hr = factory->CreateInstance(nullptr, IID_IDispatch, &object);
    // The factory is released whether or not creation worked.
    factory->Release();
    if (failed(hr)) return fail(hr, std::string("creating ") + formatGuid(clsid) + " failed: " + hresultName(hr));
    out = DispatchRef::adopt(static_cast<IDispatch*>(object));
    return succeed();
}

// The ProgID lookup runs before the unload guard is taken; only the CLSID overload holds it.
HRESULT createObject(std::string_view progId, DispatchRef& out) {
    out.reset();
    CLSID clsid;
    HRESULT hr = clsidFromProgId(progId, clsid);
    if (failed(hr)) return hr;
    return createObject(clsid, out);
}

void freeUnusedLibraries() {
    // Exclusive, so this waits until every creation in progress has finished.
    std::unique_lock guard(g_unloadGuard);
    std::lock_guard lock(g_mutex);
    auto& loaded = libraries();
    for (auto it = loaded.begin(); it != loaded.end();) {
        // Only S_OK unloads; any other answer keeps the library loaded.
        if (it->second.canUnloadNow() == S_OK) {
            ::dlclose(it->second.handle);
            it = loaded.erase(it);
        } else {
            ++it;
        }
    }
}

// The count is exact only while the lock is held and may change as soon as the call returns.
size_t loadedLibraryCount() {
    std::lock_guard lock(g_mutex);
    return libraries().size();
}

}  // namespace zentu::runtime
