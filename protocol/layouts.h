// Byte images of the controller's clock, records and parameter blocks.
//
// Plain structs with the fields as numbers; texts are raw code page 936 (GBK)
// bytes, converted by the callers. Multi-byte numbers are big-endian on the
// wire. A text written into a field keeps as many whole characters as fit and
// is zero padded; reading one stops at the first zero byte.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zentu::protocol {

// Year within the century, month, day.
struct Date3 {
  uint8_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
};

// The clock block: the first six bytes alone are the date-time of an access
// record; the seventh is the weekday, 1 Sunday .. 7 Saturday.
struct DateTimeBlock {
  uint8_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint8_t week = 0;
};
void packDateTime6(const DateTimeBlock& t, uint8_t out[6]);
DateTimeBlock unpackDateTime6(const uint8_t in[6]);
void packDateTime7(const DateTimeBlock& t, uint8_t out[7]);
DateTimeBlock unpackDateTime7(const uint8_t in[7]);
// Weekday of a full date (1 Sunday .. 7 Saturday).
uint8_t weekdayOf(int year, int month, int day);

constexpr size_t kAccessRecordSize = 12;
struct AccessRecord {
  uint32_t cardNo = 0;
  DateTimeBlock time;  // week unused
  uint8_t doorNo = 0;
  uint8_t status = 0;
  // A year byte of 0xFF marks a slot that holds no record.
  bool isEmptySlot() const { return time.year == 0xFF; }
};
void packAccessRecord(const AccessRecord& r, uint8_t out[12]);
AccessRecord unpackAccessRecord(const uint8_t in[12]);

constexpr size_t kEmployeeSize = 12;
constexpr size_t kEmployeeNamedSize = 21;
constexpr size_t kEmployeeNameWidth = 9;
struct EmployeeRecord {
  uint32_t cardNo = 0;
  uint32_t password = 0;
  uint16_t timeScaleNo = 0;
  uint16_t permissionNo = 0;
  std::string name;  // GBK; only the 21-byte form carries it
};
void packEmployee(const EmployeeRecord& e, uint8_t out[12]);
void packEmployeeNamed(const EmployeeRecord& e, uint8_t out[21]);
EmployeeRecord unpackEmployee(const uint8_t in[12]);
EmployeeRecord unpackEmployeeNamed(const uint8_t in[21]);

constexpr size_t kDoorBlockSize = 40;
struct DoorBlock {
  uint8_t doorNo = 0;
  uint8_t usePass = 0;
  uint8_t mcsy = 0;
  uint16_t openDelay = 0;
  uint16_t openTime = 0;
  uint8_t type = 0;
  uint8_t reader = 0;
  uint8_t rden = 0;
  uint8_t rtype = 0;
  uint8_t node1En = 0;
  uint8_t trigger1Delay = 0;
  uint8_t node2En = 0;
  uint8_t trigger2Delay = 0;
  uint8_t status = 0;
  uint8_t function = 0;
  uint16_t timeScaleNo = 0;
  uint32_t oneCard = 0;
  uint32_t xPass = 0;
  uint8_t readerType = 0;
  uint8_t readerFC = 0;
  uint8_t fangQF = 0;
  uint8_t huSuo = 0;
  uint8_t input1 = 0;
  uint8_t input2 = 0;
  uint8_t outPut = 0;
  uint8_t liandong1 = 0;
  uint8_t liandong2 = 0;
  std::string series;  // up to 4 bytes
};
void packDoorBlock(const DoorBlock& d, uint8_t out[40]);
DoorBlock unpackDoorBlock(const uint8_t in[40]);

using Ipv4Bytes = std::array<uint8_t, 4>;  // dotted parts in reading order

constexpr size_t kControllerBlockSize = 61;
struct ControllerBlock {
  Ipv4Bytes serverIp{};
  uint16_t serverPort = 0;
  std::string serverDns;  // up to 20 bytes
  Ipv4Bytes clientIp{};
  Ipv4Bytes mask{};
  Ipv4Bytes gateway{};
  uint32_t updateTime = 0;
  uint16_t itPass = 0;
  std::string userName;  // up to 10 bytes
  uint8_t connectMode = 0;
  uint8_t continued = 0;
  uint8_t keyb = 0;
  uint8_t sendPara = 0;
  uint8_t bold = 0;
  uint8_t fangQF = 0;
  uint8_t chk = 0;
};
void packControllerBlock(const ControllerBlock& c, uint8_t out[61]);
ControllerBlock unpackControllerBlock(const uint8_t in[61]);

constexpr size_t kPermissionSize = 4;
struct PermissionRecord {
  uint16_t no = 0;
  uint16_t timeScaleNo = 0;
};
void packPermission(const PermissionRecord& p, uint8_t out[4]);
PermissionRecord unpackPermission(const uint8_t in[4]);

constexpr size_t kTimeScaleSize = 56;
struct TimeScaleRecord {
  uint16_t no = 0;
  Date3 dateFrom;
  Date3 dateTo;
  std::array<uint8_t, 48> timeTable{};
};
void packTimeScale(const TimeScaleRecord& t, uint8_t out[56]);
TimeScaleRecord unpackTimeScale(const uint8_t in[56]);

// Holiday dates travel in two forms: plain binary numbers (2026-03-05 is
// 1A 03 05) or two BCD digits per field (26 03 05). The struct always holds
// plain numbers; the form is chosen when packing and unpacking.
constexpr size_t kHolidaySize = 5;
struct HolidayRecord {
  uint16_t no = 0;
  Date3 date;
};
void packHoliday(const HolidayRecord& h, uint8_t out[5]);
void packHolidayBcd(const HolidayRecord& h, uint8_t out[5]);
HolidayRecord unpackHoliday(const uint8_t in[5]);
HolidayRecord unpackHolidayBcd(const uint8_t in[5]);

// Text fields: whole GBK characters up to `width` bytes, zero padded; and the
// bytes up to the first zero.
void packText(const std::string& gbk, uint8_t* out, size_t width);
std::string unpackText(const uint8_t* in, size_t width);

uint8_t toBcd(uint8_t value);    // 0..99
uint8_t fromBcd(uint8_t value);

}  // namespace zentu::protocol
