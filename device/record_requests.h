// Pure pieces of the device methods that turn client input into request bytes
// or reply bytes into client text: delete keys and the access record listing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentu::device {

// Width of one delete key for a file type: 4 for card holders and holidays,
// 1 for doors, 2 for permissions, time scales and access records; 0 for the
// controller file and unknown types, which have no keys.
size_t deleteKeyWidth(int fileType);

// How many keys one delete request carries at most for a key width: 16 of 4
// bytes, 31 of 2 bytes, 61 of 1 byte.
size_t maxDeleteKeys(size_t keyWidth);

// Packs key texts for a delete request: each text read as an unsigned decimal
// (blanks, sign, digits; see parseUnsigned32) and its low bytes stored
// big-endian in the file's key width. Nothing when the file type has no keys,
// when there are no keys, or when there are more than one request carries:
// the caller then sends nothing.
std::optional<std::vector<uint8_t>> packDeleteKeys(int fileType, const std::vector<std::string>& keyTexts);

// The most access records one data reply carries.
inline constexpr int kMaxRecordsPerRead = 20;
inline constexpr size_t kAccessRecordBytes = 12;

// One access record as listing text, "%d,%d,%d,%d-%d-%d %d:%d:%d,": card as a
// signed 32-bit number, door, status, 2000 + year, month, day, hour, minute,
// second. Empty for an empty slot (year byte 0xFF).
std::string formatAccessRecord(const uint8_t record[12]);

// Every non-empty record of `count` consecutive 12-byte records, in order.
std::string formatAccessRecords(const uint8_t* records, size_t count);

}  // namespace zentu::device
