// Base of every automation object: reference counting, the library object
// count, and late-bound dispatch over the class's member table.
#pragma once
#include <atomic>
#include <cstdint>

#include "zentu/com_ptr.h"
#include "platform/automation/member_table.h"

namespace zentu::automation {

class DispatchObject : public IDispatch {
public:
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    // IUnknown: answers IID_IUnknown, IID_IDispatch and the table's dispatch interface.
    HRESULT QueryInterface(const IID& iid, void** out) override;
    uint32_t AddRef() override;
    // The last release lowers the object count, then deletes the object.
    uint32_t Release() override;

    // IDispatch over memberTable().
    HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) override;
    HRESULT Invoke(DISPID id, uint16_t flags, std::span<Variant> args, Variant* result) override;
    HRESULT DescribeMember(DISPID id, MemberDescription* out) override;
    const char* ProgId() override;

    virtual const MemberTable& memberTable() const = 0;

protected:
    // Starts with one reference and counts as one live object.
    DispatchObject();
    virtual ~DispatchObject();

private:
    std::atomic<uint32_t> references_{1};
    bool counted_ = true;
};

// Creates an object on the heap; the returned pointer owns its first reference.
template <class T, class... A>
ComPtr<T> makeObject(A&&... args) {
    return ComPtr<T>::adopt(new T(std::forward<A>(args)...));
}

// The object behind a dispatch reference when it is of class T, else null.
// Objects of this library are recognised by their C++ class.
template <class T>
T* dispatchCast(IDispatch* object) {
    return dynamic_cast<T*>(object);
}

}  // namespace zentu::automation
