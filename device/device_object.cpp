/*
 * Implements the controller commands that both device classes share. Each command takes the
 * exclusive hold and reduces the client's values to protocol widths: the file type and door to
 * their low byte, counts and indexes to their low 16 bits. It then calls link(), which each
 * derived class supplies. A read that returns an object copies the reply into one of the embedded
 * value objects made in the constructor and returns a reference to that object, so a later read of
 * the same class changes what an earlier reference shows.
 */
#include "device/device_object.h"

#include <chrono>
#include <thread>

#include "device/record_requests.h"
#include "platform/automation/coerce.h"

namespace zentu::device {

using automation::DispatchRef;
using automation::IDispatch;
using automation::Variant;
using automation::VT;

namespace {

// The constructor makes one embedded object for each of these eight classes and stores it at the
// index of its enum value.
constexpr ValueClass kEmbeddedClasses[] = {
    ValueClass::Employee, ValueClass::Door,   ValueClass::Controller, ValueClass::Permissions,
    ValueClass::TimeScale, ValueClass::Holiday, ValueClass::Record,   ValueClass::DateTimeWeek,
};

// The file type byte of a command: the low 8 bits of the client's value.
uint8_t fileTypeByte(int16_t fileType) { return static_cast<uint8_t>(fileType & 0xFF); }

// Only DeleteRecord checks this range. The other commands send the low byte of whatever value the
// client passes.
bool isFileType(int16_t fileType) { return fileType >= 1 && fileType <= 7; }

}  // namespace

DeviceObject::DeviceObject() {
  for (ValueClass c : kEmbeddedClasses) embedded_[static_cast<size_t>(c)] = makeValueObject(c);
}

DeviceObject::~DeviceObject() = default;

// Callers pass a buffer sized for the class: 61 bytes for Controller, 7 for DateTimeWeek, 12 for
// Record, and layoutOf(class).size in ReadData.
DispatchRef DeviceObject::fillEmbedded(ValueClass valueClass, const uint8_t* bytes) {
  ValueObject* object = embedded_[static_cast<size_t>(valueClass)].get();
  object->setImage(bytes);
  return DispatchRef(object);
}

void DeviceObject::Close() {
  const auto hold = exclusive();
  link().Close();
}

bool DeviceObject::ReadAddDel(int32_t address, int16_t fileType, Variant& addCounter, Variant& delCounter) {
  const auto hold = exclusive();
  // Both counters read as unsigned 32-bit values whatever happens, so a client
  // never finds the value it passed in and takes it for an answer.
  addCounter = Variant(uint32_t{0});
  delCounter = Variant(uint32_t{0});
  uint32_t add = 0, del = 0;
  // On failure both counters stay at the 0 written above.
  if (!link().ReadAddDel(address, fileTypeByte(fileType), add, del)) return false;
  addCounter = Variant(add);
  delCounter = Variant(del);
  return true;
}

bool DeviceObject::AddRecord(int32_t address, int16_t fileType, IDispatch* record) {
  const auto hold = exclusive();
  ValueClass expected{};
  // The record must be a ValueObject whose class matches the one the file type maps to. Any other
  // object, or an unmapped file type, gives false before anything is sent.
  if (!classOfFileType(fileType, expected)) return false;
  auto* value = automation::dispatchCast<ValueObject>(record);
  if (!value || value->valueClass() != expected) return false;
  auto image = value->image();
  return link().AddRecord(address, fileTypeByte(fileType), image.data(), image.size());
}

int32_t DeviceObject::ReadRecordCount(int32_t address, int16_t fileType) {
  const auto hold = exclusive();
  uint16_t count = 0;
  // -1 marks failure. Any real count from 0 to 65535 fits in int32_t, so the two cannot be
  // confused.
  if (!link().ReadRecordCount(address, fileTypeByte(fileType), count)) return -1;
  return count;
}

bool DeviceObject::WriteReadCount(int32_t address, int16_t fileType, int32_t count) {
  const auto hold = exclusive();
  // The mask keeps the low 16 bits, so 70000 sends 4464 and -1 sends 65535.
  return link().WriteReadCount(address, fileTypeByte(fileType), static_cast<uint16_t>(count & 0xFFFF));
}

bool DeviceObject::DeleteAllRecord(int32_t address) {
  const auto hold = exclusive();
  return link().DeleteAllRecord(address);
}

bool DeviceObject::DeleteFile(int32_t address, int16_t fileType) {
  const auto hold = exclusive();
  return link().DeleteFile(address, fileTypeByte(fileType));
}

bool DeviceObject::DeleteRecord(int32_t address, int16_t fileType, const Variant& keys) {
  const auto hold = exclusive();
  // Every step below can refuse: a file type outside 1..7, a type with key width 0, keys that are
  // not a usable text array or are too many for that width, or keys that cannot be packed. Each
  // refusal gives false without sending.
  if (!isFileType(fileType)) return false;
  size_t width = deleteKeyWidth(fileType);
  if (width == 0) return false;
  auto texts = deleteKeyTexts(keys, maxDeleteKeys(width));
  if (!texts) return false;
  auto packed = packDeleteKeys(fileType, *texts);
  if (!packed) return false;
  return link().DeleteRecord(address, fileTypeByte(fileType), packed->data(), packed->size());
}

bool DeviceObject::RestartMachine(int32_t address) {
  const auto hold = exclusive();
  return link().RestartMachine(address);
}

bool DeviceObject::ResetMachine(int32_t address) {
  const auto hold = exclusive();
  return link().ResetMachine(address);
}

int32_t DeviceObject::RestoreAllRecord(int32_t address) {
  const auto hold = exclusive();
  uint16_t count = 0;
  if (!link().RestoreAllRecord(address, count)) return -1;
  return count;
}

bool DeviceObject::OpenDoor(int32_t address, int16_t door) {
  const auto hold = exclusive();
  // Only the low byte is sent, so door 257 opens door 1.
  return link().OpenDoor(address, static_cast<uint8_t>(door & 0xFF));
}

bool DeviceObject::UpdateTime(int32_t address, IDispatch* dateTime) {
  const auto hold = exclusive();
  // Only a CDateTimeWeek object is accepted, and its image is sent as the new time.
  auto* week = automation::dispatchCast<CDateTimeWeek>(dateTime);
  if (!week) return false;
  return link().UpdateTime(address, week->image().data());
}

DispatchRef DeviceObject::ReadParam(int32_t address) {
  const auto hold = exclusive();
  uint8_t block[61];
  if (!link().ReadParam(address, block)) return DispatchRef();
  return fillEmbedded(ValueClass::Controller, block);
}

DispatchRef DeviceObject::ReadState(int32_t address, Variant& state) {
  const auto hold = exclusive();
  // The state turns unsigned 16-bit before the exchange and keeps its value
  // until an answer replaces it: an integer keeps its low 16 bits, anything
  // else (text, objects, arrays) has no 16-bit value and reads 0.
  uint16_t previous = 0;
  switch (state.type()) {
    // For example, I4 70000 becomes 4464 and I2 -1 becomes 65535.
    case VT::I2: previous = static_cast<uint16_t>(state.i2()); break;
    case VT::I4: previous = static_cast<uint16_t>(state.i4()); break;
    case VT::UI2: previous = state.ui2(); break;
    case VT::UI4: previous = static_cast<uint16_t>(state.ui4()); break;
    default: break;
  }
  state = Variant(previous);
  uint16_t value = 0;
  uint8_t record[12];
  // If the exchange fails, the state keeps the converted previous value and the returned reference
  // is empty.
  if (!link().ReadState(address, value, record)) return DispatchRef();
  state = Variant(value);
  return fillEmbedded(ValueClass::Record, record);
}

int16_t DeviceObject::ReadVersion(int32_t address) {
  const auto hold = exclusive();
  uint16_t version = 0;
  if (!link().ReadVersion(address, version)) return -1;
  // A version of 0x8000 or above comes back as a negative number.
  return static_cast<int16_t>(version);
}

DispatchRef DeviceObject::ReadTime(int32_t address) {
  const auto hold = exclusive();
  uint8_t block[7];
  if (!link().ReadTime(address, block)) return DispatchRef();
  return fillEmbedded(ValueClass::DateTimeWeek, block);
}

bool DeviceObject::WriteAddDel(int32_t address, int16_t fileType, int32_t addCounter, int32_t delCounter) {
  const auto hold = exclusive();
  // Negative counters reach the link as large unsigned values: -1 becomes 4294967295.
  return link().WriteAddDel(address, fileTypeByte(fileType), static_cast<uint32_t>(addCounter),
                            static_cast<uint32_t>(delCounter));
}

DispatchRef DeviceObject::ReadData(int32_t address, int16_t fileType, int32_t index) {
  const auto hold = exclusive();
  ValueClass valueClass{};
  // The controller block is read with ReadParam, not as a data record.
  if (fileType == protocol::FILE_CONTROLLER || !classOfFileType(fileType, valueClass)) return DispatchRef();
  // The buffer holds exactly one record of the mapped class, and the read asks for that one record
  // at the low 16 bits of index.
  std::vector<uint8_t> record(layoutOf(valueClass).size);
  if (!link().ReadData(address, fileTypeByte(fileType), static_cast<uint16_t>(index & 0xFFFF), 1, record.data()))
    return DispatchRef();
  return fillEmbedded(valueClass, record.data());
}

void DeviceObject::Sleep(int32_t milliseconds) {
  // No exclusive hold is taken here. A zero or negative wait returns at once.
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string DeviceObject::ReadRecord(int32_t address, int16_t count, int32_t start) {
  const auto hold = exclusive();
  // Counts outside 1..kReadRecordMaxCount, like a failed read, give an empty string.
  if (count < 1 || count > kReadRecordMaxCount) return std::string();
  // Slots the reply leaves out stay 0xFF and so read as empty.
  std::vector<uint8_t> records(static_cast<size_t>(count) * kAccessRecordBytes, 0xFF);
  if (!link().ReadData(address, protocol::FILE_RECORD, static_cast<uint16_t>(start & 0xFFFF),
                       static_cast<uint8_t>(count), records.data()))
    return std::string();
  // Each record passes through the embedded record object in turn, which is
  // left holding the last one: only that one needs copying.
  embedded_[static_cast<size_t>(ValueClass::Record)]->setImage(
      records.data() + static_cast<size_t>(count - 1) * kAccessRecordBytes);
  return formatAccessRecords(records.data(), static_cast<size_t>(count));
}

// By-reference variants are first followed to their value. The keys must be a one-dimensional
// array of VARIANT or BSTR whose element count matches its bound and is at most maxKeys. Each
// element is converted to UTF-16 text and then to UTF-8. Any failure returns nullopt, and an empty
// array gives an empty list.
std::optional<std::vector<std::string>> deleteKeyTexts(const Variant& keys, size_t maxKeys) {
  const Variant& value = keys.dereferenced();
  if (!value.isArray()) return std::nullopt;
  const automation::SafeArray& array = value.array();
  if (array.dimensions() != 1) return std::nullopt;
  if (array.elementType != VT::VARIANT && array.elementType != VT::BSTR) return std::nullopt;
  if (array.elements.size() != array.bounds[0].count || array.elements.size() > maxKeys) return std::nullopt;
  std::vector<std::string> texts;
  texts.reserve(array.elements.size());
  for (const Variant& element : array.elements) {
    std::u16string text;
    if (automation::failed(automation::toText(element, text))) return std::nullopt;
    texts.push_back(automation::utf16ToUtf8(text));
  }
  return texts;
}

}  // namespace zentu::device
