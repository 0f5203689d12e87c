// The reference-counted base interface, the dispatch interface and the class
// factory interface. Objects are handed between libraries as pointers to these
// abstract classes; only virtual calls cross a library boundary.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "zentu/export.h"
#include "zentu/guid.h"
#include "zentu/hresult.h"

namespace zentu::automation {

class Variant;
enum class VT : uint16_t;  // variant.h

using DISPID = int32_t;
constexpr DISPID DISPID_UNKNOWN = -1;

// Invoke flags; a call may combine METHOD and PROPERTYGET as script clients do.
enum InvokeFlags : uint16_t {
    DISPATCH_METHOD = 1,
    DISPATCH_PROPERTYGET = 2,
    DISPATCH_PROPERTYPUT = 4,
    DISPATCH_PROPERTYPUTREF = 8,
};

ZENTU_EXPORT extern const IID IID_IUnknown;       // {00000000-0000-0000-C000-000000000046}
ZENTU_EXPORT extern const IID IID_IDispatch;      // {00020400-0000-0000-C000-000000000046}
ZENTU_EXPORT extern const IID IID_IClassFactory;  // {00000001-0000-0000-C000-000000000046}

class IUnknown {
public:
    virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;  // objects die through Release, never by delete
};

// What a client may ask about one member without calling it.
enum class MemberKind : int32_t { Property = 1, Method = 2 };

struct MemberDescription {
    MemberKind kind;
    bool readable;         // properties: has a getter
    bool writable;         // properties: has a setter
    int32_t argumentCount; // methods: number of arguments
    // The member's entry in its class's table, valid while the object lives:
    const char* name;                   // as the table spells it
    VT type;                            // property type, or method result type (EMPTY: none)
    std::span<const VT> argumentTypes;  // methods: declared argument types, first argument first
};

class IDispatch : public IUnknown {
public:
    // Member identifier by name, without regard to case; DISP_E_UNKNOWNNAME when absent.
    virtual HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) = 0;
    // args are in the member's argument order (first argument first). A by-reference
    // argument is a Variant of type VARIANT|BYREF pointing at the caller's Variant.
    // result may be null when the caller does not want it.
    virtual HRESULT Invoke(DISPID id, uint16_t flags, std::span<Variant> args, Variant* result) = 0;
    // Kind and shape of a member; DISP_E_MEMBERNOTFOUND for an unknown identifier.
    virtual HRESULT DescribeMember(DISPID id, MemberDescription* out) = 0;
    // The ProgID of the object's class, "" when the class has none; valid while the object lives.
    virtual const char* ProgId() = 0;

protected:
    ~IDispatch() = default;
};

class IClassFactory : public IUnknown {
public:
    // outer must be null (no aggregation).
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

}  // namespace zentu::automation
