// What a search needs from a text editor window: the same handful of requests an
// edit control answers. Lines are 0-based; text is UTF-8.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace zentu::tools {

class EditorControl {
 public:
  virtual ~EditorControl() = default;
  // Number of lines; an empty document has one. Nothing when the editor does not answer.
  virtual std::optional<size_t> lineCount() = 0;
  // Line n cut to at most maxBytes bytes on a character boundary.
  virtual std::optional<std::string> lineText(size_t line, size_t maxBytes) = 0;
  // Scrolls so that the line is the first one visible.
  virtual bool showLineAtTop(size_t line) = 0;
  // Selects characters [from, to) of the line (clipped to the line); from == to
  // leaves nothing selected and the caret at from.
  virtual bool selectInLine(size_t line, size_t from, size_t to) = 0;
  virtual bool scrollCaretIntoView() = 0;
};

// Finds "the first editor window": nothing when no editor is open.
class EditorFinder {
 public:
  virtual ~EditorFinder() = default;
  virtual std::unique_ptr<EditorControl> firstEditor() = 0;
};

}  // namespace zentu::tools
