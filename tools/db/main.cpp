// zentu-db: creates management databases with the reference schema (and
// sample data) and runs single statements in the Jet dialect through the
// database layer.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "db/oledb2.h"
#include "db/sample.h"
#include "db/schema.h"
#include "db/transaction.h"
#include "platform/dataaccess/jet_datetime.h"
#include "tools/common/command_line.h"
#include "tools/db/row_formats.h"
#include "tools/db/text_table.h"

namespace {

namespace cli = zentu::cli;

// The exit statuses listed here are the ones the code uses: databaseFailure returns 1, and
// cli::usageError exits with kUsageStatus.
const char kHelp[] =
    "Usage: zentu-db init FILE|SERVER [--sample N] [--punches] [--first-day YYYY-MM-DD] [--days N]\n"
    "       zentu-db sql [--csv | --json] CONNECTION-STRING STATEMENT\n"
    "       zentu-db --help | --version | init --help | sql --help\n"
    "\n"
    "Creates management databases with the reference schema and runs statements\n"
    "written in the Jet/Access dialect through Zentu's database layer.\n"
    "Exit status: 0 done, 1 a database error, 2 bad arguments.\n";

const char kInitHelp[] =
    "Usage: zentu-db init FILE|SERVER [--sample N] [--punches] [--first-day YYYY-MM-DD] [--days N]\n"
    "\n"
    "Creates FILE (it must not exist) with the reference schema of the management\n"
    "database. The file is built under a temporary name beside FILE and appears\n"
    "only when complete: a failure leaves no FILE behind.\n"
    "SERVER is a PostgreSQL connection string (\"Provider=PostgreSQL;Host=…;Port=…;\n"
    "Database=…;User ID=…;Password=…\" or \"postgresql://user@host:port/database\") naming an\n"
    "existing database: the schema is created in it in one transaction, and a database\n"
    "that holds it already is refused.\n"
    "  --sample N      also fill it with the deterministic sample: N employees, controllers\n"
    "                  10001 (UDP, 127.0.0.1) and 10002 (serial, COM1), doors, permissions,\n"
    "                  time scales, holidays, shifts, schedules, leave and patrol tasks\n"
    "  --punches       add attendance punches and patrol swipes to the sample\n"
    "  --first-day D   first day of the sample's schedules, leave and tasks (default 2026-03-02)\n"
    "  --days N        number of days they cover (default 7)\n";

const char kSqlHelp[] =
    "Usage: zentu-db sql [--csv | --json] CONNECTION-STRING STATEMENT\n"
    "\n"
    "Runs one statement written in the Jet/Access dialect (#dates#, top n, now, [names],\n"
    "datediff, dateadd, clng, cdbl) through the database layer. A selection prints its\n"
    "rows as a table under a header row (NULL for a missing value); any other statement\n"
    "prints the number of rows it changed. CONNECTION-STRING is \"Provider=SQLite;Data\n"
    "Source=FILE\" (the Jet and ACE provider names open the same file), a file path, or a\n"
    "PostgreSQL server: \"Provider=PostgreSQL;Host=…;Database=…\" or \"postgresql://…\".\n"
    "  --csv    a selection as comma-separated values (RFC 4180; NULL is an empty field)\n"
    "  --json   a selection as a JSON array of objects keyed by column (NULL is null);\n"
    "           any other statement as {\"rowsAffected\": N}\n"
    "On failure one line \"zentu-db: <the database's error text>\" goes to standard\n"
    "error and the exit status is 1.\n";

// Each subcommand has its own Program, so its errors read "zentu-db init: ..." and its --help
// prints its own text. A bad first argument is reported under plain "zentu-db".
const cli::Program kProgram{"zentu-db", kHelp};
const cli::Program kInit{"zentu-db init", kInitHelp};
const cli::Program kSql{"zentu-db sql", kSqlHelp};

// The database layer's message as one line.
std::string oneLine(std::string text) {
  // Tabs and line breaks become spaces so a multi-line database message prints as one line, and
  // trailing spaces are then dropped. For example, "no such table\n" becomes "no such table".
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Every database failure leaves here: one "zentu-db: " line on standard error and status 1, which
// main returns as the exit status.
int databaseFailure(const std::string& message) {
  std::fprintf(stderr, "zentu-db: %s\n", oneLine(message).c_str());
  return 1;
}

// Messages name the file the user asked for, not the one being built.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement is never scanned again. For
  // example, "cannot open x.db.building-42" with from "x.db.building-42" and to "x.db" becomes
  // "cannot open x.db".
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// F_OK asks only whether the name exists, so a folder of that name also counts.
bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Removes a database file that was being built, with SQLite's side files.
void removeDatabaseFiles(const std::string& path) {
  // The empty suffix removes the database itself. A side file that does not exist simply makes
  // std::remove fail, which is ignored.
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::remove((path + suffix).c_str());
}

// argv arrives shifted by one, so argv[0] is "init" and arguments start at index 1. --help and
// --version are answered before anything else is looked at.
int init(int argc, char** argv) {
  cli::answerHelpAndVersion(kInit, argc, argv);
  std::string path;
  zentu::db::SampleOptions options;
  bool sample = false;
  // Options and the one operand may come in any order. optionValue moves i past each value it
  // takes, so "--sample 5" uses two places.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sample") {
      // wholeNumber exits for text outside 0 to 10000000, so the int cast only ever sees a value
      // in that range. "--sample 0" still turns the sample on.
      options.employees = int(cli::wholeNumber(kInit, "--sample", cli::optionValue(kInit, argc, argv, i), 0, 10000000));
      sample = true;
    } else if (arg == "--days") {
      options.days = int(cli::wholeNumber(kInit, "--days", cli::optionValue(kInit, argc, argv, i), 1, 36600));
    } else if (arg == "--first-day") {
      // The text is kept as given and only checked to parse. A date parseJetDateTime refuses, such
      // as 2026-02-30 in the tests, is a usage error.
      options.firstDay = cli::optionValue(kInit, argc, argv, i);
      if (!zentu::dataaccess::parseJetDateTime(options.firstDay))
        cli::usageError(kInit, "--first-day expects a date YYYY-MM-DD, got " + cli::quoted(options.firstDay));
    } else if (arg == "--punches") {
      options.punches = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      cli::usageError(kInit, "unknown option " + cli::quoted(arg));
    } else if (path.empty() && !arg.empty()) {
      path = arg;
    } else {
      cli::usageError(kInit, "unexpected argument " + cli::quoted(arg));
    }
  }
  if (path.empty()) cli::usageError(kInit, "no FILE given");
  // A connection string takes the server branch. Anything else is treated as a file path.
  if (zentu::db::isConnectionString(path)) {
    // A server's database: the schema and the sample go in in one
    // transaction, so that a failure anywhere (the sample's rows, a lost
    // connection) leaves the database as it was, as a failed init on a file
    // leaves no file.
    try {
      oledb2::CADODatabase database;
      database.Open(path);
      zentu::db::Transaction transaction(database);
      zentu::db::createSchema(database);
      if (sample) zentu::db::generateSample(database, options);
      transaction.commit();
    } catch (const oledb2::CADOException& e) {
      return databaseFailure(e.GetErrorMessage());
    } catch (const std::exception& e) {
      return databaseFailure(e.what());
    }
    return 0;
  }
  // An existing file is refused with status 1, a database failure rather than a usage error,
  // before anything is built.
  if (exists(path)) return databaseFailure("database file '" + path + "' already exists");

