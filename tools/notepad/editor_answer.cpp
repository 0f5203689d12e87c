/*
 * Turns one parsed control request into the reply bytes for a QPlainTextEdit. COUNT and CARET need
 * no line. Every other kind is first checked against the block count and then served from that
 * block: LINE returns cut UTF-8 text, TOP sets the scroll bar, and SELECT moves the cursor.
 */
#include "tools/notepad/editor_answer.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

#include "tools/notepad/utf8_text.h"

namespace zentu::tools {

namespace {
// Every error reply has the form "ERR <reason>\n", which the client's numberAfterOk and askOk both
// reject.
QByteArray error(const char* reason) { return QByteArray("ERR ") + reason + "\n"; }
}  // namespace

QByteArray answerEditorRequest(QPlainTextEdit& editor, const EditorRequest& request) {
  QTextDocument* document = editor.document();
  const size_t lines = static_cast<size_t>(document->blockCount());
  if (request.kind == EditorRequest::Count) return "OK " + QByteArray::number(qulonglong(lines)) + "\n";
  if (request.kind == EditorRequest::Caret) {
    editor.ensureCursorVisible();
    return "OK\n";
  }
  // This range check must come before findBlockByNumber, so any line at or past the block count
  // replies with ERR instead of an invalid block.
  if (request.line >= lines) return error("no such line");
  const QTextBlock block = document->findBlockByNumber(static_cast<int>(request.line));
  switch (request.kind) {
    case EditorRequest::Line: {
      const QByteArray utf8 = block.text().toUtf8();
      // The reported length is the byte count after cutting to request.a, so the client reads
      // exactly that many bytes after the header.
      const std::string_view cut = cutUtf8(std::string_view(utf8.constData(), size_t(utf8.size())), request.a);
      return "OK " + QByteArray::number(qulonglong(cut.size())) + "\n" +
             QByteArray(cut.data(), static_cast<qsizetype>(cut.size()));
    }
    case EditorRequest::Top:
      // Without line wrapping the scroll bar of a plain-text edit counts lines.
      editor.verticalScrollBar()->setValue(static_cast<int>(request.line));
      return "OK\n";
    case EditorRequest::Select: {
      // A block's length counts its paragraph separator, so an empty line has length 0 here.
      const size_t length = static_cast<size_t>(block.length() - 1);  // without the paragraph end
      const size_t from = std::min(request.a, length);
      // The clamping keeps from ≤ to ≤ length. On a 5-character line, from 9 and to 2 become from
      // 5 and to 5, an empty selection at the end.
      const size_t to = std::clamp(request.b, from, length);
      QTextCursor cursor(block);
      cursor.setPosition(block.position() + static_cast<int>(from));
      cursor.setPosition(block.position() + static_cast<int>(to), QTextCursor::KeepAnchor);
      // Keep the view where TOP put it; scrolling to the caret is its own request.
      const int top = editor.verticalScrollBar()->value();
      editor.setTextCursor(cursor);
      editor.verticalScrollBar()->setValue(top);
      return "OK\n";
    }
    default:
      return error("bad request");
  }
}

}  // namespace zentu::tools
