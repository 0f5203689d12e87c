// The "文件查找" dialog: chooses a log file, shows it in zentu-notepad, and steps
// through the editor's lines that hold the given strings. The searching itself
// is SearchSession's; this class copies controls in and out and shows messages.
#pragma once
#include <QDialog>
#include <array>
#include <functional>
#include <memory>

#include "tools/find/search_session.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace zentu::tools {

class SearchDialog : public QDialog {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<QString()> chooseFile;                   // empty text: cancelled
    std::function<void(const QString& path)> startEditor;  // result ignored
    std::function<void(const QString& text)> showMessage;
  };
  // Without hooks the dialog uses the open-file dialog, zentu-notepad and
  // message boxes; without a finder, the oldest zentu-notepad window.
  explicit SearchDialog(EditorFinder* finder = nullptr, Hooks hooks = {}, QWidget* parent = nullptr);
  ~SearchDialog() override;

  const SearchSession& session() const { return session_; }

  // Controls, for tests and for the program's own wiring.
  QLineEdit* filePathEdit() const { return filePath_; }
  QPushButton* chooseFileButton() const { return chooseFile_; }
  QCheckBox* useBox(int i) const { return use_[i]; }
  QLineEdit* stringEdit(int i) const { return strings_[i]; }
  QComboBox* connectiveList(int i) const { return connectives_[i]; }
  QPushButton* findButton() const { return find_; }
  QPushButton* previousButton() const { return previous_; }
  QPushButton* nextButton() const { return next_; }
  QPushButton* closeButton() const { return close_; }
  QCheckBox* markHitBox() const { return markHit_; }

 private:
  void build();
  void pullControls();
  void pushControls();
  void showButtons();
  void report(const std::string& message);
  void onChooseFile();
  void onUseClicked(int index);
  void onFind();
  void onNext();
  void onPrevious();
  void onClose();

  std::unique_ptr<EditorFinder> ownFinder_;
  EditorFinder* finder_;
  Hooks hooks_;
  SearchSession session_;

  QLineEdit* filePath_ = nullptr;
  QPushButton* chooseFile_ = nullptr;
  std::array<QCheckBox*, 4> use_{};
  std::array<QLineEdit*, 4> strings_{};
  std::array<QComboBox*, 4> connectives_{};
  QPushButton* find_ = nullptr;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* close_ = nullptr;
  QCheckBox* markHit_ = nullptr;
};

// zentu-notepad beside the running program, else the one found on PATH.
QString notepadProgram();

}  // namespace zentu::tools
