// zentu-find: shows a log file in zentu-notepad and steps through the lines that
// hold up to four strings.
#include <QApplication>

#include "tools/find/search_dialog.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  zentu::tools::SearchDialog dialog;
  dialog.exec();
  return 0;
}
