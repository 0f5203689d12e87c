// zentu.dll through its exported entry points and real COM interfaces, the
// way the system's COM runtime and its clients reach it: class factories,
// the unload check, wrapper identity, argument conversion and by-reference
// write-back, for what scripts cannot show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/class_ids.h"

#include "platform/com/win32_api.h"

namespace {

using zentu::com::toWindows;
namespace classid = zentu::classid;

// Loads the DLL once by name and looks up its two COM exports; the members stay null when loading
// or lookup fails, and SetUp reports that.
struct Library {
  HMODULE module = LoadLibraryW(L"zentu.dll");  // beside this program
  HRESULT(STDAPICALLTYPE* getClassObject)(REFCLSID, REFIID, void**) = nullptr;
  HRESULT(STDAPICALLTYPE* canUnloadNow)() = nullptr;
  Library() {
    if (!module) return;
    getClassObject = reinterpret_cast<decltype(getClassObject)>(GetProcAddress(module, "DllGetClassObject"));
    canUnloadNow = reinterpret_cast<decltype(canUnloadNow)>(GetProcAddress(module, "DllCanUnloadNow"));
  }
};

// A single instance serves the whole run, so every test shares the loaded module and its object
// counts.
Library& library() {
  static Library lib;
  return lib;
}

class ComServer : public ::testing::Test {
 protected:
  // Initialises COM for the thread once, before the suite runs.
  static void SetUpTestSuite() { CoInitialize(nullptr); }
  void SetUp() override {
    ASSERT_NE(library().module, nullptr) << "zentu.dll did not load";
    ASSERT_NE(library().getClassObject, nullptr);
    ASSERT_NE(library().canUnloadNow, nullptr);
  }

  // Returns an IDispatch that the caller must Release, or null when no factory came back; the
  // factory reference is released before returning.
  IDispatch* create(const classid::ClassIdentity& identity) {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(library().getClassObject(toWindows(identity.clsid), IID_IClassFactory,
                                       reinterpret_cast<void**>(&factory)), S_OK);
    if (!factory) return nullptr;
    IDispatch* object = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object)), S_OK);
    factory->Release();
    return object;
  }

  static DISPID idOf(IDispatch* object, const wchar_t* name) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    // Each name is expected to resolve, and a failure is reported together with the name.
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << name;
    return id;
  }

  // Calls a member with arguments given first to last.
  static HRESULT call(IDispatch* object, const wchar_t* name, std::vector<VARIANT> arguments, VARIANT* result,
                      WORD flags = DISPATCH_METHOD) {
    // DISPPARAMS lists arguments last first, so the given order is reversed.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    DISPID put = DISPID_PROPERTYPUT;
    // A property write marks its only argument as the named DISPID_PROPERTYPUT value, which is the
    // one named argument Invoke accepts.
    if (flags == DISPATCH_PROPERTYPUT) {
      params.rgdispidNamedArgs = &put;
      params.cNamedArgs = 1;
    }
    // The result is initialised so that the caller may read it even when the call fails.
    if (result) VariantInit(result);
    return object->Invoke(idOf(object, name), IID_NULL, 0, flags, &params, result, nullptr, nullptr);
  }

  static VARIANT i4(LONG v) {
    VARIANT r;
    VariantInit(&r);
    V_VT(&r) = VT_I4;
    V_I4(&r) = v;
    return r;
  }
};

