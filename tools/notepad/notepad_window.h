// The editor window: one plain-text file, no line wrapping, a Save action, and a
// control endpoint that lets another program read lines and move the view.
#pragma once
#include <QMainWindow>
#include <QString>

class QLocalServer;
class QPlainTextEdit;

namespace zentu::tools {

class NotepadWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit NotepadWindow(const QString& path, QWidget* parent = nullptr);
  ~NotepadWindow() override;

  QPlainTextEdit* editor() const { return editor_; }
  // Starts listening in the endpoint folder; false when no endpoint could be made.
  bool listen(const std::string& endpointDir);
  QString endpointPath() const { return endpointPath_; }

 private:
  void load();
  void save();
  void serveClient();

  QString path_;
  QPlainTextEdit* editor_;
  QLocalServer* server_ = nullptr;
  QString endpointPath_;
  // A file that was not UTF-8 lost bytes on loading; saving it would destroy them.
  bool lossyLoad_ = false;
};

}  // namespace zentu::tools
