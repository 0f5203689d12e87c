// A class's member table: names, kinds and types of its automation members,
// with typed accessors. Dispatch identifiers are positions from 1.
//
// Accessor types map to automation types:
//   int16_t I2, int32_t I4, uint16_t UI2, uint32_t UI4, double R8, bool BOOL,
//   std::string BSTR (UTF-8 inside, UTF-16 at the boundary),
//   IDispatch* (argument, borrowed for the call; null = empty reference) and
//   DispatchRef (result, a new reference; null = empty reference) DISPATCH,
//   Variant / const Variant& VARIANT (as the caller gave it),
//   Variant& VARIANT* (by reference: what the callee writes reaches the caller),
//   void (method result) EMPTY.
// Arguments arrive already converted to these types (see coerce.h).
#pragma once
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "zentu/interfaces.h"
#include "zentu/variant.h"

namespace zentu::automation {

class DispatchObject;

// Thrown by an accessor to fail the call with a specific result code.
class AutomationError : public std::runtime_error {
public:
    explicit AutomationError(HRESULT hr, const std::string& what = "automation error")
        : std::runtime_error(what), hr_(hr) {}
    HRESULT hresult() const { return hr_; }

private:
    HRESULT hr_;
};

namespace detail {

struct VariantRefArg {};  // marks a Variant& parameter

template <class P>
using ArgKey = std::conditional_t<std::is_same_v<P, Variant&>, VariantRefArg, std::remove_cvref_t<P>>;

template <class T> struct TypeMap {
    static_assert(sizeof(T) == 0,
                  "unsupported automation type: use int16_t, int32_t, uint16_t, uint32_t, double, bool, "
                  "std::string, IDispatch*, DispatchRef, Variant or Variant&");
};
template <> struct TypeMap<int16_t> {
    static constexpr VT vt = VT::I2;
    static int16_t from(Variant& v) { return v.i2(); }
};
template <> struct TypeMap<int32_t> {
    static constexpr VT vt = VT::I4;
    static int32_t from(Variant& v) { return v.i4(); }
};
template <> struct TypeMap<uint16_t> {
    static constexpr VT vt = VT::UI2;
    static uint16_t from(Variant& v) { return v.ui2(); }
};
template <> struct TypeMap<uint32_t> {
    static constexpr VT vt = VT::UI4;
    static uint32_t from(Variant& v) { return v.ui4(); }
};
template <> struct TypeMap<double> {
    static constexpr VT vt = VT::R8;
    static double from(Variant& v) { return v.r8(); }
};
template <> struct TypeMap<bool> {
    static constexpr VT vt = VT::BOOL;
    static bool from(Variant& v) { return v.boolean(); }
};
template <> struct TypeMap<std::string> {
    static constexpr VT vt = VT::BSTR;
    static std::string from(Variant& v) { return v.utf8(); }
};
template <> struct TypeMap<IDispatch*> {
    static constexpr VT vt = VT::DISPATCH;
    static IDispatch* from(Variant& v) { return v.dispatch().get(); }
};
template <> struct TypeMap<DispatchRef> {
    static constexpr VT vt = VT::DISPATCH;
    static DispatchRef from(Variant& v) { return v.dispatch(); }
};
template <> struct TypeMap<Variant> {
    static constexpr VT vt = VT::VARIANT;
    static Variant& from(Variant& v) { return v; }
};
template <> struct TypeMap<VariantRefArg> {
    static constexpr VT vt = VT::VARIANT_REF;
    static Variant& from(Variant& v) { return v.referent(); }
};

template <class R> constexpr VT resultType() {
    if constexpr (std::is_void_v<R>) return VT::EMPTY;
    else return TypeMap<std::remove_cvref_t<R>>::vt;
}

template <class R> Variant toResult(R&& value) {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_same_v<D, IDispatch*>) return Variant(DispatchRef(value));
    else return Variant(std::forward<R>(value));
}

}  // namespace detail

struct Member {
    std::string name;
    MemberKind kind;
    VT type;                   // property type, or method result type (EMPTY: none)
    std::vector<VT> arguments; // methods only
    // Property accessors; empty when the property cannot be read / written.
    std::function<Variant(DispatchObject&)> get;
    std::function<void(DispatchObject&, Variant&)> put;  // value already of type `type`
    // Method: arguments already coerced to `arguments` (VARIANT_REF ones are BYREF).
    std::function<Variant(DispatchObject&, std::span<Variant>)> call;
};

class MemberTable {
public:
    template <class T> class Builder;

