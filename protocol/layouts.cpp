/*
 * Converts each controller record and block between its struct and its fixed-width byte image, in
 * matching pack and unpack pairs. Multi-byte numbers go through putU16/putU32 and getU16/getU32,
 * and texts go through packText and unpackText. Larger layouts reuse smaller ones: the 7-byte
 * clock extends the 6-byte date-time, which is embedded in the access record, and the named
 * employee extends the 12-byte employee. Each pack function writes every byte of its stated width.
 */
#include "protocol/layouts.h"

#include <cstring>

#include "platform/common/codepage.h"
#include "protocol/bytes.h"

namespace zentu::protocol {

void packText(const std::string& gbk, uint8_t* out, size_t width) {
  // The whole field is zeroed before the copy, so the bytes after the kept text become padding.
  std::string kept = cutGbk(gbk, width);
  std::memset(out, 0, width);
  std::memcpy(out, kept.data(), kept.size());
}

std::string unpackText(const uint8_t* in, size_t width) {
  size_t n = 0;
  while (n < width && in[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(in), n);
}

// For example, 26 becomes 0x26. The tens digit is taken modulo 10, so 123 packs as 0x23.
uint8_t toBcd(uint8_t value) { return static_cast<uint8_t>(((value / 10) % 10) << 4 | (value % 10)); }
// For example, 0x26 becomes 26. Nibbles above 9 are not checked and pass straight into the
// arithmetic.
uint8_t fromBcd(uint8_t value) { return static_cast<uint8_t>((value >> 4) * 10 + (value & 0x0F)); }

// Expects a full year such as 2026, not the two-digit year byte.
uint8_t weekdayOf(int year, int month, int day) {
  // Sakamoto's method: 0 = Sunday.
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as months of the previous year, so a leap day falls at the end of
  // the counted year.
  if (month < 3) year -= 1;
  int w = (year + year / 4 - year / 100 + year / 400 + offsets[(month - 1) % 12] + day) % 7;
  // Adding 1 maps the method's 0 (Sunday) to 1. For example, 2026-03-05 gives (2026 + 506 - 20 + 5
  // + 2 + 5) % 7 = 4, which returns 5 (Thursday).
  return static_cast<uint8_t>(w + 1);
}

// These are six raw binary bytes with no BCD conversion; the weekday is not written.
void packDateTime6(const DateTimeBlock& t, uint8_t out[6]) {
  out[0] = t.year;
  out[1] = t.month;
  out[2] = t.day;
  out[3] = t.hour;
  out[4] = t.minute;
  out[5] = t.second;
}

DateTimeBlock unpackDateTime6(const uint8_t in[6]) {
  DateTimeBlock t;
  t.year = in[0];
  t.month = in[1];
  t.day = in[2];
  t.hour = in[3];
  t.minute = in[4];
  t.second = in[5];
  return t;
}

void packDateTime7(const DateTimeBlock& t, uint8_t out[7]) {
  packDateTime6(t, out);
  out[6] = t.week;
}

DateTimeBlock unpackDateTime7(const uint8_t in[7]) {
  DateTimeBlock t = unpackDateTime6(in);
  t.week = in[6];
  return t;
}

// Layout: card number at 0..3, date-time at 4..9, door at 10, status at 11.
void packAccessRecord(const AccessRecord& r, uint8_t out[12]) {
  putU32(out, r.cardNo);
  packDateTime6(r.time, out + 4);
  out[10] = r.doorNo;
  out[11] = r.status;
}

AccessRecord unpackAccessRecord(const uint8_t in[12]) {
  AccessRecord r;
  r.cardNo = getU32(in);
  r.time = unpackDateTime6(in + 4);
  r.doorNo = in[10];
  r.status = in[11];
  return r;
}

void packEmployee(const EmployeeRecord& e, uint8_t out[12]) {
  putU32(out, e.cardNo);
  putU32(out + 4, e.password);
  putU16(out + 8, e.timeScaleNo);
  putU16(out + 10, e.permissionNo);
}

// The 9-byte name follows the 12-byte employee image, filling bytes 12..20.
void packEmployeeNamed(const EmployeeRecord& e, uint8_t out[21]) {
  packEmployee(e, out);
  packText(e.name, out + kEmployeeSize, kEmployeeNameWidth);
}

EmployeeRecord unpackEmployee(const uint8_t in[12]) {
  EmployeeRecord e;
  e.cardNo = getU32(in);
  e.password = getU32(in + 4);
  e.timeScaleNo = getU16(in + 8);
  e.permissionNo = getU16(in + 10);
  return e;
}

EmployeeRecord unpackEmployeeNamed(const uint8_t in[21]) {
  EmployeeRecord e = unpackEmployee(in);
  e.name = unpackText(in + kEmployeeSize, kEmployeeNameWidth);
  return e;
}

// The big-endian fields sit at 3, 5, 17, 19 and 23. The series text takes the last four bytes,
// 36..39.
void packDoorBlock(const DoorBlock& d, uint8_t out[40]) {
  out[0] = d.doorNo;
  out[1] = d.usePass;
  out[2] = d.mcsy;
  putU16(out + 3, d.openDelay);
  putU16(out + 5, d.openTime);
  out[7] = d.type;
  out[8] = d.reader;
  out[9] = d.rden;
  out[10] = d.rtype;
  out[11] = d.node1En;
  out[12] = d.trigger1Delay;
  out[13] = d.node2En;
  out[14] = d.trigger2Delay;
  out[15] = d.status;
  out[16] = d.function;
  putU16(out + 17, d.timeScaleNo);
  putU32(out + 19, d.oneCard);
  putU32(out + 23, d.xPass);
  out[27] = d.readerType;
  out[28] = d.readerFC;
  out[29] = d.fangQF;
  out[30] = d.huSuo;
  out[31] = d.input1;
  out[32] = d.input2;
  out[33] = d.outPut;
  out[34] = d.liandong1;
  out[35] = d.liandong2;
  packText(d.series, out + 36, 4);
}

DoorBlock unpackDoorBlock(const uint8_t in[40]) {
  DoorBlock d;
  d.doorNo = in[0];
  d.usePass = in[1];
  d.mcsy = in[2];
  d.openDelay = getU16(in + 3);
  d.openTime = getU16(in + 5);
  d.type = in[7];
  d.reader = in[8];
  d.rden = in[9];
  d.rtype = in[10];
  d.node1En = in[11];
  d.trigger1Delay = in[12];
  d.node2En = in[13];
  d.trigger2Delay = in[14];
  d.status = in[15];
  d.function = in[16];
  d.timeScaleNo = getU16(in + 17);
  d.oneCard = getU32(in + 19);
  d.xPass = getU32(in + 23);
  d.readerType = in[27];
  d.readerFC = in[28];
  d.fangQF = in[29];
  d.huSuo = in[30];
  d.input1 = in[31];
  d.input2 = in[32];
  d.outPut = in[33];
  d.liandong1 = in[34];
  d.liandong2 = in[35];
  d.series = unpackText(in + 36, 4);
  return d;
}

namespace {
// IP bytes are copied in dotted order, with no byte-order conversion of a number.
void putIp(uint8_t* out, const Ipv4Bytes& ip) { std::memcpy(out, ip.data(), 4); }
Ipv4Bytes getIp(const uint8_t* in) { return {in[0], in[1], in[2], in[3]}; }
}  // namespace

// Layout: server IP, port, 20-byte DNS text, client IP, mask, gateway, update time at 38, itPass
// at 42, 10-byte user name at 44, then seven single bytes at 54..60.
void packControllerBlock(const ControllerBlock& c, uint8_t out[61]) {
  putIp(out, c.serverIp);
  putU16(out + 4, c.serverPort);
  packText(c.serverDns, out + 6, 20);
  putIp(out + 26, c.clientIp);
  putIp(out + 30, c.mask);
  putIp(out + 34, c.gateway);
  putU32(out + 38, c.updateTime);
  putU16(out + 42, c.itPass);
  packText(c.userName, out + 44, 10);
  out[54] = c.connectMode;
  out[55] = c.continued;
  out[56] = c.keyb;
  out[57] = c.sendPara;
  out[58] = c.bold;
  out[59] = c.fangQF;
  out[60] = c.chk;
}

ControllerBlock unpackControllerBlock(const uint8_t in[61]) {
  ControllerBlock c;
  c.serverIp = getIp(in);
  c.serverPort = getU16(in + 4);
  c.serverDns = unpackText(in + 6, 20);
  c.clientIp = getIp(in + 26);
  c.mask = getIp(in + 30);
  c.gateway = getIp(in + 34);
  c.updateTime = getU32(in + 38);
  c.itPass = getU16(in + 42);
  c.userName = unpackText(in + 44, 10);
  c.connectMode = in[54];
  c.continued = in[55];
  c.keyb = in[56];
  c.sendPara = in[57];
  c.bold = in[58];
  c.fangQF = in[59];
  c.chk = in[60];
  return c;
}

void packPermission(const PermissionRecord& p, uint8_t out[4]) {
  putU16(out, p.no);
  putU16(out + 2, p.timeScaleNo);
}

PermissionRecord unpackPermission(const uint8_t in[4]) { return {getU16(in), getU16(in + 2)}; }

void packTimeScale(const TimeScaleRecord& t, uint8_t out[56]) {
  putU16(out, t.no);
  out[2] = t.dateFrom.year;
  out[3] = t.dateFrom.month;
  out[4] = t.dateFrom.day;
  out[5] = t.dateTo.year;
  out[6] = t.dateTo.month;
  out[7] = t.dateTo.day;
  // The 48-byte time table is copied verbatim into bytes 8..55.
  std::memcpy(out + 8, t.timeTable.data(), t.timeTable.size());
}

TimeScaleRecord unpackTimeScale(const uint8_t in[56]) {
  TimeScaleRecord t;
  t.no = getU16(in);
  t.dateFrom = {in[2], in[3], in[4]};
  t.dateTo = {in[5], in[6], in[7]};
  std::memcpy(t.timeTable.data(), in + 8, t.timeTable.size());
  return t;
}

void packHoliday(const HolidayRecord& h, uint8_t out[5]) {
  putU16(out, h.no);
  out[2] = h.date.year;
  out[3] = h.date.month;
  out[4] = h.date.day;
}

// Each date field is packed as two BCD digits; the number stays binary.
void packHolidayBcd(const HolidayRecord& h, uint8_t out[5]) {
  putU16(out, h.no);
  out[2] = toBcd(h.date.year);
  out[3] = toBcd(h.date.month);
  out[4] = toBcd(h.date.day);
}

HolidayRecord unpackHoliday(const uint8_t in[5]) { return {getU16(in), {in[2], in[3], in[4]}}; }

// Each BCD date byte is turned back into a plain number, so the struct holds plain numbers in both
// forms.
HolidayRecord unpackHolidayBcd(const uint8_t in[5]) {
  return {getU16(in), {fromBcd(in[2]), fromBcd(in[3]), fromBcd(in[4])}};
}

}  // namespace zentu::protocol
