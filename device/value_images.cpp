/*
 * Describes each value class's wire image as a table of fields with a name, kind, byte offset and
 * width. The layouts are collected in ValueClass order, so layoutOf can index them directly.
 * readField and writeField switch on a field's kind and hand the bytes at its offset to the
 * matching field rule, converting between the image and a FieldValue. fillCurrentDateTime seeds
 * the date-time images from the local clock.
 */
#include "device/value_images.h"

#include <ctime>

namespace zentu::device {
namespace {

using K = FieldKind;

// The last field, Chk, sits at offset 60 with width 1, which gives the 61-byte controller image.
constexpr FieldSpec kController[] = {
    {"ServerIP", K::Ipv4, 0, 4},     {"ServerPort", K::U16, 4, 2}, {"ServerDNS", K::Text, 6, 20},
    {"ClientIP", K::Ipv4, 26, 4},    {"Mask", K::Ipv4, 30, 4},     {"Gateway", K::Ipv4, 34, 4},
    {"UpdateTime", K::U32, 38, 4},   {"ItPass", K::U16, 42, 2},    {"UserName", K::Text, 44, 10},
    {"ConnectMode", K::Byte, 54, 1}, {"Continued", K::Byte, 55, 1}, {"Keyb", K::Byte, 56, 1},
    {"SendPara", K::Byte, 57, 1},    {"Bold", K::Byte, 58, 1},     {"FangQF", K::Byte, 59, 1},
    {"Chk", K::Byte, 60, 1},
};

// Series ends at 36 + 4, which gives the door's 40 bytes. The 28 entries here are the most of any
// class.
constexpr FieldSpec kDoor[] = {
    {"DoorNo", K::Byte, 0, 1},         {"UsePass", K::Byte, 1, 1},        {"Mcsy", K::Byte, 2, 1},
    {"OpenDelay", K::U16, 3, 2},       {"OpenTime", K::U16, 5, 2},        {"Type", K::Byte, 7, 1},
    {"Reader", K::Byte, 8, 1},         {"Rden", K::Byte, 9, 1},           {"Rtype", K::Byte, 10, 1},
    {"Node1En", K::Byte, 11, 1},       {"Trigger1Delay", K::Byte, 12, 1}, {"Node2En", K::Byte, 13, 1},
    {"Trigger2Delay", K::Byte, 14, 1}, {"Status", K::Byte, 15, 1},        {"Function", K::Byte, 16, 1},
    {"TimeScaleNo", K::U16, 17, 2},    {"OneCard", K::U32, 19, 4},        {"XPass", K::U32, 23, 4},
    {"ReaderType", K::Byte, 27, 1},    {"ReaderFC", K::Byte, 28, 1},      {"FangQF", K::Byte, 29, 1},
    {"HuSuo", K::Byte, 30, 1},         {"Input1", K::Byte, 31, 1},        {"Input2", K::Byte, 32, 1},
    {"OutPut", K::Byte, 33, 1},        {"Liandong1", K::Byte, 34, 1},     {"Liandong2", K::Byte, 35, 1},
    {"Series", K::Text, 36, 4},
};

constexpr FieldSpec kEmployee[] = {
    {"CardNo", K::U32, 0, 4},
    {"Password", K::U32, 4, 4},
    {"TimeScaleNo", K::U16, 8, 2},
    {"PermissionNo", K::U16, 10, 2},
};

constexpr FieldSpec kHoliday[] = {
    {"No", K::U16, 0, 2},
    {"Date", K::Date, 2, 3},
};

constexpr FieldSpec kPermissions[] = {
    {"No", K::U16, 0, 2},
    {"TimeScaleNo", K::U16, 2, 2},
};

// Time is listed first, so it gets dispatch identifier 1, even though its six bytes follow CardNo
// at offsets 4..9.
constexpr FieldSpec kRecord[] = {
    {"Time", K::DateTime, 4, 6},
    {"CardNo", K::U32, 0, 4},
    {"DoorNo", K::Byte, 10, 1},
    {"Status", K::Byte, 11, 1},
};

// TimeHex covers bytes 8..55, so the image is 56 bytes.
constexpr FieldSpec kTimeScale[] = {
    {"No", K::U16, 0, 2},
    {"DateFrom", K::Date, 2, 3},
    {"DateTo", K::Date, 5, 3},
    {"TimeHex", K::TimeHex, 8, 48},
};

constexpr FieldSpec kDateTime[] = {
    {"Year", K::Year, 0, 1},   {"Month", K::Byte, 1, 1},  {"Day", K::Byte, 2, 1},
    {"Hour", K::Byte, 3, 1},   {"Minute", K::Byte, 4, 1}, {"Second", K::Byte, 5, 1},
};

// Adds Week at byte 6, so the image is 7 bytes, against 6 for kDateTime.
constexpr FieldSpec kDateTimeWeek[] = {
    {"Year", K::Year, 0, 1},   {"Month", K::Byte, 1, 1},  {"Day", K::Byte, 2, 1},
    {"Hour", K::Byte, 3, 1},   {"Minute", K::Byte, 4, 1}, {"Second", K::Byte, 5, 1},
    {"Week", K::Byte, 6, 1},
};

// The order must match ValueClass, because layoutOf indexes this array by the enum's value.
const ImageLayout kLayouts[] = {
    {ValueClass::Controller, "CACController", "Zentu.AccessControl.Controller", 61, kController},
    {ValueClass::Door, "CACDoor", "Zentu.AccessControl.Door", 40, kDoor},
    {ValueClass::Employee, "CACEmployee", "Zentu.AccessControl.Employee", 12, kEmployee},
    {ValueClass::Holiday, "CACHoliday", "Zentu.AccessControl.Holiday", 5, kHoliday},
    {ValueClass::Permissions, "CACPermissions", "Zentu.AccessControl.Permissions", 4, kPermissions},
    {ValueClass::Record, "CACRecord", "Zentu.AccessControl.Record", 12, kRecord},
    {ValueClass::TimeScale, "CACTimeScale", "Zentu.AccessControl.TimeScale", 56, kTimeScale},
    {ValueClass::DateTime, "CDateTime", "Zentu.DateTime", 6, kDateTime},
    {ValueClass::DateTimeWeek, "CDateTimeWeek", "Zentu.DateTimeWeek", 7, kDateTimeWeek},
};

// Maps a numeric file type to the class of its records. The date-time classes have no entry.
struct FileClass {
  int fileType;
  ValueClass valueClass;
};

constexpr FileClass kFileClasses[] = {
    {1, ValueClass::Employee},    {2, ValueClass::Door},      {3, ValueClass::Controller},
    {4, ValueClass::Permissions}, {5, ValueClass::TimeScale}, {6, ValueClass::Holiday},
    {7, ValueClass::Record},
};

// If value holds a different alternative, T{} is returned, so a mismatched value writes zero or
// empty text.
template <typename T>
T valueAs(const FieldValue& value) {
  if (const T* v = std::get_if<T>(&value)) return *v;
  return T{};
}

}  // namespace

const ImageLayout& layoutOf(ValueClass valueClass) { return kLayouts[static_cast<size_t>(valueClass)]; }

std::span<const ImageLayout> allLayouts() { return kLayouts; }

int fileTypeOf(ValueClass valueClass) {
  for (const auto& fc : kFileClasses)
    if (fc.valueClass == valueClass) return fc.fileType;
  return 0;
}

// out is left unchanged when the type is not found.
bool classOfFileType(int fileType, ValueClass& out) {
  for (const auto& fc : kFileClasses) {
    if (fc.fileType == fileType) {
      out = fc.valueClass;
      return true;
    }
  }
  return false;
}

// Byte and Year read alike: the year byte comes back as its two-digit value.
FieldValue readField(const FieldSpec& field, const uint8_t* image) {
  const uint8_t* p = image + field.offset;
  switch (field.kind) {
    case K::Byte:
    case K::Year: return readByteField(p);
    case K::U16: return readU16Field(p);
    case K::U32: return readU32Field(p);
    case K::Ipv4: return readIpv4Field(p);
    case K::Text: return readTextField(p, field.width);
    case K::Date: return readDateField(p);
    case K::TimeHex: return readTimeHexField(p);
    // A DateTime field is an object, handled by CACRecord. It falls through to an empty string
    // here.
    case K::DateTime: break;
  }
  return std::string();
}

// Each kind takes the alternative readField produces for it. today is used only when a Date fails
// to parse.
void writeField(const FieldSpec& field, uint8_t* image, const FieldValue& value, const CivilDate& today) {
  uint8_t* p = image + field.offset;
  switch (field.kind) {
    case K::Byte: writeByteField(p, valueAs<int16_t>(value)); break;
    case K::Year: writeYearField(p, valueAs<int16_t>(value)); break;
    case K::U16: writeU16Field(p, valueAs<int32_t>(value)); break;
    case K::U32: writeU32Field(p, valueAs<double>(value)); break;
    case K::Ipv4: writeIpv4Field(p, valueAs<std::string>(value)); break;
    case K::Text: writeTextField(p, field.width, valueAs<std::string>(value)); break;
    case K::Date: writeDateField(p, valueAs<std::string>(value), today); break;
    case K::TimeHex: writeTimeHexField(p, valueAs<std::string>(value)); break;
    case K::DateTime: break;
  }
}

void fillCurrentDateTime(uint8_t* image, size_t size) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // tm_year counts from 1900, and writeYearField reduces the full year to two digits.
  localtime_r(&now, &local);
  writeYearField(image, local.tm_year + 1900);
  image[1] = static_cast<uint8_t>(local.tm_mon + 1);
  image[2] = static_cast<uint8_t>(local.tm_mday);
  image[3] = static_cast<uint8_t>(local.tm_hour);
  image[4] = static_cast<uint8_t>(local.tm_min);
  image[5] = static_cast<uint8_t>(local.tm_sec);
  // tm_wday is 0 for Sunday, so +1 gives Sunday = 1. Only seven-byte images (CDateTimeWeek) get
  // the weekday.
  if (size >= 7) image[6] = static_cast<uint8_t>(local.tm_wday + 1);
}

}  // namespace zentu::device
