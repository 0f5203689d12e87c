// Answers control-channel requests on a plain-text edit widget. Kept apart from
// the socket so it can be driven directly.
#pragma once
#include <QByteArray>

#include "tools/notepad/editor_endpoint.h"

class QPlainTextEdit;

namespace zentu::tools {

// The full reply bytes for one request, including the trailing newline (and the
// text after it for LINE). Character columns count UTF-16 units, as the widget does.
QByteArray answerEditorRequest(QPlainTextEdit& editor, const EditorRequest& request);

}  // namespace zentu::tools
