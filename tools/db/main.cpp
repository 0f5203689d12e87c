// zentu-db: creates management databases with the reference schema (and
// sample data) and runs single statements in the Jet dialect through the
// database layer.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "db/oledb2.h"
#include "db/sample.h"
#include "db/schema.h"
#include "tools/db/text_table.h"

namespace {

const char* kUsage =
    "usage: zentu-db init FILE [--sample N] [--punches] [--first-day YYYY-MM-DD] [--days N]\n"
    "       zentu-db sql CONNECTION-STRING STATEMENT\n"
    "       zentu-db --help | init --help | sql --help\n";

const char* kInitHelp =
    "zentu-db init FILE [--sample N] [--punches] [--first-day YYYY-MM-DD] [--days N]\n"
    "  Creates FILE (it must not exist) with the reference schema of the management database.\n"
    "  --sample N      also fill it with the deterministic sample: N employees, controllers\n"
    "                  10001 (UDP, 127.0.0.1) and 10002 (serial, COM1), doors, permissions,\n"
    "                  time scales, holidays, shifts, schedules, leave and patrol tasks\n"
    "  --punches       add attendance punches and patrol swipes to the sample\n"
    "  --first-day D   first day of the sample's schedules, leave and tasks (default 2026-03-02)\n"
    "  --days N        number of days they cover (default 7)\n";

const char* kSqlHelp =
    "zentu-db sql CONNECTION-STRING STATEMENT\n"
    "  Runs one statement written in the Jet/Access dialect (#dates#, top n, now, [names],\n"
    "  datediff, dateadd, clng, cdbl) through the database layer. A selection prints its\n"
    "  rows as a table under a header row (NULL for a missing value); any other statement\n"
    "  prints the number of rows it changed. CONNECTION-STRING is \"Provider=SQLite;Data\n"
    "  Source=FILE\" (the Jet and ACE provider names open the same file) or a file path.\n"
    "  On failure the layer's error text goes to standard error and the exit status is 1.\n";

bool isHelp(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }

bool readCount(const char* text, int& out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 0 || v > 10000000) return false;
  out = static_cast<int>(v);
  return true;
}

int init(int argc, char** argv) {
  if (argc >= 1 && isHelp(argv[0])) {
    std::fputs(kInitHelp, stdout);
    return 0;
  }
  if (argc < 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string path = argv[0];
  zentu::db::SampleOptions options;
  bool sample = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--sample" && hasValue && readCount(argv[i + 1], options.employees)) {
      sample = true;
      ++i;
    } else if (arg == "--days" && hasValue && readCount(argv[i + 1], options.days)) {
      ++i;
    } else if (arg == "--first-day" && hasValue) {
      options.firstDay = argv[++i];
    } else if (arg == "--punches") {
      options.punches = true;
    } else {
      std::fprintf(stderr, "zentu-db init: unexpected argument '%s'\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  try {
    zentu::db::createSchema(path);
    if (sample) zentu::db::generateSample(path, options);
  } catch (const oledb2::CADOException& e) {
    std::fprintf(stderr, "zentu-db init: %s\n", e.GetErrorMessage().c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zentu-db init: %s\n", e.what());
    return 1;
  }
  return 0;
}

bool isSelection(const std::string& sql) {
  size_t i = 0;
  while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
  std::string head = sql.substr(i, 6);
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return head == "select";
}

int sql(int argc, char** argv) {
  if (argc >= 1 && isHelp(argv[0])) {
    std::fputs(kSqlHelp, stdout);
    return 0;
  }
  if (argc != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string connection = argv[0];
  if (connection.find('=') == std::string::npos) connection = zentu::db::connectionStringFor(connection);
  std::string statement = argv[1];

  oledb2::CADODatabase db;
  try {
    db.Open(connection);
  } catch (const oledb2::CADOException&) {
    std::fputs(db.GetLastErrorString().c_str(), stderr);
    return 1;
  }
  if (!isSelection(statement)) {
    try {
      db.Execute(statement);
    } catch (const oledb2::CADOException&) {
      std::fputs(db.GetLastErrorString().c_str(), stderr);
      return 1;
    }
    long n = db.GetRecordsAffected();
    std::printf("%ld row%s affected\n", n, n == 1 ? "" : "s");
    return 0;
  }
  oledb2::CADORecordset rs(&db);
  try {
    rs.Open(statement);
    std::vector<std::string> header;
    for (int i = 0; i < rs.GetFieldCount(); ++i) header.push_back(rs.GetFieldName(i));
    std::vector<std::vector<std::string>> rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
      std::vector<std::string> row;
      for (int i = 0; i < rs.GetFieldCount(); ++i) {
        std::string text;
        if (rs.FieldIsNull(i)) {
          text = "NULL";
        } else {
          rs.FieldValue(i, text);
        }
        row.push_back(text);
      }
      rows.push_back(std::move(row));
    }
    std::fputs(zentu::tools::formatTable(header, rows).c_str(), stdout);
  } catch (const oledb2::CADOException&) {
    std::fputs(rs.GetLastErrorString().c_str(), stderr);
    return 1;
  } catch (const oledb2::PlatformError& e) {
    std::fprintf(stderr, "zentu-db sql: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || isHelp(argv[1])) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  std::string command = argv[1];
  if (command == "init") return init(argc - 2, argv + 2);
  if (command == "sql") return sql(argc - 2, argv + 2);
  std::fprintf(stderr, "zentu-db: unknown command '%s'\n%s", command.c_str(), kUsage);
  return 2;
}
