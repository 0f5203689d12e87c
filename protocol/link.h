// Links to a door controller: one command API over two byte pipes.
//
// ControllerLink implements every command once (frame building, payload
// decoding); SerialLink and UdpLink only supply `exchange`, which moves one
// request and one reply over their transport. Each command operation takes the
// controller address first (only its low 16 bits are sent) and returns true
// when a reply was obtained (and, on UDP, accepted by its checksum). Out
// parameters are written only on success.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zentu::protocol {

enum FileType : uint8_t {
  FILE_EMPLOYEE = 1,
  FILE_DOOR = 2,
  FILE_CONTROLLER = 3,
  FILE_PERMISSION = 4,
  FILE_TIMESCALE = 5,
  FILE_HOLIDAY = 6,
  FILE_RECORD = 7,
};

// Record size on the wire of a file type (12, 40, 61, 4, 56, 5, 12); 0 for others.
size_t recordSize(int fileType);

// How one command travels: the serial pause before reading, and on UDP the
// reply capacity and the reply wait.
struct CommandTiming {
  int settleMs;
  size_t capacity;
  int waitSeconds;
};

// How each link cuts a reply out of what its transport delivered; the links and
// the fuzz targets share them.
//
// A datagram reply keeps at most `timing.capacity` bytes (the rest of a longer
// datagram is lost) and is accepted by its checksum.
bool acceptDatagramReply(const CommandTiming& timing, std::vector<uint8_t>& reply);
// A serial reply is announced by its first two bytes: the whole reply is
// length + 1 bytes. 0 when the length byte leaves no room for the command byte
// or announces more than the command's reply buffer holds.
size_t serialReplySize(const uint8_t head[2], const CommandTiming& timing);

class ControllerLink {
 public:
  virtual ~ControllerLink() = default;
  virtual bool IsConnected() const = 0;
  virtual void Close() = 0;
  // Where the link leads, for log lines: "COM3 (/dev/ttyS2)", "UDP 10.0.0.5:4000".
  virtual std::string describe() const { return "controller link"; }

  bool ReadParam(long address, uint8_t block[61]);
  bool ReadState(long address, uint16_t& state, uint8_t record[12]);
  bool ReadVersion(long address, uint16_t& version);
  bool ReadTime(long address, uint8_t block[7]);
  // Reads `count` records of the file's size from `start`; `out` receives
  // count * recordSize(fileType) bytes. A reply carrying fewer records is
  // accepted; the slots it did not carry are filled with 0xFF (empty).
  bool ReadData(long address, uint8_t fileType, uint16_t start, uint8_t count, uint8_t* out);
  bool ReadRecordCount(long address, uint8_t fileType, uint16_t& count);
  bool WriteReadCount(long address, uint8_t fileType, uint16_t value);
  // Payload after the file type: one or more records (at most 248 bytes).
  bool AddRecord(long address, uint8_t fileType, const uint8_t* payload, size_t length);
  // Keys after the file type (at most 248 bytes).
  bool DeleteRecord(long address, uint8_t fileType, const uint8_t* keys, size_t length);
  bool DeleteAllRecord(long address);
  bool RestartMachine(long address);
  bool ResetMachine(long address);
  bool RestoreAllRecord(long address, uint16_t& count);
  bool OpenDoor(long address, uint8_t door);
  bool DeleteFile(long address, uint8_t fileType);
  bool UpdateTime(long address, const uint8_t block[7]);
  bool ReadAddDel(long address, uint8_t fileType, uint32_t& addCounter, uint32_t& delCounter);
  bool WriteAddDel(long address, uint8_t fileType, uint32_t addCounter, uint32_t delCounter);

  // The reply frame of the last command, as the link took it (on UDP cut to
  // the command's capacity); empty when that command obtained none. The link
  // itself does not check that a reply answers its request (see isReplyTo in
  // protocol/frame.h); callers that must be sure look here.
  const std::vector<uint8_t>& lastReply() const { return lastReply_; }

 protected:
  // Sends `request` and returns the reply frame in `reply` (at most
  // timing.capacity bytes on UDP; length + 1 bytes on serial). False on any
  // transport failure or, on UDP, a checksum mismatch.
  virtual bool exchange(const std::vector<uint8_t>& request, const CommandTiming& timing,
                        std::vector<uint8_t>& reply) = 0;

  // Why the last exchange failed, set by `exchange` on its failure paths.
  std::string failure_;

 private:
  void logFrame(const char* direction, uint8_t command, const std::vector<uint8_t>& frame) const;
  void logFailure(uint8_t command, long address, const std::string& why) const;
  // Builds the request, exchanges it, and accepts the reply only when it holds
  // the `decodedEnd` bytes the caller is about to read.
  bool transact(uint8_t command, long address, const uint8_t* data, size_t dataLength, uint8_t fileType,
                size_t decodedEnd, std::vector<uint8_t>& reply);

  std::vector<uint8_t> lastReply_;
};

class SerialLink : public ControllerLink {
 public:
  SerialLink();
  ~SerialLink() override;
  // True when the port is open, also when it was open already.
  bool Connect(int16_t portIndex, long baudRate);
  bool IsConnected() const override;
  void Close() override;
  std::string describe() const override;

 protected:
  bool exchange(const std::vector<uint8_t>& request, const CommandTiming& timing,
                std::vector<uint8_t>& reply) override;

 private:
  bool connected_ = false;
  long handle_ = -1;
  std::string port_;  // "COM3 (/dev/ttyS2)" once Connect was called
};

class UdpTransport;

class UdpLink : public ControllerLink {
 public:
  UdpLink();
  ~UdpLink() override;
  bool Connect(const std::string& controllerIp, uint16_t controllerPort, const std::string& localIp,
               uint16_t localPort);
  bool IsConnected() const override;
  void Close() override;
  std::string describe() const override;

 protected:
  bool exchange(const std::vector<uint8_t>& request, const CommandTiming& timing,
                std::vector<uint8_t>& reply) override;

 private:
  bool connected_ = false;
  std::unique_ptr<UdpTransport> transport_;
  std::string peer_;  // "UDP 10.0.0.5:4000" once Connect was called
};

}  // namespace zentu::protocol
