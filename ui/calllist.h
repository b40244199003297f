// The ODBC calls behind a line of the duration log: kept with the line, offered in its context
// menu, shown in a window of their own.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

#include "core/calltrace.h"

class QAction;
class QPlainTextEdit;
class QTextBlock;
class QWidget;

namespace kalvar {

// Keeps calls with the edit's last line. On the GUI thread.
void attachCalls(QPlainTextEdit& edit, std::shared_ptr<const CallTrace> calls);
// The calls kept with the line; null when it has none.
std::shared_ptr<const CallTrace> callsOf(const QTextBlock& line);
// Keeps the clock time the edit's last line was written at with it. On the GUI thread.
void stampLine(QPlainTextEdit& edit, const QDateTime& writtenAt);
// The time kept with the line; invalid when it has none.
QDateTime writtenAt(const QTextBlock& line);

// The calls one a line: the function, its arguments, how often and what it returned, each
// diagnostic record below its call; in the window's language.
QString callListText(const std::vector<CallRecord>& calls, std::uint64_t droppedCalls);

// The log's context menu: the edit's own actions and, on a line with calls, one that shows them
// (the line under the pointer, or the caret's for the keyboard's menu key); the log's own
// actions after them.
void offerCallsInContextMenu(QPlainTextEdit& log, const QList<QAction*>& logActions = {});

// Opens a window beside parent listing the calls behind line (not modal: the log stays usable).
void showCalls(QWidget& parent, const QString& line, const CallTrace& calls);

}  // namespace kalvar
