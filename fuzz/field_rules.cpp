// Value-object field rules: every property of every value image written with a
// fuzzed value and read back, inside an image fenced by guard bytes that no
// write may touch; and the keys of a delete request.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "device/field_rules.h"
#include "device/record_requests.h"
#include "device/value_images.h"

using namespace zentu::device;

namespace {
constexpr size_t kGuard = 16;
constexpr uint8_t kGuardByte = 0xA5;

FieldValue fuzzedValue(FieldKind kind, FuzzedDataProvider& in) {
  switch (kind) {
    case FieldKind::Byte:
    case FieldKind::Year: return in.ConsumeIntegral<int16_t>();
    case FieldKind::U16: return in.ConsumeIntegral<int32_t>();
    case FieldKind::U32: return in.ConsumeFloatingPoint<double>();
    default: return in.ConsumeRandomLengthString(120);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const auto layouts = allLayouts();
  const ImageLayout& layout = layouts[in.ConsumeIntegralInRange<size_t>(0, layouts.size() - 1)];
  std::vector<uint8_t> buffer(layout.size + 2 * kGuard, kGuardByte);
  uint8_t* image = buffer.data() + kGuard;
  const std::vector<uint8_t> initial = in.ConsumeBytes<uint8_t>(layout.size);
  std::copy(initial.begin(), initial.end(), image);
  const CivilDate today{2026, 3, 5};

  for (int step = 0; step < 8 && in.remaining_bytes() > 0; ++step) {
    const FieldSpec& field = layout.fields[in.ConsumeIntegralInRange<size_t>(0, layout.fields.size() - 1)];
    if (field.kind == FieldKind::DateTime) continue;  // an object, not a value
    readField(field, image);
    const std::vector<uint8_t> before = buffer;
    writeField(field, image, fuzzedValue(field.kind, in), today);
    // Only the field's own bytes may change.
    for (size_t i = 0; i < buffer.size(); ++i) {
      const bool inField = i >= kGuard + field.offset && i < kGuard + field.offset + field.width;
      if (!inField && buffer[i] != before[i]) std::abort();
    }
    readField(field, image);
  }

  const int fileType = in.ConsumeIntegralInRange(0, 8);
  std::vector<std::string> keys;
  while (in.remaining_bytes() > 0 && keys.size() < 70) keys.push_back(in.ConsumeRandomLengthString(16));
  if (const auto packed = packDeleteKeys(fileType, keys)) {
    if (packed->size() != keys.size() * deleteKeyWidth(fileType) || packed->size() > 248) std::abort();
  }
  formatAccessRecords(buffer.data(), buffer.size() / 12);
  return 0;
}
