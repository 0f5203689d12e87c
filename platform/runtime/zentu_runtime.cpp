// The flat C interface over the runtime and the automation variant.
#include "zentu/runtime.h"

#include <new>

#include "platform/automation/coerce.h"
#include "zentu/variant.h"
#include "platform/runtime/call_failure.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/thread_text.h"

using namespace zentu::automation;

namespace {

// A zentu_object handle is the IDispatch pointer itself, so no wrapper has to be allocated or
// freed.
IDispatch* asDispatch(zentu_object* o) { return reinterpret_cast<IDispatch*>(o); }
zentu_object* asObject(IDispatch* d) { return reinterpret_cast<zentu_object*>(d); }
Variant* asVariant(zentu_variant* v) { return reinterpret_cast<Variant*>(v); }
// Follows by-reference variants, so every getter reads the variant they point at.
const Variant& value(const zentu_variant* v) { return reinterpret_cast<const Variant*>(v)->dereferenced(); }

// Kept apart from t_string so that fetching a string never erases the error text, and fetching the
// error never erases the string.
zentu::runtime::ThreadText t_error;   // zentu_last_error()
zentu::runtime::ThreadText t_string;  // zentu_variant_get_string()

// Success passes an empty text, so zentu_last_error gives "" after it; the variant getters never
// call this and leave the error text as it was.
int32_t report(HRESULT hr, std::string text = {}) {
    t_error.get() = std::move(text);
    return hr;
}

// On failure the runtime's own description is copied into the C interface's error text; on success
// the caller gets the reference detached from object and releases it with zentu_release.
int32_t created(HRESULT hr, DispatchRef& object, zentu_object** out) {
    if (failed(hr)) return report(hr, zentu::runtime::lastError());
    *out = asObject(object.detach());
    return report(S_OK);
}

}  // namespace

