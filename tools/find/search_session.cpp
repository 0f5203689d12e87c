/*
 * Validates the criteria, then scans the editor's lines from nextLine_, fetching each one through
 * EditorControl and testing it with lineMatches. Each hit is appended to hits_, shown at the top
 * and optionally selected, and nextLine_ moves past it. searchPrevious steps back by popping hits
 * and searching again from an earlier hit. The previousEnabled and nextEnabled flags are set here
 * for the dialog to show.
 */
#include "tools/find/search_session.h"

#include "platform/common/strprintf.h"
#include "tools/notepad/utf8_text.h"

namespace zentu::tools {

std::string search_messages::emptyString(int number) { return strprintf("字符串%d不能为空！", number); }

bool lineMatches(std::string_view line, const SearchCriteria& criteria) {
  if (!containsAtCharacterStart(line, criteria.strings[0])) return false;
  bool anyOr = false, oneOrFound = false;
  for (size_t i = 1; i < 4; ++i) {
    if (!criteria.use[i]) continue;
    const bool found = containsAtCharacterStart(line, criteria.strings[i]);
    if (criteria.connective[i] == kAnd) {
      if (!found) return false;
    } else {
      anyOr = true;
      oneOrFound = oneOrFound || found;
    }
  }
  // For example, with string 2 checked on 和 and string 3 checked on 或, a line needs strings 1, 2
  // and 3. With no checked 或 string, strings 1 and the 和 strings are enough.
  return !anyOr || oneOrFound;
}

std::string SearchSession::validate() const {
  if (!(criteria.use[0] || criteria.use[1] || criteria.use[2] || criteria.use[3]))
    return search_messages::kNoCondition;
  for (int i = 0; i < 4; ++i)
    if (criteria.use[i] && criteria.strings[i].empty()) return search_messages::emptyString(i + 1);
  return {};
}

std::string SearchSession::startSearch(EditorFinder& finder) {
  if (auto problem = validate(); !problem.empty()) return problem;
  nextLine_ = 0;
  hits_.clear();
  previousEnabled = false;
  return search(finder);
}

std::string SearchSession::searchNext(EditorFinder& finder) { return search(finder); }

std::string SearchSession::searchPrevious(EditorFinder& finder) {
  if (!hits_.empty()) hits_.pop_back();  // the hit shown now
  if (hits_.empty()) {
    nextLine_ = 0;
  } else {
    nextLine_ = hits_.back();
    hits_.pop_back();  // found again, and appended again, by the search
  }
  if (hits_.empty()) previousEnabled = false;
  return search(finder);
}

void SearchSession::fileChosen(const std::string& path) {
  filePath = path;
  nextLine_ = 0;
}

void SearchSession::useChanged(int index, bool checked) {
  if (index < 0 || index > 3) return;
  criteria.use[index] = checked;
  if (index >= 1) previousEnabled = nextEnabled = false;
}

std::string SearchSession::editorMissing() {
  nextLine_ = 0;
  previousEnabled = nextEnabled = false;
  return search_messages::kFileNotOpen;
}

std::string SearchSession::search(EditorFinder& finder) {
  const auto editor = finder.firstEditor();
  // A window that does not answer the text requests counts as no editor.
  if (!editor || !editor->lineCount()) return editorMissing();
  for (size_t line = nextLine_;; ++line) {
    const auto count = editor->lineCount();  // the text may change between lines
    if (!count) return editorMissing();
    if (line >= *count) break;
    const auto text = editor->lineText(line, kLineBytesSearched);
    if (!text) return editorMissing();
    // The editor may cut a line in the middle of a character, so the text is cut again at a
    // character boundary before matching.
    if (!lineMatches(cutUtf8(*text, kLineBytesSearched), criteria)) continue;

    hits_.push_back(line);
    editor->showLineAtTop(line);
    nextLine_ = line + 1;
    if (markHit) {
      editor->selectInLine(line, 0, 0);
      editor->selectInLine(line, 0, 8);
      editor->scrollCaretIntoView();
    }
    previousEnabled = true;
    // Next is enabled only when a line follows the hit.
    nextEnabled = line + 1 < *count;
    return {};
  }
  // When nothing more matches, the flags stay as they were if earlier hits exist, so stepping back
  // still works.
  if (hits_.empty()) previousEnabled = nextEnabled = false;
  return search_messages::kNoMatch;
}

}  // namespace zentu::tools