TEST_F(ComServer, HandsOutFactoriesOnlyForItsClasses) {
  const ::GUID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  // The out pointer starts non-null, so the check shows that a refused request clears it.
  void* factory = reinterpret_cast<void*>(1);
  EXPECT_EQ(library().getClassObject(unknown, IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(factory, nullptr);
}

TEST_F(ComServer, MayUnloadOnlyWhenNoObjectLives) {
  // This holds only if no earlier test left an object alive.
  ASSERT_EQ(library().canUnloadNow(), S_OK);
  IDispatch* device = create(classid::AccessControlUdp);
  ASSERT_NE(device, nullptr);
  // While an object is alive, the library refuses to unload until it is released.
  EXPECT_EQ(library().canUnloadNow(), S_FALSE);
  device->Release();  // its member value objects go with it
  EXPECT_EQ(library().canUnloadNow(), S_OK);

  IClassFactory* factory = nullptr;
  ASSERT_EQ(library().getClassObject(toWindows(classid::DateTime.clsid), IID_IClassFactory,
                                     reinterpret_cast<void**>(&factory)), S_OK);
  // A server lock keeps the library loaded with no objects alive, until the lock is released.
  factory->LockServer(TRUE);
  EXPECT_EQ(library().canUnloadNow(), S_FALSE);
  factory->LockServer(FALSE);
  EXPECT_EQ(library().canUnloadNow(), S_OK);
}

TEST_F(ComServer, OneWrapperPerObject) {
  IDispatch* clock = create(classid::DateTimeWeek);
  ASSERT_NE(clock, nullptr);
  IUnknown* first = nullptr;
  IUnknown* second = nullptr;
  ASSERT_EQ(clock->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&first)), S_OK);
  ASSERT_EQ(clock->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&second)), S_OK);
  // Two queries for IUnknown give the same pointer, showing one wrapper per object.
  EXPECT_EQ(first, second);
  // The class's own dispatch interface is answered by the same object.
  IDispatch* own = nullptr;
  // The class's own interface ID is answered by the same wrapper, not by a separate object.
  EXPECT_EQ(clock->QueryInterface(toWindows(classid::DateTimeWeek.iid), reinterpret_cast<void**>(&own)), S_OK);
  EXPECT_EQ(static_cast<IUnknown*>(own), first);
  own->Release();
  first->Release();
  second->Release();
  clock->Release();
  // Once every reference is released the wrapper is gone, and the library may unload.
  EXPECT_EQ(library().canUnloadNow(), S_OK);
}