extern "C" {

int32_t zentu_create_object(const char* progid, zentu_object** out) {
    // out is cleared before any lookup, so every failure after this point leaves it null.
    if (!progid || !out) return report(E_POINTER, "null argument");
    *out = nullptr;
    DispatchRef object;
    return created(zentu::runtime::createObject(std::string_view(progid), object), object, out);
}

int32_t zentu_create_object_clsid(const char* clsid_text, zentu_object** out) {
    if (!clsid_text || !out) return report(E_POINTER, "null argument");
    *out = nullptr;
    auto clsid = parseGuid(clsid_text);
    // Text that is not an identifier gives E_INVALIDARG, which keeps it apart from registry
    // failures.
    if (!clsid) return report(E_INVALIDARG, std::string("not a class identifier: ") + clsid_text);
    DispatchRef object;
    return created(zentu::runtime::createObject(*clsid, object), object, out);
}

// A null handle gives 0 without calling into any object.
uint32_t zentu_add_ref(zentu_object* object) { return object ? asDispatch(object)->AddRef() : 0; }
uint32_t zentu_release(zentu_object* object) { return object ? asDispatch(object)->Release() : 0; }
void zentu_free_unused_libraries(void) { zentu::runtime::freeUnusedLibraries(); }
// The pointer stays valid only until the next call on this thread that reports a result.
const char* zentu_last_error(void) { return t_error.get().c_str(); }
const char* zentu_result_name(int32_t result) { return hresultName(result); }

int32_t zentu_find_member(zentu_object* object, const char* name, int32_t* dispid) {
    if (!object || !name || !dispid) return report(E_POINTER, "null argument");
    // Member names come in as UTF-8 and are converted to UTF-16 for the object.
    HRESULT hr = asDispatch(object)->GetIDsOfNames(utf8ToUtf16(name), dispid);
    return report(hr, failed(hr) ? std::string("unknown name ") + name : std::string());
}

int32_t zentu_describe_member(zentu_object* object, int32_t dispid, int32_t* kind, int32_t* readable,
                              int32_t* writable, int32_t* argument_count) {
    if (!object) return report(E_POINTER, "null argument");
    // Zero-initialised, so any field the object leaves untouched reads as 0.
    MemberDescription d{};
    HRESULT hr = asDispatch(object)->DescribeMember(dispid, &d);
    if (failed(hr)) return report(hr, hresultName(hr));
    // Every output pointer is optional, and null ones are skipped.
    if (kind) *kind = int32_t(d.kind);
    if (readable) *readable = d.readable;
    if (writable) *writable = d.writable;
    if (argument_count) *argument_count = d.argumentCount;
    return report(S_OK);
}

int32_t zentu_member_signature(zentu_object* object, int32_t dispid, const char** name, int32_t* type,
                               int32_t* argument_types, int32_t capacity, int32_t* argument_count) {
    // argument_types is required only when capacity is positive.
    if (!object || (capacity > 0 && !argument_types)) return report(E_POINTER, "null argument");
    MemberDescription d{};
    HRESULT hr = asDispatch(object)->DescribeMember(dispid, &d);
    if (failed(hr)) return report(hr, hresultName(hr));
    // A member without a name gives "" rather than null.
    if (name) *name = d.name ? d.name : "";
    if (type) *type = int32_t(d.type);
    for (int32_t i = 0; i < capacity && size_t(i) < d.argumentTypes.size(); ++i)
        argument_types[i] = int32_t(d.argumentTypes[size_t(i)]);
    if (argument_count) *argument_count = int32_t(d.argumentTypes.size());
    return report(S_OK);
}

// Reports nothing, and gives "" for a null handle or an object without a ProgID.
const char* zentu_object_prog_id(zentu_object* object) {
    if (!object) return "";
    const char* progId = asDispatch(object)->ProgId();
    return progId ? progId : "";
}

int32_t zentu_invoke(zentu_object* object, int32_t dispid, int32_t flags, zentu_variant* const* args,
                     int32_t argument_count, zentu_variant* result) {
    // A negative argument count is refused with the same code as a null pointer.
    if (!object || argument_count < 0 || (argument_count > 0 && !args)) return report(E_POINTER, "null argument");
    try {
        std::vector<Variant> values;
        // Allocation failures here and in the copies below end up in the bad_alloc handler as
        // E_OUTOFMEMORY.
        values.reserve(size_t(argument_count));
        for (int32_t i = 0; i < argument_count; ++i) {
            if (!args[i]) return report(E_POINTER, "null argument");
            values.push_back(*asVariant(args[i]));  // by-reference values still point at the caller's
        }
        Variant r;
        IDispatch* target = asDispatch(object);
        // Only the low 16 bits of flags reach the object.
        HRESULT hr = target->Invoke(dispid, uint16_t(flags), values, &r);
        if (failed(hr))
            return report(hr, zentu::runtime::describeCallFailure(*target, dispid, uint16_t(flags), values, hr));
        // result is optional, and it is written only on success, so a failed call leaves the
        // caller's variant as it was.
        if (result) *asVariant(result) = std::move(r);
        return report(S_OK);
    } catch (const std::bad_alloc&) {
        return report(E_OUTOFMEMORY, "out of memory");
    }
}

// With nothrow, running out of memory returns null instead of throwing across the C boundary.
zentu_variant* zentu_variant_new(void) { return reinterpret_cast<zentu_variant*>(new (std::nothrow) Variant()); }
void zentu_variant_free(zentu_variant* v) { delete asVariant(v); }
void zentu_variant_clear(zentu_variant* v) { if (v) asVariant(v)->clear(); }
// A null variant reads as type 0.
int32_t zentu_variant_type(const zentu_variant* v) {
    return v ? int32_t(reinterpret_cast<const Variant*>(v)->type()) : 0;
}

void zentu_variant_set_null(zentu_variant* v) { *asVariant(v) = Variant::null(); }
void zentu_variant_set_i2(zentu_variant* v, int16_t x) { *asVariant(v) = Variant(x); }
void zentu_variant_set_i4(zentu_variant* v, int32_t x) { *asVariant(v) = Variant(x); }
void zentu_variant_set_ui2(zentu_variant* v, uint16_t x) { *asVariant(v) = Variant(x); }
void zentu_variant_set_ui4(zentu_variant* v, uint32_t x) { *asVariant(v) = Variant(x); }
void zentu_variant_set_r8(zentu_variant* v, double x) { *asVariant(v) = Variant(x); }
// Any nonzero value becomes true.
void zentu_variant_set_bool(zentu_variant* v, int32_t x) { *asVariant(v) = Variant(x != 0); }
// A null pointer gives an empty string, whatever length says.
void zentu_variant_set_string(zentu_variant* v, const char* utf8, size_t length) {
    *asVariant(v) = Variant(std::string_view(utf8 ? utf8 : "", utf8 ? length : 0));
}
void zentu_variant_set_dispatch(zentu_variant* v, zentu_object* object) {
    *asVariant(v) = Variant(DispatchRef(asDispatch(object)));
}
void zentu_variant_set_byref(zentu_variant* v, zentu_variant* target) {
    *asVariant(v) = Variant::byRef(*asVariant(target));
}
int32_t zentu_variant_set_array(zentu_variant* v, int32_t element_type, int32_t lower_bound, uint32_t count) {
    if (!v) return E_POINTER;
    // Only variant and BSTR element types are accepted; any other gives DISP_E_BADVARTYPE.
    if (element_type != ZENTU_VT_VARIANT && element_type != ZENTU_VT_BSTR) return DISP_E_BADVARTYPE;
    try {
        VT type = VT(element_type);
        // BSTR elements start as empty strings, and variant elements start as default variants.
        std::vector<Variant> elements(count, type == VT::BSTR ? Variant(u"") : Variant());
        *asVariant(v) = Variant(SafeArray::vector(type, lower_bound, std::move(elements)));
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

int32_t zentu_variant_get_int(const zentu_variant* v, int64_t* out) {
    if (!v || !out) return E_POINTER;
    const Variant& x = value(v);
    switch (x.type()) {
    case VT::I2: *out = x.i2(); return S_OK;
    case VT::I4: *out = x.i4(); return S_OK;
    case VT::UI2: *out = x.ui2(); return S_OK;
    case VT::UI4: *out = x.ui4(); return S_OK;
    // True becomes -1 here, while zentu_variant_get_bool gives 1 for the same value.
    case VT::BOOL: *out = x.boolean() ? -1 : 0; return S_OK;
    // No conversion happens, so an R8, string or object variant gives a type mismatch.
    default: return DISP_E_TYPEMISMATCH;
    }
}

int32_t zentu_variant_get_r8(const zentu_variant* v, double* out) {
    if (!v || !out) return E_POINTER;
    if (value(v).type() != VT::R8) return DISP_E_TYPEMISMATCH;
    *out = value(v).r8();
    return S_OK;
}

int32_t zentu_variant_get_bool(const zentu_variant* v, int32_t* out) {
    if (!v || !out) return E_POINTER;
    if (value(v).type() != VT::BOOL) return DISP_E_TYPEMISMATCH;
    *out = value(v).boolean();
    return S_OK;
}

int32_t zentu_variant_get_string(const zentu_variant* v, const char** utf8, size_t* length) {
    if (!v || !utf8 || !length) return E_POINTER;
    if (value(v).type() != VT::BSTR) return DISP_E_TYPEMISMATCH;
    // Each call overwrites this thread's text, so a pointer from an earlier call on the same
    // thread is no longer valid afterwards.
    std::string& text = t_string.get();
    text = value(v).utf8();
    *utf8 = text.data();
    *length = text.size();
    return S_OK;
}

int32_t zentu_variant_get_dispatch(const zentu_variant* v, zentu_object** out) {
    if (!v || !out) return E_POINTER;
    if (value(v).type() != VT::DISPATCH) return DISP_E_TYPEMISMATCH;
    // The local copy's reference is detached and handed to the caller, so nothing releases it
    // here.
    DispatchRef object = value(v).dispatch();
    *out = asObject(object.detach());
    return S_OK;
}

int32_t zentu_variant_array_info(const zentu_variant* v, int32_t* dimensions, int32_t* lower_bound,
                                 uint32_t* count) {
    if (!v) return E_POINTER;
    const Variant& x = value(v);
    if (!x.isArray()) return DISP_E_TYPEMISMATCH;
    const SafeArray& a = x.array();
    if (dimensions) *dimensions = int32_t(a.dimensions());
    // The lower bound of the first dimension, or 0 when the array has no bounds.
    if (lower_bound) *lower_bound = a.bounds.empty() ? 0 : a.bounds[0].lower;
    // The size of the element vector, not the extent of any one dimension.
    if (count) *count = uint32_t(a.elements.size());
    return S_OK;
}

zentu_variant* zentu_variant_array_element(zentu_variant* v, uint32_t index) {
    if (!v) return nullptr;
    // value() returns a const view, but the variant belongs to the caller and may change, so the
    // element is handed out writable.
    Variant& x = const_cast<Variant&>(value(v));
    if (!x.isArray() || index >= x.array().elements.size()) return nullptr;
    // The pointer lies inside v's element storage and stays usable only while that array stays in
    // v.
    return reinterpret_cast<zentu_variant*>(&x.array().elements[index]);
}

}  // extern "C"
