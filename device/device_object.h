// What the serial and the UDP device objects share: every controller command
// as an automation method, the embedded value objects the read methods fill,
// and the rules for arguments. Failures are results (false, -1, an empty
// reference, an empty text), never automation errors. A client may call the
// methods of one object from several threads; each call runs alone.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/value_objects.h"
#include "platform/automation/dispatch_object.h"
#include "protocol/link.h"

namespace zentu::device {

// The most access records one ReadRecord asks for; other counts give an empty
// text without an exchange.
inline constexpr int kReadRecordMaxCount = 20;

class DeviceObject : public automation::DispatchObject {
 public:
  void Close();
  bool ReadAddDel(int32_t address, int16_t fileType, automation::Variant& addCounter,
                  automation::Variant& delCounter);
  bool AddRecord(int32_t address, int16_t fileType, automation::IDispatch* record);
  int32_t ReadRecordCount(int32_t address, int16_t fileType);
  bool WriteReadCount(int32_t address, int16_t fileType, int32_t count);
  bool DeleteAllRecord(int32_t address);
  bool DeleteFile(int32_t address, int16_t fileType);
  bool DeleteRecord(int32_t address, int16_t fileType, const automation::Variant& keys);
  bool RestartMachine(int32_t address);
  bool ResetMachine(int32_t address);
  int32_t RestoreAllRecord(int32_t address);
  bool OpenDoor(int32_t address, int16_t door);
  bool UpdateTime(int32_t address, automation::IDispatch* dateTime);
  automation::DispatchRef ReadParam(int32_t address);
  automation::DispatchRef ReadState(int32_t address, automation::Variant& state);
  int16_t ReadVersion(int32_t address);
  automation::DispatchRef ReadTime(int32_t address);
  bool WriteAddDel(int32_t address, int16_t fileType, int32_t addCounter, int32_t delCounter);
  automation::DispatchRef ReadData(int32_t address, int16_t fileType, int32_t index);
  void Sleep(int32_t milliseconds);
  std::string ReadRecord(int32_t address, int16_t count, int32_t start);

 protected:
  DeviceObject();
  ~DeviceObject() override;

  virtual protocol::ControllerLink& link() = 0;

  // Held for the length of each method that touches the link or the embedded
  // objects: a client may share the object between threads (two threads
  // calling Close, one reading while another closes), and a link is driven by
  // one caller at a time.
  std::unique_lock<std::mutex> exclusive() { return std::unique_lock<std::mutex>(callMutex_); }

  // Adds the members from Close to Sleep in dispatch order. Each class adds
  // Connect before them and ReadRecord after them (the serial object puts
  // GetAvailablePorts in between).
  template <class T>
  static void addMembersUpToSleep(automation::MemberTable::Builder<T>& b);

 private:
  // Fills the embedded object of a class from `bytes` and returns a new
  // reference to it.
  automation::DispatchRef fillEmbedded(ValueClass valueClass, const uint8_t* bytes);

  // One embedded value object per class the read methods return (all but
  // CDateTime), indexed by ValueClass.
  std::array<automation::ComPtr<ValueObject>, 9> embedded_;
  std::mutex callMutex_;
};

// The key texts of a DeleteRecord argument: a one-dimensional array of
// variants or strings, given directly or by reference. Nothing for any other
// value, an array of more dimensions or of more than `maxKeys` elements, or an
// element without a text form.
std::optional<std::vector<std::string>> deleteKeyTexts(const automation::Variant& keys, size_t maxKeys);

template <class T>
void DeviceObject::addMembersUpToSleep(automation::MemberTable::Builder<T>& b) {
  b.method("Close", &DeviceObject::Close)
      .method("ReadAddDel", &DeviceObject::ReadAddDel)
      .method("AddRecord", &DeviceObject::AddRecord)
      .method("ReadRecordCount", &DeviceObject::ReadRecordCount)
      .method("WriteReadCount", &DeviceObject::WriteReadCount)
      .method("DeleteAllRecord", &DeviceObject::DeleteAllRecord)
      .method("DeleteFile", &DeviceObject::DeleteFile)
      .method("DeleteRecord", &DeviceObject::DeleteRecord)
      .method("RestartMachine", &DeviceObject::RestartMachine)
      .method("ResetMachine", &DeviceObject::ResetMachine)
      .method("RestoreAllRecord", &DeviceObject::RestoreAllRecord)
      .method("OpenDoor", &DeviceObject::OpenDoor)
      .method("UpdateTime", &DeviceObject::UpdateTime)
      .method("ReadParam", &DeviceObject::ReadParam)
      .method("ReadState", &DeviceObject::ReadState)
      .method("ReadVersion", &DeviceObject::ReadVersion)
      .method("ReadTime", &DeviceObject::ReadTime)
      .method("WriteAddDel", &DeviceObject::WriteAddDel)
      .method("ReadData", &DeviceObject::ReadData)
      .method("Sleep", &DeviceObject::Sleep);
}

}  // namespace zentu::device
