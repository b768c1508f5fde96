#pragma once
// The services built on Qt Gui and Widgets: screens, the shell, dialogs.
#include "platform/Platform.h"
#include "platform/SystemServices.h"

#include <utility>

namespace platform {

class QtScreens : public Screens {
public:
    QRect primary() override;
    QRect virtualDesktop() override;
};

class QtShell : public Shell {
public:
    bool openDocument(const QString &pathOrUrl) override;
    bool startProgram(const QString &path, const QStringList &args = {}) override;
};

class QtDialogs : public Dialogs {
public:
    // caption: the program's own, for boxes that name none (never the file name).
    explicit QtDialogs(QString caption = QString()) : caption_(std::move(caption)) {}
    void message(const QString &text, const QString &caption) override;
    Withdraw ask(const QString &text, const QString &caption, std::function<void(bool)> answered) override;
    QString openFile(const QString &filter, const QString &initial) override;
    QString saveFile(const QString &filter, const QString &initial) override;
    QString chooseFolder(const QString &initial) override;

private:
    QString boxCaption(const QString &caption) const;
    QString caption_;
};

}  // namespace platform
