#pragma once
// The main window's log box "信息记录". Lines wait a moment and go into the
// box together: under a flood of logged lines one layout and repaint per flush
// instead of one per line. The line count and the text include waiting lines.
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

namespace host {

class LogBox : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kFlushMs = 50;

    explicit LogBox(QWidget *parent = nullptr);

    void appendLine(const QString &line);
    int lineCount() const;
    void clearLines();
    // Puts the waiting lines into the box now.
    void flush();
    // Hides QPlainTextEdit's: a reader sees every line appended so far.
    QString toPlainText();

private:
    QStringList waiting_;
    int shown_ = 0;  // lines in the box, kept: the document's own count walks its tree
    QTimer flushTimer_;
};

}  // namespace host
