// Client side of the zentu-notepad control channel (see editor_endpoint.h).
#pragma once
#include <memory>
#include <string>

#include "tools/notepad/editor_control.h"

namespace zentu::tools {

// One connection to one editor window. Every request fails once the window is
// gone or answers something other than the protocol.
class SocketEditor : public EditorControl {
 public:
  // Nothing when nobody listens at the path.
  static std::unique_ptr<SocketEditor> connect(const std::string& socketPath);
  ~SocketEditor() override;

  std::optional<size_t> lineCount() override;
  std::optional<std::string> lineText(size_t line, size_t maxBytes) override;
  bool showLineAtTop(size_t line) override;
  bool selectInLine(size_t line, size_t from, size_t to) override;
  bool scrollCaretIntoView() override;

 private:
  friend class SocketEditorFinder;
  explicit SocketEditor(int fd) : fd_(fd) {}
  // Sends one request line and reads the reply line; nothing on failure.
  std::optional<std::string> ask(const std::string& request);
  bool askOk(const std::string& request);
  bool readLine(std::string& line);
  bool readBytes(size_t count, std::string& out);

  int fd_;
  std::string buffered_;
};

// The oldest live window in the endpoint folder. Sockets whose window has died
// are removed on the way.
class SocketEditorFinder : public EditorFinder {
 public:
  // An empty folder means editorEndpointDir().
  explicit SocketEditorFinder(std::string endpointDir = "") : dir_(std::move(endpointDir)) {}
  std::unique_ptr<EditorControl> firstEditor() override;

 private:
  std::string dir_;
};

}  // namespace zentu::tools