    const IID& dispatchInterface() const { return iid_; }
    const std::string& progId() const { return progId_; }  // empty for a class not created by name
    size_t size() const { return members_.size(); }
    // Member with dispatch identifier id (1-based); null when out of range.
    const Member* byId(DISPID id) const;
    // Dispatch identifier of a name, without regard to case; DISPID_UNKNOWN when absent.
    DISPID idOf(std::u16string_view name) const;
    DISPID idOf(std::string_view name) const;

private:
    IID iid_{};
    std::string progId_;
    std::vector<Member> members_;
};

// Builds a member table in dispatch order. T derives from DispatchObject.
template <class T>
class MemberTable::Builder {
public:
    explicit Builder(const IID& dispatchInterface, std::string progId = {}) {
        table_.iid_ = dispatchInterface;
        table_.progId_ = std::move(progId);
    }

    template <class R, class G, class S, class A>
    Builder& property(std::string name, R (G::*get)() const, void (S::*set)(A)) {
        checkSameType<R, A>();
        return add(makeProperty<R>(std::move(name), getter<R>(get), setter<A>(set)));
    }
    template <class R, class G, class S, class A>
    Builder& property(std::string name, R (G::*get)(), void (S::*set)(A)) {
        checkSameType<R, A>();
        return add(makeProperty<R>(std::move(name), getter<R>(get), setter<A>(set)));
    }
    template <class R, class G>
    Builder& readOnly(std::string name, R (G::*get)() const) {
        return add(makeProperty<R>(std::move(name), getter<R>(get), {}));
    }
    template <class R, class G>
    Builder& readOnly(std::string name, R (G::*get)()) {
        return add(makeProperty<R>(std::move(name), getter<R>(get), {}));
    }
    template <class S, class A>
    Builder& writeOnly(std::string name, void (S::*set)(A)) {
        return add(makeProperty<detail::ArgKey<A>>(std::move(name), {}, setter<A>(set)));
    }
    template <class R, class M, class... A>
    Builder& method(std::string name, R (M::*fn)(A...)) {
        return add(makeMethod<R, A...>(std::move(name), [fn](T& self, auto&&... a) -> R {
            return (self.*fn)(std::forward<decltype(a)>(a)...);
        }));
    }
    template <class R, class M, class... A>
    Builder& method(std::string name, R (M::*fn)(A...) const) {
        return add(makeMethod<R, A...>(std::move(name), [fn](T& self, auto&&... a) -> R {
            return (self.*fn)(std::forward<decltype(a)>(a)...);
        }));
    }

    MemberTable build() { return std::move(table_); }

private:
    template <class R, class A> static constexpr void checkSameType() {
        static_assert(detail::resultType<R>() == detail::TypeMap<detail::ArgKey<A>>::vt,
                      "getter and setter of a property must use the same automation type");
    }
    template <class R, class F> static std::function<Variant(DispatchObject&)> getter(F get) {
        return [get](DispatchObject& o) { return detail::toResult<R>((static_cast<T&>(o).*get)()); };
    }
    template <class A, class F> static std::function<void(DispatchObject&, Variant&)> setter(F set) {
        return [set](DispatchObject& o, Variant& v) {
            (static_cast<T&>(o).*set)(detail::TypeMap<detail::ArgKey<A>>::from(v));
        };
    }
    template <class R>
    static Member makeProperty(std::string name, std::function<Variant(DispatchObject&)> get,
                               std::function<void(DispatchObject&, Variant&)> put) {
        Member m;
        m.name = std::move(name);
        m.kind = MemberKind::Property;
        m.type = detail::resultType<R>();
        m.get = std::move(get);
        m.put = std::move(put);
        return m;
    }
    template <class R, class... A, class F>
    static Member makeMethod(std::string name, F invoke) {
        Member m;
        m.name = std::move(name);
        m.kind = MemberKind::Method;
        m.type = detail::resultType<R>();
        m.arguments = {detail::TypeMap<detail::ArgKey<A>>::vt...};
        m.call = [invoke](DispatchObject& o, std::span<Variant> args) -> Variant {
            return callWith<R, A...>(invoke, static_cast<T&>(o), args, std::index_sequence_for<A...>{});
        };
        return m;
    }
    template <class R, class... A, class F, size_t... I>
    static Variant callWith(F& invoke, T& self, std::span<Variant> args, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            invoke(self, detail::TypeMap<detail::ArgKey<A>>::from(args[I])...);
            return Variant();
        } else {
            return detail::toResult<R>(invoke(self, detail::TypeMap<detail::ArgKey<A>>::from(args[I])...));
        }
    }
    Builder& add(Member m) {
        table_.members_.push_back(std::move(m));
        return *this;
    }

    MemberTable table_;
};

}  // namespace zentu::automation
