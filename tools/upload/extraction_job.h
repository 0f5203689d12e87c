// One press of "获取数据并分析": look the controller up, read its three areas and
// write the two spreadsheet files beside the program.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "tools/upload/area_reader.h"
#include "tools/upload/controller_directory.h"

namespace zentu::tools {

namespace extraction_messages {
inline constexpr const char* kDone = "提取完成！";
inline constexpr const char* kUdpError = "UDP Error";
inline constexpr const char* kNoCode = "没有选择机器编号。";
}  // namespace extraction_messages

// Opens the exchange with the controller; nothing when it cannot be opened.
using ExchangeOpener = std::function<std::unique_ptr<DatagramExchange>(const ControllerAddresses&)>;

// Output files "<programDir><code>_1.xls" and "<programDir><code>_4.xls".
std::string firstOutputPath(const std::string& programDir, const std::string& code);
std::string secondOutputPath(const std::string& programDir, const std::string& code);

// Runs the whole extraction and returns the message to show: "提取完成！",
// "UDP Error", or a text that names what failed.
std::string runExtraction(const std::string& programDir, const std::string& code, ControllerDirectory& directory,
                          const ExchangeOpener& openExchange);

}  // namespace zentu::tools
