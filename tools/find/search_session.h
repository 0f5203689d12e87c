// The log search: up to four strings, each with a check box and a connective,
// searched line by line through an editor window, with a hit list for stepping
// back. Knows nothing of widgets; the dialog copies its controls in and out.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "tools/notepad/editor_control.h"

namespace zentu::tools {

enum Connective { kAnd = 0, kOr = 1 };  // the list entries "和" and "或"

struct SearchCriteria {
  std::array<std::string, 4> strings;
  std::array<bool, 4> use{true, false, false, false};
  std::array<int, 4> connective{kOr, kOr, kOr, kOr};  // string 1's is shown but not used
};

// A line matches when it contains string 1, every checked string whose
// connective is "和", and, when any checked string has "或", at least one of
// those. Containment is case-sensitive and never starts inside a character.
bool lineMatches(std::string_view line, const SearchCriteria& criteria);

// Lines are judged on this many leading bytes (cut on a character boundary).
inline constexpr size_t kLineBytesSearched = 1023;

namespace search_messages {
inline constexpr const char* kNoCondition = "必须设置一个查找条件！";
inline constexpr const char* kFileNotOpen = "文件没有打开！";
inline constexpr const char* kNoMatch = "没有找到符合条件的行！";
std::string emptyString(int number);  // "字符串N不能为空！", N from 1
}  // namespace search_messages

class SearchSession {
 public:
  SearchCriteria criteria;
  bool markHit = false;
  std::string filePath;

  // Enabled state of the "上一个" and "下一个" buttons after each action.
  bool previousEnabled = false;
  bool nextEnabled = false;

  size_t nextLine() const { return nextLine_; }
  const std::vector<size_t>& hits() const { return hits_; }

  // Each action returns the message to show, or an empty text.
  // "立即查找": check the conditions, then search from line 0 with a new hit list.
  std::string startSearch(EditorFinder& finder);
  // "下一个": search on from the line after the last hit.
  std::string searchNext(EditorFinder& finder);
  // "上一个": step back one hit and show it again.
  std::string searchPrevious(EditorFinder& finder);

  // A new file was chosen: the next search starts at its top.
  void fileChosen(const std::string& path);
  // A check box of strings 2 to 4 (index 1 to 3) changed: stepping is off until
  // the next search.
  void useChanged(int index, bool checked);
  // "关闭窗口".
  void close() { hits_.clear(); }

 private:
  std::string validate() const;
  std::string search(EditorFinder& finder);
  std::string editorMissing();

  size_t nextLine_ = 0;
  std::vector<size_t> hits_;
};

}  // namespace zentu::tools
