// The file window's lists: picks fill the other side's field, Enter on a
// folder path browses it, host rows fill the address field.
#include <gtest/gtest.h>

#include <QDir>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controller/files/FileWindowLists.h"
#include "tests/support/Controls.h"

using pad::FileWindowLists;

namespace {
// Hosts a FileWindowLists in a bare widget. The lists write into the heading, rfile, path and rip
// fields passed in through Fields, and their own controls are found later by object name under w.
struct Window {
    QWidget w;
    QWidget *remote = new QWidget(&w);
    QWidget *local = new QWidget(&w);
    QLabel *heading = new QLabel(QStringLiteral("本地"), &w);
    // rfile starts non-empty, so a pick that clears it can be seen.
    QLineEdit *rfile = new QLineEdit(QStringLiteral("2.ppt"), &w);
    QLineEdit *path = new QLineEdit(&w);
    QLineEdit *rip = new QLineEdit(&w);
    std::unique_ptr<FileWindowLists> lists;
    Window() {
        auto *l = new QVBoxLayout(&w);
        l->addWidget(remote);
        l->addWidget(heading);
        l->addWidget(local);
        lists = std::make_unique<FileWindowLists>(FileWindowLists::Fields{remote, local, heading, rfile, path, rip});
    }
    // The lists' controls, by their object names.
    template <class T> T *control(const char *name) { return kvtest::control<T>(&w, name); }
    QTreeWidget *hosts() { return control<QTreeWidget>("ListViewHost"); }
    QListWidget *remoteFiles() { return control<QListWidget>("ListBox1"); }
    QComboBox *drives() { return control<QComboBox>("DriveComboBox1"); }
    QListWidget *folders() { return control<QListWidget>("DirectoryListBox1"); }
    QListWidget *localFiles() { return control<QListWidget>("FileListBox1"); }
};
// Creates an empty file; the result of open is not checked.
void touch(const QString &path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}
}  // namespace

TEST(FileWindowLists, PicksFillTheOtherSide) {
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("a.ppt")));
    touch(dir.filePath(QStringLiteral("b.ppt")));
    touch(dir.filePath(QStringLiteral("notes.txt")));
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    Window win;
    auto &L = *win.lists;
    // notes.txt and the folder sub are left out of the local file list.
    L.setFolder(dir.path());
    ASSERT_EQ(win.localFiles()->count(), 2);  // "*.ppt" only
    EXPECT_EQ(win.control<QLabel>("LabelDir")->text(), QDir(dir.path()).absolutePath());
    // Two remote names that differ only in case, for the case-sensitive match below.
    L.addRemote(QStringLiteral("A.ppt"));
    L.addRemote(QStringLiteral("a.ppt"));

    // Picking a local file sets path to its absolute name. It sets rfile to the remote entry of
    // the same name, or clears rfile when no entry matches.
    win.localFiles()->setCurrentRow(0);  // a.ppt
    EXPECT_EQ(win.path->text(), QDir(dir.path()).absoluteFilePath(QStringLiteral("a.ppt")));
    EXPECT_EQ(win.rfile->text(), QStringLiteral("a.ppt"));
    win.localFiles()->setCurrentRow(1);  // b.ppt: the host lacks it
    EXPECT_EQ(win.rfile->text(), QString());

    // In the other direction, a remote pick fills rfile and sets path to the local file of exactly
    // that name, or clears path. A.ppt finds nothing because the match is case-sensitive.
    win.remoteFiles()->setCurrentRow(0);  // "A.ppt": case differs, no local match
    L.ListBox1Click();
    EXPECT_EQ(win.rfile->text(), QStringLiteral("A.ppt"));
    EXPECT_EQ(win.path->text(), QString());
    win.remoteFiles()->setCurrentRow(1);
    L.ListBox1Click();
    EXPECT_EQ(win.path->text(), QDir(dir.path()).absolutePath() + QStringLiteral("/a.ppt"));
    // An arrow key moves the pick as a click does.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    // The key goes straight to the list widget, with no click handler called by hand.
    QCoreApplication::sendEvent(win.remoteFiles(), &up);
    EXPECT_EQ(win.rfile->text(), QStringLiteral("A.ppt"));
    EXPECT_EQ(win.path->text(), QString());

    // Enter on a folder path browses it; on anything else nothing happens.
    win.path->setText(dir.filePath(QStringLiteral("sub")));
    // MaskEditFileEnter browses only when path names a folder. sub holds no .ppt files, so the
    // list empties; a file path then leaves the folder unchanged.
    L.MaskEditFileEnter();
    EXPECT_EQ(L.folder(), QDir(dir.filePath(QStringLiteral("sub"))).absolutePath());
    EXPECT_EQ(win.localFiles()->count(), 0);
    win.path->setText(dir.filePath(QStringLiteral("a.ppt")));
    L.MaskEditFileEnter();
    EXPECT_EQ(L.folder(), QDir(dir.filePath(QStringLiteral("sub"))).absolutePath());
}

