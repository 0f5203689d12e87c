/*
 * Builds the "文件查找" dialog from controls placed in dialog units and wires each button to a
 * SearchSession action. Each action first copies the controls into the session with pullControls
 * and runs the session against the editor that the finder returns. It then sets the stepping
 * buttons from the session's flags and passes any returned message to the showMessage hook. Hooks
 * and a finder left empty at construction get defaults: a file dialog, a detached zentu-notepad
 * process, message boxes and an owned SocketEditorFinder. pushControls copies the session back
 * into the controls when the dialog is built and after a file is chosen.
 */
#include "tools/find/search_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>

#include "tools/notepad/dialog_units.h"
#include "tools/notepad/editor_client.h"

namespace zentu::tools {

namespace {

// One search row: its label and the y positions of its check box, edit field and drop-down list,
// which differ slightly from row to row.
struct Row {
  const char* label;
  int checkY, editY, listY;
};
// Positions in dialog units, one row per search string.
constexpr Row kRows[4] = {
    {"字符串1：", 37, 38, 38},
    {"字符串2：", 55, 55, 55},
    {"字符串3：", 74, 73, 73},
    {"字符串4：", 91, 91, 92},
};
// A closed drop-down list is as tall as an edit field.
constexpr int kListHeight = 14;

}  // namespace

// Prefers an executable zentu-notepad next to the running program, then one found on PATH.
// Otherwise it returns the bare name and leaves the lookup to QProcess.
QString notepadProgram() {
  const QString beside = QCoreApplication::applicationDirPath() + "/zentu-notepad";
  if (QFileInfo(beside).isExecutable()) return beside;
  const QString onPath = QStandardPaths::findExecutable("zentu-notepad");
  return onPath.isEmpty() ? QStringLiteral("zentu-notepad") : onPath;
}

SearchDialog::SearchDialog(EditorFinder* finder, Hooks hooks, QWidget* parent)
    : QDialog(parent), finder_(finder), hooks_(std::move(hooks)) {
  // ownFinder_ keeps the default finder alive for as long as the dialog lives; finder_ points at
  // either that finder or the caller's.
  if (!finder_) {
    ownFinder_ = std::make_unique<SocketEditorFinder>();
    finder_ = ownFinder_.get();
  }
  if (!hooks_.chooseFile)
    hooks_.chooseFile = [this] {
      QFileDialog dialog(this);
      dialog.setFileMode(QFileDialog::ExistingFile);
      dialog.setNameFilter(QStringLiteral("所有文件 (*)"));
      dialog.setDefaultSuffix(QStringLiteral("log"));
      dialog.selectFile(QStringLiteral("*.log"));
      return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                      : QString();
    };
  if (!hooks_.startEditor)
    hooks_.startEditor = [](const QString& path) {
      QProcess::startDetached(notepadProgram(), {QStringLiteral("--"), path});  // a path is never an option
    };
  if (!hooks_.showMessage)
    hooks_.showMessage = [this](const QString& text) { QMessageBox::information(this, QStringLiteral("提示"), text); };
  build();
}

SearchDialog::~SearchDialog() = default;

void SearchDialog::build() {
  setWindowTitle(QStringLiteral("文件查找"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint);
  setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  setFont(dialogFont());
  const DialogUnits du(font());
  // Dialog units scale with the font, so the font is set before DialogUnits measures it.
  du.resizeDialog(this, 313, 151);

  du.place(new QLabel(QStringLiteral("查找文件："), this), 34, 22, 42, 9);
  filePath_ = new QLineEdit(this);
  filePath_->setReadOnly(true);
  du.place(filePath_, 86, 19, 111, 14);
  chooseFile_ = new QPushButton(QStringLiteral("选择文件..."), this);
  // Without auto-default, Enter does not go to this button; it stays with the default find_
  // button. The same holds for the buttons set at the loop below.
  chooseFile_->setAutoDefault(false);
  du.place(chooseFile_, 202, 19, 71, 14);

  for (int i = 0; i < 4; ++i) {
    use_[i] = new QCheckBox(QString::fromUtf8(kRows[i].label), this);
    du.place(use_[i], 34, kRows[i].checkY, 49, 13);
    strings_[i] = new QLineEdit(this);
    du.place(strings_[i], 86, kRows[i].editY, 111, 14);
    connectives_[i] = new QComboBox(this);
    // Index 0 is 和 and index 1 is 或, matching kAnd and kOr, because pullControls stores
    // currentIndex directly as the connective.
    connectives_[i]->addItems({QStringLiteral("和"), QStringLiteral("或")});  // sorted: 和 first
    du.place(connectives_[i], 202, kRows[i].listY, 71, kListHeight);
    // Connected to clicked rather than toggled, so the setChecked calls in pushControls do not run
    // onUseClicked.
    connect(use_[i], &QCheckBox::clicked, this, [this, i] { onUseClicked(i); });
  }

  find_ = new QPushButton(QStringLiteral("立即查找"), this);
  find_->setDefault(true);
  du.place(find_, 34, 113, 43, 14);
  previous_ = new QPushButton(QStringLiteral("上一个"), this);
  du.place(previous_, 85, 113, 43, 14);
  next_ = new QPushButton(QStringLiteral("下一个"), this);
  du.place(next_, 136, 113, 43, 14);
  close_ = new QPushButton(QStringLiteral("关闭窗口"), this);
  du.place(close_, 187, 113, 43, 14);
  markHit_ = new QCheckBox(QStringLiteral("选中"), this);
  du.place(markHit_, 246, 114, 31, 12);
  for (QPushButton* button : {previous_, next_, close_}) button->setAutoDefault(false);

  // Loads the session's defaults into the controls: only string 1 checked and every list on 或.
  pushControls();
  // String 1 is always searched for; its box only shows that.
  use_[0]->setEnabled(false);
  connectives_[0]->setEnabled(false);
  // Strings 2 to 4 start unchecked, so their fields stay disabled until onUseClicked turns them
  // on.
  for (int i = 1; i < 4; ++i) {
    strings_[i]->setEnabled(false);
    connectives_[i]->setEnabled(false);
  }
  // Both stepping buttons start disabled, because both session flags start false.
  showButtons();

  connect(chooseFile_, &QPushButton::clicked, this, &SearchDialog::onChooseFile);
  connect(find_, &QPushButton::clicked, this, &SearchDialog::onFind);
  connect(previous_, &QPushButton::clicked, this, &SearchDialog::onPrevious);
  connect(next_, &QPushButton::clicked, this, &SearchDialog::onNext);
  connect(close_, &QPushButton::clicked, this, &SearchDialog::onClose);
}

// Every search action calls this first, so the session searches with whatever is currently typed
// and checked.
void SearchDialog::pullControls() {
  for (int i = 0; i < 4; ++i) {
    session_.criteria.strings[i] = strings_[i]->text().toStdString();
    session_.criteria.use[i] = use_[i]->isChecked();
    session_.criteria.connective[i] = connectives_[i]->currentIndex();
  }
  session_.markHit = markHit_->isChecked();
}

// Overwrites anything typed in the fields with the session's stored strings.
void SearchDialog::pushControls() {
  filePath_->setText(QString::fromStdString(session_.filePath));
  for (int i = 0; i < 4; ++i) {
    strings_[i]->setText(QString::fromStdString(session_.criteria.strings[i]));
    use_[i]->setChecked(session_.criteria.use[i]);
    connectives_[i]->setCurrentIndex(session_.criteria.connective[i]);
  }
  markHit_->setChecked(session_.markHit);
}

void SearchDialog::showButtons() {
  previous_->setEnabled(session_.previousEnabled);
  next_->setEnabled(session_.nextEnabled);
  // Find stays enabled after every action, failed ones included.
  find_->setEnabled(true);
}

// The buttons are updated before the message box opens, so they already show the outcome. An empty
// message means success and shows nothing.
void SearchDialog::report(const std::string& message) {
  showButtons();
  if (!message.empty()) hooks_.showMessage(QString::fromStdString(message));
}

void SearchDialog::onChooseFile() {
  const QString path = hooks_.chooseFile();
  if (path.isEmpty()) return;
  session_.fileChosen(QFileInfo(path).absoluteFilePath().toStdString());
  pushControls();
  hooks_.startEditor(QString::fromStdString(session_.filePath));
  // The editor takes the focus when it comes up; give it back for typing strings.
  QTimer::singleShot(1000, this, [this] {
    activateWindow();
    raise();
  });
}

// The controls are pulled first so that edits made in the other rows reach the session along with
// the new check state. useChanged then clears both stepping flags for rows 2 to 4.
void SearchDialog::onUseClicked(int index) {
  pullControls();
  const bool on = use_[index]->isChecked();
  strings_[index]->setEnabled(on);
  connectives_[index]->setEnabled(on);
  session_.useChanged(index, on);
  showButtons();
}

void SearchDialog::onFind() {
  pullControls();
  report(session_.startSearch(*finder_));
}

void SearchDialog::onNext() {
  pullControls();
  report(session_.searchNext(*finder_));
}

void SearchDialog::onPrevious() {
  pullControls();
  report(session_.searchPrevious(*finder_));
}

// Clears the hit list and ends the dialog as accepted, which returns the exec() call that started
// it.
void SearchDialog::onClose() {
  session_.close();
  done(QDialog::Accepted);
}

}  // namespace zentu::tools
