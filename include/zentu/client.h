// The C++ client helper over the runtime:
//   auto o = zentu::client::create("Zentu.DateTime");
//   o.set("Year", 2026);
//   int y = o.get("Year").toInt();
//   o.call("Method", {1, "x"});
// Failures throw zentu::client::Error carrying the result code.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "zentu/com_ptr.h"
#include "zentu/export.h"
#include "zentu/variant.h"

namespace zentu::client {

using automation::HRESULT;
using automation::Variant;

class ZENTU_EXPORT Error : public std::runtime_error {
public:
    Error(HRESULT hr, const std::string& what) : std::runtime_error(what), hr_(hr) {}
    HRESULT hresult() const { return hr_; }

private:
    HRESULT hr_;
};

class Object;

// A result, with conversions by the automation rules (throwing Error when the
// value cannot be converted).
class ZENTU_EXPORT Value : public Variant {
public:
    Value() = default;
    Value(Variant v) : Variant(std::move(v)) {}
    int32_t toInt() const;
    double toDouble() const;
    bool toBool() const;
    std::string toString() const;
    Object toObject() const;  // an empty Object for an empty reference
};

class ZENTU_EXPORT Object {
public:
    Object() = default;
    explicit Object(automation::DispatchRef ref) : ref_(std::move(ref)) {}

    Value get(std::string_view name) const;
    void set(std::string_view name, const Variant& value) const;
    Value call(std::string_view name, std::vector<Variant> args = {}) const;
    // The raw call: result code instead of an exception.
    HRESULT invoke(std::string_view name, uint16_t flags, std::vector<Variant> args, Variant* result) const;

    automation::IDispatch* dispatch() const { return ref_.get(); }
    explicit operator bool() const { return bool(ref_); }
    operator Variant() const { return Variant(ref_); }  // pass an object as an argument

private:
    automation::DispatchRef ref_;
};

ZENTU_EXPORT Object create(std::string_view progId);

}  // namespace zentu::client
