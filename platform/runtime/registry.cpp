/*
 * Keeps string values under backslash-separated keys in a text file: a header line, then "[key]"
 * lines, each followed by "name=value" lines, with "@" for the default value and backslash escapes
 * for backslash, CR and newline. loadRegistry reads and parses a whole file, treating a missing or
 * empty file as an empty registry. updateRegistry holds an exclusive flock on a sibling ".lock"
 * file while it loads, applies the caller's change and renames a fully written temporary over the
 * file. Lookups try the user's file before the system file.
 */
#include "platform/runtime/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zentu::registry {

namespace {

constexpr std::string_view kHeader = "ZENTU-REGISTRY 1";

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// A subkey needs a backslash right after the key's length and a case-insensitive match before it.
// So "A\B" and "A\B\C" are subkeys of "a", but "AB" is not.
bool isSubkeyOf(std::string_view candidate, std::string_view key) {
    if (candidate.size() <= key.size() + 1 || candidate[key.size()] != '\\') return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (lower(candidate[i]) != lower(key[i])) return false;
    return true;
}

// Keys may not begin or end with a backslash or contain two backslashes in a row, which would make
// an empty segment. Control characters and brackets are refused because they would break the
// "[key]" line.
bool validKey(std::string_view key) {
    if (key.empty() || key.front() == '\\' || key.back() == '\\' || key.find("\\\\") != std::string_view::npos)
        return false;
    for (char c : key)
        if (static_cast<unsigned char>(c) < 0x20 || c == '[' || c == ']') return false;
    return true;
}

// The empty name is the default value, written as "@", so "@" itself is refused. Names starting
// with '[', ';' or '#' would be read back as key or comment lines, and '=' would end the name
// early.
bool validName(std::string_view name) {
    if (name.empty()) return true;  // the default value
    if (name == "@" || name.front() == '[' || name.front() == ';' || name.front() == '#') return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '=') return false;
    return true;
}

// Only backslash, CR and newline are escaped, which keeps each value on one line; unescape
// reverses this.
std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out.push_back(c);
    }
    return out;
}

bool unescape(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        // A trailing lone backslash, or any escape other than these three, makes the text invalid.
        if (++i == text.size()) return false;
        switch (text[i]) {
        case '\\': out.push_back('\\'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        default: return false;
        }
    }
    return true;
}

std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

void makeFolders(const std::string& path) {
    // Creates each parent folder in turn, skipping a leading '/' and tolerating folders that
    // already exist. The file itself is not created: "/a/b/registry" makes "/a", then "/a/b".
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        std::string folder = path.substr(0, pos);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            throw RegistryError(systemError("cannot create folder", folder));
    }
}

// Closes its descriptor when it leaves scope, so every throw below releases files and the lock. A
// negative descriptor is left alone.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { if (fd_ >= 0) ::close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

// Compares bytes after ASCII lower-casing, and a proper prefix sorts first. So "Abc" and "aBC"
// compare equal, and "ab" sorts before "abc".
bool NoCaseLess::operator()(std::string_view a, std::string_view b) const {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char x = lower(a[i]), y = lower(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
}

// Returns nullopt for a missing key or a missing name alike.
std::optional<std::string> Registry::value(std::string_view key, std::string_view name) const {
    auto k = keys_.find(key);
    if (k == keys_.end()) return std::nullopt;
    auto v = k->second.find(name);
    if (v == k->second.end()) return std::nullopt;
    return v->second;
}

void Registry::setValue(std::string_view key, std::string_view name, std::string_view text) {
    if (!validKey(key)) throw RegistryError("invalid registry key \"" + std::string(key) + "\"");
    if (!validName(name)) throw RegistryError("invalid registry value name \"" + std::string(name) + "\"");
    auto k = keys_.find(key);
    // A missing key is created by its first value.
    if (k == keys_.end()) k = keys_.emplace(std::string(key), Values()).first;
    k->second[std::string(name)] = std::string(text);
}

void Registry::removeValue(std::string_view key, std::string_view name) {
    auto k = keys_.find(key);
    if (k == keys_.end()) return;
    k->second.erase(std::string(name));
    // Drop the key, then each parent, while it holds nothing.
    std::string path = k->first;
    for (;;) {
        auto it = keys_.find(path);
        if (it != keys_.end()) {
            if (!it->second.empty() || hasSubkeys(path)) return;
            keys_.erase(it);
        }
        size_t cut = path.rfind('\\');
        if (cut == std::string::npos) return;
        path.resize(cut);
    }
}

// Scans every key, so the cost grows with the registry's size.
bool Registry::hasSubkeys(std::string_view key) const {
    for (const auto& [name, values] : keys_)
        if (isSubkeyOf(name, key)) return true;
    return false;
}

// A key counts as present when it is stored or when it is only implied by a deeper stored key.
bool Registry::hasKey(std::string_view key) const { return keys_.count(key) || hasSubkeys(key); }

std::vector<std::string> Registry::keys() const {
    std::vector<std::string> out;
    for (const auto& [name, values] : keys_) out.push_back(name);
    return out;
}

std::string Registry::serialize() const {
    std::string out(kHeader);
    out += '\n';
    for (const auto& [key, values] : keys_) {
        out += '[' + key + "]\n";
        for (const auto& [name, text] : values) out += (name.empty() ? "@" : name) + '=' + escape(text) + '\n';
    }
    return out;
}

Registry Registry::parse(std::string_view text, const std::string& source) {
    Registry r;
    size_t lineNo = 0;
    std::string currentKey;
    bool sawHeader = false;
    auto fail = [&](const std::string& what) {
        throw RegistryError("corrupt registry file " + source + ", line " + std::to_string(lineNo) + ": " + what);
    };
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNo;
        // A CR before the newline is dropped, so CRLF files parse.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!sawHeader) {
            // The header must be the very first line; comments and blank lines are not allowed
            // before it.
            if (line != kHeader) fail("expected \"" + std::string(kHeader) + "\"");
            sawHeader = true;
            continue;
        }
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']') fail("key line without closing bracket");
            std::string_view key = line.substr(1, line.size() - 2);
            if (!validKey(key)) fail("invalid key name");
            currentKey = std::string(key);
            // try_emplace keeps an earlier section's values, so a key split across two sections
            // merges, and a later duplicate name overwrites the earlier one.
            r.keys_.try_emplace(currentKey);
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) fail("expected [key] or name=value");
        if (currentKey.empty()) fail("value before the first key");
        std::string_view name = line.substr(0, eq);
        // "@" stands for the empty default name. A literally empty name is refused, because
        // serialize never writes one.
        if (name == "@") name = {};
        else if (name.empty() || !validName(name)) fail("invalid value name");
        std::string value;
        if (!unescape(line.substr(eq + 1), value)) fail("invalid escape in value");
        r.keys_[currentKey][std::string(name)] = std::move(value);
    }
    return r;
}

