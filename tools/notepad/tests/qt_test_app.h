// Test support for the desktop tools: one offscreen QApplication per test
// program, private temporary folders, and zentu-notepad started as a child.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

namespace zentu::tools::testing {

// Widgets are tested without a screen whatever the caller's session has.
inline QApplication& testApp() {
  static int argc = 1;
  static char name[] = "zentu-tools-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(bytes);
}

// A zentu-notepad process showing one file, with its endpoint in runtimeDir.
class NotepadProcess {
 public:
  NotepadProcess(const QString& exe, const QString& runtimeDir, const QString& file) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtimeDir);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(exe, {file});
  }
  ~NotepadProcess() { stop(); }
  bool started() { return process_.waitForStarted(10000); }
  void stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(10000);
  }

 private:
  QProcess process_;
};

// Waits until the endpoint folder holds `count` sockets (the windows are up).
inline bool waitForSockets(const QString& endpointDir, int count) {
  for (int i = 0; i < 200; ++i) {
    if (QDir(endpointDir).entryList({"*.sock"}, QDir::System | QDir::Files).size() >= count) return true;
    QThread::msleep(50);
  }
  return false;
}

}  // namespace zentu::tools::testing
