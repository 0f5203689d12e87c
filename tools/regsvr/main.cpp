// zentu-regsvr [-u] [--system] LIBRARY: calls a server library's registration
// entry point (or, with -u, its unregistration entry point) and says what it did.
// --system writes the system-wide registry file instead of the user's.
#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/automation/coerce.h"
#include "platform/automation/server_entry.h"
#include "platform/runtime/registry.h"
#include "tools/common/command_line.h"

using namespace zentu::automation;

namespace {

const char kHelp[] =
    "Usage: zentu-regsvr [-u] [--system] LIBRARY\n"
    "\n"
    "Registers the automation classes of the server library LIBRARY in the registry\n"
    "file (ZENTU_REGISTRY when set, else $XDG_CONFIG_HOME/zentu/registry), recording\n"
    "the library's full path; -u removes them again. LIBRARY is a path, absolute or\n"
    "relative to the current folder, or a bare file name: one in the current folder\n"
    "is taken first, else the system's library path is searched.\n"
    "\n"
    "  -u, --unregister   remove the classes instead of adding them\n"
    "  --system           use the system-wide registry file (ZENTU_SYSTEM_REGISTRY when\n"
    "                     set, else /etc/zentu/registry), which is read after the user's\n"
    "  --help             this text\n"
    "  --version          the version of Zentu\n"
    "\n"
    "Exit status: 0 done, 1 the library could not be loaded or registered, 2 bad arguments.\n";

const zentu::cli::Program kProgram{"zentu-regsvr", kHelp};

// The file dlopen is to load: an existing file as given (a bare name in the
// current folder included) by its absolute path; otherwise the text unchanged,
// so that dlopen searches the library path for a bare name.
std::string libraryToLoad(const std::string& given) {
    char resolved[PATH_MAX];
    if (::access(given.c_str(), F_OK) == 0 && ::realpath(given.c_str(), resolved)) return resolved;
    return given;
}

}  // namespace

int main(int argc, char** argv) {
    zentu::cli::answerHelpAndVersion(kProgram, argc, argv);
    bool unregister = false;
    bool system = false;
    bool optionsEnd = false;
    std::string library;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnd && arg == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && (arg == "-u" || arg == "--unregister")) {
            unregister = true;
        } else if (!optionsEnd && arg == "--system") {
            system = true;
        } else if (!optionsEnd && arg.size() > 1 && arg[0] == '-') {
            zentu::cli::usageError(kProgram, "unknown option " + zentu::cli::quoted(arg));
        } else if (library.empty() && !arg.empty()) {
            library = arg;
        } else {
            zentu::cli::usageError(kProgram, "unexpected argument " + zentu::cli::quoted(arg) +
                                                 (library.empty() ? "" : " (one LIBRARY only)"));
        }
    }
    if (library.empty()) zentu::cli::usageError(kProgram, "no LIBRARY given");

    const std::string path = libraryToLoad(library);

    // The library writes the file that ZENTU_REGISTRY names, so that is how it
    // is told to write the system-wide one.
    if (system) ::setenv("ZENTU_REGISTRY", zentu::registry::systemRegistryPath().c_str(), 1);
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
    // What the library registers is the file actually loaded, also when dlopen found it by search.
    std::string loaded = path;
    struct link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name) loaded = map->l_name;
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto fn = reinterpret_cast<DllRegisterServerFn>(::dlsym(handle, entry));
    if (!fn) {
        std::fprintf(stderr, "zentu-regsvr: %s has no entry point %s\n", loaded.c_str(), entry);
        ::dlclose(handle);
        return 1;
    }
    HRESULT hr = fn();
    ::dlclose(handle);
    if (hr == REGDB_E_WRITEREGDB) {
        std::fprintf(stderr, "zentu-regsvr: %s in %s could not write the registry file %s\n", entry,
                     loaded.c_str(), registryFile.c_str());
        return 1;
    }
    if (failed(hr)) {
        std::fprintf(stderr, "zentu-regsvr: %s in %s failed: 0x%08X (%s)\n", entry, loaded.c_str(), unsigned(hr),
                     hresultName(hr));
        return 1;
    }
    std::printf("zentu-regsvr: %s %s %s %s\n", unregister ? "unregistered" : "registered", loaded.c_str(),
                unregister ? "from" : "in", registryFile.c_str());
    return 0;
}
