/*
 * Runs one extraction: looks the code up in the directory, opens the exchange, then writes areas
 * L1 and L8 into <code>_1.xls and area L4 into <code>_4.xls. Any failure ends the run early with a
 * message, and kDone is returned only after both files have been written and closed without error.
 * OutputFile keeps the first errno from opening, writing or closing, so each file's outcome is
 * reported once, by finish.
 */
#include "tools/upload/extraction_job.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/common/strprintf.h"

namespace zentu::tools {

namespace {

// One output file, created anew. Remembers the first write error so that a full
// disk is reported instead of a silently short file.
class OutputFile {
 public:
  // Mode "w+" truncates an existing file; the errno of a failed fopen is kept for finish to
  // report.
  explicit OutputFile(std::string path) : path_(std::move(path)), file_(std::fopen(path_.c_str(), "w+")) {
    if (!file_) error_ = errno;
  }
  ~OutputFile() {
    if (file_) std::fclose(file_);
  }
  bool created() const { return file_ != nullptr; }
  void write(const std::string& text) {
    // Writes after the first error are skipped; EIO is recorded when fwrite falls short without
    // setting errno, so error_ is never zero after a failure.
    if (file_ && !error_ && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) error_ = errno ? errno : EIO;
  }
  // Closes the file; empty text when everything reached it, else the failure.
  std::string finish(const char* what) {
    // A close error counts only when no earlier error was kept; file_ is cleared so the destructor
    // does not close the file again.
    if (file_ && std::fclose(file_) != 0 && !error_) error_ = errno ? errno : EIO;
    file_ = nullptr;
    return error_ ? strprintf("%s %s：%s", what, path_.c_str(), std::strerror(error_)) : std::string();
  }

 private:
  std::string path_;
  std::FILE* file_;
  int error_ = 0;
};

}  // namespace

std::string firstOutputPath(const std::string& programDir, const std::string& code) {
  // programDir must end with its separator: "/opt/z/" and "2000" give "/opt/z/2000_1.xls".
  return strprintf("%s%s_1.xls", programDir.c_str(), code.c_str());
}

std::string secondOutputPath(const std::string& programDir, const std::string& code) {
  return strprintf("%s%s_4.xls", programDir.c_str(), code.c_str());
}

std::string runExtraction(const std::string& programDir, const std::string& code, ControllerDirectory& directory,
                          const ExchangeOpener& openExchange) {
  if (code.empty()) return extraction_messages::kNoCode;
  std::optional<ControllerAddresses> addresses;
  try {
    addresses = directory.find(code);
  } catch (const DirectoryError& e) {
    return e.what();
  }
  if (!addresses) return strprintf("数据库中没有机器编号为 %s 的控制器。", code.c_str());

  // One exchange serves all three areas, read in the order L1, L8, L4.
  const auto exchange = openExchange(*addresses);
  if (!exchange) return extraction_messages::kUdpError;

  {
    OutputFile first(firstOutputPath(programDir, code));
    // finish on a file that was never opened reports the errno kept by the constructor.
    if (!first.created()) return first.finish("无法创建文件");
    first.write("<table border=1>");
    const auto write = [&first](const std::string& rows) { first.write(rows); };
    // readArea reports nothing back, so a failed send or a missing reply only ends that area; the
    // run goes on and can still return kDone.
    readArea(*exchange, code, Area::L1, write);
    readArea(*exchange, code, Area::L8, write);
    // Each file lives in its own block, so the first is closed before the second is created.
    if (auto problem = first.finish("写入文件失败"); !problem.empty()) return problem;
  }
  {
    OutputFile second(secondOutputPath(programDir, code));
    if (!second.created()) return second.finish("无法创建文件");
    readArea(*exchange, code, Area::L4, [&second](const std::string& rows) { second.write(rows); });
    if (auto problem = second.finish("写入文件失败"); !problem.empty()) return problem;
  }
  return extraction_messages::kDone;
}

}  // namespace zentu::tools
