/*
 * Checks the registry's text format and its file handling. The in-memory cases round-trip values
 * through serialize and parse, reject corrupt text with the source and line number, and show keys
 * left empty vanishing upwards. The file cases run loadRegistry and updateRegistry inside a fresh
 * temporary folder, checking folder creation, the exact bytes written, that no temporary files are
 * left behind and that a failed update leaves the file unchanged. The last case checks how
 * registryPath follows the environment.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/runtime/registry.h"

using namespace zentu::registry;
namespace fs = std::filesystem;

namespace {

// mkdtemp fills in the XXXXXX of the template in place and creates the folder; the destructor
// removes the whole tree.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "zentu-registry-XXXXXX").string();
        path = ::mkdtemp(templ.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

// Reads the raw bytes, so the exact-text checks also see the header and escapes.
std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(Registry, RoundTripThroughText) {
    Registry r;
    r.setValue("HKCR\\Zentu.Patrol", "", "Zentu.Patrol");
    r.setValue("HKCR\\CLSID\\{X}\\InProcServer32", "", "/opt/lib with space/libzentu.so");
    // Backslash, line feed and carriage return must survive escaping; the '=' shows that only the
    // first one on a line separates name from text.
    r.setValue("HKCR\\Odd", "Note", "back\\slash\nnew line\r=and equals");
    std::string text = r.serialize();
    Registry back = Registry::parse(text, "test");
    EXPECT_EQ(back, r);
    EXPECT_EQ(back.value("hkcr\\zentu.PATROL"), "Zentu.Patrol");  // keys ignore case
    EXPECT_EQ(back.value("HKCR\\Odd", "note"), "back\\slash\nnew line\r=and equals");
    EXPECT_FALSE(back.value("HKCR\\Zentu.Patrol", "Other"));
    // HKCR\CLSID was never set, yet it exists because a stored key lies below it.
    EXPECT_TRUE(back.hasKey("HKCR\\CLSID"));  // a parent of a stored key
}

// The cases in order are a wrong header, a value before any key, a line without '=', an unclosed
// bracket, an empty path component, an unknown escape, a lone trailing backslash and an unknown
// format version.
TEST(Registry, CorruptTextIsAnErrorNamingTheLine) {
    struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"not a registry\n", "line 1"},
        {"ZENTU-REGISTRY 1\n@=value before a key\n", "line 2"},
        {"ZENTU-REGISTRY 1\n[HKCR\\A]\nno equals sign\n", "line 3"},
        {"ZENTU-REGISTRY 1\n[HKCR\\A\n", "line 2"},
        {"ZENTU-REGISTRY 1\n[HKCR\\\\A]\n", "line 2"},
        {"ZENTU-REGISTRY 1\n[HKCR\\A]\n@=bad \\q escape\n", "line 3"},
        {"ZENTU-REGISTRY 1\n[HKCR\\A]\n@=trailing \\\n", "line 3"},
        {"ZENTU-REGISTRY 2\n", "line 1"},
    };
    // Each case must throw, and its message must name both the source and the line that broke.
    for (auto& c : cases) {
        try {
            Registry::parse(c.text, "FILE");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const RegistryError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("FILE"), std::string::npos) << what;
            EXPECT_NE(what.find(c.line), std::string::npos) << what;
        }
    }
}

TEST(Registry, RemovingLastValueDropsEmptyKeysUpwards) {
    Registry r;
    r.setValue("HKCR\\CLSID\\{X}", "", "P");
    r.setValue("HKCR\\CLSID\\{X}\\ProgID", "", "P");
    r.setValue("HKCR\\Other", "", "kept");
    // Removing the default value keeps the key, because its ProgID subkey is still there.
    r.removeValue("HKCR\\CLSID\\{X}");  // still has a subkey
    EXPECT_TRUE(r.hasKey("HKCR\\CLSID\\{X}"));
    r.removeValue("HKCR\\CLSID\\{X}\\ProgID");
    EXPECT_FALSE(r.hasKey("HKCR\\CLSID\\{X}"));
    // HKCR\CLSID held nothing but {X}, so it disappears along with {X}.
    EXPECT_FALSE(r.hasKey("HKCR\\CLSID"));
    // keys() lists only stored keys, not parents such as HKCR.
    EXPECT_EQ(r.keys(), std::vector<std::string>{"HKCR\\Other"});
}

TEST(Registry, FileUpdateCreatesFoldersAndMissingFileIsEmpty) {
    TempDir dir;
    // Neither folder a nor folder b exists yet; the update has to create both.
    const std::string path = (dir.path / "a" / "b" / "registry").string();
    EXPECT_TRUE(loadRegistry(path).empty());
    updateRegistry(path, [](Registry& r) { r.setValue("HKCR\\K", "", "v1"); });
    updateRegistry(path, [](Registry& r) { r.setValue("HKCR\\L", "", "v2"); });
    Registry r = loadRegistry(path);
    EXPECT_EQ(r.value("HKCR\\K"), "v1");
    EXPECT_EQ(r.value("HKCR\\L"), "v2");
    // The file holds the header, then the keys in sorted order, each with its default value
    // written as @.
    EXPECT_EQ(readFile(path), "ZENTU-REGISTRY 1\n[HKCR\\K]\n@=v1\n[HKCR\\L]\n@=v2\n");
    // Only the file and its lock remain: no temporary files left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path / "a" / "b"), fs::directory_iterator()), 2);
}

TEST(Registry, FailedUpdateLeavesTheFileAsItWas) {
    TempDir dir;
    const std::string path = (dir.path / "registry").string();
    updateRegistry(path, [](Registry& r) { r.setValue("HKCR\\K", "", "v1"); });
    const std::string before = readFile(path);
    // A key name containing brackets cannot be written, so the update throws before replacing the
    // file.
    EXPECT_THROW(updateRegistry(path, [](Registry& r) { r.setValue("HKCR\\[bad]", "", "x"); }), RegistryError);
    EXPECT_EQ(readFile(path), before);
    std::ofstream(path) << "garbage\n";
    EXPECT_THROW(loadRegistry(path), RegistryError);
    // Even an update that changes nothing fails on a corrupt file instead of rewriting it as an
    // empty registry.
    EXPECT_THROW(updateRegistry(path, [](Registry&) {}), RegistryError);
    EXPECT_EQ(readFile(path), "garbage\n");
}

TEST(Registry, PathFromEnvironment) {
    const char* saved = std::getenv("ZENTU_REGISTRY");
    std::string keep = saved ? saved : "";
    ::setenv("ZENTU_REGISTRY", "/x/registry", 1);
    EXPECT_EQ(registryPath(), "/x/registry");
    ::unsetenv("ZENTU_REGISTRY");
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    // With ZENTU_REGISTRY unset, the path falls back to XDG_CONFIG_HOME.
    EXPECT_EQ(registryPath(), "/cfg/zentu/registry");
    // Restores ZENTU_REGISTRY only when it was set before the test.
    if (saved) ::setenv("ZENTU_REGISTRY", keep.c_str(), 1);
}
