/*
 * Tests the editor control channel at three levels: request parsing and answering against an
 * in-process QPlainTextEdit, the permission check on the endpoint folder, and real zentu-notepad
 * child processes reached through their sockets by SocketEditorFinder. In-process tests call
 * testApp() first so that a QApplication exists before any widget is made. Process tests point
 * XDG_RUNTIME_DIR at a temporary folder, so each test sees only the endpoints it started. They
 * wait on waitForSockets before asking the finder, because a started process has not necessarily
 * created its socket yet.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include "tools/notepad/editor_answer.h"
#include "tools/notepad/editor_client.h"
#include "tools/notepad/editor_endpoint.h"
#include "tools/notepad/notepad_window.h"
#include "tools/notepad/tests/qt_test_app.h"

using namespace zentu::tools;
using namespace zentu::tools::testing;

namespace {

// Parses one request line and answers it against the editor. A line that fails to parse records a
// failure and yields an empty array, so the caller's comparison fails too instead of dereferencing
// an empty optional.
QByteArray ask(QPlainTextEdit& editor, const char* line) {
  const auto request = parseEditorRequest(line);
  EXPECT_TRUE(request.has_value()) << line;
  return request ? answerEditorRequest(editor, *request) : QByteArray();
}

QString numberedLines(int count) {
  QStringList lines;
  for (int i = 0; i < count; ++i) lines << QString("line %1").arg(i);
  return lines.join('\n');
}

}  // namespace

TEST(EditorAnswer, CountLineAndErrors) {
  testApp();
  QPlainTextEdit editor;
  // The trailing newline leaves an empty third line after the long one.
  editor.setPlainText(QString("first\n") + QString(1022, 'x') + QString::fromUtf8("中z") + "\n");
  EXPECT_EQ(ask(editor, "COUNT"), "OK 3\n");  // the empty last line counts, as in an edit control
  // An answer is "OK", the byte count of the text, a newline, and then the bytes with no newline
  // after them: "first" is 5 bytes and fits in 1023.
  EXPECT_EQ(ask(editor, "LINE 0 1023"), "OK 5\nfirst");
  // 1022 + 3 bytes do not fit in 1023: the CJK character is left out whole.
  EXPECT_EQ(ask(editor, "LINE 1 1023"), "OK 1022\n" + QByteArray(1022, 'x'));
  EXPECT_EQ(ask(editor, "LINE 2 10"), "OK 0\n");
  // Index 3 equals the line count, so it is out of range; only the ERR prefix is checked, not the
  // message.
  EXPECT_TRUE(ask(editor, "LINE 3 10").startsWith("ERR "));
  EXPECT_TRUE(ask(editor, "TOP 3").startsWith("ERR "));
}

TEST(EditorAnswer, TopScrollsAndSelectPicksCharactersOfTheLine) {
  testApp();
  QPlainTextEdit editor;
  editor.setLineWrapMode(QPlainTextEdit::NoWrap);
  editor.resize(300, 200);
  // 500 numbered lines plus "ab" give 501 lines, with index 500 holding the 2-character line.
  editor.setPlainText(numberedLines(500) + "\nab");
  editor.show();

  EXPECT_EQ(ask(editor, "TOP 120"), "OK\n");
  // With NoWrap the vertical scroll bar of a QPlainTextEdit counts lines, so TOP 120 leaves the
  // value at 120.
  EXPECT_EQ(editor.verticalScrollBar()->value(), 120);

  EXPECT_EQ(ask(editor, "SELECT 120 0 8"), "OK\n");
  EXPECT_EQ(editor.textCursor().selectedText(), "line 120");
  EXPECT_EQ(editor.verticalScrollBar()->value(), 120) << "selecting must not move the view";

  // A short line: the range is clipped to the line, not carried into the next one.
  EXPECT_EQ(ask(editor, "SELECT 500 0 8"), "OK\n");
  EXPECT_EQ(editor.textCursor().selectedText(), "ab");
  EXPECT_EQ(ask(editor, "CARET"), "OK\n");
  EXPECT_GT(editor.verticalScrollBar()->value(), 400) << "the caret on the last line is brought into view";
}

// Makes the endpoint folder inside a temporary runtime folder and checks its mode is 0700. It then
// widens the mode to 0755 and expects editorEndpointDir to refuse the folder with an empty string.
TEST(EditorEndpoint, RefusesAFolderOthersCanEnter) {
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  const std::string made = editorEndpointDir();
  EXPECT_EQ(made, runtime.path().toStdString() + "/zentu-notepad");
  struct stat st {};
  ASSERT_EQ(::stat(made.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::chmod(made.c_str(), 0755);
  EXPECT_EQ(editorEndpointDir(), "");
  qputenv("XDG_RUNTIME_DIR", saved);
}

// Two real editor windows: the finder takes the older one, and once that one is
// gone, skips its left-over socket, removes it and takes the other.
TEST(NotepadProcess, FinderTakesOldestLiveWindowAndDropsStaleSockets) {
  testApp();
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  const QString endpoints = runtime.path() + "/zentu-notepad";
  const QString first = runtime.path() + "/first.log", second = runtime.path() + "/second.log";
  // Invalid UTF-8 and an over-long line in the first file.
  writeFile(first, QByteArray("alpha \xFF\xFE tail\r\n") + QByteArray(1500, 'y') + "\n");
  writeFile(second, "beta\n");

  // Waiting for the first socket before starting the second process fixes which window is the
  // older one.
  NotepadProcess older(ZENTU_NOTEPAD_EXE, runtime.path(), first);
  ASSERT_TRUE(older.started());
  ASSERT_TRUE(waitForSockets(endpoints, 1));
  NotepadProcess newer(ZENTU_NOTEPAD_EXE, runtime.path(), second);
  ASSERT_TRUE(newer.started());
  ASSERT_TRUE(waitForSockets(endpoints, 2));

  SocketEditorFinder finder(endpoints.toStdString());
  {
    auto editor = finder.firstEditor();
    ASSERT_NE(editor, nullptr);
    // Two newline-ended lines count as three, the last one empty.
    EXPECT_EQ(editor->lineCount(), 3u);
    // The two invalid bytes arrive replaced and the carriage return of the CRLF ending is gone, so
    // the child's lossy load and line splitting both show through the channel.
    EXPECT_EQ(editor->lineText(0, 1023), "alpha \xEF\xBF\xBD\xEF\xBF\xBD tail");
    // The 1500-byte line comes back cut to the 1023-byte limit of the request.
    EXPECT_EQ(editor->lineText(1, 1023), std::string(1023, 'y'));
    // A line past the end comes back as nullopt, not as an empty string.
    EXPECT_EQ(editor->lineText(3, 1023), std::nullopt);
    EXPECT_TRUE(editor->showLineAtTop(1));
    EXPECT_TRUE(editor->selectInLine(1, 0, 8));
    EXPECT_TRUE(editor->scrollCaretIntoView());
  }

  // kill gives the process no chance to remove its socket, so two socket files remain.
  older.stop();  // killed: its socket file stays behind
  ASSERT_EQ(QDir(endpoints).entryList({"*.sock"}, QDir::System | QDir::Files).size(), 2);
  // The count dropping to 1 afterwards shows that the finder removed the dead window's socket on
  // this call.
  auto editor = finder.firstEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->lineText(0, 1023), "beta");
  EXPECT_EQ(QDir(endpoints).entryList({"*.sock"}, QDir::System | QDir::Files).size(), 1);
}

// The folder holds no zentu-notepad subfolder and no sockets, so the finder has nothing to connect
// to.
TEST(NotepadProcess, NoWindowMeansNoEditor) {
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  SocketEditorFinder finder(runtime.path().toStdString());
  EXPECT_EQ(finder.firstEditor(), nullptr);
}
