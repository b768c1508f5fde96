#include "platform/QtServices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QUrl>

namespace platform {

QRect QtScreens::primary() {
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

QRect QtScreens::virtualDesktop() {
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->virtualGeometry() : QRect(0, 0, 1024, 768);
}

bool QtShell::openDocument(const QString &pathOrUrl) {
    QUrl url(pathOrUrl);
    if (url.scheme().isEmpty() || QFileInfo(pathOrUrl).isAbsolute())
        url = QUrl::fromLocalFile(pathOrUrl);
    return QDesktopServices::openUrl(url);
}

bool QtShell::startProgram(const QString &path, const QStringList &args) {
    QFileInfo fi(path);
    if (!fi.isFile() || !fi.isExecutable()) return false;
    return QProcess::startDetached(fi.absoluteFilePath(), args, fi.absolutePath());
}

QString QtDialogs::boxCaption(const QString &caption) const {
    if (!caption.isEmpty()) return caption;
    return caption_.isEmpty() ? QApplication::applicationDisplayName() : caption_;
}

void QtDialogs::message(const QString &text, const QString &caption) {
    QMessageBox::information(QApplication::activeWindow(), boxCaption(caption), text);
}

Dialogs::Withdraw QtDialogs::ask(const QString &text, const QString &caption,
                                 std::function<void(bool)> answered) {
    // Modal as the program's other boxes are (the clock stands under it), but
    // shown without a nested event loop: several may be open at once.
    auto *box = new QMessageBox(QMessageBox::Question, boxCaption(caption), text,
                                QMessageBox::Yes | QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    const QMetaObject::Connection reply =
        QObject::connect(box, &QMessageBox::finished, box, [box, answered = std::move(answered)] {
            answered(box->clickedButton() == box->button(QMessageBox::Yes));
        });
    box->setObjectName(QStringLiteral("question"));
    // Open questions step aside from each other, so that each can be seen.
    int open = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != box && w->objectName() == box->objectName() && w->isVisible()) ++open;
    box->show();
    if (open > 0) box->move(box->pos() + QPoint(30, 30) * (open % 8));
    return [guard = QPointer<QMessageBox>(box), reply] {
        if (!guard) return;
        QObject::disconnect(reply);
        guard->hide();
        guard->deleteLater();
    };
}

QString QtDialogs::openFile(const QString &filter, const QString &initial) {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), initial, filter);
}

QString QtDialogs::saveFile(const QString &filter, const QString &initial) {
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), initial, filter);
}

QString QtDialogs::chooseFolder(const QString &initial) {
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), QString(), initial);
}

}  // namespace platform
