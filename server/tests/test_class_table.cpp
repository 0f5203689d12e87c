// A test-only server library: two small classes that exercise every argument
// and result type the automation layer supports, independent of the product
// classes. Not installed; used by the runtime, regsvr and Python tests.
#include "platform/automation/coerce.h"
#include "server/server_frame.h"

namespace zentu::server {

namespace {

using namespace automation;

// The first GUID is the class id the tests look up as kSampleClsid; the second GUID is a separate
// value.
constexpr classid::ClassIdentity kSample{"Zentu.Test.Sample",
    {0x3D1C2A10u, 0x5B6Eu, 0x4F70u, {0x9A, 0x11, 0x20, 0x33, 0x44, 0x55, 0x66, 0x01}},
    {0x3D1C2A10u, 0x5B6Eu, 0x4F70u, {0x9A, 0x11, 0x20, 0x33, 0x44, 0x55, 0x66, 0x02}}};
constexpr classid::ClassIdentity kChild{"Zentu.Test.Child",
    {0x3D1C2A10u, 0x5B6Eu, 0x4F70u, {0x9A, 0x11, 0x20, 0x33, 0x44, 0x55, 0x66, 0x03}},
    {0x3D1C2A10u, 0x5B6Eu, 0x4F70u, {0x9A, 0x11, 0x20, 0x33, 0x44, 0x55, 0x66, 0x04}}};

class Child final : public DispatchObject {
public:
    // The table is built once, on first use, and shared by all Child objects. Value reads and
    // writes value_ through the getter and setter pair.
    static const MemberTable& members() {
        static const MemberTable t = MemberTable::Builder<Child>(kChild.iid, kChild.progId)
            .property("Value", &Child::value, &Child::setValue)
            .build();
        return t;
    }
    const MemberTable& memberTable() const override { return members(); }
    int32_t value() const { return value_; }
    void setValue(int32_t v) { value_ = v; }

private:
    int32_t value_ = 0;
};

class Sample final : public DispatchObject {
public:
    static const MemberTable& members() {
        // Member ids follow the order of the builder calls starting at 1, so reordering these
        // lines changes ids that flat clients use; the tests expect Join to be 13.
        static const MemberTable t = MemberTable::Builder<Sample>(kSample.iid, kSample.progId)
            .property("Name", &Sample::name, &Sample::setName)
            .property("Count", &Sample::count, &Sample::setCount)
            .property("Ratio", &Sample::ratio, &Sample::setRatio)
            .property("Flag", &Sample::flag, &Sample::setFlag)
            .readOnly("State", &Sample::state)
            .writeOnly("Secret", &Sample::setSecret)
            .method("Add", &Sample::add)
            .method("Fill", &Sample::fill)
            .method("Child", &Sample::child)
            .method("Accept", &Sample::accept)
            .method("Nothing", &Sample::nothing)
            .method("Echo", &Sample::echo)
            .method("Join", &Sample::join)
            .build();
        return t;
    }
    const MemberTable& memberTable() const override { return members(); }

    std::string name() const { return name_; }
    void setName(const std::string& v) { name_ = v; }
    int16_t count() const { return count_; }
    void setCount(int16_t v) { count_ = v; }
    double ratio() const { return ratio_; }
    void setRatio(double v) { ratio_ = v; }
    bool flag() const { return flag_; }
    void setFlag(bool v) { flag_ = v; }
    // This is a constant. Because State is registered read-only, a write fails with
    // E_PROPERTY_READONLY, and reading Secret fails with E_PROPERTY_WRITEONLY.
    int16_t state() const { return 7; }
    void setSecret(const Variant&) {}
    // a is a short, so a first argument such as 70000 fails to convert before add runs; b accepts
    // the full long range.
    int32_t add(int16_t a, int32_t b) { return a + b; }
    bool fill(int32_t value, Variant& out) {
        // The value is stored as unsigned, so the caller's by-reference variant ends up as UI4: 9
        // becomes UI4 9.
        out = Variant(uint32_t(value));
        return true;
    }
    // The same member object every time, as device objects hand out theirs.
    DispatchRef child() { return DispatchRef(child_.get()); }
    // The result is true only when the object is a Child, so passing a Sample gives false.
    bool accept(IDispatch* object) { return dispatchCast<Child>(object) != nullptr; }
    DispatchRef nothing() { return {}; }
    // Dereferencing returns the value itself when the argument arrives by reference.
    Variant echo(const Variant& v) { return v.dereferenced(); }
    // Elements of a one-dimensional array, as text joined by commas.
    std::string join(const Variant& v) {
        const Variant& a = v.dereferenced();
        // A non-array such as 5, or an array with more than one dimension, throws
        // DISP_E_TYPEMISMATCH.
        if (!a.isArray() || a.array().dimensions() != 1) throw AutomationError(DISP_E_TYPEMISMATCH);
        std::string out;
        for (const Variant& e : a.array().elements) {
            std::u16string text;
            // Any element that cannot become text fails the whole call. An empty array returns an
            // empty string.
            if (failed(toText(e, text))) throw AutomationError(DISP_E_TYPEMISMATCH);
            if (!out.empty()) out += ',';
            out += utf16ToUtf8(text);
        }
        return out;
    }

private:
    std::string name_;
    int16_t count_ = 0;
    double ratio_ = 0;
    bool flag_ = false;
    // Each Sample creates its one Child here; child() hands out this same object.
    ComPtr<Child> child_ = makeObject<Child>();
};


// The frame registers and creates exactly these two entries; registration writes five keys for
// each.
const ClassEntry kClasses[] = {
    {&kSample, &construct<Sample>},
    {&kChild, &construct<Child>},
};
}  // namespace

// The server frame reads this table for registration and creation.
std::span<const ClassEntry> classTable() { return kClasses; }

}  // namespace zentu::server