// Order: ZENTU_REGISTRY, then XDG_CONFIG_HOME, then HOME/.config. Home comes from the password
// entry when HOME is unset, with "/tmp" as the last resort.
std::string registryPath() {
    if (const char* p = std::getenv("ZENTU_REGISTRY"); p && *p) return p;
    std::string config;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
        config = x;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = ::getpwuid(::getuid());
            home = pw ? pw->pw_dir : "/tmp";
        }
        config = std::string(home) + "/.config";
    }
    return config + "/zentu/registry";
}

std::string systemRegistryPath() {
    if (const char* p = std::getenv("ZENTU_SYSTEM_REGISTRY"); p && *p) return p;
    return "/etc/zentu/registry";
}

std::vector<std::string> lookupPaths() {
    std::vector<std::string> paths{registryPath()};
    std::string system = systemRegistryPath();
    // When both paths are the same file, it is read only once.
    if (system != paths.front()) paths.push_back(std::move(system));
    return paths;
}

std::optional<FoundValue> lookupValue(const std::vector<std::string>& paths, std::string_view key,
                                      std::string_view name) {
    // Each file is loaded afresh on every lookup. The first file holding the value wins and is
    // reported with it.
    for (const std::string& path : paths)
        if (auto v = loadRegistry(path).value(key, name)) return FoundValue{std::move(*v), path};
    return std::nullopt;
}

Registry loadRegistry(const std::string& path) {
    FileDescriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        // A missing file is an empty registry; any other open error throws.
        if (errno == ENOENT) return Registry();
        throw RegistryError(systemError("cannot read registry file", path));
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw RegistryError(systemError("cannot read registry file", path));
        if (n == 0) break;
        content.append(buffer, size_t(n));
    }
    // An empty file skips parsing, so the header rule applies only to non-empty files.
    if (content.empty()) return Registry();
    return Registry::parse(content, path);
}

void updateRegistry(const std::string& path, const std::function<void(Registry&)>& change) {
    // A bare file name has no folders to create and is resolved in the working directory.
    if (path.find('/') != std::string::npos) makeFolders(path);
    const std::string lockPath = path + ".lock";
    FileDescriptor lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0) throw RegistryError(systemError("cannot open registry lock", lockPath));
    // Blocks until the lock is held, retrying when a signal interrupts. The lock lasts until the
    // function returns, so concurrent updaters never lose each other's changes.
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) throw RegistryError(systemError("cannot lock registry", lockPath));
    }

    Registry r = loadRegistry(path);
    // If change throws, nothing is written and the lock is released.
    change(r);
    const std::string content = r.serialize();

    std::string temp = path + ".XXXXXX";
    // mkstemp fills in the XXXXXX of temp in place, so temp then names the real file for the
    // rename or unlink.
    FileDescriptor out(::mkstemp(temp.data()));
    if (out.get() < 0) throw RegistryError(systemError("cannot create temporary file for", path));
    bool ok = true;
    for (size_t done = 0; ok && done < content.size();) {
        ssize_t n = ::write(out.get(), content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += size_t(n);
    }
    // The data is forced to disk before the rename, so the path never names a partly written file.
    ok = ok && ::fchmod(out.get(), 0644) == 0 && ::fsync(out.get()) == 0;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        // The message is built before unlink so that unlink cannot change the errno it reports.
        // The original file is left untouched.
        std::string message = systemError("cannot write registry file", path);
        ::unlink(temp.c_str());
        throw RegistryError(message);
    }
}

}  // namespace zentu::registry
