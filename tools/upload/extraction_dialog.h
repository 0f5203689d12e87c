// The "门禁数据分析工具" dialog: one drop-down list of controller codes and one
// button that runs the extraction for the chosen controller.
#pragma once
#include <QDialog>
#include <functional>
#include <memory>

#include "tools/upload/extraction_job.h"

class QComboBox;
class QPushButton;

namespace zentu::tools {

class ExtractionDialog : public QDialog {
  Q_OBJECT
 public:
  // programDir: the folder the files are written to, ending with '/'. Without a
  // directory the database in that folder (qa/data/...) is used; without an
  // opener the UDP transport; without showMessage
  // a message box captioned with the program's name.
  ExtractionDialog(std::string programDir, ControllerDirectory* directory = nullptr, ExchangeOpener openExchange = {},
                   std::function<void(const QString&)> showMessage = {}, QWidget* parent = nullptr);
  ~ExtractionDialog() override;

  QComboBox* codeList() const { return codes_; }
  QPushButton* extractButton() const { return extract_; }

 private:
  void loadCodes();
  void onExtract();

  std::string programDir_;
  std::unique_ptr<ControllerDirectory> ownDirectory_;
  ControllerDirectory* directory_;
  ExchangeOpener openExchange_;
  std::function<void(const QString&)> showMessage_;
  QComboBox* codes_ = nullptr;
  QPushButton* extract_ = nullptr;
};

}  // namespace zentu::tools
