// The scan, the file lists and the upload inside the controller's windows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include "controller/app/TForm1.h"
#include "controller/client/HostScanner.h"
#include "controller/client/UploadClient.h"
#include "controller/files/DiscoveryAndFiles.h"
#include "controller/files/FileWindowLists.h"
#include "controller/files/TFormFile.h"
#include "controller/setup/TFormSet.h"
#include "tests/support/Fakes.h"
#include "tests/controller/PadControls.h"
#include "tests/controller/upload/ScriptedUploadHost.h"
#include "tests/support/Files.h"
#include "tests/support/Wait.h"

namespace {

using kvtest::spinUntil;

// The texts of all rows, in order.
QStringList items(QListWidget *l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

// The controller's main form over fake services, with a ScriptedUploadHost listening on loopback.
// The pump hook runs pending events, so waits inside the form still make progress.
struct Pad : ::testing::Test, padtest::PadFixtureControls<Pad> {
    platform::FakeServices fakes;
    QTemporaryDir dir;
    ScriptedUploadHost host;
    std::unique_ptr<pad::TForm1> form;

    void SetUp() override {
        fakes.clock->onPump = [] { QCoreApplication::processEvents(); };
        fakes.address->address = QStringLiteral("127.0.0.1");  // forced local address
        form = std::make_unique<pad::TForm1>(fakes.services(), dir.path());
        // The two timers are stopped so that only the test drives the form, and CheckBoxLocal
        // starts unticked in every test.
        timer("TimerWpos")->stop();
        timer("TimerStart")->stop();
        box("CheckBoxLocal")->setChecked(false);
        ASSERT_TRUE(host.listen());
    }
    pad::TFormFile &file() { return *form->formFile(); }
    QListWidget *remoteList() { return fileControl<QListWidget>("ListBox1"); }
    QTreeWidget *hostList() { return fileControl<QTreeWidget>("ListViewHost"); }
    pad::DiscoveryAndFiles &files() { return *form->files(); }
    // Logs in through the file window's fields. It is done when the connect button's toggle text
    // turns to 断开.
    void login() {
        fileField("EditRip")->setText(QStringLiteral("127.0.0.1"));
        fileField("editControlPort")->setText(QString::number(host.port()));
        fileButton("SpeedButtonConnect")->click();
        ASSERT_TRUE(spinUntil([&] { return toggle() == QStringLiteral("断开"); }));
    }
};

}  // namespace

TEST_F(Pad, LoginListsTheHostAndPullsItsFiles) {
    host.files = {"a.ppt", "b.ppt"};
    // After login the host's files are pulled without a further click. The host appears once in
    // the host list, with its address in column 1.
    login();
    ASSERT_TRUE(spinUntil([&] { return items(remoteList()).size() == 2; }));
    EXPECT_EQ(items(remoteList()), (QStringList{QStringLiteral("a.ppt"), QStringLiteral("b.ppt")}));
    ASSERT_EQ(hostList()->topLevelItemCount(), 1);
    EXPECT_EQ(hostList()->topLevelItem(0)->text(1), QStringLiteral("127.0.0.1"));
    // "刷新 " pulls it again from an empty list.
    host.files = {"c.ppt"};
    // Refresh clears the list and pulls it again, so only the host's new file remains.
    fileButton("SpeedButtonRefresh")->click();
    ASSERT_TRUE(spinUntil([&] { return items(remoteList()) == QStringList{QStringLiteral("c.ppt")}; }));
}

TEST_F(Pad, UploadButtonShowsProgressAndRefreshesTheList) {
    login();
    host.files = {"up.ppt"};
    QString path = dir.filePath(QStringLiteral("up.ppt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'u'));
    }
    // A leading space is typed before the path, and the recorded local name must still be up.ppt.
    fileField("MaskEditFile")->setText(QStringLiteral(" ") + path);
    bool sawBar = false;
    // A zero-interval timer samples the bar on every loop pass, because the bar is shown only
    // while the upload runs.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { sawBar = sawBar || fileControl<QProgressBar>("ProgressBar1")->isVisible(); });
    watch.start(0);
    form->show();
    file().show();
    fileButton("SpeedButtonUp")->click();
    // The click returns with the client in the Uploading state and the bare file name recorded.
    // Once the upload is done the bar is hidden again and the host holds all 5000 bytes.
    EXPECT_EQ(form->files()->clientState(), pad::DiscoveryAndFiles::Uploading);
    EXPECT_EQ(form->localFileName(), QStringLiteral("up.ppt"));
    ASSERT_TRUE(spinUntil([&] { return items(remoteList()).contains(QStringLiteral("up.ppt")); }));
    EXPECT_TRUE(sawBar);
    EXPECT_FALSE(fileControl<QProgressBar>("ProgressBar1")->isVisible());
    EXPECT_EQ(file().statusText(), QStringLiteral("文件上传完成"));
    EXPECT_EQ(host.data, QByteArray(5000, 'u'));

    // A missing file is a message box; nothing goes out. (The listing's last
    // "c_nextlist" follows the name into the list: let it arrive first.)
    ASSERT_TRUE(spinUntil([&] { return host.received.contains("c_nextlist"); }));
    host.received.clear();
    // The message text is the fixed prefix followed by the path as typed. host.received was
    // cleared, so any line sent now would show.
    fileField("MaskEditFile")->setText(dir.filePath(QStringLiteral("none.ppt")));
    fileButton("SpeedButtonUp")->click();
    EXPECT_EQ(fakes.dialogs->messages.value(0), QStringLiteral("文件没找到，") + dir.filePath(QStringLiteral("none.ppt")));
    spinUntil([] { return false; }, 50);
    EXPECT_TRUE(host.received.isEmpty());
}

TEST_F(Pad, NothingOfAnUploadOutlivesItsConnection) {
    login();
    fileField("MaskEditFile")->setText(QCoreApplication::applicationFilePath());  // a file that exists
    // dropControl closes the control connection from the host side, and the form then disables Up
    // and Refresh.
    host.dropControl();
    ASSERT_TRUE(spinUntil([&] { return !fileButton("SpeedButtonUp")->isEnabled(); }));
    EXPECT_FALSE(fileButton("SpeedButtonRefresh")->isEnabled());
    // Called directly, this bypasses the disabled button, and it must record no file name.
    files().SpeedButtonUpClick();  // a click queued before the reset
    EXPECT_TRUE(form->localFileName().isEmpty());
    fileButton("SpeedButtonOpen")->click();  // only "远端" ticked: it says why nothing happens
    EXPECT_EQ(form->statusText(), QStringLiteral("尚未联网"));
    // Connecting again and then disconnecting must leave the file window's status empty.
    login();
    fileButton("SpeedButtonConnect")->click();
    EXPECT_EQ(file().statusText(), QString());  // no "文件上传失败" for an upload never tried here
}

TEST_F(Pad, UploadProgressKeepsTheSessionFromTheIdleCutOff) {
    login();
    const QString path = dir.filePath(QStringLiteral("long.ppt"));
    ASSERT_TRUE(kvtest::writeFile(path, QByteArray(5000, 'l')));
    // Five minutes pass between the upload's steps, twenty-five in all.
    QObject::connect(&files().upload(), &pad::UploadClient::progressChanged,
                     [&](int) { fakes.clock->now += 5 * 60 * 1000; });
    // Each progress step moves the fake clock five minutes, well past the fifteen-minute idle
    // limit in all. The upload's progress must count as activity, so the keep-alive tick after it
    // keeps the session open.
    fileField("MaskEditFile")->setText(path);
    fileButton("SpeedButtonUp")->click();
    ASSERT_TRUE(spinUntil([&] { return file().statusText() == QStringLiteral("文件上传完成"); }));
    form->client()->keepAliveTick();
    EXPECT_EQ(toggle(), QStringLiteral("断开"));
}

// The host's lone "s_qitaup" (another controller holds the upload slot)
// reaches the upload, which lets go of the file at once.
TEST_F(Pad, RefusedUploadReleasesTheFile) {
    login();
    // The host refuses c_up. The upload must end without sending c_filename and must close the
    // file.
    host.refuseUpload = true;
    const QString path = dir.filePath(QStringLiteral("refused.ppt"));
    ASSERT_TRUE(kvtest::writeFile(path, QByteArray(3000, 'r')));
    fileField("MaskEditFile")->setText(path);
    fileButton("SpeedButtonUp")->click();
    ASSERT_TRUE(spinUntil([&] { return host.received.contains("c_up"); }, 3000));
    ASSERT_TRUE(spinUntil([&] { return !files().upload().busy(); }, 3000));
    EXPECT_FALSE(files().upload().fileOpen());
    for (const QByteArray &l : host.received) EXPECT_FALSE(l.startsWith("c_filename"));
}

TEST_F(Pad, DisconnectingMidUploadReleasesTheFile) {
    login();
    // The host stops acknowledging after two chunks, so the 50000-byte upload stalls with its file
    // open.
    host.holdAcksAfter = 2;
    QString path = dir.filePath(QStringLiteral("stuck.ppt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(50000, 's'));
    }
    fileField("MaskEditFile")->setText(path);
    fileButton("SpeedButtonUp")->click();
    ASSERT_TRUE(spinUntil([&] { return host.acks >= 2 && files().upload().fileOpen(); }));
    fileButton("SpeedButtonConnect")->click();  // reads "断开": disconnect
    // Disconnecting ends the upload as a failure: the file is closed, the bar is hidden and the
    // failure text is shown.
    ASSERT_TRUE(spinUntil([&] { return !files().upload().busy(); }));
    EXPECT_FALSE(files().upload().fileOpen());
    EXPECT_FALSE(fileControl<QProgressBar>("ProgressBar1")->isVisible());
    EXPECT_EQ(file().statusText(), QStringLiteral("文件上传失败"));
}

TEST_F(Pad, ScanButtonsScanTheLoopbackPrefixAndConnectTheAnswer) {
    // A responder on 127.0.0.1 at P+3 answering to the port named in the probe.
    const quint16 base = host.port();
    // The responder is bound at base + 3. It reads the probe up to its NUL, takes the port after
    // the bar, and answers there with an s_hi line naming 127.0.0.1.
    QUdpSocket responder;
    if (!responder.bind(QHostAddress::LocalHost, quint16(base + 3))) GTEST_SKIP() << "discovery port taken";
    QObject::connect(&responder, &QUdpSocket::readyRead, [&] {
        while (responder.hasPendingDatagrams()) {
            QByteArray d = responder.receiveDatagram().data();
            QByteArray text = d.left(d.indexOf('\0'));
            quint16 port = text.mid(text.indexOf('|') + 1).toUShort();
            responder.writeDatagram("s_hi127.0.0.1|" + QByteArray::number(base + 3) + '\0', QHostAddress::LocalHost,
                                    port);
        }
    });
    // With an empty scan list the scan adds the local prefix, 127.0.0. under the forced address.
    // Auto-connect then logs in to the host that answers.
    setting<QLineEdit>("EditControlPort")->setText(QString::number(base));
    form->formSet()->setScanLines({});
    setting<QCheckBox>("CheckBoxAutoConnect")->setChecked(true);
    form->show();
    file().show();  // open already: the scan does not reload its login fields
    fileField("editControlPort")->setText(QString::number(base));
    // While scanning, both scan buttons read 停止 and the file window is shown. When the scan ends
    // they go back to their own labels, which differ in their spaces.
    button("SpeedButtonScan")->click();
    EXPECT_EQ(button("SpeedButtonScan")->text(), QStringLiteral("停止"));
    EXPECT_EQ(fileButton("SpeedButtonScan")->text(), QStringLiteral("停止"));
    EXPECT_EQ(form->files()->clientState(), pad::DiscoveryAndFiles::Scanning);
    EXPECT_TRUE(file().isVisible());
    EXPECT_EQ(form->formSet()->scanLines(), QStringList{QStringLiteral("127.0.0.")});  // the local prefix
    ASSERT_TRUE(spinUntil([&] { return toggle() == QStringLiteral("断开"); }));
    EXPECT_EQ(fileField("EditRip")->text(), QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(spinUntil([&] { return !files().scanner().running(); }, 5000));
    EXPECT_EQ(button("SpeedButtonScan")->text(), QStringLiteral(" 扫描"));
    EXPECT_EQ(fileButton("SpeedButtonScan")->text(), QStringLiteral(" 扫描 "));
    EXPECT_EQ(hostList()->topLevelItemCount(), 1);
    EXPECT_TRUE(fileControl<QPlainTextEdit>("Memo1")->toPlainText().contains(QStringLiteral("收到：s_hi127.0.0.1|")));

    // Scanning again while connected lists the host but never cuts the session.
    button("SpeedButtonScan")->click();
    // The second scan lists the host again, and the single login line in host.received shows that
    // it did not reconnect.
    ASSERT_TRUE(spinUntil([&] { return hostList()->topLevelItemCount() == 1 && !files().scanner().running(); }, 5000));
    EXPECT_EQ(form->files()->clientState(), pad::DiscoveryAndFiles::Idle);
    EXPECT_EQ(toggle(), QStringLiteral("断开"));
    EXPECT_EQ(host.received.count("c_usertuvop|tuvop"), 1);
}

TEST_F(Pad, CommandsFocusTheFileListsAndTheListsOpenAfterARefusal) {
    // An empty talk.ppt in the folder gives the local list its one row.
    const QString ppt = dir.filePath(QStringLiteral("talk.ppt"));
    QFile(ppt).open(QIODevice::WriteOnly);
    file().lists().setFolder(dir.path());
    QListWidget *localFiles = fileControl<QListWidget>("FileListBox1");
    box("CheckBoxLocal")->setChecked(true);  // no PowerPoint window on this PC
    form->show();
    // With no file open, the show command reports that and puts focus on the local file list. The
    // later open without a remote name puts focus on the host list instead.
    button("SpeedButton2show")->click();
    EXPECT_EQ(form->statusText(), QStringLiteral("请先打开PPT文件"));
    EXPECT_EQ(file().focusWidget(), localFiles);
    // Focus alone picks no file.
    file().activateWindow();
    spinUntil([] { return false; }, 50);
    EXPECT_TRUE(fileField("MaskEditFile")->text().isEmpty());

    login();
    fileField("EditRFile")->clear();
    button("SpeedButtonOpen")->click();
    EXPECT_EQ(form->statusText(), QStringLiteral("请选择远端的文件"));
    EXPECT_EQ(file().focusWidget(), hostList());

    // A refused login disables "打开" in the file window; a double-click in a list still opens.
    host.send("s_no\r\n");
    ASSERT_TRUE(spinUntil([&] { return !fileButton("SpeedButtonOpen")->isEnabled(); }));
    localFiles->setCurrentRow(0);
    emit localFiles->itemDoubleClicked(localFiles->item(0));
    // The shell is asked to open the full path of the double-clicked file.
    EXPECT_EQ(fakes.shell->opened, QStringList{ppt});
}

TEST_F(Pad, TheLocalPrefixJoinsTheListAsALine) {
    // A list typed with a final line end, and a port the scan refuses: nothing is sent.
    setting<QPlainTextEdit>("MemoIP")->setPlainText(QStringLiteral("127.0.1.\n"));
    setting<QLineEdit>("EditControlPort")->setText(QStringLiteral("x"));
    button("SpeedButtonScan")->click();
    EXPECT_EQ(form->statusText(), QStringLiteral("扫描终止"));
    EXPECT_EQ(setting<QPlainTextEdit>("MemoIP")->toPlainText(), QStringLiteral("127.0.1.\n127.0.0."));
    // The joined list must still save.
    form->formSet()->SpeedButtonSaveClick();
    EXPECT_EQ(form->formSet()->statusText(), QStringLiteral("已保存"));
}

TEST_F(Pad, AConnectEndsTheProbedPrefixAsItStarts) {
    setting<QLineEdit>("EditControlPort")->setText(QString::number(host.port()));
    form->formSet()->setScanLines({});  // the local prefix 127.0.0. only
    button("SpeedButtonScan")->click();
    // The test skips when the scan stops at once, which it reads as the reply port being taken.
    if (form->statusText() == QStringLiteral("扫描终止")) GTEST_SKIP() << "reply port taken";
    ASSERT_TRUE(files().scanner().probing());
    bool probedWhileConnecting = false;
    bool stopClicked = false;
    // The pump runs inside login's connect wait, where probing must already be off. The first pump
    // clicks 停止, which must end the scan completely and restore the button label.
    fakes.clock->onPump = [&] {
        probedWhileConnecting = probedWhileConnecting || files().scanner().probing();
        if (!stopClicked) {  // "停止" inside the connect's wait still stops the scan
            stopClicked = true;
            button("SpeedButtonScan")->click();
        }
        QCoreApplication::processEvents();
    };
    login();
    EXPECT_FALSE(probedWhileConnecting);
    EXPECT_FALSE(files().scanner().running());
    EXPECT_EQ(button("SpeedButtonScan")->text(), QStringLiteral(" 扫描"));
}
