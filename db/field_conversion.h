// The typed readings of a column value, one function per output type.
//
// Integer widths: a `long` reading is a 32-bit value and an `unsigned long`
// reading an unsigned 32-bit value; both convert whatever the column holds
// (integers keep their low 32 bits, reals and day numbers round half to even,
// numeric text is read as a number) rather than reinterpreting its bytes.
// The `int` reading is the 16-bit reading: 16-bit and 32-bit integer columns
// (SMALLINT, INTEGER, the engine's machine integers) give their value whole;
// any other value is converted as for `long` and then cut to 16 bits,
// sign-extended.
#pragma once
#include <cstdint>
#include <string>

#include "db/oledb2.h"

namespace zentu::db {

int32_t readLong(const oledb2::FieldVariant& v);
uint32_t readUnsignedLong(const oledb2::FieldVariant& v);
int readInt(const oledb2::FieldVariant& v);
double readDouble(const oledb2::FieldVariant& v);
// A date is written with strftime's format, "%Y-%m-%d %H:%M:%S" when none is given;
// a real with up to 15 significant digits.
std::string readText(const oledb2::FieldVariant& v, const char* dateFormat = nullptr);
// False (and out unchanged) for a value that is neither empty, NULL nor a date.
bool readDateTime(const oledb2::FieldVariant& v, oledb2::DateTimeValue& out);

}  // namespace zentu::db
