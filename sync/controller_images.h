// Byte images that the synchronisation engine builds from database values for
// the controller's files, and the small derivations from a controller coding.
// Pure functions: no database, no link.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zentu::sync {

// The frame address of a controller: the last five decimal digits of its
// coding read back as a number, low 16 bits.
uint16_t controllerAddress(int32_t coding);

// Controllers whose coding, written in decimal, begins with 3 take card holder
// records with the holder's name appended.
bool codingTakesNames(int32_t coding);

constexpr size_t kCardHolderSize = 12;
constexpr size_t kCardHolderWithNameSize = 21;
constexpr size_t kDoorSize = 40;
constexpr size_t kControllerBlockSize = 61;
constexpr size_t kPermissionSize = 4;
constexpr size_t kTimeScaleSize = 56;
constexpr size_t kHolidaySize = 5;

// Card holder record. `nameUtf8` is written only when `withName` is set: in
// the controllers' code page, cut on a whole character to 9 bytes, zero-padded.
// Writes 12 or 21 bytes to `out`.
void cardHolderRecord(uint32_t cardNo, uint32_t password, uint16_t timeScaleNo, uint16_t permissionNo,
                      bool withName, std::string_view nameUtf8, uint8_t* out);

// Dotted IPv4 text: each part read as a signed decimal number and stored as one
// byte, at most four parts; parts that are missing leave their byte at zero.
void addressBytes(std::string_view dotted, uint8_t out[4]);

// Time scale date bytes: (year - 2000, month, day) as "%02X%02X%02X", last six
// characters, read back as hexadecimal pairs. For years 2000..2255 that is the
// plain binary year within the century, month and day.
void timeScaleDate(int year, int month, int day, uint8_t out[3]);

// Holiday date bytes from a "%Y%m%d" text: the first two characters dropped,
// the remaining six read as hexadecimal pairs, which gives binary-coded decimal
// year within the century, month and day.
void holidayDate(std::string_view yyyymmdd, uint8_t out[3]);

// Permission number: door number in the top 4 bits, door group in the low 12,
// computed in 16 bits.
uint16_t permissionNumber(int doorNo, long doorGroup);

}  // namespace zentu::sync
