/*
 * Builds the per-page request text and reads the fixed-size replies of the extraction exchange.
 * Entries start at byte 22: area L4 holds up to 64 four-byte entries of two 16-bit numbers, and L1
 * and L8 hold up to 21 twelve-byte entries of two 32-bit and two 16-bit numbers. replyRows turns
 * them into HTML table rows and stops at each area's end mark. readArea uses areaRequest for each
 * page, then replyEndsArea, replyHasMarker and replyRows on each reply.
 */
#include "tools/upload/extraction_format.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/common/strprintf.h"
#include "protocol/bytes.h"

namespace zentu::tools {

using protocol::getU16;
using protocol::getU32;

namespace {
constexpr size_t kWideEntrySize = 12, kWideEntries = 21;    // areas L1 and L8
constexpr size_t kNarrowEntrySize = 4, kNarrowEntries = 64;  // area L4
// 22 + 12 × 21 = 274 and 22 + 4 × 64 = 278, both within the 283-byte reply, so neither walk reads
// past the buffer.
static_assert(kEntriesOffset + kWideEntrySize * kWideEntries <= kReplyCapacity);
static_assert(kEntriesOffset + kNarrowEntrySize * kNarrowEntries <= kReplyCapacity);
}  // namespace

const char* areaName(Area area) {
  switch (area) {
    case Area::L1: return "L1";
    case Area::L8: return "L8";
    case Area::L4: return "L4";
  }
  // Reached only for a value outside the enumerators; the request then carries no area name.
  return "";
}

std::string areaRequest(const std::string& code, Area area, unsigned page) {
  // Example: code "1234567", area L8, page 3 gives "smart.card.system34567L800003".
  const std::string tail = code.size() > 5 ? code.substr(code.size() - 5) : code;
  return strprintf("smart.card.system%s%s%05u", tail.c_str(), areaName(area), page);
}

bool replyEndsArea(const ExtractionReply& reply) {
  // In other words, either byte of the first entry's first 16-bit number being 0xFF ends the area.
  return reply[kEntriesOffset] == 0xFF || reply[kEntriesOffset + 1] == 0xFF;
}

bool replyHasMarker(const ExtractionReply& reply) {
  // Bounded by the buffer: a reply that fills it without a zero byte is still
  // only searched within it.
  const auto* begin = reinterpret_cast<const char*>(reply.data());
  const size_t length = std::find(reply.begin(), reply.end(), uint8_t{0}) - reply.begin();
  return std::string_view(begin, length).find(kReplyMarker) != std::string_view::npos;
}

std::string replyRows(Area area, const ExtractionReply& reply) {
  std::string rows;
  const uint8_t* entries = reply.data() + kEntriesOffset;
  if (area == Area::L4) {
    for (size_t i = 0; i < kNarrowEntries; ++i) {
      const uint8_t* entry = entries + i * kNarrowEntrySize;
      const uint16_t first = getU16(entry);
      // For L4, a first number of 0 or 0xFFFF ends the page: one blank row spanning both columns
      // is written and the walk stops; a page filled with 64 entries writes no end row.
      if (first == 0 || first == 0xFFFF) {
        rows += "<tr><td colspan=2>&nbsp;</td></tr>";
        break;
      }
      // int{} widens each uint16_t so it matches %d.
      rows += strprintf("<tr><td>%d</td><td>%d</td></tr>", int{first}, int{getU16(entry + 2)});
    }
  } else {
    for (size_t i = 0; i < kWideEntries; ++i) {
      const uint8_t* entry = entries + i * kWideEntrySize;
      // For L1 and L8 only the third number, at entry offset 8, is tested; 0xFFFF writes one
      // four-column blank row and stops the walk.
      const uint16_t third = getU16(entry + 8);
      if (third == 0xFFFF) {
        rows += "<tr><td colspan=4>&nbsp;</td></tr>";
        break;
      }
      rows += strprintf("<tr><td>%u</td><td>%u</td><td>%d</td><td>%d</td></tr>", getU32(entry), getU32(entry + 4),
                        int{third}, int{getU16(entry + 10)});
    }
  }
  return rows;
}

}  // namespace zentu::tools
