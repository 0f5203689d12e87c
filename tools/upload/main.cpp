// zentu-upload: reads the raw data areas of one controller over UDP and writes
// them as two spreadsheet files beside the program.
#include <sys/stat.h>

#include <QApplication>
#include <memory>
#include <string>

#include "tools/common/command_line.h"
#include "tools/upload/extraction_dialog.h"

namespace {

namespace cli = zentu::cli;

const char kHelp[] =
    "Usage: zentu-upload [--database FILE|CONNECTION-STRING] [--output DIR]\n"
    "\n"
    "Opens the dialog \"门禁数据分析工具\": choose a controller of MJ_HARDWARE_MJKZQCS and\n"
    "press \"获取数据并分析\" to pull its raw data areas L1, L8 and L4 over UDP (local\n"
    "port 8837) into <coding>_1.xls and <coding>_4.xls.\n"
    "\n"
    "Without options both sit beside the program: the database\n"
    "qa/data/ENMYXUPH087.mdb in the program's folder, the files written there too.\n"
    "  --database D   read the controllers from D instead: the path of an SQLite\n"
    "                 database, or a connection string (\"Provider=SQLite;Data Source=...\")\n"
    "  --output DIR   write the two files into DIR (an existing folder) instead\n"
    "  --help         this text\n"
    "  --version      the version of Zentu\n"
    "Qt reads its platform from QT_QPA_PLATFORM.\n";

const cli::Program kProgram{"zentu-upload", kHelp};

struct Options {
  std::string database;   // empty: the fixed one beside the program
  std::string outputDir;  // empty: the program's folder
};

// stat follows symbolic links, so a link to a folder also counts as a folder.
bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Everything is checked here, before the application needs a display.
Options parseArguments(int argc, char** argv) {
  cli::answerHelpAndVersion(kProgram, argc, argv);
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--database") {
      o.database = cli::optionValue(kProgram, argc, argv, i);
      // The same '=' or "://" test as DatabaseControllerDirectory::forDatabase, so text taken as a
      // connection string here is taken as one there too; only file paths are checked to exist.
      const bool connectionString =
          o.database.find('=') != std::string::npos || o.database.find("://") != std::string::npos;
      if (!connectionString && !isFile(o.database))
        cli::usageError(kProgram, "--database: no database file " + cli::quoted(o.database));
    } else if (arg == "--output") {
      o.outputDir = cli::optionValue(kProgram, argc, argv, i);
      if (!isDirectory(o.outputDir)) cli::usageError(kProgram, "--output: no folder " + cli::quoted(o.outputDir));
      // A trailing '/' is added because the output paths are built by appending the file name
      // directly.
      if (o.outputDir.back() != '/') o.outputDir += '/';
    } else if (arg.size() > 1 && arg[0] == '-') {
      cli::usageError(kProgram, "unknown option " + cli::quoted(arg));
    } else {
      cli::usageError(kProgram, "unexpected argument " + cli::quoted(arg));
    }
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parseArguments(argc, argv);
  // Qt gets only the program name, so it reads none of its own options from the command line;
  // every argument has already been checked above.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  // applicationDirPath has no trailing separator, so '/' is added to match what the path builders
  // expect.
  const std::string programDir = (QCoreApplication::applicationDirPath() + "/").toStdString();
  // The database is looked up beside the program even when the files go elsewhere.
  std::unique_ptr<zentu::tools::ControllerDirectory> directory =
      options.database.empty() ? std::make_unique<zentu::tools::DatabaseControllerDirectory>(programDir)
                               : zentu::tools::DatabaseControllerDirectory::forDatabase(options.database);
  // directory is created before the dialog and destroyed after it, so the pointer the dialog keeps
  // stays valid.
  zentu::tools::ExtractionDialog dialog(options.outputDir.empty() ? programDir : options.outputDir, directory.get());
  dialog.exec();
  // The exit status is 0 whatever happened in the dialog.
  return 0;
}
