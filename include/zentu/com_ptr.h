// Owning smart pointer for reference-counted interfaces.
#pragma once
#include <utility>

#include "zentu/interfaces.h"

namespace zentu::automation {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference to p.
    explicit ComPtr(T* p) : p_(p) { if (p_) p_->AddRef(); }
    // Takes over a reference the caller already owns (e.g. from CreateInstance).
    static ComPtr adopt(T* p) { ComPtr r; r.p_ = p; return r; }

    ComPtr(const ComPtr& o) : p_(o.p_) { if (p_) p_->AddRef(); }
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    ComPtr(const ComPtr<U>& o) : p_(o.get()) { if (p_) p_->AddRef(); }
    ComPtr& operator=(ComPtr o) noexcept { std::swap(p_, o.p_); return *this; }
    ~ComPtr() { reset(); }

    void reset() { if (T* p = std::exchange(p_, nullptr)) p->Release(); }
    // Hands the reference to the caller.
    T* detach() { return std::exchange(p_, nullptr); }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }

private:
    T* p_ = nullptr;
};

using DispatchRef = ComPtr<IDispatch>;

}  // namespace zentu::automation