  // Built under a name of its own and linked into place only when complete, so
  // that a failed init leaves nothing that looks like a database.
  const std::string building = path + ".building-" + std::to_string(::getpid());
  // Example: path "x.db" in process 4242 is built as "x.db.building-4242". A leftover of that name
  // is cleared first so the build starts from nothing.
  removeDatabaseFiles(building);
  try {
    zentu::db::createSchema(building);
    if (sample) zentu::db::generateSample(building, options);
  } catch (const oledb2::CADOException& e) {
    removeDatabaseFiles(building);
    // Messages are rewritten to name the file the user asked for.
    return databaseFailure(replaceAll(e.GetErrorMessage(), building, path));
  } catch (const std::exception& e) {
    removeDatabaseFiles(building);
    return databaseFailure(replaceAll(e.what(), building, path));
  }
  // link() refuses to replace a file that appeared meanwhile; rename() would not.
  if (::link(building.c_str(), path.c_str()) != 0) {
    // errno is kept before removeDatabaseFiles, whose remove calls can change it.
    const int error = errno;
    removeDatabaseFiles(building);
    return databaseFailure("cannot create '" + path + "': " +
                           (error == EEXIST ? std::string("it already exists") : std::strerror(error)));
  }
  // After link the same file has two names. Removing the building name leaves only path, and the
  // side files go with it.
  removeDatabaseFiles(building);
  return 0;
}

// Skips leading white space, then compares the first six characters with "select" ignoring case,
// so "  SELECT 1" is a selection. Any statement that begins otherwise goes through Execute.
bool isSelection(const std::string& sql) {
  size_t i = 0;
  while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
  std::string head = sql.substr(i, 6);
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return head == "select";
}

enum class Format { Table, Csv, Json };

// The first read only learns the value's kind: Null and Empty give the default cell, kind Null
// with empty text. Otherwise the value is read again as text. Only integer kinds and finite
// doubles become Number, which formatJson writes without quotes; every other kind, including
// non-finite doubles, stays Text.
zentu::tools::Cell readCell(oledb2::CADORecordset& rs, int index) {
  zentu::tools::Cell cell;
  oledb2::FieldVariant value;
  rs.FieldValue(index, value);
  if (value.kind == oledb2::FieldVariant::Null || value.kind == oledb2::FieldVariant::Empty) return cell;
  rs.FieldValue(index, cell.text);
  const bool integer = value.kind == oledb2::FieldVariant::Int16 || value.kind == oledb2::FieldVariant::Int32 ||
                       value.kind == oledb2::FieldVariant::Int64;
  const bool finite = value.kind == oledb2::FieldVariant::Double && std::isfinite(value.real);
  cell.kind = integer || finite ? zentu::tools::Cell::Number : zentu::tools::Cell::Text;
  return cell;
}

