/*
 * Exercises DispatchObject's late-bound dispatch through a sample class whose member table uses
 * every builder form. The tests cover name lookup, property get and put, method calls with coerced
 * arguments, by-reference write-back, refusal codes, objects as arguments and results, interface
 * queries and the live object count. Call joins name lookup and Invoke so each case names its
 * member as text.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/automation/dispatch_object.h"
#include "platform/automation/object_count.h"

using namespace zentu::automation;

namespace {

// Sample's dispatch interface; QueryInterface answers it as well as the standard interfaces.
const IID kSampleIid{0x11111111u, 0x2222u, 0x3333u, {1, 2, 3, 4, 5, 6, 7, 8}};

class Sample : public DispatchObject {
public:
    // Built once on first use. The order of builder calls fixes the ids: Name 1, State 2, Secret
    // 3, Add 4, Fill 5, Self 6, Accept 7, Fail 8, Ratio 9.
    static const MemberTable& members() {
        static const MemberTable t = MemberTable::Builder<Sample>(kSampleIid)
            .property("Name", &Sample::name, &Sample::setName)
            .readOnly("State", &Sample::state)
            .writeOnly("Secret", &Sample::setSecret)
            .method("Add", &Sample::add)
            .method("Fill", &Sample::fill)
            .method("Self", &Sample::self)
            .method("Accept", &Sample::accept)
            .method("Fail", &Sample::fail)
            .property("Ratio", &Sample::ratio, &Sample::setRatio)
            .build();
        return t;
    }
    const MemberTable& memberTable() const override { return members(); }

    std::string name() const { return name_; }
    void setName(const std::string& v) { name_ = v; }
    int16_t state() const { return 7; }
    void setSecret(const Variant& v) { secret_ = v; }
    int32_t add(int16_t a, int32_t b) { return a + b; }
    // A Variant& parameter maps to VARIANT_REF, so the assignment lands in the caller's variant.
    bool fill(int32_t value, Variant& out) {
        out = Variant(uint32_t(value));
        return true;
    }
    // A DispatchRef result is a new reference to this same object.
    DispatchRef self() { return DispatchRef(this); }
    // An empty argument arrives as a null pointer, and dispatchCast then gives null.
    bool accept(IDispatch* other) { return dispatchCast<Sample>(other) != nullptr; }
    // The error's code becomes Invoke's result.
    void fail() { throw AutomationError(E_INVALIDARG); }
    double ratio() const { return ratio_; }
    void setRatio(double r) { ratio_ = r; }

    // Public so the tests can inspect what the write-only property stored.
    Variant secret_;

private:
    std::string name_;
    double ratio_ = 0;
};

struct Call {
    // makeObject adopts the first reference, so the object is released when the Call goes out of
    // scope.
    ComPtr<Sample> object = makeObject<Sample>();
    HRESULT invoke(const char* member, uint16_t flags, std::vector<Variant> args, Variant* result = nullptr) {
        // Unknown names give DISPID_UNKNOWN, and Invoke answers that id with
        // DISP_E_MEMBERNOTFOUND.
        DISPID id = object->memberTable().idOf(std::string_view(member));
        return object->Invoke(id, flags, args, result);
    }
};

}  // namespace

TEST(Dispatch, NamesMatchWithoutCaseAndIdsArePositions) {
    auto o = makeObject<Sample>();
    struct {
        const char16_t* name;
        DISPID id;
    } cases[] = {{u"Name", 1}, {u"name", 1}, {u"STATE", 2}, {u"secret", 3}, {u"ratio", 9}, {u"Nam", -1}, {u"", -1}};
    for (auto& c : cases) {
        DISPID id = 0;
        HRESULT hr = o->GetIDsOfNames(c.name, &id);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(hr, c.id > 0 ? S_OK : DISP_E_UNKNOWNNAME);
    }
}

TEST(Dispatch, PropertiesAndMethodsWithCoercedArguments) {
    Call c;
    Variant r;
    // An I4 12 is coerced to the BSTR property type, so Name reads back as text "12".
    ASSERT_EQ(c.invoke("Name", DISPATCH_PROPERTYPUT, {Variant(int32_t(12))}), S_OK);
    ASSERT_EQ(c.invoke("Name", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    EXPECT_EQ(r.utf8(), "12");
    // "3" becomes I2 3 and 2.5 becomes I4 2, so Add returns 5.
    ASSERT_EQ(c.invoke("Add", DISPATCH_METHOD, {Variant("3"), Variant(2.5)}, &r), S_OK);
    EXPECT_EQ(r.i4(), 5);  // 2.5 rounds to 2
    ASSERT_EQ(c.invoke("Ratio", DISPATCH_PROPERTYPUT, {Variant("0.25")}), S_OK);
    // Combined method and get flags still read the property.
    ASSERT_EQ(c.invoke("Ratio", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &r), S_OK);
    EXPECT_EQ(r.r8(), 0.25);
    // The Variant parameter receives the array as the caller gave it, so its lower bound of 1
    // survives.
    ASSERT_EQ(c.invoke("Secret", DISPATCH_PROPERTYPUT, {Variant(SafeArray::vector(VT::BSTR, 1, {Variant("a")}))}),
              S_OK);
    EXPECT_EQ(c.object->secret_.array().bounds[0].lower, 1);
}

TEST(Dispatch, ByReferenceArgumentsAreWrittenBack) {
    Call c;
    Variant out(int16_t(99));
    Variant r;
    // out starts as I2 99, and Fill replaces both its type and its value with UI4 5 through the
    // reference.
    ASSERT_EQ(c.invoke("Fill", DISPATCH_METHOD, {Variant(int32_t(5)), Variant::byRef(out)}, &r), S_OK);
    EXPECT_TRUE(r.boolean());
    EXPECT_EQ(out.ui4(), 5u);
    // A plain value for a by-reference argument is accepted; the write is dropped.
    EXPECT_EQ(c.invoke("Fill", DISPATCH_METHOD, {Variant(int32_t(5)), Variant(int32_t(0))}, &r), S_OK);
}

TEST(Dispatch, RefusalsGiveAutomationCodes) {
    struct {
        const char* member;
        uint16_t flags;
        std::vector<Variant> args;
        HRESULT hr;
    } cases[] = {
        {"State", DISPATCH_PROPERTYPUT, {Variant(int16_t(1))}, E_PROPERTY_READONLY},
        {"Secret", DISPATCH_PROPERTYGET, {}, E_PROPERTY_WRITEONLY},
        {"Add", DISPATCH_METHOD, {Variant(int16_t(1))}, DISP_E_BADPARAMCOUNT},
        {"Add", DISPATCH_METHOD, {Variant(int16_t(1)), Variant(int16_t(1)), Variant(int16_t(1))}, DISP_E_BADPARAMCOUNT},
        {"Add", DISPATCH_METHOD, {Variant("x"), Variant(int16_t(1))}, DISP_E_TYPEMISMATCH},
        {"Add", DISPATCH_METHOD, {Variant(int32_t(70000)), Variant(int16_t(1))}, DISP_E_OVERFLOW},
        {"Add", DISPATCH_PROPERTYPUT, {Variant(int16_t(1))}, DISP_E_MEMBERNOTFOUND},
        {"Name", DISPATCH_PROPERTYPUT, {}, DISP_E_BADPARAMCOUNT},
        {"Name", DISPATCH_PROPERTYGET, {Variant(int16_t(1))}, DISP_E_BADPARAMCOUNT},
        {"Name", DISPATCH_PROPERTYPUT, {Variant::null()}, DISP_E_TYPEMISMATCH},
        {"Fail", DISPATCH_METHOD, {}, E_INVALIDARG},
        {"Nothing", DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND},
    };
    for (auto& c : cases) {
        Call call;
        // Every case starts from a fresh object with Name set to "kept". The read afterwards shows
        // that a refused call leaves the object's state alone.
        call.invoke("Name", DISPATCH_PROPERTYPUT, {Variant("kept")});
        EXPECT_EQ(call.invoke(c.member, c.flags, c.args), c.hr) << c.member;
        Variant r;
        call.invoke("Name", DISPATCH_PROPERTYGET, {}, &r);
        EXPECT_EQ(r.utf8(), "kept") << c.member;
    }
}

TEST(Dispatch, ObjectsPassAsArgumentsAndResults) {
    Call c;
    Variant r;
    ASSERT_EQ(c.invoke("Self", DISPATCH_METHOD, {}, &r), S_OK);
    EXPECT_EQ(r.dispatch().get(), static_cast<IDispatch*>(c.object.get()));
    // r is copied into the argument vector before Invoke overwrites it with the result.
    ASSERT_EQ(c.invoke("Accept", DISPATCH_METHOD, {r}, &r), S_OK);
    EXPECT_TRUE(r.boolean());
    // An empty variant coerces to an empty object reference, so Accept sees null.
    ASSERT_EQ(c.invoke("Accept", DISPATCH_METHOD, {Variant()}, &r), S_OK);
    EXPECT_FALSE(r.boolean());
}

TEST(Dispatch, InterfacesAndLifetimeCount) {
    const int64_t before = liveObjectCount();
    // Created with plain new, so the test holds the constructor's single reference, and the count
    // has already risen.
    Sample* raw = new Sample;
    EXPECT_EQ(liveObjectCount(), before + 1);
    void* p = nullptr;
    // Each successful query adds a reference; after two of them the count is 3, so the releases
    // return 2, 1 and then 0.
    EXPECT_EQ(raw->QueryInterface(kSampleIid, &p), S_OK);
    EXPECT_EQ(p, static_cast<IDispatch*>(raw));
    EXPECT_EQ(raw->QueryInterface(IID_IUnknown, &p), S_OK);
    // A failed query nulls the out pointer and adds no reference.
    EXPECT_EQ(raw->QueryInterface(IID_IClassFactory, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(raw->Release(), 2u);
    EXPECT_EQ(raw->Release(), 1u);
    EXPECT_EQ(liveObjectCount(), before + 1);
    // The last release deletes the object and lowers the count back to its starting value.
    EXPECT_EQ(raw->Release(), 0u);
    EXPECT_EQ(liveObjectCount(), before);
    {
        // The lock alone keeps the count above zero, and its destructor restores it.
        ServerLock lock;
        EXPECT_FALSE(canUnloadNow());
    }
    EXPECT_EQ(liveObjectCount(), before);
}
