// zentu-notepad FILE: shows FILE in a plain-text window that other Zentu tools can
// drive through its control endpoint.
#include <QApplication>
#include <QMessageBox>

#include "tools/notepad/editor_endpoint.h"
#include "tools/notepad/notepad_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2) {
    QMessageBox::information(nullptr, "zentu-notepad", "usage: zentu-notepad FILE");
    return 2;
  }
  zentu::tools::NotepadWindow window(args.at(1));
  if (!window.listen(zentu::tools::editorEndpointDir()))
    qWarning("zentu-notepad: no control endpoint; other tools cannot find this window");
  window.show();
  return app.exec();
}