TEST(FileWindowLists, HostRowsAndProgress) {
    Window win;
    auto &L = *win.lists;
    QSignalSpy act(&L, &FileWindowLists::hostActivated);
    // Each row's first column holds the number passed in.
    L.addHostRow(1, QStringLiteral("127.0.0.1"));
    L.addHostRow(2, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(win.hosts()->topLevelItem(1)->text(0), QStringLiteral("2"));
    win.hosts()->setCurrentItem(win.hosts()->topLevelItem(1));
    // A single click only copies the row's address into rip. A double click also emits
    // hostActivated with that address.
    L.ListViewHostClick();
    EXPECT_EQ(win.rip->text(), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(act.size(), 0);
    win.hosts()->setCurrentItem(win.hosts()->topLevelItem(0));
    L.ListViewHostDblClick();
    EXPECT_EQ(win.rip->text(), QStringLiteral("127.0.0.1"));
    ASSERT_EQ(act.size(), 1);
    EXPECT_EQ(act.at(0).at(0).toString(), QStringLiteral("127.0.0.1"));
    L.clearHosts();
    EXPECT_EQ(win.hosts()->topLevelItemCount(), 0);

    // The window must be shown before isVisible can report true. The bar and the heading take
    // turns: the bar appears while the heading hides, and the other way round.
    win.w.show();
    L.showProgress(true);
    L.setProgress(40);
    EXPECT_TRUE(win.control<QProgressBar>("ProgressBar1")->isVisible());
    EXPECT_FALSE(win.heading->isVisible());
    EXPECT_EQ(win.control<QProgressBar>("ProgressBar1")->value(), 40);
    L.showProgress(false);
    EXPECT_FALSE(win.control<QProgressBar>("ProgressBar1")->isVisible());
    EXPECT_TRUE(win.heading->isVisible());
}

// The folder list is the path from the drive's root down to the folder, then
// its sub-folders; the drive box follows; showing the window reads both lists again.
TEST(FileWindowLists, FolderTreeFollowsAndShowReadsAgain) {
    QTemporaryDir dir;
    const QString sub = QDir(dir.path()).absoluteFilePath(QStringLiteral("sub"));
    QDir(dir.path()).mkpath(QStringLiteral("sub/deep"));
    Window win;
    auto &L = *win.lists;
    // The folder rows run from the drive root at depth 0 down to sub, followed by sub's children.
    // sub is the current row, second to last here because deep is its only child.
    L.setFolder(sub);
    auto row = [&](int i, int role) { return win.folders()->item(i)->data(role); };
    const int n = win.folders()->count();
    // Row 0's path is the drive box's current text, which in turn starts sub's path.
    EXPECT_EQ(row(0, FileWindowLists::kPathRole).toString(), win.drives()->currentText());
    EXPECT_TRUE(sub.startsWith(win.drives()->currentText()));
    for (int i = 0; i < n; ++i) EXPECT_EQ(row(i, FileWindowLists::kDepthRole).toInt(), i);
    EXPECT_EQ(row(n - 2, FileWindowLists::kPathRole).toString(), sub);
    EXPECT_EQ(win.folders()->currentRow(), n - 2);
    EXPECT_EQ(win.folders()->item(n - 1)->text(), QStringLiteral("deep"));

    // Both are created after setFolder, so only the show below can list them. One local file and
    // one extra folder row prove that both lists were read again.
    touch(sub + QStringLiteral("/new.ppt"));
    QDir(sub).mkdir(QStringLiteral("made"));
    win.w.show();
    EXPECT_EQ(win.localFiles()->count(), 1);
    EXPECT_EQ(win.folders()->count(), n + 1);
    // Row n-3 is the parent of sub, the temporary folder itself, and activating it browses there.
    emit win.folders()->itemActivated(win.folders()->item(n - 3));  // one up
    EXPECT_EQ(L.folder(), QDir(dir.path()).absolutePath());
}
