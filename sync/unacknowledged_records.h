// The access records a collection has stored but not yet acknowledged to the
// controller, remembered per controller in the table MJ_RECORD_PENDING: one row
// per record with its slot (its place counted from the controller's read
// pointer) and its 12-byte image. Rows are written in the same transaction as
// the record's own rows and removed once the controller has taken the
// acknowledgement, so whatever ends a run (a lost reply, a database error, a
// killed process) the database knows which records at the head of the
// controller's queue it already holds.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "db/oledb2.h"

namespace zentu::sync {

class UnacknowledgedRecords {
 public:
  using Image = std::array<uint8_t, 12>;

  UnacknowledgedRecords(oledb2::CADODatabase& database, oledb2::CADORecordset& recordset, int32_t coding);

  // Reads the controller's remembered records, creating the table in a
  // database that lacks it.
  void load();
  size_t size() const { return images_.size(); }
  const Image& at(size_t slot) const { return images_.at(slot); }
  // Whether `record` is the one remembered at `slot`.
  bool holds(size_t slot, const uint8_t* record) const;

  // Remembers the record stored for `slot` (the next slot); meant for the
  // transaction that stores the record's rows.
  void remember(size_t slot, const uint8_t* record);
  // Forgets the records from `slot` on.
  void keepFirst(size_t slot);
  // The controller has dropped the first `count` records from its queue: they
  // are forgotten and the rest move down by `count` slots.
  void acknowledged(size_t count);

 private:
  oledb2::CADODatabase& database_;
  oledb2::CADORecordset& recordset_;
  int32_t coding_;
  std::vector<Image> images_;
};

}  // namespace zentu::sync
