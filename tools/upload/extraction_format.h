// The raw-data extraction exchange with a controller: a plain-text request per
// page of an area, answered by a reply of packed big-endian numbers, and the
// HTML table rows the replies become.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zentu::tools {

enum class Area { L1, L8, L4 };

inline constexpr size_t kReplyCapacity = 283;
using ExtractionReply = std::array<uint8_t, kReplyCapacity>;

inline constexpr char kReplyMarker[] = "smart.card.system";
inline constexpr size_t kEntriesOffset = 22;
// The page number is sent as five digits; no page after this one can be asked for.
inline constexpr unsigned kLastPage = 99999;

const char* areaName(Area area);

// "smart.card.system<code>L1<page>": the last five characters of the code (all
// of a shorter one) and the page as five digits.
std::string areaRequest(const std::string& code, Area area, unsigned page);

// A reply whose byte 22 or 23 is 0xFF carries no data: the area is finished.
bool replyEndsArea(const ExtractionReply& reply);

// The marker text occurs before the reply's first zero byte.
bool replyHasMarker(const ExtractionReply& reply);

// The rows of one reply: every entry until the end mark, which writes the end
// row of its area and stops the walk.
std::string replyRows(Area area, const ExtractionReply& reply);

}  // namespace zentu::tools
