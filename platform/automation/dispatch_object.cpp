/*
 * Provides the reference-counted base for automation objects that expose members through a member
 * table. Construction adds to the process-wide object count. The count is taken away once, either
 * in `Release` when references reach zero or in the destructor otherwise, with `counted_` choosing
 * which. Name lookup, member description and `Invoke` all consult `memberTable()`. `invokeMember`
 * checks flags and argument counts, coerces arguments to their declared types, and calls the
 * member's get, put or call function. `Invoke` turns anything thrown into an HRESULT.
 */
#include "platform/automation/dispatch_object.h"

#include <new>
#include <vector>

#include "platform/automation/coerce.h"
#include "platform/automation/object_count.h"

namespace zentu::automation {

DispatchObject::DispatchObject() { objectCreated(); }

DispatchObject::~DispatchObject() {
    // An object destroyed without its last `Release` is uncounted here instead.
    if (counted_) objectDestroyed();
}

HRESULT DispatchObject::QueryInterface(const IID& iid, void** out) {
    if (!out) return E_POINTER;
    // One `IDispatch` pointer serves `IUnknown`, `IDispatch` and the class's own dispatch
    // interface.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == memberTable().dispatchInterface()) {
        // The caller receives an owned reference.
        AddRef();
        *out = static_cast<IDispatch*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// `fetch_add` returns the previous count, so +1 gives the new count.
uint32_t DispatchObject::AddRef() { return references_.fetch_add(1) + 1; }

uint32_t DispatchObject::Release() {
    // Only the thread that brings the count to zero deletes the object.
    uint32_t left = references_.fetch_sub(1) - 1;
    if (left == 0) {
        // The count goes down before any member of the object is destroyed.
        counted_ = false;
        objectDestroyed();
        // Nothing may touch the object after `delete this`; `left` is a local copy.
        delete this;
    }
    return left;
}

HRESULT DispatchObject::GetIDsOfNames(std::u16string_view name, DISPID* id) {
    if (!id) return E_POINTER;
    *id = memberTable().idOf(name);
    // An unknown name sets `*id` to `DISPID_UNKNOWN` and fails.
    return *id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT DispatchObject::DescribeMember(DISPID id, MemberDescription* out) {
    if (!out) return E_POINTER;
    const Member* m = memberTable().byId(id);
    if (!m) return DISP_E_MEMBERNOTFOUND;
    out->kind = m->kind;
    // Methods report themselves neither readable nor writable.
    out->readable = m->kind == MemberKind::Property && bool(m->get);
    out->writable = m->kind == MemberKind::Property && bool(m->put);
    out->argumentCount = int32_t(m->arguments.size());
    // The name points into the member table and is not copied.
    out->name = m->name.c_str();
    out->type = m->type;
    out->argumentTypes = m->arguments;
    return S_OK;
}

const char* DispatchObject::ProgId() { return memberTable().progId().c_str(); }

namespace {

HRESULT invokeMember(DispatchObject& self, const Member& m, uint16_t flags, std::span<Variant> args,
                     Variant* result) {
    // If the flags combine put with get, the put path is taken.
    const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    const bool getOrCall = flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD);

    if (m.kind == MemberKind::Property) {
        if (put) {
            // The read-only check comes before the argument count check.
            if (!m.put) return E_PROPERTY_READONLY;
            if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
            Variant value;
            HRESULT hr = coerce(args[0], m.type, value);
            if (failed(hr)) return hr;
            m.put(self, value);
            return S_OK;
        }
        // Flags with neither put nor get/call find no member.
        if (!getOrCall) return DISP_E_MEMBERNOTFOUND;
        if (!m.get) return E_PROPERTY_WRITEONLY;
        if (!args.empty()) return DISP_E_BADPARAMCOUNT;
        Variant value = m.get(self);
        // With no `result` the value is discarded.
        if (result) *result = std::move(value);
        return S_OK;
    }

    // Methods cannot be put.
    if (put || !getOrCall) return DISP_E_MEMBERNOTFOUND;
    // Every declared argument must be given; there are no optional ones.
    if (args.size() != m.arguments.size()) return DISP_E_BADPARAMCOUNT;
    // Plain values given for by-reference arguments get a temporary to write into,
    // as a script passing a literal would; only such calls pay for the temporaries.
    std::vector<Variant> coerced(args.size());
    std::vector<Variant> temporaries;
    for (size_t i = 0; i < args.size(); ++i) {
        if (m.arguments[i] == VT::VARIANT_REF && !args[i].isByRef()) {
            if (temporaries.empty()) temporaries.resize(args.size());
            // `temporaries` is resized only once, so the references stored in `coerced` stay valid
            // for the call.
            temporaries[i] = args[i];
            coerced[i] = Variant::byRef(temporaries[i]);
            continue;
        }
        HRESULT hr = coerce(args[i], m.arguments[i], coerced[i]);
        // The first argument that fails to convert decides the result, and the member is not
        // called.
        if (failed(hr)) return hr;
    }
    // Values written into the temporaries are dropped when the call returns.
    Variant value = m.call(self, coerced);
    if (result) *result = std::move(value);
    return S_OK;
}

}  // namespace

HRESULT DispatchObject::Invoke(DISPID id, uint16_t flags, std::span<Variant> args, Variant* result) {
    const Member* m = memberTable().byId(id);
    // The id is checked before the try, so an unknown id never enters a member.
    if (!m) return DISP_E_MEMBERNOTFOUND;
    // Nothing thrown inside a member may cross the dispatch boundary.
    try {
        return invokeMember(*this, *m, flags, args, result);
    } catch (const AutomationError& e) {
        // An `AutomationError` carries its own HRESULT to the client.
        return e.hresult();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return DISP_E_EXCEPTION;
    }
}

}  // namespace zentu::automation
