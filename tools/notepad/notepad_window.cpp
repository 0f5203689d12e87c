/*
 * A main window that edits one file in a non-wrapping QPlainTextEdit and serves the control
 * channel for it. load decodes the file as UTF-8 and records whether anything was lost, and save
 * refuses to write in that case. listen opens a QLocalServer at a fresh endpoint path, and
 * serveClient answers each complete request line from each client in order.
 */
#include "tools/notepad/notepad_window.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QStringDecoder>

#include "tools/notepad/editor_answer.h"
#include "tools/notepad/editor_endpoint.h"

namespace zentu::tools {

NotepadWindow::NotepadWindow(const QString& path, QWidget* parent)
    : QMainWindow(parent), path_(path), editor_(new QPlainTextEdit(this)) {
  // Wrapping stays off because a TOP request sets the vertical scroll bar to a line number, which
  // counts lines only without wrapping.
  editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
  setCentralWidget(editor_);
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(tr("&Save"), QKeySequence::Save, this, &NotepadWindow::save);
  file->addAction(tr("&Close"), QKeySequence::Close, this, &QWidget::close);
  setWindowTitle(QFileInfo(path).fileName() + " - zentu-notepad");
  resize(800, 600);
  load();
}

NotepadWindow::~NotepadWindow() {
  if (server_) server_->close();  // removes the socket file
}

void NotepadWindow::load() {
  QFile file(path_);
  // The path is kept, so Save later creates the file.
  if (!file.open(QIODevice::ReadOnly)) return;  // a missing file opens as an empty document
  const QByteArray bytes = file.readAll();
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder.decode(bytes);
  // Any undecodable byte marks the load as lossy; save then refuses to write, because the text
  // would no longer match the file.
  lossyLoad_ = decoder.hasError();
  // CRLF becomes LF, so a saved file has LF line ends.
  text.replace("\r\n", "\n");
  editor_->setPlainText(text);
}

void NotepadWindow::save() {
  if (lossyLoad_) {
    QMessageBox::warning(this, windowTitle(), tr("The file is not UTF-8 text; saving it would change bytes that were not shown. Not saved."));
    return;
  }
  QSaveFile file(path_);
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves the old file intact.
  if (!file.open(QIODevice::WriteOnly) || file.write(editor_->toPlainText().toUtf8()) < 0 || !file.commit())
    QMessageBox::warning(this, windowTitle(), tr("Cannot save %1: %2").arg(path_, file.errorString()));
}

bool NotepadWindow::listen(const std::string& endpointDir) {
  if (endpointDir.empty()) return false;
  server_ = new QLocalServer(this);
  // UserAccessOption restricts the socket file to this user, on top of the private folder.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  endpointPath_ = QString::fromStdString(newEditorEndpointPath(endpointDir));
  // On failure the server is removed, so the destructor does not close a server that never
  // listened.
  if (!server_->listen(endpointPath_)) {
    delete server_;
    server_ = nullptr;
    endpointPath_.clear();
    return false;
  }
  connect(server_, &QLocalServer::newConnection, this, &NotepadWindow::serveClient);
  return true;
}

void NotepadWindow::serveClient() {
  while (QLocalSocket* client = server_->nextPendingConnection()) {
    // Each client object is freed once its peer disconnects.
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QLocalSocket::readyRead, this, [this, client] {
      while (client->canReadLine()) {
        QByteArray line = client->readLine(4096);
        if (line.endsWith('\n')) line.chop(1);
        const auto request = parseEditorRequest(std::string_view(line.constData(), size_t(line.size())));
        // Every complete line gets exactly one reply, in order, which keeps the client's
        // one-request-one-reply reading in step.
        client->write(request ? answerEditorRequest(*editor_, *request) : QByteArray("ERR bad request\n"));
      }
      // A client that sends a endless line without newline is cut off.
      if (client->bytesAvailable() > 4096) client->abort();
    });
  }
}

}  // namespace zentu::tools
