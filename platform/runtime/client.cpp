/*
 * Gives client code a way to use automation objects by member name. Value conversions go through
 * the shared coercion and throw Error when they fail. Object's get, set and call resolve the name
 * to an id, invoke it with the matching dispatch flag, and on failure throw an Error that joins
 * the action, the member name and describeCallFailure's explanation. invoke instead returns the
 * HRESULT unchanged. create makes an object from a ProgID and adds runtime::lastError to its
 * message.
 */
#include "zentu/client.h"

#include <iterator>

#include "platform/automation/coerce.h"
#include "platform/runtime/call_failure.h"
#include "platform/runtime/runtime.h"

namespace zentu::client {

using namespace automation;

namespace {

Variant converted(const Variant& v, VT type) {
    Variant out;
    HRESULT hr = coerce(v, type, out);
    // The message carries only the result's name, not the value or the target type.
    if (failed(hr)) throw Error(hr, std::string("cannot convert the value: ") + hresultName(hr));
    return out;
}

// The identifier of a member. Member names are short ASCII, so the UTF-16
// form the lookup takes is made on the stack rather than on the heap.
HRESULT memberId(IDispatch& object, std::string_view name, DISPID& id) {
    char16_t wide[64];
    // Names of at most 64 characters are widened byte by byte into the buffer. A non-ASCII byte
    // stops the loop early, leaving n short of the size, and the name then goes through full UTF-8
    // decoding.
    if (name.size() <= std::size(wide)) {
        size_t n = 0;
        for (; n < name.size() && static_cast<unsigned char>(name[n]) < 0x80; ++n) wide[n] = char16_t(name[n]);
        if (n == name.size()) return object.GetIDsOfNames(std::u16string_view(wide, n), &id);
    }
    return object.GetIDsOfNames(utf8ToUtf16(name), &id);
}

}  // namespace

int32_t Value::toInt() const { return converted(*this, VT::I4).i4(); }
double Value::toDouble() const { return converted(*this, VT::R8).r8(); }
bool Value::toBool() const { return converted(*this, VT::BOOL).boolean(); }
std::string Value::toString() const { return converted(*this, VT::BSTR).utf8(); }
Object Value::toObject() const { return Object(converted(*this, VT::DISPATCH).dispatch()); }

HRESULT Object::invoke(std::string_view name, uint16_t flags, std::vector<Variant> args, Variant* result) const {
    // An empty Object gives E_POINTER instead of being dereferenced.
    if (!ref_) return E_POINTER;
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = memberId(*ref_, name, id);
    if (failed(hr)) return hr;
    return ref_->Invoke(id, flags, args, result);
}

namespace {

// Calls the member and throws Error on failure, saying what went wrong:
// "calling Connect: argument 2: cannot convert 'x' to long".
void invokeOrThrow(IDispatch* object, std::string_view what, std::string_view name, uint16_t flags,
                   std::vector<Variant> args, Variant* result) {
    // Each failure message begins with the action and the member name, for example "reading Count:
    // no such member".
    if (!object) throw Error(E_POINTER, std::string(what) + " " + std::string(name) + ": an empty object");
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = memberId(*object, name, id);
    // A failed name lookup is reported as a missing member whatever the HRESULT was, though that
    // HRESULT is kept in the Error.
    if (failed(hr)) throw Error(hr, std::string(what) + " " + std::string(name) + ": no such member");
    hr = object->Invoke(id, flags, args, result);
    if (failed(hr))
        throw Error(hr, std::string(what) + " " + std::string(name) + ": " +
                            runtime::describeCallFailure(*object, id, flags, args, hr));
}

}  // namespace

Value Object::get(std::string_view name) const {
    Variant r;
    invokeOrThrow(ref_.get(), "reading", name, DISPATCH_PROPERTYGET, {}, &r);
    return Value(std::move(r));
}

void Object::set(std::string_view name, const Variant& value) const {
    // A property put passes the value as its only argument and asks for no result.
    invokeOrThrow(ref_.get(), "writing", name, DISPATCH_PROPERTYPUT, {value}, nullptr);
}

Value Object::call(std::string_view name, std::vector<Variant> args) const {
    Variant r;
    invokeOrThrow(ref_.get(), "calling", name, DISPATCH_METHOD, std::move(args), &r);
    return Value(std::move(r));
}

Object create(std::string_view progId) {
    DispatchRef ref;
    HRESULT hr = runtime::createObject(progId, ref);
    // The runtime's last error text is appended because the HRESULT alone does not say why
    // creation failed.
    if (failed(hr)) throw Error(hr, "creating " + std::string(progId) + ": " + runtime::lastError());
    return Object(std::move(ref));
}

}  // namespace zentu::client
