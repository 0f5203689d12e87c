// Variant coercion: a fuzzed value, possibly by reference or in an array,
// coerced to every declared argument type and converted to text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "platform/automation/coerce.h"
#include "zentu/variant.h"

using namespace zentu::automation;

namespace {

// Builds a random value from the input. At depth 0 only cases 0 to 9 (scalars, null, empty and the
// empty object reference) can be drawn, so called with 2 it nests arrays at most two levels deep
// before the recursion stops.
Variant fuzzedVariant(FuzzedDataProvider& in, int depth) {
  switch (in.ConsumeIntegralInRange(0, depth > 0 ? 11 : 9)) {
    case 0: return Variant();
    case 1: return Variant::null();
    case 2: return Variant(in.ConsumeIntegral<int16_t>());
    case 3: return Variant(in.ConsumeIntegral<int32_t>());
    case 4: return Variant(in.ConsumeIntegral<uint16_t>());
    case 5: return Variant(in.ConsumeIntegral<uint32_t>());
    case 6: return Variant(in.ConsumeFloatingPoint<double>());
    case 7: return Variant(in.ConsumeBool());
    case 8: return Variant(in.ConsumeRandomLengthString(64));
    case 9: return Variant::nothing();
    case 10: {
      std::vector<Variant> items;
      for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) items.push_back(fuzzedVariant(in, depth - 1));
      // The lower bound comes from the input and may be negative, so coercion and text conversion
      // meet arrays that do not start at 0.
      return Variant(SafeArray::vector(VT::VARIANT, in.ConsumeIntegral<int16_t>(), std::move(items)));
    }
    default: {
      std::vector<Variant> items;
      for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) items.push_back(Variant(in.ConsumeRandomLengthString(16)));
      return Variant(SafeArray::vector(VT::BSTR, 0, std::move(items)));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  Variant value = fuzzedVariant(in, 2);
  Variant reference = Variant::byRef(value);
  // Either the value itself or a by-reference variant pointing at it, so both forms reach coerce
  // and toText.
  const Variant& given = in.ConsumeBool() ? reference : value;
  for (VT target : {VT::I2, VT::I4, VT::UI2, VT::UI4, VT::R8, VT::BOOL, VT::BSTR, VT::DISPATCH, VT::VARIANT}) {
    Variant out;
    const HRESULT hr = coerce(given, target, out);
    // A successful coercion must yield exactly the requested type, except VARIANT, which means any
    // value as given, so its output may keep the source's type.
    if (hr == S_OK && target != VT::VARIANT && out.type() != target) std::abort();
    hresultName(hr);
  }
  std::u16string text;
  toText(given, text);
  return 0;
}
