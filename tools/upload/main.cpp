// zentu-upload: reads the raw data areas of one controller over UDP and writes
// them as two spreadsheet files beside the program.
#include <QApplication>

#include "tools/upload/extraction_dialog.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  zentu::tools::ExtractionDialog dialog((QCoreApplication::applicationDirPath() + "/").toStdString());
  dialog.exec();
  return 0;
}
