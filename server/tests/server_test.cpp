// The server frame end to end: registration through the entry points and
// zentu-regsvr, creation through the runtime, the unload rule, and the flat C
// interface, all against a registry file of the test's own.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>

#include "platform/automation/server_entry.h"
#include "zentu/client.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/runtime.h"
#include "zentu/runtime.h"
#include "server/class_ids.h"

using namespace zentu::automation;
namespace fs = std::filesystem;
namespace client = zentu::client;
namespace runtime = zentu::runtime;

namespace {

// These are the same numbers as the class id of kSample in the test class table. Its text form is
// the braced string checked in the registration test.
const CLSID kSampleClsid{0x3D1C2A10u, 0x5B6Eu, 0x4F70u, {0x9A, 0x11, 0x20, 0x33, 0x44, 0x55, 0x66, 0x01}};

// A missing file gives an empty string, because the unopened stream yields no characters.
std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A library loaded directly, as zentu-regsvr does.
struct Library {
    void* handle;
    // handle is null when loading fails; the tests check it with dlerror.
    explicit Library(const char* path) : handle(::dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() { if (handle) ::dlclose(handle); }
    // The result is null when the symbol is absent.
    template <class F> F entry(const char* name) { return reinterpret_cast<F>(::dlsym(handle, name)); }
    HRESULT registerServer() { return entry<DllRegisterServerFn>("DllRegisterServer")(); }
    HRESULT unregisterServer() { return entry<DllUnregisterServerFn>("DllUnregisterServer")(); }
};

// Each test gets a fresh temporary folder, and both registry environment variables point into it.
// Neither registry file exists when a test starts.
class ServerTest : public ::testing::Test {
protected:
    fs::path dir;
    std::string registry;
    std::string systemRegistry;

    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer.
        std::string templ = (fs::temp_directory_path() / "zentu-server-XXXXXX").string();
        dir = ::mkdtemp(templ.data());
        registry = (dir / "registry").string();
        systemRegistry = (dir / "etc" / "registry").string();
        ::setenv("ZENTU_REGISTRY", registry.c_str(), 1);
        ::setenv("ZENTU_SYSTEM_REGISTRY", systemRegistry.c_str(), 1);
    }
    void TearDown() override {
        // Unloads libraries that the runtime loaded for objects that no longer exist, before the
        // folder holding their registry is removed.
        runtime::freeUnusedLibraries();
        ::unsetenv("ZENTU_REGISTRY");
        ::unsetenv("ZENTU_SYSTEM_REGISTRY");
        fs::remove_all(dir);
    }
    void registerTestServer() {
        Library lib(ZENTU_TESTSERVER_PATH);
        ASSERT_TRUE(lib.handle) << ::dlerror();
        ASSERT_EQ(lib.registerServer(), S_OK);
    }
    // Runs a command line; returns exit status and its standard output and error.
    static int run(const std::string& command, std::string& output) {
        // Standard error is redirected into the pipe, so the captured output holds both streams.
        FILE* p = ::popen((command + " 2>&1").c_str(), "r");
        output.clear();
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) output.append(buffer, n);
        int status = ::pclose(p);
        // A command ended by a signal reports -1, not an exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

}  // namespace

TEST_F(ServerTest, RegistrationWritesExactlyTheEntriesAndIsRepeatable) {
    {
        // This key belongs to no server. It must survive both registration and unregistration,
        // which shows that each touches only its own keys.
        zentu::registry::updateRegistry(registry, [](auto& r) { r.setValue("HKCR\\Unrelated", "", "stays"); });
    }
    registerTestServer();
    const std::string once = readFile(registry);
    auto r = zentu::registry::loadRegistry(registry);
    const std::string lib = fs::canonical(ZENTU_TESTSERVER_PATH).string();
    const std::string clsid = "{3D1C2A10-5B6E-4F70-9A11-203344556601}";
    EXPECT_EQ(r.value("HKCR\\Zentu.Test.Sample"), "Zentu.Test.Sample");
    EXPECT_EQ(r.value("HKCR\\Zentu.Test.Sample\\CLSID"), clsid);
    EXPECT_EQ(r.value("HKCR\\CLSID\\" + clsid), "Zentu.Test.Sample");
    EXPECT_EQ(r.value("HKCR\\CLSID\\" + clsid + "\\ProgID"), "Zentu.Test.Sample");
    EXPECT_EQ(r.value("HKCR\\CLSID\\" + clsid + "\\InProcServer32"), lib);
    // The expected count is 1 + 2 * 5 = 11: the unrelated key plus five keys for each of Sample
    // and Child.
    EXPECT_EQ(r.keys().size(), 1u + 2u * 5u);  // the unrelated key and five keys per class

    registerTestServer();
    // Registering again must leave the file byte for byte the same, not merely equal in content.
    EXPECT_EQ(readFile(registry), once);

    Library l(ZENTU_TESTSERVER_PATH);
    ASSERT_EQ(l.unregisterServer(), S_OK);
    r = zentu::registry::loadRegistry(registry);
    // Only the pre-existing key remains, so every key that registration added is gone.
    EXPECT_EQ(r.keys(), std::vector<std::string>{"HKCR\\Unrelated"});
}

TEST_F(ServerTest, RegistrationReportsARegistryItCannotWrite) {
    // A file that does not parse makes both entry points fail with REGDB_E_WRITEREGDB, and neither
    // may rewrite the file.
    std::ofstream(registry) << "garbage\n";
    Library lib(ZENTU_TESTSERVER_PATH);
    EXPECT_EQ(lib.registerServer(), REGDB_E_WRITEREGDB);
    EXPECT_EQ(lib.unregisterServer(), REGDB_E_WRITEREGDB);
    EXPECT_EQ(readFile(registry), "garbage\n");
}

TEST_F(ServerTest, CreatesByProgIdAndDrivesMembersByName) {
    registerTestServer();
    client::Object o = client::create("Zentu.Test.Sample");
    o.set("name", 12);
    // Member names match without regard to case. The integer 12 written to the string property
    // reads back as "12".
    EXPECT_EQ(o.get("NAME").toString(), "12");
    o.set("Count", "300");
    // The string "300" is converted to the short type of Count, so it reads back as I2.
    EXPECT_EQ(o.get("Count").type(), VT::I2);
    EXPECT_EQ(o.get("Count").toInt(), 300);
    // "3" converts to the short a as 3, and 4.5 converts to the long b as 4, so the sum is 7.
    EXPECT_EQ(o.call("Add", {"3", 4.5}).toInt(), 7);  // 4.5 rounds to even

    Variant out;
    // Fill writes through the by-reference argument and converts 9 to a UI4.
    EXPECT_TRUE(o.call("Fill", {9, Variant::byRef(out)}).toBool());
    EXPECT_EQ(out.type(), VT::UI4);
    EXPECT_EQ(out.ui4(), 9u);

    client::Object child = o.call("Child").toObject();
    child.set("Value", 5);
    EXPECT_EQ(o.call("Child").toObject().get("Value").toInt(), 5);  // the same member object
    // Accept is true only for a Child; passing the Sample itself gives false.
    EXPECT_TRUE(o.call("Accept", {child}).toBool());
    EXPECT_FALSE(o.call("Accept", {o}).toBool());
    // Nothing returns a null dispatch pointer, which becomes an empty object.
    EXPECT_FALSE(o.call("Nothing").toObject());
}

TEST_F(ServerTest, CallErrorsAreResultCodes) {
    registerTestServer();
    client::Object o = client::create("Zentu.Test.Sample");
    struct {
        const char* member;
        uint16_t flags;
        std::vector<Variant> args;
        HRESULT hr;
    } cases[] = {
        {"State", DISPATCH_PROPERTYPUT, {1}, E_PROPERTY_READONLY},
        {"Secret", DISPATCH_PROPERTYGET, {}, E_PROPERTY_WRITEONLY},
        {"Add", DISPATCH_METHOD, {1}, DISP_E_BADPARAMCOUNT},
        {"Add", DISPATCH_METHOD, {"x", 1}, DISP_E_TYPEMISMATCH},
        {"Add", DISPATCH_METHOD, {"70000", 1}, DISP_E_OVERFLOW},
        {"Join", DISPATCH_METHOD, {5}, DISP_E_TYPEMISMATCH},
        {"NoSuchMember", DISPATCH_METHOD, {}, DISP_E_UNKNOWNNAME},
    };
    // invoke returns the failure code instead of throwing. In the table, 70000 does not fit Add's
    // short first parameter, and Join rejects a plain integer because it is not an array.
    for (auto& c : cases) EXPECT_EQ(o.invoke(c.member, c.flags, c.args, nullptr), c.hr) << c.member;
    // State always reads 7, so the rejected write above changed nothing.
    EXPECT_EQ(o.get("State").toInt(), 7);
    try {
        o.set("State", 1);
        ADD_FAILURE() << "read-only property written";
    } catch (const client::Error& e) {
        EXPECT_EQ(e.hresult(), E_PROPERTY_READONLY);
    }
    // The thrown errors say which argument failed and why.
    struct {
        std::function<void()> call;
        std::string message;
    } said[] = {
        {[&] { o.call("Add", {1, "x"}); }, "calling Add: argument 2: cannot convert 'x' to long"},
        {[&] { o.call("Add", {70000, 1}); }, "calling Add: argument 1: cannot convert 70000 to short (out of range)"},
        {[&] { o.call("Add", {1}); }, "calling Add: takes 2 arguments, given 1"},
        {[&] { o.set("Count", "many"); }, "writing Count: value: cannot convert 'many' to short"},
        {[&] { o.call("Frobnicate", {}); }, "calling Frobnicate: no such member"},
    };
    for (auto& c : said) {
        try {
            c.call();
            ADD_FAILURE() << c.message;
        } catch (const client::Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST_F(ServerTest, UnknownClassesAndRegistryFaults) {
    DispatchRef object;
    // No registry file at all: nothing is registered.
    EXPECT_EQ(runtime::createObject("Zentu.Test.Sample", object), REGDB_E_CLASSNOTREG);
    registerTestServer();
    EXPECT_EQ(runtime::createObject("Zentu.NoSuchClass", object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(runtime::createObject(CLSID{1, 2, 3, {4}}, object), REGDB_E_CLASSNOTREG);
    // Registered to a library that does not have the class.
    const CLSID stray{9, 9, 9, {9}};
    // The registry points this unknown class id at the test library, which does not implement it.
    // Both the runtime and the library's own entry point report CLASS_E_CLASSNOTAVAILABLE.
    zentu::registry::updateRegistry(registry, [&](auto& r) {
        r.setValue("HKCR\\CLSID\\" + formatGuid(stray) + "\\InProcServer32", "",
                   fs::canonical(ZENTU_TESTSERVER_PATH).string());
    });
    EXPECT_EQ(runtime::createObject(stray, object), CLASS_E_CLASSNOTAVAILABLE);
    Library lib(ZENTU_TESTSERVER_PATH);
    void* factory = nullptr;
    EXPECT_EQ(lib.entry<DllGetClassObjectFn>("DllGetClassObject")(&stray, &IID_IClassFactory, &factory),
              CLASS_E_CLASSNOTAVAILABLE);
    // The factory stays null on failure.
    EXPECT_EQ(factory, nullptr);
    // A library path that does not load.
    zentu::registry::updateRegistry(registry, [&](auto& r) {
        r.setValue("HKCR\\CLSID\\" + formatGuid(stray) + "\\InProcServer32", "", (dir / "missing.so").string());
    });
    EXPECT_EQ(runtime::createObject(stray, object), CO_E_DLLNOTFOUND);
    // The message names both the library path and the registry file that pointed to it.
    EXPECT_NE(runtime::lastError().find((dir / "missing.so").string() + " (registered in " + registry + ")"),
              std::string::npos) << runtime::lastError();
    // A corrupt file is an error of its own, with the file named.
    std::ofstream(registry) << "garbage\n";
    // A corrupt file gives REGDB_E_READREGDB, a separate code from "not registered".
    EXPECT_EQ(runtime::createObject("Zentu.Test.Sample", object), REGDB_E_READREGDB);
    EXPECT_NE(runtime::lastError().find(registry), std::string::npos) << runtime::lastError();
    // After all these failures, no object was ever handed out.
    EXPECT_FALSE(object);
}

TEST_F(ServerTest, SystemRegistryIsReadAfterTheUsers) {
    DispatchRef object;
    std::string out;
    // Neither file exists: the error names both.
    EXPECT_EQ(runtime::createObject("Zentu.Test.Sample", object), REGDB_E_CLASSNOTREG);
    // The search order is visible in the message: the user's file first, then the system file.
    EXPECT_NE(runtime::lastError().find(registry + " (no such file) or " + systemRegistry + " (no such file)"),
              std::string::npos) << runtime::lastError();
    // zentu-regsvr --system writes the system-wide file, which serves a user who has none.
    ASSERT_EQ(run(std::string(ZENTU_REGSVR_PATH) + " --system " + ZENTU_TESTSERVER_PATH, out), 0) << out;
    EXPECT_NE(out.find(systemRegistry), std::string::npos) << out;
    // Only the system file is written, and the user's file is not created.
    EXPECT_FALSE(fs::exists(registry));
    EXPECT_EQ(runtime::createObject("Zentu.Test.Sample", object), S_OK);
    object.reset();
    // The user's entry comes first, even one naming a library that has gone.
    zentu::registry::updateRegistry(registry, [&](auto& r) {
        // A user entry for the same class id shadows the working system entry. The lookup does not
        // fall back to the system file when the user's library is missing.
        r.setValue("HKCR\\CLSID\\" + formatGuid(kSampleClsid) + "\\InProcServer32", "", (dir / "moved.so").string());
    });
    EXPECT_EQ(runtime::createObject("Zentu.Test.Sample", object), CO_E_DLLNOTFOUND);
    EXPECT_NE(runtime::lastError().find((dir / "moved.so").string() + " (registered in " + registry + ")"),
              std::string::npos) << runtime::lastError();
    ASSERT_EQ(run(std::string(ZENTU_REGSVR_PATH) + " --system -u " + ZENTU_TESTSERVER_PATH, out), 0) << out;
    // Unregistering from the system file leaves it empty.
    EXPECT_TRUE(zentu::registry::loadRegistry(systemRegistry).empty());
}

TEST_F(ServerTest, ServerOfAnotherVersionIsRefused) {
    std::string out;
    // zentu-regsvr registers the other version without complaint; the refusal happens only when
    // the runtime creates an object.
    ASSERT_EQ(run(std::string(ZENTU_REGSVR_PATH) + " " + ZENTU_NEXT_TESTSERVER_PATH, out), 0) << out;
    DispatchRef object;
    EXPECT_EQ(runtime::createObject("Zentu.Test.Sample", object), CO_E_ERRORINDLL);
    EXPECT_NE(runtime::lastError().find(fs::canonical(ZENTU_NEXT_TESTSERVER_PATH).string() + " (registered in " +
                                        registry + ") is a server library of another version"),
              std::string::npos) << runtime::lastError();
    // A refused library is not kept loaded.
    EXPECT_EQ(runtime::loadedLibraryCount(), 0u);
}

TEST_F(ServerTest, LibraryStaysLoadedWhileAnyObjectLives) {
    registerTestServer();
    // Opening the same path again reaches the library that the runtime already loaded, so its
    // unload check sees the runtime's objects.
    Library lib(ZENTU_TESTSERVER_PATH);  // a second handle, to ask the unload check directly
    auto canUnload = lib.entry<DllCanUnloadNowFn>("DllCanUnloadNow");
    EXPECT_EQ(canUnload(), S_OK);
    {
        client::Object child;
        {
            client::Object o = client::create("Zentu.Test.Sample");
            child = o.call("Child").toObject();
            // A live object keeps the library from unloading.
            EXPECT_EQ(canUnload(), S_FALSE);
        }
        // The parent is gone, the member object it handed out still lives.
        EXPECT_EQ(canUnload(), S_FALSE);
        runtime::freeUnusedLibraries();
        // The still-live child keeps the library loaded even through an explicit free.
        EXPECT_EQ(runtime::loadedLibraryCount(), 1u);
        // The child's Value is still 0, so it is a fresh member object.
        EXPECT_EQ(child.get("Value").toInt(), 0);
    }
    EXPECT_EQ(canUnload(), S_OK);
    // Server locks count as objects.
    void* p = nullptr;
    // Gets a class factory directly, outside the runtime.
    ASSERT_EQ(lib.entry<DllGetClassObjectFn>("DllGetClassObject")(&kSampleClsid, &IID_IClassFactory, &p), S_OK);
    auto* factory = static_cast<IClassFactory*>(p);
    factory->LockServer(true);
    EXPECT_EQ(canUnload(), S_FALSE);
    // A lock counts until it is released; after LockServer(false) the library may unload again.
    factory->LockServer(false);
    EXPECT_EQ(canUnload(), S_OK);
    runtime::freeUnusedLibraries();
    // With no objects and no locks left, the runtime's free unloads the library.
    EXPECT_EQ(runtime::loadedLibraryCount(), 0u);
}

TEST_F(ServerTest, RegsvrSaysWhatItDid) {
    const std::string lib = fs::canonical(ZENTU_TESTSERVER_PATH).string();
    std::string out;
    ASSERT_EQ(run(std::string(ZENTU_REGSVR_PATH) + " " + ZENTU_TESTSERVER_PATH, out), 0) << out;
    // The output is exactly one line, which names the canonical library path and the user's
    // registry file.
    EXPECT_EQ(out, "zentu-regsvr: registered " + lib + " in " + registry + "\n");
    // The Child class registers along with Sample.
    EXPECT_TRUE(zentu::registry::loadRegistry(registry).value("HKCR\\Zentu.Test.Child"));
    ASSERT_EQ(run(std::string(ZENTU_REGSVR_PATH) + " -u " + ZENTU_TESTSERVER_PATH, out), 0) << out;
    EXPECT_EQ(out, "zentu-regsvr: unregistered " + lib + " from " + registry + "\n");
    EXPECT_TRUE(zentu::registry::loadRegistry(registry).empty());

    // A bare file name in the current folder, and a relative path, register the full path.
    const fs::path libPath(lib);
    // Runs the tool from inside the library's folder, so a bare file name resolves there. The
    // relative form below also goes up and back into that same folder.
    const std::string inLibFolder = "cd '" + libPath.parent_path().string() + "' && " + ZENTU_REGSVR_PATH + " ";
    ASSERT_EQ(run(inLibFolder + libPath.filename().string(), out), 0) << out;
    // The canonical full path is registered, not the name as typed.
    EXPECT_EQ(out, "zentu-regsvr: registered " + lib + " in " + registry + "\n");
    ASSERT_EQ(run(inLibFolder + "-u ../" + libPath.parent_path().filename().string() + "/" +
                      libPath.filename().string(), out), 0) << out;
    EXPECT_EQ(out, "zentu-regsvr: unregistered " + lib + " from " + registry + "\n");

    struct {
        std::string args;
        int status;
        const char* says;
    } failures[] = {
        {"", 2, "no LIBRARY given"},
        {"-x " + lib, 2, "unknown option '-x'"},
        {lib + " " + lib, 2, "one LIBRARY only"},
        {(dir / "nothing.so").string(), 1, "cannot load"},
        {"/bin/sh", 1, "cannot load"},
    };
    for (auto& f : failures) {
        EXPECT_EQ(run(std::string(ZENTU_REGSVR_PATH) + " " + f.args, out), f.status) << f.args;
        EXPECT_NE(out.find(f.says), std::string::npos) << out;
    }
    std::ofstream(registry) << "garbage\n";
    // A corrupt user registry makes the tool exit with 1 and leave the file as it was.
    EXPECT_EQ(run(std::string(ZENTU_REGSVR_PATH) + " " + lib, out), 1);
    EXPECT_NE(out.find("corrupt registry file"), std::string::npos) << out;
    EXPECT_EQ(readFile(registry), "garbage\n");
}

TEST_F(ServerTest, FlatInterfaceCarriesStringsArraysAndReferences) {
    registerTestServer();
    zentu_object* o = nullptr;
    ASSERT_EQ(zentu_create_object("Zentu.Test.Sample", &o), 0) << zentu_last_error();
    int32_t join = 0, echo = 0, fill = 0;
    // Lookup ignores case. Ids follow the order of Sample's member table starting at 1, so Join,
    // the thirteenth member, is 13.
    ASSERT_EQ(zentu_find_member(o, "join", &join), 0);
    ASSERT_EQ(zentu_find_member(o, "Echo", &echo), 0);
    ASSERT_EQ(zentu_find_member(o, "Fill", &fill), 0);
    EXPECT_EQ(join, 13);
    int32_t kind = 0, argc = 0;
    // Null pointers skip the outputs the test does not need.
    ASSERT_EQ(zentu_describe_member(o, fill, &kind, nullptr, nullptr, &argc), 0);
    EXPECT_EQ(kind, ZENTU_MEMBER_METHOD);
    EXPECT_EQ(argc, 2);

    zentu_variant* array = zentu_variant_new();
    ASSERT_EQ(zentu_variant_set_array(array, ZENTU_VT_VARIANT, 1, 3), 0);
    zentu_variant_set_i4(zentu_variant_array_element(array, 0), 1);
    zentu_variant_set_r8(zentu_variant_array_element(array, 1), 2.5);
    zentu_variant_set_string(zentu_variant_array_element(array, 2), "three", 5);
    // An index past the three elements gives null rather than an element.
    EXPECT_EQ(zentu_variant_array_element(array, 3), nullptr);
    zentu_variant* result = zentu_variant_new();
    // Arguments are passed as an array of variant pointers plus a count.
    ASSERT_EQ(zentu_invoke(o, join, ZENTU_METHOD, &array, 1, result), 0);
    const char* text = nullptr;
    size_t length = 0;
    ASSERT_EQ(zentu_variant_get_string(result, &text, &length), 0);
    // The elements are joined as text: 1, then 2.5, then "three".
    EXPECT_EQ(std::string(text, length), "1,2.5,three");

    // A long string with an embedded zero survives the round trip.
    std::string big(200000, 'x');
    // The zero at offset 100 would cut a C string short; lengths travel explicitly, so all 200000
    // bytes come back.
    big[100] = '\0';
    zentu_variant* arg = zentu_variant_new();
    zentu_variant_set_string(arg, big.data(), big.size());
    ASSERT_EQ(zentu_invoke(o, echo, ZENTU_METHOD, &arg, 1, result), 0);
    ASSERT_EQ(zentu_variant_get_string(result, &text, &length), 0);
    EXPECT_EQ(std::string(text, length), big);

    zentu_variant* target = zentu_variant_new();
    zentu_variant* args[2] = {zentu_variant_new(), zentu_variant_new()};
    zentu_variant_set_string(args[0], "41", 2);
    // args[1] refers to target, so Fill converts "41" to 41 and writes it into target as a UI4.
    zentu_variant_set_byref(args[1], target);
    ASSERT_EQ(zentu_invoke(o, fill, ZENTU_METHOD, args, 2, result), 0);
    int64_t n = 0;
    ASSERT_EQ(zentu_variant_get_int(target, &n), 0);
    EXPECT_EQ(n, 41);
    EXPECT_EQ(zentu_variant_type(target), ZENTU_VT_UI4);
    // Fill takes two arguments, so a count of 1 is refused.
    EXPECT_EQ(zentu_invoke(o, fill, ZENTU_METHOD, args, 1, result), DISP_E_BADPARAMCOUNT);
    // 999 is beyond the thirteen member ids.
    EXPECT_EQ(zentu_invoke(o, 999, ZENTU_METHOD, nullptr, 0, result), DISP_E_MEMBERNOTFOUND);

    for (zentu_variant* v : {array, result, arg, target, args[0], args[1]}) zentu_variant_free(v);
    // The release returns the remaining reference count, 0 here.
    EXPECT_EQ(zentu_release(o), 0u);
    zentu_object* none = nullptr;
    EXPECT_EQ(zentu_create_object("Zentu.Nothing", &none), REGDB_E_CLASSNOTREG);
    // The error text names the ProgID that was not found.
    EXPECT_NE(std::string(zentu_last_error()).find("Zentu.Nothing"), std::string::npos);
}

// The product library: every class it holds registers, creates, and answers by name.
TEST_F(ServerTest, ProductLibraryClassesAreCreatable) {
    Library lib(ZENTU_LIBRARY_PATH);
    ASSERT_TRUE(lib.handle) << ::dlerror();
    ASSERT_EQ(lib.registerServer(), S_OK);
    auto r = zentu::registry::loadRegistry(registry);
    const zentu::classid::ClassIdentity* all[] = {
        &zentu::classid::AccessControlCom, &zentu::classid::AccessControlComDb, &zentu::classid::AccessControlUdp,
        &zentu::classid::AccessControlUdpDb, &zentu::classid::ACController, &zentu::classid::ACDoor,
        &zentu::classid::ACEmployee, &zentu::classid::ACHoliday, &zentu::classid::ACPermissions,
        &zentu::classid::ACRecord, &zentu::classid::ACTimeScale, &zentu::classid::Attendance,
        &zentu::classid::DateTime, &zentu::classid::DateTimeWeek, &zentu::classid::Patrol};
    size_t registered = 0;
    for (const auto* id : all) {
        // A class whose ProgID key is absent is skipped, and the count below still catches it.
        if (!r.value(std::string("HKCR\\") + id->progId)) continue;
        ++registered;
        client::Object o = client::create(id->progId);
        void* p = nullptr;
        // Each object answers to its own class's interface id.
        EXPECT_EQ(o.dispatch()->QueryInterface(id->iid, &p), S_OK) << id->progId;
        if (p) static_cast<IDispatch*>(p)->Release();
        MemberDescription d{};
        // Member id 1 must exist in every product class.
        EXPECT_EQ(o.dispatch()->DescribeMember(1, &d), S_OK) << id->progId;
    }
    // All fifteen are in the table once every class module is built.
    EXPECT_EQ(registered, std::size(all));
    ASSERT_EQ(lib.unregisterServer(), S_OK);
    EXPECT_TRUE(zentu::registry::loadRegistry(registry).empty());
}
