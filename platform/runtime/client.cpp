#include "zentu/client.h"

#include "platform/automation/coerce.h"
#include "platform/runtime/runtime.h"

namespace zentu::client {

using namespace automation;

namespace {

Variant converted(const Variant& v, VT type) {
    Variant out;
    HRESULT hr = coerce(v, type, out);
    if (failed(hr)) throw Error(hr, std::string("cannot convert the value: ") + hresultName(hr));
    return out;
}

}  // namespace

int32_t Value::toInt() const { return converted(*this, VT::I4).i4(); }
double Value::toDouble() const { return converted(*this, VT::R8).r8(); }
bool Value::toBool() const { return converted(*this, VT::BOOL).boolean(); }
std::string Value::toString() const { return converted(*this, VT::BSTR).utf8(); }
Object Value::toObject() const { return Object(converted(*this, VT::DISPATCH).dispatch()); }

HRESULT Object::invoke(std::string_view name, uint16_t flags, std::vector<Variant> args, Variant* result) const {
    if (!ref_) return E_POINTER;
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = ref_->GetIDsOfNames(utf8ToUtf16(name), &id);
    if (failed(hr)) return hr;
    return ref_->Invoke(id, flags, args, result);
}

namespace {
void check(HRESULT hr, std::string_view what, std::string_view name) {
    if (failed(hr)) throw Error(hr, std::string(what) + " " + std::string(name) + ": " + hresultName(hr));
}
}  // namespace

Value Object::get(std::string_view name) const {
    Variant r;
    check(invoke(name, DISPATCH_PROPERTYGET, {}, &r), "reading", name);
    return Value(std::move(r));
}

void Object::set(std::string_view name, const Variant& value) const {
    check(invoke(name, DISPATCH_PROPERTYPUT, {value}, nullptr), "writing", name);
}

Value Object::call(std::string_view name, std::vector<Variant> args) const {
    Variant r;
    check(invoke(name, DISPATCH_METHOD, std::move(args), &r), "calling", name);
    return Value(std::move(r));
}

Object create(std::string_view progId) {
    DispatchRef ref;
    HRESULT hr = runtime::createObject(progId, ref);
    if (failed(hr)) throw Error(hr, "creating " + std::string(progId) + ": " + runtime::lastError());
    return Object(std::move(ref));
}

}  // namespace zentu::client
