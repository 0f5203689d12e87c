/*
 * Turns the result of a failed late-bound call into a message for script writers. It names
 * automation types, shows the offending value briefly and, for a type mismatch or overflow,
 * fetches the member's description and re-runs coercion on the given arguments to find the first
 * one that fails. Only the description and coercion are used, so the failed call itself is not
 * repeated.
 */
#include "platform/runtime/call_failure.h"

#include <vector>

#include "platform/automation/coerce.h"

namespace zentu::runtime {

using namespace automation;

const char* automationTypeName(VT type) {
  switch (type) {
    case VT::EMPTY: return "none";
    case VT::I2: return "short";
    case VT::I4: return "long";
    case VT::UI2: return "unsigned short";
    case VT::UI4: return "unsigned long";
    case VT::R8: return "double";
    case VT::BOOL: return "BOOL";
    case VT::BSTR: return "string";
    case VT::DISPATCH: return "object";
    case VT::VARIANT: return "VARIANT";
    case VT::VARIANT_REF: return "VARIANT*";
    default: return "VARIANT";
  }
}

std::string describeValue(const Variant& given) {
  // A value passed by reference is described by what it refers to.
  const Variant& value = given.dereferenced();
  if (value.isArray()) return "an array";
  switch (value.type()) {
    case VT::EMPTY: return "nothing";
    case VT::NULL_: return "null";
    case VT::BOOL: return value.boolean() ? "True" : "False";
    case VT::DISPATCH: return value.dispatch() ? "an object" : "an empty object reference";
    case VT::BSTR: {
      // Long strings are cut to 40 UTF-16 units, and "..." inside the closing quote shows the cut.
      constexpr size_t kShown = 40;
      std::u16string text = value.bstr();
      const bool cut = text.size() > kShown;
      if (cut) text.resize(kShown);
      return "'" + utf16ToUtf8(text) + (cut ? "...'" : "'");
    }
    default: {
      std::u16string text;
      // Numbers and other kinds are shown through their text conversion, or as "a value" when that
      // conversion fails.
      return failed(toText(value, text)) ? "a value" : utf16ToUtf8(text);
    }
  }
}

namespace {

// "cannot convert X to T", with the reason when the number is out of range.
std::string conversionFailure(const Variant& value, VT target, HRESULT hr) {
  std::string text = "cannot convert " + describeValue(value) + " to " + automationTypeName(target);
  // Overflow gets its own note, so "70000 to short" reads as a range problem rather than a type
  // problem.
  if (hr == DISP_E_OVERFLOW) text += " (out of range)";
  return text;
}

}  // namespace

std::string describeCallFailure(IDispatch& object, DISPID id, uint16_t flags, std::span<const Variant> args,
                                HRESULT hr) {
  MemberDescription member{};
  // Without the member's description, nothing better than the result's name can be said.
  if (failed(object.DescribeMember(id, &member))) return hresultName(hr);
  const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);

  // Only methods report a count mismatch, using the declared argument count.
  if (hr == DISP_E_BADPARAMCOUNT && member.kind == MemberKind::Method) {
    const int32_t want = member.argumentCount;
    return "takes " + std::to_string(want) + (want == 1 ? " argument" : " arguments") + ", given " +
           std::to_string(args.size());
  }
  if (hr != DISP_E_TYPEMISMATCH && hr != DISP_E_OVERFLOW) return hresultName(hr);

  Variant converted;
  if (member.kind == MemberKind::Property) {
    // For a property, only a put with exactly one value can be checked, by coercing that value to
    // the property's type.
    if (put && args.size() == 1) {
      HRESULT why = coerce(args[0], member.type, converted);
      if (failed(why)) return "value: " + conversionFailure(args[0], member.type, why);
    }
    return hresultName(hr);
  }
  // Arguments past the declared types go unchecked. The first failing argument is reported,
  // counted from 1.
  for (size_t i = 0; i < args.size() && i < member.argumentTypes.size(); ++i) {
    const VT target = member.argumentTypes[i];
    if (target == VT::VARIANT_REF || target == VT::VARIANT) continue;  // anything passes
    HRESULT why = coerce(args[i], target, converted);
    if (failed(why)) return "argument " + std::to_string(i + 1) + ": " + conversionFailure(args[i], target, why);
  }
  return hresultName(hr);
}

}  // namespace zentu::runtime
