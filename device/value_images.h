// The nine value images: which wire image each value class holds and how its
// properties map onto it, in member order (a property's dispatch identifier is
// its position + 1).
//
// A property is described once here and read or written through the field
// rules; the automation classes and tests both go through `readField` and
// `writeField`, so there is one way to convert every value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "device/field_rules.h"

namespace zentu::device {

enum class FieldKind {
  Byte,      // short, rule of one-byte fields
  U16,       // long, two bytes
  U32,       // double, four bytes
  Ipv4,      // string, four bytes
  Text,      // string, zero-padded GBK of the field width
  Date,      // string, three bytes
  TimeHex,   // string, the 48-byte time table
  Year,      // short, two-digit year byte
  DateTime,  // object: the embedded CDateTime of CACRecord (six bytes)
};

struct FieldSpec {
  const char* name;
  FieldKind kind;
  uint8_t offset;
  uint8_t width;
};

enum class ValueClass {
  Controller,
  Door,
  Employee,
  Holiday,
  Permissions,
  Record,
  TimeScale,
  DateTime,
  DateTimeWeek,
};

struct ImageLayout {
  ValueClass valueClass;
  const char* className;  // "CACDoor"
  const char* progId;     // "Zentu.AccessControl.Door"
  size_t size;            // bytes of the wire image
  std::span<const FieldSpec> fields;
};

const ImageLayout& layoutOf(ValueClass valueClass);
// Every layout, in the order of ValueClass.
std::span<const ImageLayout> allLayouts();

// The file type whose records a class holds (1..7), 0 for the date-time classes.
int fileTypeOf(ValueClass valueClass);
// The class of a file type's records; false for types outside 1..7.
bool classOfFileType(int fileType, ValueClass& out);

// A property value as it crosses into or out of an image. The declared
// automation type follows from the field kind: Byte and Year short, U16 long,
// U32 double, the text kinds string.
using FieldValue = std::variant<int16_t, int32_t, double, std::string>;

// Reads a property from `image` (which holds at least the layout's size).
// Not for FieldKind::DateTime, which is an object.
FieldValue readField(const FieldSpec& field, const uint8_t* image);

// Writes a property into `image`. The value must have the alternative that
// `readField` gives for the kind. Dates that do not parse store `today`.
void writeField(const FieldSpec& field, uint8_t* image, const FieldValue& value, const CivilDate& today);

// Fills a date-time image (six or seven bytes) from the current local time:
// two-digit year, month, day, hour, minute, second and, in the seventh byte,
// the weekday with Sunday = 1 .. Saturday = 7.
void fillCurrentDateTime(uint8_t* image, size_t size);

}  // namespace zentu::device
