// zentu-regsvr [-u] LIBRARY: calls a server library's registration entry point
// (or, with -u, its unregistration entry point) and says what it did.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/automation/coerce.h"
#include "platform/automation/server_entry.h"
#include "platform/runtime/registry.h"

using namespace zentu::automation;

namespace {

int usage() {
    std::fprintf(stderr, "usage: zentu-regsvr [-u] LIBRARY\n"
                         "  registers the automation classes of LIBRARY in the registry file\n"
                         "  (ZENTU_REGISTRY, else $XDG_CONFIG_HOME/zentu/registry); -u removes them\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    const char* library = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0 && !unregister) unregister = true;
        else if (argv[i][0] != '-' && !library) library = argv[i];
        else return usage();
    }
    if (!library) return usage();

    char resolved[PATH_MAX];
    // dlopen searches the library path for a bare name; a path is used as given, absolute.
    std::string path = std::strchr(library, '/') && ::realpath(library, resolved) ? resolved : library;

    const std::string registryFile = zentu::registry::registryPath();
    try {
        zentu::registry::loadRegistry(registryFile);
    } catch (const zentu::registry::RegistryError& e) {
        std::fprintf(stderr, "zentu-regsvr: %s\n", e.what());
        return 1;
    }

    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "zentu-regsvr: cannot load %s: %s\n", path.c_str(), ::dlerror());
        return 1;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto fn = reinterpret_cast<DllRegisterServerFn>(::dlsym(handle, entry));
    if (!fn) {
        std::fprintf(stderr, "zentu-regsvr: %s has no entry point %s\n", path.c_str(), entry);
        ::dlclose(handle);
        return 1;
    }
    HRESULT hr = fn();
    ::dlclose(handle);
    if (failed(hr)) {
        std::fprintf(stderr, "zentu-regsvr: %s in %s failed: 0x%08X (%s)\n", entry, path.c_str(), unsigned(hr),
                     hresultName(hr));
        return 1;
    }
    std::printf("zentu-regsvr: %s %s %s %s\n", unregister ? "unregistered" : "registered", path.c_str(),
                unregister ? "from" : "in", registryFile.c_str());
    return 0;
}
