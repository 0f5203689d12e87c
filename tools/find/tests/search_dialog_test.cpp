/*
 * Drives SearchDialog through its control accessors, with the hooks recorded by Recorder so that
 * no file dialog, process or message box appears. Two tests use FakeEditorFinder: one checks the
 * starting texts and states, the other checks a sequence of clicks and the messages they produce.
 * The third test starts a real zentu-notepad through NotepadProcess and reaches it with a
 * SocketEditorFinder on a temporary socket directory.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "tools/find/search_dialog.h"
#include "tools/find/tests/fake_editor.h"
#include "tools/notepad/editor_client.h"
#include "tools/notepad/tests/qt_test_app.h"

using namespace zentu::tools;
using namespace zentu::tools::testing;

namespace {

// Returns fileToChoose as the chosen file and records each started path and each shown message.
// The lambdas follow the field order of Hooks.
struct Recorder {
  QString fileToChoose;
  QStringList started;
  QStringList messages;
  SearchDialog::Hooks hooks() {
    return {[this] { return fileToChoose; }, [this](const QString& p) { started << p; },
            [this](const QString& m) { messages << m; }};
  }
};

}  // namespace

TEST(SearchDialog, StartsWithTheGivenTextsAndStates) {
  testApp();
  FakeEditorFinder finder;
  Recorder recorder;
  SearchDialog dialog(&finder, recorder.hooks());
  EXPECT_EQ(dialog.windowTitle(), "文件查找");

  struct Button {
    QAbstractButton* button;
    const char* text;
    bool enabled;
  } buttons[] = {
      {dialog.chooseFileButton(), "选择文件...", true}, {dialog.findButton(), "立即查找", true},
      {dialog.previousButton(), "上一个", false},       {dialog.nextButton(), "下一个", false},
      {dialog.closeButton(), "关闭窗口", true},         {dialog.markHitBox(), "选中", true},
  };
  for (const auto& b : buttons) {
    EXPECT_EQ(b.button->text(), QString::fromUtf8(b.text));
    EXPECT_EQ(b.button->isEnabled(), b.enabled) << b.text;
  }
  EXPECT_TRUE(dialog.findButton()->isDefault());
  EXPECT_FALSE(dialog.markHitBox()->isChecked());
  EXPECT_TRUE(dialog.filePathEdit()->isReadOnly());
  EXPECT_TRUE(dialog.filePathEdit()->text().isEmpty());

  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(dialog.useBox(i)->text(), QString("字符串%1：").arg(i + 1));
    EXPECT_EQ(dialog.useBox(i)->isChecked(), i == 0);
    // Box 1 is checked yet disabled; boxes 2 to 4 are unchecked and enabled.
    EXPECT_EQ(dialog.useBox(i)->isEnabled(), i != 0) << "string 1 is always searched";
    EXPECT_EQ(dialog.stringEdit(i)->isEnabled(), i == 0);
    QComboBox* list = dialog.connectiveList(i);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), "和");
    EXPECT_EQ(list->itemText(1), "或");
    // Index 1 is 或, the default connective of every row.
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_FALSE(list->isEnabled());
  }

  // The Chinese texts must come out in a face that has the glyphs.
  const QFontMetrics metrics(dialog.font());
  // The check is for glyphs in the dialog's own font, not in the platform's default face.
  for (char32_t c : {U'查', U'找', U'和', U'或'}) EXPECT_TRUE(metrics.inFontUcs4(c)) << unsigned(c);
  // Controls keep the left-to-right order of the layout.
  EXPECT_LT(dialog.filePathEdit()->geometry().right(), dialog.chooseFileButton()->geometry().left());
  EXPECT_LT(dialog.stringEdit(3)->geometry().bottom(), dialog.findButton()->geometry().top());
}

TEST(SearchDialog, ClicksDriveTheSearchAndShowItsMessages) {
  testApp();
  FakeEditorFinder finder;
  finder.window.lines = {"card 1 door 1", "card 2", "card 3 door 2"};
  Recorder recorder;
  SearchDialog dialog(&finder, recorder.hooks());

  // Text typed before a file is chosen is replaced by the stored (empty) strings.
  dialog.stringEdit(0)->setText("typed");
  recorder.fileToChoose = "/var/log/zentu.log";
  dialog.chooseFileButton()->click();
  EXPECT_EQ(dialog.filePathEdit()->text(), "/var/log/zentu.log");
  EXPECT_EQ(recorder.started, QStringList{"/var/log/zentu.log"});
  // Choosing the file ran pushControls, which replaced the typed text.
  EXPECT_EQ(dialog.stringEdit(0)->text(), "");

  dialog.findButton()->click();
  // String 1 is always in use, so an empty string 1 fails validation.
  EXPECT_EQ(recorder.messages, QStringList{"字符串1不能为空！"});

  dialog.stringEdit(0)->setText("card");
  dialog.useBox(1)->click();
  EXPECT_TRUE(dialog.stringEdit(1)->isEnabled());
  EXPECT_TRUE(dialog.connectiveList(1)->isEnabled());
  dialog.stringEdit(1)->setText("door");
  dialog.connectiveList(1)->setCurrentIndex(kAnd);
  dialog.markHitBox()->setChecked(true);

  dialog.findButton()->click();
  EXPECT_EQ(finder.window.top, 0);
  EXPECT_EQ(finder.window.selections.size(), 2u);
  EXPECT_TRUE(dialog.previousButton()->isEnabled());
  EXPECT_TRUE(dialog.nextButton()->isEnabled());
  dialog.nextButton()->click();
  EXPECT_EQ(finder.window.top, 2);
  EXPECT_FALSE(dialog.nextButton()->isEnabled());
  dialog.previousButton()->click();
  EXPECT_EQ(finder.window.top, 0);

  // Turning a string on or off ends the stepping until the next search.
  dialog.useBox(2)->click();
  EXPECT_FALSE(dialog.previousButton()->isEnabled());
  EXPECT_FALSE(dialog.nextButton()->isEnabled());
  // The second click unchecks box 3 again, which disables its field.
  dialog.useBox(2)->click();
  EXPECT_FALSE(dialog.stringEdit(2)->isEnabled());

  finder.window.open = false;
  recorder.messages.clear();
  // With the window closed, firstEditor returns null and the session reports that the file is not
  // open.
  dialog.findButton()->click();
  EXPECT_EQ(recorder.messages, QStringList{"文件没有打开！"});
  EXPECT_TRUE(dialog.findButton()->isEnabled());

  dialog.closeButton()->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // Closing clears the hit list.
  EXPECT_TRUE(dialog.session().hits().empty());
}

// The whole way: the dialog starts a real editor window and searches through it.
TEST(SearchDialog, SearchesARealEditorWindow) {
  testApp();
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  const QString log = runtime.path() + "/access.log";
  writeFile(log, "2024-05-01 08:00 开门 card 1\n2024-05-01 08:01 refused card 2\n2024-05-01 09:00 开门 card 3\n");

  std::unique_ptr<NotepadProcess> editor;
  SocketEditorFinder finder((runtime.path() + "/zentu-notepad").toStdString());
  Recorder recorder;
  SearchDialog::Hooks hooks = recorder.hooks();
  hooks.startEditor = [&](const QString& path) {
    editor = std::make_unique<NotepadProcess>(ZENTU_NOTEPAD_EXE, runtime.path(), path);
  };
  SearchDialog dialog(&finder, hooks);
  recorder.fileToChoose = log;
  dialog.chooseFileButton()->click();
  ASSERT_TRUE(editor && editor->started());
  // Searching waits until the editor's socket exists, so that the finder can reach the window.
  ASSERT_TRUE(waitForSockets(runtime.path() + "/zentu-notepad", 1));

  dialog.stringEdit(0)->setText("开门");
  dialog.findButton()->click();
  dialog.nextButton()->click();
  EXPECT_EQ(dialog.session().hits(), (std::vector<size_t>{0, 2}));
  EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(' ').toStdString();
  dialog.nextButton()->click();  // the empty line after the last newline is searched too
  EXPECT_EQ(recorder.messages, QStringList{"没有找到符合条件的行！"});
}
