// An in-memory editor window for driving searches without zentu-notepad.
#pragma once
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tools/notepad/editor_control.h"

namespace zentu::tools::testing {

struct FakeEditorWindow {
  std::vector<std::string> lines;
  bool open = true;
  bool hasTextControl = true;
  // Requests answered before the window goes away; negative: never.
  int answersLeft = -1;

  long top = -1;
  std::vector<std::tuple<size_t, size_t, size_t>> selections;
  int caretScrolls = 0;

  bool answer() {
    if (!hasTextControl || answersLeft == 0) return false;
    if (answersLeft > 0) --answersLeft;
    return true;
  }
};

class FakeEditor : public EditorControl {
 public:
  explicit FakeEditor(FakeEditorWindow& window) : w_(window) {}
  std::optional<size_t> lineCount() override {
    if (!w_.answer()) return std::nullopt;
    return w_.lines.size();
  }
  // Cuts on the byte count only, as a careless editor might: the search must cope.
  std::optional<std::string> lineText(size_t line, size_t maxBytes) override {
    if (!w_.answer() || line >= w_.lines.size()) return std::nullopt;
    return w_.lines[line].substr(0, maxBytes);
  }
  bool showLineAtTop(size_t line) override {
    if (!w_.answer()) return false;
    w_.top = static_cast<long>(line);
    return true;
  }
  bool selectInLine(size_t line, size_t from, size_t to) override {
    if (!w_.answer()) return false;
    w_.selections.emplace_back(line, from, to);
    return true;
  }
  bool scrollCaretIntoView() override {
    if (!w_.answer()) return false;
    ++w_.caretScrolls;
    return true;
  }

 private:
  FakeEditorWindow& w_;
};

class FakeEditorFinder : public EditorFinder {
 public:
  FakeEditorWindow window;
  std::unique_ptr<EditorControl> firstEditor() override {
    if (!window.open) return nullptr;
    return std::make_unique<FakeEditor>(window);
  }
};

}  // namespace zentu::tools::testing
