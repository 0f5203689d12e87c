// The log search: a fuzzed log shown in an editor window, searched with fuzzed
// strings, stepping forward and back; and the editor's request line reader.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tools/find/search_session.h"
#include "tools/notepad/editor_endpoint.h"
#include "tools/notepad/utf8_text.h"

using namespace zentu::tools;

namespace {

// Serves the split log lines as the editor's text. lineText cuts each line to maxBytes on a UTF-8
// boundary, and the show and select calls report failure past the last line.
class TextEditor : public EditorControl {
 public:
  explicit TextEditor(const std::vector<std::string>& lines) : lines_(lines) {}
  std::optional<size_t> lineCount() override { return lines_.size(); }
  std::optional<std::string> lineText(size_t line, size_t maxBytes) override {
    if (line >= lines_.size()) std::abort();  // the search never asks past the end
    return std::string(cutUtf8(lines_[line], maxBytes));
  }
  bool showLineAtTop(size_t line) override { return line < lines_.size(); }
  bool selectInLine(size_t line, size_t, size_t) override { return line < lines_.size(); }
  bool scrollCaretIntoView() override { return true; }

 private:
  // This holds a reference, so the lines vector must outlive the editor. Here it lives until the
  // fuzz function returns.
  const std::vector<std::string>& lines_;
};

class OneEditor : public EditorFinder {
 public:
  explicit OneEditor(const std::vector<std::string>& lines) : lines_(lines) {}
  // Each call makes a new editor over the same lines.
  std::unique_ptr<EditorControl> firstEditor() override { return std::make_unique<TextEditor>(lines_); }

 private:
  const std::vector<std::string>& lines_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  SearchSession session;
  for (size_t i = 0; i < 4; ++i) {
    // All four criteria slots get a string, an on/off flag and a connective of 0 or 1.
    session.criteria.strings[i] = in.ConsumeRandomLengthString(12);
    session.criteria.use[i] = in.ConsumeBool();
    session.criteria.connective[i] = in.ConsumeIntegralInRange(0, 1);
  }
  session.markHit = in.ConsumeBool();
  const int steps = in.ConsumeIntegralInRange(1, 12);
  std::vector<std::string> lines;
  const std::string log = in.ConsumeRemainingBytesAsString();
  // A trailing newline gives a last empty line, and an empty log gives one empty line. For
  // example, "a\nb\n" becomes "a", "b" and "".
  for (size_t start = 0;;) {
    const size_t end = log.find('\n', start);
    lines.push_back(log.substr(start, end == std::string::npos ? std::string::npos : end - start));
    // Each line is also fed to the request line reader; its result is discarded.
    parseEditorRequest(lines.back());
    if (end == std::string::npos) break;
    start = end + 1;
  }

  OneEditor finder(lines);
  session.startSearch(finder);
  for (int step = 0; step < steps; ++step) {
    // Steps 2, 5, 8 and 11 search backwards, and the others search forwards.
    if (step % 3 == 2) session.searchPrevious(finder);
    else session.searchNext(finder);
    for (const size_t hit : session.hits()) {
      // Each hit must be a valid line index whose first kLineBytesSearched bytes, cut on a UTF-8
      // boundary, match the criteria.
      if (hit >= lines.size() || !lineMatches(cutUtf8(lines[hit], kLineBytesSearched), session.criteria)) std::abort();
    }
  }
  return 0;
}
