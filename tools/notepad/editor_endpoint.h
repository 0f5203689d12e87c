// The control channel of zentu-notepad windows. Every window listens on a Unix
// socket in one private folder; the socket's name starts with the window's start
// time, so names sort oldest first.
//
// Protocol: one request line, one reply; several requests may share a connection.
//   COUNT                    -> "OK <lines>"
//   LINE <n> <maxBytes>      -> "OK <length>" then exactly <length> bytes of text
//   TOP <n>                  -> "OK"   line n becomes the first visible line
//   SELECT <n> <from> <to>   -> "OK"   select characters [from, to) of line n
//   CARET                    -> "OK"   scroll the caret into view
// Anything else, or a line number past the end: "ERR <reason>".
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zentu::tools {

// $XDG_RUNTIME_DIR/zentu-notepad, or /tmp/zentu-notepad-<uid> when that is
// unset; created with mode 0700. Empty when the folder cannot be made or is not
// a private folder of this user.
std::string editorEndpointDir();

// A fresh socket path for a window started now by this process.
std::string newEditorEndpointPath(const std::string& dir);

struct EditorRequest {
  enum Kind { Count, Line, Top, Select, Caret } kind = Count;
  size_t line = 0;
  size_t a = 0;  // LINE: maxBytes; SELECT: from
  size_t b = 0;  // SELECT: to
};

// Parses one request line (without its newline). Nothing for a malformed line.
std::optional<EditorRequest> parseEditorRequest(std::string_view line);

}  // namespace zentu::tools
