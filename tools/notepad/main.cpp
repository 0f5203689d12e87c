// zentu-notepad FILE: shows FILE in a plain-text window that other Zentu tools can
// drive through its control endpoint.
#include <QApplication>

#include <string>

#include "tools/common/command_line.h"
#include "tools/notepad/editor_endpoint.h"
#include "tools/notepad/notepad_window.h"

namespace {

const char kHelp[] =
    "Usage: zentu-notepad [--] FILE\n"
    "\n"
    "Shows FILE in a plain-text editor window that zentu-find can search: the window\n"
    "answers on a control endpoint in $XDG_RUNTIME_DIR/zentu-notepad/ (a private\n"
    "folder under /tmp when that is unset). Put -- before a FILE whose name starts\n"
    "with '-'. Qt reads its platform from QT_QPA_PLATFORM.\n"
    "\n"
    "  --help       this text\n"
    "  --version    the version of Zentu\n";

const zentu::cli::Program kProgram{"zentu-notepad", kHelp};

// The one FILE argument; anything else is a usage error, reported before any window exists.
QString fileArgument(int argc, char** argv) {
  zentu::cli::answerHelpAndVersion(kProgram, argc, argv);
  bool optionsEnd = false;
  std::string file;
  bool haveFile = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!optionsEnd && arg == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && arg.size() > 1 && arg[0] == '-') {
      zentu::cli::usageError(kProgram, "unknown option " + zentu::cli::quoted(arg));
    } else if (!haveFile) {
      file = arg;
      haveFile = true;
    } else {
      zentu::cli::usageError(kProgram, "unexpected argument " + zentu::cli::quoted(arg) + " (one FILE only)");
    }
  }
  if (!haveFile || file.empty()) zentu::cli::usageError(kProgram, "no FILE given");
  return QString::fromLocal8Bit(file.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const QString file = fileArgument(argc, argv);
  // Qt sees only the program name: the file name is never read as a Qt option.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  zentu::tools::NotepadWindow window(file);
  if (!window.listen(zentu::tools::editorEndpointDir()))
    qWarning("zentu-notepad: no control endpoint; other tools cannot find this window");
  window.show();
  return app.exec();
}
