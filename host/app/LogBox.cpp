#include "host/app/LogBox.h"

#include <QTextDocument>

namespace host {

LogBox::LogBox(QWidget *parent) : QPlainTextEdit(parent) {
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(kFlushMs);
    connect(&flushTimer_, &QTimer::timeout, this, &LogBox::flush);
    connect(document(), &QTextDocument::contentsChanged, this,
            [this] { shown_ = document()->isEmpty() ? 0 : document()->blockCount(); });
}

void LogBox::appendLine(const QString &line) {
    // An empty line appended to an empty box leaves it empty.
    if (line.isEmpty() && waiting_.isEmpty() && shown_ == 0) return;
    waiting_.append(line);
    if (!flushTimer_.isActive()) flushTimer_.start();
}

int LogBox::lineCount() const {
    return shown_ + int(waiting_.size());
}

void LogBox::clearLines() {
    waiting_.clear();
    flushTimer_.stop();
    // Most emptyings under a flood find only waiting lines: the box is not touched.
    if (shown_ > 0) clear();
}

void LogBox::flush() {
    flushTimer_.stop();
    if (waiting_.isEmpty()) return;
    // One paragraph per line, as appending them one by one would make.
    appendPlainText(waiting_.join(QLatin1Char('\n')));
    waiting_.clear();
}

QString LogBox::toPlainText() {
    flush();
    return QPlainTextEdit::toPlainText();
}

}  // namespace host
