// Registration on Linux: the entries go into the registry file of the
// component runtime (platform/runtime/registry.h); the library is found by
// the dynamic loader.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "platform/common/diag.h"
#include "platform/runtime/registry.h"
#include "server/server_frame.h"

namespace zentu::server {

using namespace automation;

HRESULT registerClasses(std::span<const ClassEntry> table, const std::string& libraryPath) {
    try {
        registry::updateRegistry(registry::registryPath(), [&](registry::Registry& r) {
            for (const auto& [key, value] : registrationEntries(table, libraryPath)) r.setValue(key, "", value);
        });
        return S_OK;
    } catch (const std::exception& e) {
        diag(std::string("DllRegisterServer: ") + e.what());
        return REGDB_E_WRITEREGDB;
    }
}

HRESULT unregisterClasses(std::span<const ClassEntry> table, const std::string& libraryPath) {
    try {
        registry::updateRegistry(registry::registryPath(), [&](registry::Registry& r) {
            auto entries = registrationEntries(table, libraryPath);
            // Deepest keys first, so parents are emptied last and removed with them.
            for (auto it = entries.rbegin(); it != entries.rend(); ++it) r.removeValue(it->first, "");
        });
        return S_OK;
    } catch (const std::exception& e) {
        diag(std::string("DllUnregisterServer: ") + e.what());
        return REGDB_E_WRITEREGDB;
    }
}

std::string libraryPathOf(const void* address) {
    Dl_info info{};
    if (!::dladdr(address, &info) || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    if (::realpath(info.dli_fname, resolved)) return resolved;
    return info.dli_fname;
}

}  // namespace zentu::server
