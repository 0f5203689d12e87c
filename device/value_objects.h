// The nine value classes as automation objects. Each holds one wire image and
// exposes its fields as read-write properties in member order; the conversion
// of every property is the field rule of its kind (value_images.h).
//
// Device objects embed one of several of these and hand out new references to
// them; an embedded object is an ordinary automation object and counts as a
// live object for as long as any reference to it exists.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "device/value_images.h"
#include "platform/automation/dispatch_object.h"

namespace zentu::device {

class ValueObject : public automation::DispatchObject {
 public:
  ValueClass valueClass() const { return valueClass_; }
  const ImageLayout& layout() const { return layoutOf(valueClass_); }
  // The wire image, layout().size bytes.
  std::span<uint8_t> image() { return {bytes_.data(), layout().size}; }
  std::span<const uint8_t> image() const { return {bytes_.data(), layout().size}; }
  // Replaces the image with layout().size bytes from `bytes`.
  void setImage(const uint8_t* bytes);

  const automation::MemberTable& memberTable() const override;

  // Property accessors by field position; the member tables bind them.
  template <size_t I> int16_t shortField() const;
  template <size_t I> void setShortField(int16_t value);
  template <size_t I> int32_t longField() const;
  template <size_t I> void setLongField(int32_t value);
  template <size_t I> double doubleField() const;
  template <size_t I> void setDoubleField(double value);
  template <size_t I> std::string textField() const;
  template <size_t I> void setTextField(const std::string& value);

 protected:
  explicit ValueObject(ValueClass valueClass);

 private:
  static constexpr size_t kLargestImage = 61;
  ValueClass valueClass_;
  std::array<uint8_t, kLargestImage> bytes_{};
};

class CACController final : public ValueObject {
 public:
  CACController() : ValueObject(ValueClass::Controller) {}
};

class CACDoor final : public ValueObject {
 public:
  CACDoor() : ValueObject(ValueClass::Door) {}
};

class CACEmployee final : public ValueObject {
 public:
  CACEmployee() : ValueObject(ValueClass::Employee) {}
};

class CACHoliday final : public ValueObject {
 public:
  CACHoliday() : ValueObject(ValueClass::Holiday) {}
};

class CACPermissions final : public ValueObject {
 public:
  CACPermissions() : ValueObject(ValueClass::Permissions) {}
};

class CACTimeScale final : public ValueObject {
 public:
  CACTimeScale() : ValueObject(ValueClass::TimeScale) {}
};

// Both date-time classes start at the current local time.
class CDateTime final : public ValueObject {
 public:
  CDateTime();
};

class CDateTimeWeek final : public ValueObject {
 public:
  CDateTimeWeek();
};

class CACRecord final : public ValueObject {
 public:
  CACRecord();
  const automation::MemberTable& memberTable() const override;

  // Copies the record's date-time into the embedded CDateTime and returns that
  // same object every time.
  automation::DispatchRef time();
  // Takes the six bytes of a CDateTime into the record and the embedded
  // object; any other object, or none, changes nothing.
  void setTime(automation::IDispatch* dateTime);

 private:
  automation::ComPtr<CDateTime> time_;
};

// Creates a value object of the given class with one reference.
automation::ComPtr<ValueObject> makeValueObject(ValueClass valueClass);

}  // namespace zentu::device
