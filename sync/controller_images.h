// How the synchronisation engine derives controller values from database
// values: the frame address from a coding, address bytes from dotted text, and
// the date bytes of its time scale and holiday records. Pure functions.
#pragma once
#include <cstdint>
#include <string_view>

#include "protocol/layouts.h"

namespace zentu::sync {

// The frame address of a controller: the last five decimal digits of its
// coding read back as a number, low 16 bits.
uint16_t controllerAddress(int32_t coding);

// Controllers whose coding, written in decimal, begins with 3 take card holder
// records with the holder's name appended.
bool codingTakesNames(int32_t coding);

// Dotted IPv4 text: each part read as a signed decimal number and stored as one
// byte, at most four parts; parts that are missing leave their byte at zero.
protocol::Ipv4Bytes addressBytes(std::string_view dotted);

// Time scale date bytes: (year - 2000, month, day) as "%02X%02X%02X", last six
// characters, read back as hexadecimal pairs. For years 2000..2255 that is the
// plain binary year within the century, month and day.
protocol::Date3 timeScaleDate(int year, int month, int day);

// Holiday date bytes from a "%Y%m%d" text: the first two characters dropped,
// the remaining six read as hexadecimal pairs, which gives binary-coded decimal
// year within the century, month and day.
protocol::Date3 holidayDate(std::string_view yyyymmdd);

// Permission number: door number in the top 4 bits, door group in the low 12,
// computed in 16 bits.
uint16_t permissionNumber(int doorNo, long doorGroup);

}  // namespace zentu::sync
