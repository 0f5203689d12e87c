// The registry stand-in: a text file of keys with named text values, shared by
// the server library (registration) and the runtime (object creation).
//
// File format (UTF-8, one item per line):
//   ZENTU-REGISTRY 1            first line, always
//   [HKCR\Zentu.Patrol]         a key: path components joined by backslashes
//   @=Zentu.Patrol              the key's default value
//   Name=text                   a named value
//   ; comment or blank line     ignored
// Values run to the end of the line; a backslash, line feed or carriage
// return inside a value is written as \\, \n, \r. Keys and value names compare
// without regard to ASCII case; the file lists keys in sorted order.
//
// The user's file is ZENTU_REGISTRY when set, else $XDG_CONFIG_HOME/zentu/registry
// (~/.config/zentu/registry); the system-wide file, written by installations,
// is /etc/zentu/registry (ZENTU_SYSTEM_REGISTRY when set). A lookup reads the
// user's file first and the system-wide one after it. A missing file holds no
// entries; a file that does not follow the format is an error, never read as
// empty.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zentu::registry {

class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

class Registry {
public:
    // "" names the default value.
    std::optional<std::string> value(std::string_view key, std::string_view name = "") const;
    void setValue(std::string_view key, std::string_view name, std::string_view text);
    // Removes a value; then the key itself when it holds no values and no subkeys.
    void removeValue(std::string_view key, std::string_view name = "");
    bool hasKey(std::string_view key) const;
    std::vector<std::string> keys() const;
    bool empty() const { return keys_.empty(); }

    std::string serialize() const;
    // Throws RegistryError naming source and line for text that breaks the format.
    static Registry parse(std::string_view text, const std::string& source);

    friend bool operator==(const Registry&, const Registry&) = default;

private:
    bool hasSubkeys(std::string_view key) const;

    using Values = std::map<std::string, std::string, NoCaseLess>;
    std::map<std::string, Values, NoCaseLess> keys_;
};

// Where the user's registry file is: registrations go there.
std::string registryPath();
// Where the system-wide registry file is.
std::string systemRegistryPath();

// A value found by lookup, with the file that holds it.
struct FoundValue {
    std::string text;
    std::string path;
};

// The files a lookup reads, in order: the user's, then the system-wide one.
std::vector<std::string> lookupPaths();
// The value from the first of paths that holds it; nullopt when none does.
// Throws RegistryError when a file cannot be read or is corrupt.
std::optional<FoundValue> lookupValue(const std::vector<std::string>& paths, std::string_view key,
                                      std::string_view name = "");

// The registry as the file holds it now; a missing file gives an empty registry.
// Throws RegistryError when the file cannot be read or is corrupt.
Registry loadRegistry(const std::string& path);

// Reads, changes and writes the file under an exclusive lock (path + ".lock"),
// writing a temporary file beside it and renaming it over the old one, so
// readers see either the old or the new content. Creates the folder when needed.
// Throws RegistryError on failure; the file is then left as it was.
void updateRegistry(const std::string& path, const std::function<void(Registry&)>& change);

}  // namespace zentu::registry
