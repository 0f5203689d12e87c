/*
 * Builds the extraction dialog, fills its code list from a ControllerDirectory during
 * construction, and on each button press runs runExtraction for the selected code and shows the
 * returned text. The directory, the exchange opener and the message sink can each be injected;
 * when one is not given, a default is used: a directory the dialog owns, the UDP opener, or a
 * message box. Widget positions are given in dialog units and converted by DialogUnits from the
 * dialog font.
 */
#include "tools/upload/extraction_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

#include "tools/notepad/dialog_units.h"
#include "tools/upload/udp_exchange.h"

namespace zentu::tools {

ExtractionDialog::ExtractionDialog(std::string programDir, ControllerDirectory* directory, ExchangeOpener openExchange,
                                   std::function<void(const QString&)> showMessage, QWidget* parent)
    : QDialog(parent),
      programDir_(std::move(programDir)),
      directory_(directory),
      openExchange_(std::move(openExchange)),
      showMessage_(std::move(showMessage)) {
  // ownDirectory_ keeps the default directory alive as long as the dialog, so directory_ stays
  // valid; a caller-given directory is not owned.
  if (!directory_) {
    ownDirectory_ = std::make_unique<DatabaseControllerDirectory>(programDir_);
    directory_ = ownDirectory_.get();
  }
  if (!openExchange_) openExchange_ = [](const ControllerAddresses& a) { return openUdpExchange(a); };
  if (!showMessage_)
    showMessage_ = [this](const QString& text) {
      // The caption is the executable's file name without its extension.
      const QString caption = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
      QMessageBox::information(this, caption, text);
    };

  setWindowTitle(QStringLiteral("门禁数据分析工具"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint);
  setWindowIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
  setFont(dialogFont());
  // Created after setFont so the units are measured with the dialog font.
  const DialogUnits du(font());
  du.resizeDialog(this, 250, 39);
  du.place(new QLabel(QStringLiteral("机器编号："), this), 28, 15, 41, 8);
  codes_ = new QComboBox(this);
  du.place(codes_, 72, 13, 70, 14);  // closed height; the list drops below
  extract_ = new QPushButton(QStringLiteral("获取数据并分析"), this);
  extract_->setDefault(true);
  du.place(extract_, 143, 13, 75, 14);
  connect(extract_, &QPushButton::clicked, this, &ExtractionDialog::onExtract);

  // Runs last, once codes_ exists; a failing directory shows its message and leaves the list
  // empty, and the dialog still opens.
  loadCodes();
}

ExtractionDialog::~ExtractionDialog() = default;

void ExtractionDialog::loadCodes() {
  std::vector<std::string> codes;
  try {
    codes = directory_->codes();
  } catch (const DirectoryError& e) {
    showMessage_(QString::fromStdString(e.what()));
    return;
  }
  // Example: 30003, 10001 and 2000 are listed as 10001, 2000, 30003, since "10001" < "2000" as
  // text.
  std::sort(codes.begin(), codes.end());  // the list is sorted as text
  for (const auto& code : codes) codes_->addItem(QString::fromStdString(code));
  // With no codes the index is -1, so onExtract passes an empty code and runExtraction answers
  // with the no-code message.
  codes_->setCurrentIndex(codes_->count() > 0 ? 0 : -1);
}

void ExtractionDialog::onExtract() {
  const std::string code = codes_->currentIndex() >= 0 ? codes_->currentText().toStdString() : std::string();
  // runExtraction runs synchronously on the GUI thread; the wait cursor covers its whole duration
  // and is restored before the message is shown.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::string message = runExtraction(programDir_, code, *directory_, openExchange_);
  QApplication::restoreOverrideCursor();
  showMessage_(QString::fromStdString(message));
}

}  // namespace zentu::tools
