/*
 * Tests the extraction dialog against a temporary program folder holding a test database, with a
 * scripted exchange in place of the network. Messages records every text the dialog would show, so
 * the tests can check it without a message box. The cases cover listing the codes sorted and
 * extracting the chosen one, a missing database, and an empty controller table.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "tools/notepad/tests/qt_test_app.h"
#include "tools/upload/extraction_dialog.h"
#include "tools/upload/tests/program_dir.h"
#include "tools/upload/tests/scripted_exchange.h"

using namespace zentu::tools;
using namespace zentu::tools::testing;

namespace {

struct Messages {
  QStringList shown;
  std::function<void(const QString&)> sink() {
    // Captures this, so a Messages object must outlive any dialog using its sink; each test
    // declares it before the dialog for that reason.
    return [this](const QString& m) { shown << m; };
  }
};

// A controller that has nothing in any area.
ExchangeOpener emptyController() {
  return [](const ControllerAddresses&) -> std::unique_ptr<DatagramExchange> {
    auto exchange = std::make_unique<ScriptedExchange>();
    // noData() is the reply given after the script runs out, so this exchange answers every
    // request with it.
    exchange->afterScript = noData();
    return exchange;
  };
}

}  // namespace

TEST(ExtractionDialog, ListsCodesSortedAndExtractsTheSelectedOne) {
  testApp();
  ProgramDir dir;
  // The codes are given out of order, and "2000" is shorter than the others, so text order and
  // numeric order differ.
  dir.createDatabase({{"30003", "192.0.2.3", "192.0.2.1"}, {"10001", "192.0.2.1", "192.0.2.1"},
                      {"2000", "192.0.2.2", "192.0.2.1"}});
  Messages messages;
  const auto directory = dir.directoryOnServer();
  ExtractionDialog dialog(dir.path(), directory.get(), emptyController(), messages.sink());
  EXPECT_EQ(dialog.windowTitle(), "门禁数据分析工具");
  EXPECT_EQ(dialog.extractButton()->text(), "获取数据并分析");
  EXPECT_TRUE(dialog.extractButton()->isDefault());
  const auto labels = dialog.findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0]->text(), "机器编号：");
  // Checks that the dialog font can draw the Chinese characters of the title.
  EXPECT_TRUE(QFontMetrics(dialog.font()).inFontUcs4(U'门'));

  QComboBox* list = dialog.codeList();
  ASSERT_EQ(list->count(), 3);
  // Sorted as text, not as numbers.
  EXPECT_EQ(list->itemText(0), "10001");
  EXPECT_EQ(list->itemText(1), "2000");
  EXPECT_EQ(list->itemText(2), "30003");
  EXPECT_EQ(list->currentIndex(), 0);
  EXPECT_TRUE(messages.shown.isEmpty());

  // Index 1 is "2000", so the output files must be named after that code.
  list->setCurrentIndex(1);
  dialog.extractButton()->click();
  EXPECT_EQ(messages.shown, QStringList{"提取完成！"});
  // With every area empty, the first file holds only the opening table tag.
  EXPECT_EQ(dir.read("2000_1.xls"), "<table border=1>");
  EXPECT_TRUE(dir.exists("2000_4.xls"));
}

TEST(ExtractionDialog, MissingDatabaseIsReportedAndTheDialogStaysUsable) {
  testApp();
  ProgramDir dir;
  Messages messages;
  const auto directory = dir.directoryOnServer();
  ExtractionDialog dialog(dir.path(), directory.get(), emptyController(), messages.sink());
  // The message comes from loadCodes in the constructor, before any click.
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].startsWith("找不到数据库文件：")) << messages.shown[0].toStdString();
  EXPECT_EQ(dialog.codeList()->count(), 0);
  EXPECT_EQ(dialog.codeList()->currentIndex(), -1);

  dialog.extractButton()->click();
  // With nothing selected, the click yields the no-code message instead of a database lookup.
  EXPECT_EQ(messages.shown.last(), "没有选择机器编号。");
  EXPECT_TRUE(dialog.extractButton()->isEnabled());
}

TEST(ExtractionDialog, EmptyControllerTableGivesAnEmptyList) {
  testApp();
  ProgramDir dir;
  // An existing but empty table shows no message and leaves nothing selected.
  dir.createDatabase({});
  Messages messages;
  const auto directory = dir.directoryOnServer();
  ExtractionDialog dialog(dir.path(), directory.get(), emptyController(), messages.sink());
  EXPECT_TRUE(messages.shown.isEmpty());
  EXPECT_EQ(dialog.codeList()->count(), 0);
  EXPECT_EQ(dialog.codeList()->currentIndex(), -1);
}
