// zentu-find: shows a log file in zentu-notepad and steps through the lines that
// hold up to four strings.
#include <QApplication>

#include "tools/common/command_line.h"
#include "tools/find/search_dialog.h"

namespace {

const char kHelp[] =
    "Usage: zentu-find\n"
    "\n"
    "Opens the dialog \"文件查找\": choose a log file (for example the one ZENTU_LOG\n"
    "names), which opens in zentu-notepad, then step through the lines holding up\n"
    "to four strings. It takes no arguments. Qt reads its platform from\n"
    "QT_QPA_PLATFORM.\n"
    "\n"
    "  --help       this text\n"
    "  --version    the version of Zentu\n";

const zentu::cli::Program kProgram{"zentu-find", kHelp};

}  // namespace

int main(int argc, char** argv) {
  zentu::cli::answerHelpAndVersion(kProgram, argc, argv);
  if (argc > 1) zentu::cli::usageError(kProgram, "unexpected argument " + zentu::cli::quoted(argv[1]));
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  zentu::tools::SearchDialog dialog;
  dialog.exec();
  return 0;
}
