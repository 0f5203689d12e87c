/*
 * Turns each value class into a dispatch object whose properties read and write its wire image. On
 * first use, a member table is built per class: each field position is bound to one typed accessor
 * template chosen by the field's kind. Every accessor converts through readField or writeField on
 * the object's fixed byte array. CACRecord also embeds a CDateTime, refreshed from the record's
 * bytes on each read of Time and updated together with the record on each write. makeValueObject
 * creates any class from its ValueClass.
 */
#include "device/value_objects.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "device/class_ids.h"

namespace zentu::device {

using automation::ComPtr;
using automation::DispatchRef;
using automation::IDispatch;
using automation::MemberTable;

namespace {

// The record's date-time lies at bytes 4..9 of the access record image.
constexpr size_t kRecordTimeOffset = 4;
// Six bytes are the size of a CDateTime image, so the record's Time field copies exactly one whole
// date-time.
constexpr size_t kDateTimeBytes = 6;

// Gives the interface and ProgID used to build each class's member table.
const classid::ClassIdentity& identityOf(ValueClass valueClass) {
  switch (valueClass) {
    case ValueClass::Controller: return classid::ACController;
    case ValueClass::Door: return classid::ACDoor;
    case ValueClass::Employee: return classid::ACEmployee;
    case ValueClass::Holiday: return classid::ACHoliday;
    case ValueClass::Permissions: return classid::ACPermissions;
    case ValueClass::Record: return classid::ACRecord;
    case ValueClass::TimeScale: return classid::ACTimeScale;
    case ValueClass::DateTime: return classid::DateTime;
    case ValueClass::DateTimeWeek: return classid::DateTimeWeek;
  }
  return classid::ACController;
}

// The most properties any value class has (CACDoor).
constexpr size_t kMostFields = 28;

// Positions past the class's field count return at once. The field kind then chooses which typed
// accessor pair is bound.
template <class T, size_t I>
void addField(MemberTable::Builder<T>& builder, std::span<const FieldSpec> fields) {
  if (I >= fields.size()) return;
  const FieldSpec& f = fields[I];
  switch (f.kind) {
    case FieldKind::Byte:
    case FieldKind::Year:
      builder.property(f.name, &ValueObject::shortField<I>, &ValueObject::setShortField<I>);
      break;
    case FieldKind::U16: builder.property(f.name, &ValueObject::longField<I>, &ValueObject::setLongField<I>); break;
    case FieldKind::U32:
      builder.property(f.name, &ValueObject::doubleField<I>, &ValueObject::setDoubleField<I>);
      break;
    case FieldKind::Ipv4:
    case FieldKind::Text:
    case FieldKind::Date:
    case FieldKind::TimeHex:
      builder.property(f.name, &ValueObject::textField<I>, &ValueObject::setTextField<I>);
      break;
    case FieldKind::DateTime:
      // Only CACRecord has time and setTime, so the DateTime kind is bound only when building for
      // that class.
      if constexpr (std::is_same_v<T, CACRecord>) builder.property(f.name, &CACRecord::time, &CACRecord::setTime);
      break;
  }
}

template <class T, size_t... I>
MemberTable buildTable(ValueClass valueClass, std::index_sequence<I...>) {
  MemberTable::Builder<T> builder(identityOf(valueClass).iid, identityOf(valueClass).progId);
  std::span<const FieldSpec> fields = layoutOf(valueClass).fields;
  (addField<T, I>(builder, fields), ...);
  return builder.build();
}

template <class T>
MemberTable buildTable(ValueClass valueClass) {
  return buildTable<T>(valueClass, std::make_index_sequence<kMostFields>{});
}

const MemberTable& tableOf(ValueClass valueClass) {
  // Built once on first call and indexed by ValueClass, so the order must match the enum. Only
  // Record is built for CACRecord.
  static const MemberTable tables[] = {
      buildTable<ValueObject>(ValueClass::Controller),  buildTable<ValueObject>(ValueClass::Door),
      buildTable<ValueObject>(ValueClass::Employee),    buildTable<ValueObject>(ValueClass::Holiday),
      buildTable<ValueObject>(ValueClass::Permissions), buildTable<CACRecord>(ValueClass::Record),
      buildTable<ValueObject>(ValueClass::TimeScale),   buildTable<ValueObject>(ValueClass::DateTime),
      buildTable<ValueObject>(ValueClass::DateTimeWeek),
  };
  return tables[static_cast<size_t>(valueClass)];
}

}  // namespace

ValueObject::ValueObject(ValueClass valueClass) : valueClass_(valueClass) {}

// Copies exactly layout().size bytes, so bytes must hold at least that many.
void ValueObject::setImage(const uint8_t* bytes) { std::copy_n(bytes, layout().size, bytes_.begin()); }

const MemberTable& ValueObject::memberTable() const { return tableOf(valueClass_); }

template <size_t I>
int16_t ValueObject::shortField() const {
  // std::get matches because addField binds each accessor only to kinds whose readField gives that
  // alternative.
  return std::get<int16_t>(readField(layout().fields[I], bytes_.data()));
}
template <size_t I>
void ValueObject::setShortField(int16_t value) {
  // The current date is fetched on every write but is only used by Date fields whose text does not
  // parse.
  writeField(layout().fields[I], bytes_.data(), value, localToday());
}
template <size_t I>
int32_t ValueObject::longField() const {
  return std::get<int32_t>(readField(layout().fields[I], bytes_.data()));
}
template <size_t I>
void ValueObject::setLongField(int32_t value) {
  writeField(layout().fields[I], bytes_.data(), value, localToday());
}
template <size_t I>
double ValueObject::doubleField() const {
  return std::get<double>(readField(layout().fields[I], bytes_.data()));
}
template <size_t I>
void ValueObject::setDoubleField(double value) {
  writeField(layout().fields[I], bytes_.data(), value, localToday());
}
template <size_t I>
std::string ValueObject::textField() const {
  return std::get<std::string>(readField(layout().fields[I], bytes_.data()));
}
template <size_t I>
void ValueObject::setTextField(const std::string& value) {
  writeField(layout().fields[I], bytes_.data(), value, localToday());
}

CDateTime::CDateTime() : ValueObject(ValueClass::DateTime) { fillCurrentDateTime(image().data(), image().size()); }

CDateTimeWeek::CDateTimeWeek() : ValueObject(ValueClass::DateTimeWeek) {
  fillCurrentDateTime(image().data(), image().size());
}

// The embedded CDateTime exists for the record's whole life and counts as a live object of its
// own.
CACRecord::CACRecord() : ValueObject(ValueClass::Record), time_(automation::makeObject<CDateTime>()) {}

const MemberTable& CACRecord::memberTable() const { return tableOf(ValueClass::Record); }

// The record's bytes are copied over the embedded object before it is handed out, so any direct
// changes to it are discarded on each read.
DispatchRef CACRecord::time() {
  std::copy_n(image().begin() + kRecordTimeOffset, kDateTimeBytes, time_->image().begin());
  return DispatchRef(time_.get());
}

void CACRecord::setTime(IDispatch* dateTime) {
  // Returns null for a null pointer or any object that is not a CDateTime; both leave the record
  // unchanged.
  auto* source = automation::dispatchCast<CDateTime>(dateTime);
  if (!source) return;
  std::array<uint8_t, kDateTimeBytes> bytes{};
  std::copy_n(source->image().begin(), kDateTimeBytes, bytes.begin());
  // The bytes go into both the record image and the embedded object, so they stay equal until
  // someone changes the embedded one directly.
  std::copy(bytes.begin(), bytes.end(), image().begin() + kRecordTimeOffset);
  time_->setImage(bytes.data());
}

ComPtr<ValueObject> makeValueObject(ValueClass valueClass) {
  switch (valueClass) {
    case ValueClass::Controller: return automation::makeObject<CACController>();
    case ValueClass::Door: return automation::makeObject<CACDoor>();
    case ValueClass::Employee: return automation::makeObject<CACEmployee>();
    case ValueClass::Holiday: return automation::makeObject<CACHoliday>();
    case ValueClass::Permissions: return automation::makeObject<CACPermissions>();
    case ValueClass::Record: return automation::makeObject<CACRecord>();
    case ValueClass::TimeScale: return automation::makeObject<CACTimeScale>();
    case ValueClass::DateTime: return automation::makeObject<CDateTime>();
    case ValueClass::DateTimeWeek: return automation::makeObject<CDateTimeWeek>();
  }
  // Reached only for a value outside ValueClass.
  return nullptr;
}

}  // namespace zentu::device
