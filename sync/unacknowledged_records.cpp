/*
 * Keeps, for one controller coding, the 12-byte images of records stored but not yet acknowledged,
 * mirrored between the MJ_RECORD_PENDING table and the in-memory images_ vector, whose index is
 * the slot. load rebuilds the vector from the table, remember appends one slot to both, keepFirst
 * trims both from a slot on, and acknowledged drops the head of the queue and renumbers the rest.
 * The table and the vector stay in step only while slots are written in order, each at size().
 */
#include "sync/unacknowledged_records.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "db/transaction.h"
#include "platform/common/strprintf.h"
#include "platform/common/textnum.h"

namespace zentu::sync {

namespace {

// Writes two uppercase hex digits per byte, high nibble first, so the 12-byte image becomes 24
// characters, the width of the image column.
std::string hexOf(const uint8_t* bytes, size_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return out;
}

}  // namespace

UnacknowledgedRecords::UnacknowledgedRecords(oledb2::CADODatabase& database, oledb2::CADORecordset& recordset,
                                             int32_t coding)
    : database_(database), recordset_(recordset), coding_(coding) {}

void UnacknowledgedRecords::load() {
  database_.Execute("create table if not exists MJ_RECORD_PENDING(coding integer, slot integer, image varchar(24))");
  images_.clear();
  recordset_.Open(strprintf("select slot,image from MJ_RECORD_PENDING where coding=%d order by slot", coding_));
  for (; !recordset_.IsEOF(); recordset_.MoveNext()) {
    long slot = 0;
    std::string text;
    recordset_.FieldValue(0, slot);
    recordset_.FieldValue(1, text);
    Image image{};
    // Slots follow one another from 0; a gap or a damaged image ends what can
    // be trusted, and the rest is left to be stored again.
    if (slot != static_cast<long>(images_.size()) || hexPairsToBytes(text, image.data(), image.size()) != image.size())
      break;
    images_.push_back(image);
  }
  recordset_.Close();
}

bool UnacknowledgedRecords::holds(size_t slot, const uint8_t* record) const {
  return slot < images_.size() && std::memcmp(images_[slot].data(), record, images_[slot].size()) == 0;
}

void UnacknowledgedRecords::remember(size_t slot, const uint8_t* record) {
  database_.Execute(strprintf("insert into MJ_RECORD_PENDING(coding,slot,image) values(%d,%d,'%s')", coding_,
                              static_cast<int>(slot), hexOf(record, 12).c_str()));
  Image image;
  std::memcpy(image.data(), record, image.size());
  // A slot other than the next one still gets its row but no place in memory.
  if (slot == images_.size()) images_.push_back(image);
}

void UnacknowledgedRecords::keepFirst(size_t slot) {
  // There is nothing to forget past the end, so the table is left untouched.
  if (slot >= images_.size()) return;
  database_.Execute(
      strprintf("delete from MJ_RECORD_PENDING where coding=%d and slot>=%d", coding_, static_cast<int>(slot)));
  images_.resize(slot);
}

void UnacknowledgedRecords::acknowledged(size_t count) {
  if (count == 0) return;
  // Acknowledging all of the records, or more, clears the controller's rows with one delete.
  if (count >= images_.size()) {
    database_.Execute(strprintf("delete from MJ_RECORD_PENDING where coding=%d", coding_));
    images_.clear();
    return;
  }
  // Only a run cut short by its limit acknowledges part of what it found
  // remembered; the rest is renumbered from the new read pointer.
  std::vector<Image> rest(images_.begin() + static_cast<long>(count), images_.end());
  // The delete and the reinserts are committed together. For example, with 5 remembered and count
  // 2, images 2 to 4 are rewritten as slots 0 to 2.
  db::Transaction renumber(database_);
  database_.Execute(strprintf("delete from MJ_RECORD_PENDING where coding=%d", coding_));
  images_.clear();
  // images_ was just cleared, so each remember call appends at the next slot.
  for (size_t slot = 0; slot < rest.size(); ++slot) remember(slot, rest[slot].data());
  renumber.commit();
}

}  // namespace zentu::sync