// CSV and JSON use the cells' kinds. The table flattens every cell to text, printing NULL for a
// missing value.
std::string formatRows(Format format, const std::vector<std::string>& header,
                       const std::vector<zentu::tools::Row>& rows) {
  if (format == Format::Csv) return zentu::tools::formatCsv(header, rows);
  if (format == Format::Json) return zentu::tools::formatJson(header, rows);
  std::vector<std::vector<std::string>> texts;
  for (const auto& row : rows) {
    std::vector<std::string> line;
    for (const auto& cell : row) line.push_back(cell.kind == zentu::tools::Cell::Null ? "NULL" : cell.text);
    texts.push_back(std::move(line));
  }
  return zentu::tools::formatTable(header, texts);
}

// argv[0] is "sql". After "--", every argument is an operand, so a statement or connection string
// that starts with "--" can still be given.
int sql(int argc, char** argv) {
  cli::answerHelpAndVersion(kSql, argc, argv);
  Format format = Format::Table;
  std::vector<std::string> operands;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!optionsEnd && arg == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && (arg == "--csv" || arg == "--json")) {
      Format chosen = arg == "--csv" ? Format::Csv : Format::Json;
      // Repeating one format passes ("--csv --csv"). Mixing the two ("--csv --json") is a usage
      // error.
      if (format != Format::Table && format != chosen) cli::usageError(kSql, "--csv and --json exclude each other");
      format = chosen;
    } else if (!optionsEnd && arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      cli::usageError(kSql, "unknown option " + cli::quoted(arg));
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.size() < 2) cli::usageError(kSql, "expects CONNECTION-STRING and STATEMENT");
  // The statement must be one argument: "select" and "1" as two arguments give "unexpected
  // argument '1'".
  if (operands.size() > 2)
    cli::usageError(kSql, "unexpected argument " + cli::quoted(operands[2]) + " (quote the statement as one argument)");
  std::string connection = operands[0];
  connection = zentu::db::connectionStringFor(connection);
  const std::string& statement = operands[1];

  oledb2::CADODatabase db;
  try {
    db.Open(connection);
  } catch (const oledb2::CADOException& e) {
    return databaseFailure(e.GetErrorMessage());
  }
  // A statement that is not a selection reports GetRecordsAffected: as an object under --json,
  // otherwise as text with the plural chosen on the count. For example, n=2 prints "2 rows
  // affected" and n=1 prints "1 row affected".
  if (!isSelection(statement)) {
    try {
      db.Execute(statement);
    } catch (const oledb2::CADOException& e) {
      return databaseFailure(e.GetErrorMessage());
    }
    long n = db.GetRecordsAffected();
    if (format == Format::Json) std::printf("{\"rowsAffected\": %ld}\n", n);
    else std::printf("%ld row%s affected\n", n, n == 1 ? "" : "s");
    return 0;
  }
  oledb2::CADORecordset rs(&db);
  try {
    rs.Open(statement);
    std::vector<std::string> header;
    // The header is taken once, before any row. Each row then reads every field through readCell.
    for (int i = 0; i < rs.GetFieldCount(); ++i) header.push_back(rs.GetFieldName(i));
    std::vector<zentu::tools::Row> rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
      zentu::tools::Row row;
      for (int i = 0; i < rs.GetFieldCount(); ++i) row.push_back(readCell(rs, i));
      rows.push_back(std::move(row));
    }
    // Nothing reaches standard output until every row has been read. A failure part way through
    // prints only the error line.
    std::fputs(formatRows(format, header, rows).c_str(), stdout);
  } catch (const oledb2::CADOException& e) {
    return databaseFailure(e.GetErrorMessage());
  } catch (const oledb2::PlatformError& e) {
    return databaseFailure(e.what());
  }
  return 0;
}

}  // namespace

// Commands are checked before help and version, and each subcommand gets argv shifted so its own
// argv[0] is the command. Every path that does not return ends in a call that exits.
int main(int argc, char** argv) {
  if (argc < 2) cli::usageError(kProgram, "expects a command: init or sql");
  const std::string command = argv[1];
  if (command == "init") return init(argc - 1, argv + 1);
  if (command == "sql") return sql(argc - 1, argv + 1);
  if (cli::isHelpOption(command)) cli::showHelp(kProgram);
  if (cli::isVersionOption(command)) cli::showVersion(kProgram);
  cli::usageError(kProgram, "unknown command " + cli::quoted(command));
}
