// Deterministic sample data for the management database: controllers (UDP and
// serial), doors, employees with cards, door groups and permissions, time
// scales, holidays, working-hour settings, shifts and schedules, leave and the
// patrol setup; optionally punches. The same options always give the same rows.
// db/README.md describes the content.
#pragma once
#include <cstdint>
#include <string>

namespace oledb2 {
class CADODatabase;
}

namespace zentu::db {

struct SampleOptions {
  int employees = 20;                 // from a handful to tens of thousands
  std::string firstDay = "2026-03-02";  // first day of schedules, leave and tasks (a Monday)
  int days = 7;                       // length of that period
  bool punches = false;               // also attendance punches (KAOQ_SKSJ) and patrol swipes (MJ_RECORD_SKSJ)
  uint32_t seed = 20260302;
};

// Fills an open database that holds the reference schema and no sample yet,
// in one transaction: the caller's when one is open, else one of its own.
// Throws oledb2::CADOException on a database error, std::invalid_argument for
// a first day that is no date.
void generateSample(oledb2::CADODatabase& database, const SampleOptions& options);

// Creates the database file with the reference schema when it does not exist,
// then fills it. A connection string names a database that holds the schema.
void generateSample(const std::string& path, const SampleOptions& options);

}  // namespace zentu::db