TEST_F(ComServer, NamesWithoutRegardToCaseAndNoNamedArguments) {
  IDispatch* clock = create(classid::DateTime);
  ASSERT_NE(clock, nullptr);
  // Name lookup ignores case.
  EXPECT_EQ(idOf(clock, L"YEAR"), idOf(clock, L"year"));
  DISPID id = 0;
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"NoSuchMember")};
  EXPECT_EQ(clock->GetIDsOfNames(IID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  VARIANT value = i4(26);
  DISPID named = 7;
  // One named argument with DISPID 7 on a method call is refused, because only a property write
  // may carry a named argument.
  DISPPARAMS params{&value, &named, 1, 1};
  EXPECT_EQ(clock->Invoke(idOf(clock, L"Year"), IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
            DISP_E_NONAMEDARGS);
  clock->Release();
}

TEST_F(ComServer, WritesBackThroughTypedAndVariantReferences) {
  IDispatch* device = create(classid::AccessControlUdp);
  ASSERT_NE(device, nullptr);
  // Not connected: the counters are written as 0 and the call gives false.
  LONG typed = 17;
  VARIANT variable = i4(18);
  VARIANT byTyped, byVariant;
  // This is a typed reference to a LONG, so the write converts the member's value to VT_I4.
  V_VT(&byTyped) = VT_BYREF | VT_I4;
  V_I4REF(&byTyped) = &typed;
  // This is a reference to a whole VARIANT, so the write replaces it with the member's value and
  // type.
  V_VT(&byVariant) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&byVariant) = &variable;
  VARIANT result;
  ASSERT_EQ(call(device, L"ReadAddDel", {i4(1), i4(1), byTyped, byVariant}, &result), S_OK);
  EXPECT_EQ(V_VT(&result), VT_BOOL);
  EXPECT_EQ(V_BOOL(&result), VARIANT_FALSE);
  EXPECT_EQ(typed, 0);
  // The variant variable takes the type the member wrote, UI4, instead of keeping I4.
  EXPECT_EQ(V_VT(&variable), VT_UI4);
  EXPECT_EQ(V_UI4(&variable), 0u);

  // A by-reference argument of a by-value member is read, never written.
  LONG address = 5;
  VARIANT byAddress;
  V_VT(&byAddress) = VT_BYREF | VT_I4;
  V_I4REF(&byAddress) = &address;
  // ReadVersion takes its argument by value, so the reference is read but address keeps the value
  // 5.
  ASSERT_EQ(call(device, L"ReadVersion", {byAddress}, &result), S_OK);
  EXPECT_EQ(V_VT(&result), VT_I2);
  EXPECT_EQ(V_I2(&result), -1);
  EXPECT_EQ(address, 5);
  device->Release();
}

TEST_F(ComServer, ConvertsTheNumberTypesOfClientsAndArrays) {
  IDispatch* holder = create(classid::ACEmployee);
  ASSERT_NE(holder, nullptr);
  struct Case {
    VARTYPE type;
    double value;
    double want;
  } cases[] = {{VT_UI1, 200, 200}, {VT_R4, 3.0, 3}, {VT_CY, 7, 7}, {VT_I8, 3000123456.0, 3000123456.0},
               {VT_UI4, 4000000000.0, 4000000000.0}};
  for (const Case& c : cases) {
    VARIANT given;
    VariantInit(&given);
    V_VT(&given) = VT_R8;
    V_R8(&given) = c.value;
    ASSERT_EQ(VariantChangeType(&given, &given, 0, c.type), S_OK);
    ASSERT_EQ(call(holder, L"CardNo", {given}, nullptr, DISPATCH_PROPERTYPUT), S_OK) << c.type;
    VARIANT back;
    ASSERT_EQ(call(holder, L"CardNo", {}, &back, DISPATCH_PROPERTYGET), S_OK);
    // The property is expected to read back as VT_R8 in every case.
    EXPECT_EQ(V_VT(&back), VT_R8);
    EXPECT_EQ(V_R8(&back), c.want) << c.type;
  }
  holder->Release();

  // An array of keys as a SAFEARRAY of VARIANTs reaches the member (no link: false, no error).
  IDispatch* device = create(classid::AccessControlUdp);
  SAFEARRAYBOUND bound{2, 0};
  // SafeArrayCreate zero-fills the array, so only index 0 is set and the second element stays
  // VT_EMPTY.
  SAFEARRAY* keys = SafeArrayCreate(VT_VARIANT, 1, &bound);
  LONG index = 0;
  VARIANT key = i4(1);
  SafeArrayPutElement(keys, &index, &key);
  VARIANT array;
  V_VT(&array) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(&array) = keys;
  VARIANT result;
  EXPECT_EQ(call(device, L"DeleteRecord", {i4(1), i4(1), array}, &result), S_OK);
  EXPECT_EQ(V_BOOL(&result), VARIANT_FALSE);
  // The test still owns the array, since Invoke only read it.
  SafeArrayDestroy(keys);
  device->Release();
}

TEST_F(ComServer, ReturnedObjectsComeBackRecognised) {
  IDispatch* clock = create(classid::DateTimeWeek);
  IDispatch* device = create(classid::AccessControlUdp);
  ASSERT_TRUE(clock && device);
  VARIANT object;
  V_VT(&object) = VT_DISPATCH;
  V_DISPATCH(&object) = clock;
  VARIANT result;
  // Not connected, so false either way; a type error would mean the object was not recognised.
  EXPECT_EQ(call(device, L"UpdateTime", {i4(1), object}, &result), S_OK);
  EXPECT_EQ(V_VT(&result), VT_BOOL);
  clock->Release();
  device->Release();
  // Passing the wrapper as an argument left no extra reference behind.
  EXPECT_EQ(library().canUnloadNow(), S_OK);
}

}  // namespace
