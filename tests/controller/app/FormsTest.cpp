/*
 * Drives the controller's main window, pad::TForm1, with its file, settings and answer windows,
 * against a ScriptedControlHost on a local TCP port and platform::FakeServices standing in for
 * windows, clock, shell and dialogs. FormFixture builds the form and logs each line the client
 * sends into the fakes' log, so window switches, sleeps, key presses and sent lines read back
 * through actions() as one ordered list. Tests find controls by object name through
 * PadFixtureControls and call timer slots such as TimerTOPTimer or TimerWposTimer by hand rather
 * than waiting for them. Most start with login(), which clicks connect and waits until the host
 * has received the file-list request, so later checks of host.received see a settled stream.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSplitter>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <random>

#include "controller/app/TForm1.h"
#include "controller/app/TFormAnswer.h"
#include "controller/files/DiscoveryAndFiles.h"
#include "controller/files/TFormFile.h"
#include "controller/setup/TFormSet.h"
#include "controller/widgets/StatusLine.h"
#include "tests/support/Fakes.h"
#include "tests/controller/PadControls.h"
#include "tests/controller/ScriptedControlHost.h"
#include "tests/support/Files.h"

using padtest::ScriptedControlHost;
using kvtest::spinUntil;

namespace {

using kvtest::readFile;
using kvtest::writeFile;

// PadFixtureControls reaches the form through this fixture's member `form`, so that member must
// keep its name and be set before any control lookup.
struct FormFixture : ::testing::Test, padtest::PadFixtureControls<FormFixture> {
    platform::FakeServices fakes;
    QTemporaryDir dir;
    ScriptedControlHost host;
    std::unique_ptr<pad::TForm1> form;
    // Zero means no fake window has been registered yet; makeForm adds one only then, so a second
    // makeForm in the same test reuses the id.
    platform::WindowId mainId = 0;

    void SetUp() override { makeForm(); }

    // Can run again within a test (the settings test calls it after writing ini files): the old
    // form is destroyed first, so the new one reads the files in `dir` afresh.
    void makeForm() {
        form.reset();
        // Every pump of the fake clock, such as the form's own sleeps between key presses, lets Qt
        // deliver events, so socket data and widget updates arrive during those waits.
        fakes.clock->onPump = [] { QCoreApplication::processEvents(); };
        if (!mainId) mainId = fakes.windows->add(QStringLiteral("Korvelo投影助理"));
        fakes.windows->foregroundId = mainId;
        form = std::make_unique<pad::TForm1>(fakes.services(), dir.path());
        form->setMainWindowId(mainId);
        // The start-up and position timers are stopped so they never fire on their own; the tests
        // that need them call TimerWposTimer or TimerStartTimer directly.
        timer("TimerWpos")->stop();
        timer("TimerStart")->stop();
        // Each sent line joins the fakes' log at the fake clock's current time as "send ...",
        // interleaved with the switch, sleep, down and up entries the form produces.
        QObject::connect(form->client(), &pad::ControlClient::lineSent, [this](const QByteArray &l) {
            fakes.log->add(fakes.clock->now, QStringLiteral("send ") + QString::fromLatin1(l));
        });
    }
    pad::TFormFile &file() { return *form->formFile(); }
    // Fills address and port from the scripted host and clicks the file window's connect button;
    // whether the login succeeds depends on host.loginAnswer.
    void connectTo() {
        fileField("EditRip")->setText(QStringLiteral("127.0.0.1"));
        fileField("editControlPort")->setText(QString::number(host.port()));
        fileButton("SpeedButtonConnect")->click();
    }
    void login() {
        connectTo();
        // The hidden toggle's caption changes to "断开" only once the host's answer has been
        // accepted.
        ASSERT_TRUE(spinUntil([&] { return toggle() == QStringLiteral("断开"); }));
        // Waiting for the list request keeps it from appearing in a later check of host.received.
        ASSERT_TRUE(host.waitReceived("c_list\r\n"));  // later checks of what the host got come after it
    }
    // Sends raw bytes and waits until the main window's status shows the expected text; on timeout
    // the bytes are printed with the failure.
    void reply(const QByteArray &bytes, const QString &status) {
        host.send(bytes);
        ASSERT_TRUE(spinUntil([&] { return form->statusText() == status; })) << bytes.constData();
    }
    // The fake clock logs its pumps as "pump..." entries; dropping them leaves only what the form
    // did, in order.
    QStringList actions() {
        QStringList out;
        for (const QString &c : fakes.log->calls())
            if (!c.startsWith(QStringLiteral("pump"))) out << c;
        return out;
    }
    QString sw(platform::WindowId w) { return QStringLiteral("switch %1").arg(w); }
    // Sends a key press straight to the main window, bypassing focus, as a key typed while the
    // form is active.
    void key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, qtKey, mods);
        QCoreApplication::sendEvent(form.get(), &e);
    }
    // Renders the remote check box and reads one pixel two from its right edge at mid-height; pure
    // green there is what the logged-in look requires.
    bool remoteLime() {
        const QImage face = box("CheckBoxRemote")->grab().toImage();
        return face.pixelColor(face.width() - 2, face.height() / 2) == QColor(0, 255, 0);
    }
};

// Initial state with no ini files: fixed width 171, connect toggle hidden, remote box checked but
// disabled until a login, local box checked, and neither box takes focus.
TEST_F(FormFixture, StartUpLook) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Korvelo投影助理"));
    EXPECT_EQ(form->width(), 171);
    EXPECT_TRUE(button("SButtonConnect")->isHidden());
    EXPECT_EQ(toggle(), QStringLiteral("连接"));
    EXPECT_TRUE(box("CheckBoxRemote")->isChecked());
    EXPECT_FALSE(box("CheckBoxRemote")->isEnabled());
    EXPECT_TRUE(box("CheckBoxLocal")->isChecked());
    EXPECT_EQ(box("CheckBoxRemote")->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(box("CheckBoxLocal")->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(fileButton("SpeedButtonUp")->isEnabled());
    EXPECT_FALSE(fileButton("SpeedButtonRefresh")->isEnabled());
    EXPECT_EQ(fileField("EditRFile")->text(), QStringLiteral("2.ppt"));
    // Checked by the empty "down" list: the position timer must not synthesize any key.
    form->TimerWposTimer();  // moves focus inside the program, never by a synthesized Tab
    EXPECT_TRUE(fakes.log->calls("down").isEmpty());
}

TEST_F(FormFixture, LoginBytesAndLoggedInLook) {
    fileField("editUser")->setText(QStringLiteral(" tuvop "));
    fileField("EditPass")->setText(QStringLiteral("\tpw "));
    login();
    // The accepted login pulls the file list.
    EXPECT_EQ(host.received, QByteArray("c_usertuvop|pw\r\nc_list\r\n"));
    EXPECT_EQ(fileButton("SpeedButtonConnect")->text(), QStringLiteral("断开"));
    EXPECT_TRUE(box("CheckBoxRemote")->isEnabled());
    EXPECT_TRUE(remoteLime());
    EXPECT_EQ(form->statusText(), QStringLiteral("与投影端连接成功"));
    EXPECT_TRUE(padtest::inMain<QPlainTextEdit>(*form, "memo1")->toPlainText().contains(QStringLiteral("连接投影端成功")));
    EXPECT_TRUE(fileControl<QPlainTextEdit>("Memo1")->toPlainText().contains(QStringLiteral("connect...")));
    EXPECT_TRUE(fileControl<QPlainTextEdit>("Memo1")->toPlainText().contains(QStringLiteral("Send c_user")));
    EXPECT_TRUE(fileButton("SpeedButtonUp")->isEnabled());
    EXPECT_TRUE(fileButton("SpeedButtonRefresh")->isEnabled());
    EXPECT_TRUE(form->client()->keepAliveTimer()->isActive());
    // Stays in Connecting after login; the test fixes this as the reported file-client state.
    EXPECT_EQ(form->files()->clientState(), pad::DiscoveryAndFiles::Connecting);
    EXPECT_EQ(form->hostAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(form->controlPort(), host.port());
    // Enter in the address field while logged in does nothing.
    host.received.clear();
    // Enter in the address field while logged in must not disconnect or reconnect; the toggle
    // still reads "断开".
    file().EditRipReturnPressed();
    EXPECT_EQ(toggle(), QStringLiteral("断开"));
}

// A refusal leaves the socket open but the session logged out; a full host answers s_ok and then
// s_toomany, and the later word wins, ending with the logged-out look.
TEST_F(FormFixture, RefusedAndFullHostLooks) {
    host.loginAnswer = "s_no\r\n";
    connectTo();
    ASSERT_TRUE(spinUntil([&] { return form->statusText() == QStringLiteral("用户名或密码错"); }));
    EXPECT_EQ(toggle(), QStringLiteral("连接"));
    EXPECT_FALSE(box("CheckBoxRemote")->isEnabled());
    EXPECT_TRUE(form->client()->isConnected());  // the connection stays open

    // Resetting `answered` makes the scripted host send its login answer again on the new
    // connection.
    host.answered = false;
    host.loginAnswer = "s_ok\r\ns_toomany\r\n";
    connectTo();  // the toggle reads "连接": connects anew
    ASSERT_TRUE(spinUntil([&] { return form->statusText() == QStringLiteral("投影端连接数已满"); }));
    EXPECT_EQ(toggle(), QStringLiteral("连接"));
    EXPECT_EQ(fileButton("SpeedButtonConnect")->text(), QStringLiteral("连接"));
    EXPECT_FALSE(box("CheckBoxRemote")->isEnabled());
    EXPECT_FALSE(remoteLime());
    EXPECT_FALSE(fileButton("SpeedButtonUp")->isEnabled());
}

// Empty address and each bad port are caught before any connect attempt: no sleep in the log and
// no pending connection on the host's server.
TEST_F(FormFixture, InputChecksBeforeConnecting) {
    fileField("EditRip")->setText(QStringLiteral("  "));
    fileButton("SpeedButtonConnect")->click();
    EXPECT_EQ(form->statusText(), QStringLiteral("请输入投影端IP和端口"));
    EXPECT_TRUE(file().isVisible());
    // A pasted address with a trailing CRLF lands in the one-line field without its line break.
    QGuiApplication::clipboard()->setText(QStringLiteral("127.0.0.1\r\n"));  // a copied cell
    fileField("EditRip")->clear();
    fileField("EditRip")->paste();
    EXPECT_EQ(fileField("EditRip")->text(), QStringLiteral("127.0.0.1"));
    // Rejected in turn: 0 is below the range, 65533 above 65532, "8x" and "-1" are not plain
    // digits, and 99999999999 is too large to parse.
    for (const char *bad : {"0", "65533", "8x", "-1", "99999999999"}) {
        fileField("editControlPort")->setText(QString::fromLatin1(bad));
        fileButton("SpeedButtonConnect")->click();
        EXPECT_EQ(form->statusText(), QStringLiteral("端口应为1到65532之间的数字")) << bad;
    }
    EXPECT_TRUE(fakes.log->calls("sleep").isEmpty());  // nothing was attempted
    EXPECT_EQ(host.server.hasPendingConnections(), false);
}

// A drop from the host side logs out, stops the keep-alive timer and re-enables connecting with
// the same toggle.
TEST_F(FormFixture, HostDropShowsDisconnectedAndNextClickConnects) {
    login();
    host.peer->disconnectFromHost();
    ASSERT_TRUE(spinUntil([&] { return form->statusText() == QStringLiteral("与投影端断开"); }));
    EXPECT_EQ(toggle(), QStringLiteral("连接"));
    EXPECT_FALSE(box("CheckBoxRemote")->isEnabled());
    EXPECT_FALSE(form->client()->keepAliveTimer()->isActive());
    host.answered = false;
    host.received.clear();
    // Second login on a fresh connection; `answered` and `received` were reset so the host answers
    // again and only this login's bytes are compared.
    login();
    EXPECT_EQ(host.received, QByteArray("c_usertuvop|tuvop\r\nc_list\r\n"));
}

// Disconnecting by hand closes the socket without any goodbye line reaching the host.
TEST_F(FormFixture, UserDisconnectSendsNothing) {
    login();
    QPointer<QTcpSocket> peer = host.peer;
    host.received.clear();
    fileButton("SpeedButtonConnect")->click();
    EXPECT_EQ(form->statusText(), QStringLiteral("与投影端断开"));
    EXPECT_EQ(toggle(), QStringLiteral("连接"));
    ASSERT_TRUE(spinUntil([&] { return !peer || peer->state() != QAbstractSocket::ConnectedState; }));
    EXPECT_TRUE(host.received.isEmpty());
}

// Closing emits programEnd once; the socket closes only when the form is destroyed, and still no
// line is sent.
TEST_F(FormFixture, ClosingTheMainWindowSendsNothing) {
    login();
    QSignalSpy ended(form.get(), &pad::TForm1::programEnd);
    host.received.clear();
    form->close();
    EXPECT_EQ(ended.count(), 1);
    form.reset();
    ASSERT_TRUE(spinUntil([&] { return !host.peer || host.peer->state() != QAbstractSocket::ConnectedState; }));
    EXPECT_TRUE(host.received.isEmpty());
}

// The keep-alive check runs directly with the fake clock moved 900001 past the last activity, one
// past 15 × 60 × 1000, so the idle limit is crossed by one unit.
TEST_F(FormFixture, IdleCutOffAfterFifteenMinutes) {
    login();
    fakes.clock->now = form->client()->lastActivity() + 900001u;
    form->client()->keepAliveTick();
    EXPECT_EQ(form->statusText(), QStringLiteral("空闲超过15分钟断开"));
    EXPECT_EQ(toggle(), QStringLiteral("连接"));
    EXPECT_FALSE(form->client()->isConnected());
}

// Each reply word maps to its own status text; reply() waits for that text before the next one is
// sent.
TEST_F(FormFixture, ReplyTable) {
    login();
    reply("s_busylist\r\n", QStringLiteral("投影端文件列表服务正忙"));
    reply("s_succ_open\r\n", QStringLiteral("投影端已打开文件"));
    reply("s_fail_open\r\n", QStringLiteral("投影端打开文件失败"));
    reply("s_haveno\r\n", QStringLiteral("投影端没找到指定文件"));
    reply("s_close\r\n", QStringLiteral("投影端幻灯片文件已关闭"));
    // The second s_agree has no line end; only the agree status is required here.
    reply("s_agree\r\ns_agree", QStringLiteral("申请控制投影成功"));
    reply("s_reject\r\n", QStringLiteral("申请控制投影被拒绝"));
    // Two words in one write; the status waited for is the one for s_other.
    reply("s_idle\r\ns_other\r\n", QStringLiteral("其他人正在使用"));
    // The file window stays hidden for every reply above and opens only for s_needopen.
    EXPECT_FALSE(file().isVisible());
    reply("s_needopen\r\n", QStringLiteral("请先打开投影端文件"));
    EXPECT_TRUE(file().isVisible());
    // Two replies in one read: both act, in order.
    reply("s_haveno\r\ns_succ_open\r\n", QStringLiteral("投影端已打开文件"));
}

// The answer window appears on s_ask with the applicant's address, counts down only while shown,
// and sends at most one answer per request.
TEST_F(FormFixture, AnswerWindow) {
    login();
    pad::TFormAnswer &answer = *form->formAnswer();
    auto *question = kvtest::control<QLabel>(&answer, "Label1");
    auto *autoClose = kvtest::control<QTimer>(&answer, "Timer1AutoClose");
    auto *agree = kvtest::control<QPushButton>(&answer, "SpeedButtonAgree");
    EXPECT_FALSE(answer.isVisible());
    EXPECT_FALSE(autoClose->isActive());  // counts only once shown
    host.send("s_ask 127.0.0.5 \r\n");
    ASSERT_TRUE(spinUntil([&] { return answer.isVisible(); }));
    EXPECT_EQ(question->text(), QStringLiteral("127.0.0.5申请控制投影，同意吗？"));
    EXPECT_TRUE(autoClose->isActive());
    EXPECT_EQ(autoClose->interval(), 30000);
    host.send("s_ask127.0.0.6\r\n");  // the question follows the latest applicant
    ASSERT_TRUE(spinUntil([&] { return question->text().startsWith(QStringLiteral("127.0.0.6")); }));

    host.received.clear();
    agree->click();
    // The expected bytes hold a single c_agree, so the second click must send nothing.
    agree->click();  // a second "c_agree" would take control from the applicant again
    button("SpeedButtonAsk")->click();
    ASSERT_TRUE(host.waitReceived("c_ask\r\n"));
    EXPECT_EQ(host.received, QByteArray("c_agree\r\nc_ask\r\n"));
    EXPECT_FALSE(answer.isVisible());
    EXPECT_FALSE(autoClose->isActive());

    host.send("s_ask127.0.0.7\r\n");
    ASSERT_TRUE(spinUntil([&] { return answer.isVisible(); }));
    host.received.clear();
    // Calling the auto-close slot directly hides the window without sending c_agree or c_reject; a
    // later s_ask shows it again.
    answer.Timer1AutoCloseTimer();  // 30 s passed: hidden, no answer sent
    EXPECT_FALSE(answer.isVisible());
    host.send("s_ask127.0.0.7\r\n");
    ASSERT_TRUE(spinUntil([&] { return answer.isVisible(); }));
    kvtest::control<QPushButton>(&answer, "SpeedButtonReject")->click();
    ASSERT_TRUE(host.waitReceived("c_reject\r\n"));
    EXPECT_EQ(host.received, QByteArray("c_reject\r\n"));
    EXPECT_FALSE(answer.isVisible());
    // When the connection drops, an open request's window is hidden.
    host.send("s_ask127.0.0.8\r\n");  // a request dies with its connection
    ASSERT_TRUE(spinUntil([&] { return answer.isVisible(); }));
    host.peer->disconnectFromHost();
    EXPECT_TRUE(spinUntil([&] { return !answer.isVisible(); }));
}

// With PowerPoint's window present, each page button switches to it, waits, presses and releases
// its key, waits 30, switches back to the main window, waits 50 and only then sends the matching
// VD line; the first wait is 50 for Next and 100 for the others.
TEST_F(FormFixture, PageButtonsPressLocallyThenSend) {
    login();
    auto ppt = fakes.windows->add(QStringLiteral("talk.ppt - PowerPoint"));
    struct Case {
        QPushButton *button;
        int vk;
        int pause;
        const char *line;
    };
    // Key codes are sent as decimal after "VD": Next 34, previous 33, home 36, end 35.
    const Case cases[] = {{button("SpeedButton2Next"), 34, 50, "VD34"},
                          {button("SpeedButton2Pre"), 33, 100, "VD33"},
                          {button("SpeedButton2Home"), 36, 100, "VD36"},
                          {button("SpeedButton2End"), 35, 100, "VD35"}};
    for (const Case &c : cases) {
        fakes.log->clear();
        timer("TimerTOP")->stop();
        c.button->click();
        EXPECT_EQ(actions(), (QStringList{sw(ppt), QStringLiteral("sleep %1").arg(c.pause),
                                          QStringLiteral("down %1").arg(c.vk),
                                          QStringLiteral("up %1").arg(c.vk), "sleep 30", sw(mainId),
                                          "sleep 50", QStringLiteral("send ") + c.line}))
            << c.line;
        // Each page press restarts TimerTOP, the timer that handles the front window during a
        // show.
        EXPECT_TRUE(timer("TimerTOP")->isActive());
    }
    // Quit presses 27 the same way, then stops TimerTOP and clears stay-on-top, which was set just
    // before.
    fakes.log->clear();
    form->setStayOnTop(true);
    button("SpeedButtonQuit")->click();
    EXPECT_EQ(actions(), (QStringList{sw(ppt), "sleep 100", "down 27", "up 27", "sleep 30", sw(mainId),
                                      "sleep 50", "send VD27"}));
    EXPECT_FALSE(timer("TimerTOP")->isActive());
    EXPECT_FALSE(form->isStayOnTop());
    // All five lines arrive at the host in the order pressed.
    EXPECT_TRUE(host.waitReceived("VD34\r\nVD33\r\nVD36\r\nVD35\r\nVD27\r\n"));
}

// Without a local PowerPoint window a page button does nothing but set a status, while a key typed
// into the form still goes out as VD34; with local off, the button only sends.
TEST_F(FormFixture, NoLocalPowerPointBlocksPageButtonsButNotKeys) {
    login();
    fakes.log->clear();
    button("SpeedButton2Next")->click();
    EXPECT_EQ(form->statusText(), QStringLiteral("请先打开PPT文件"));
    EXPECT_TRUE(actions().isEmpty());
    key(Qt::Key_PageDown);
    EXPECT_EQ(actions(), QStringList{"send VD34"});

    box("CheckBoxLocal")->setChecked(false);
    auto ppt = fakes.windows->add(QStringLiteral("talk.ppt - PowerPoint"));
    (void)ppt;
    fakes.log->clear();
    button("SpeedButton2Next")->click();
    EXPECT_EQ(actions(), QStringList{"send VD34"});  // no key synthesized
}

// When switching does not bring PowerPoint's window to the front, neither the local key press nor
// the remote line happens, for the button and for the typed key alike.
TEST_F(FormFixture, LocalKeyNeedsTheWindowInFront) {
    login();
    box("CheckBoxRemote")->setChecked(false);
    fakes.windows->add(QStringLiteral("talk.ppt - PowerPoint"));
    fakes.windows->switchBringsToFront = false;
    fakes.log->clear();
    button("SpeedButton2Next")->click();
    key(Qt::Key_PageDown);
    EXPECT_TRUE(fakes.log->calls("down").isEmpty());
    EXPECT_TRUE(fakes.log->calls("send").isEmpty());
}

// Without a login, page, close, timer and ask buttons only set the not-connected status and send
// nothing.
TEST_F(FormFixture, NotLoggedInButtonsSendNothing) {
    box("CheckBoxLocal")->setChecked(false);
    button("SpeedButton2Next")->click();
    button("SpeedButtonClose")->click();
    button("SpeedButtonTimer")->click();
    EXPECT_EQ(form->statusText(), QStringLiteral("尚未联网"));
    button("SpeedButtonAsk")->click();
    EXPECT_EQ(form->statusText(), QStringLiteral("尚未联网"));
    EXPECT_TRUE(fakes.log->calls("send").isEmpty());
}

// Qt keys become codes: 1 is 49, 2 is 50, Return 13, keypad 5 101, period 190; a key with no code
// is dropped, and a key sent to another widget is not forwarded.
TEST_F(FormFixture, KeysGoOutAsVirtualKeyCodes) {
    login();
    box("CheckBoxLocal")->setChecked(false);
    fakes.log->clear();
    key(Qt::Key_1);
    key(Qt::Key_2);
    key(Qt::Key_Return);
    key(Qt::Key_5, Qt::KeypadModifier);
    key(Qt::Key_Period);
    key(Qt::Key_VolumeUp);  // no code: not forwarded
    QKeyEvent other(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(fileField("EditRip"), &other);  // another window's key stays there
    EXPECT_EQ(actions(), (QStringList{"send VD49", "send VD50", "send VD13", "send VD101", "send VD190"}));
    EXPECT_TRUE(host.waitReceived("VD49\r\nVD50\r\nVD13\r\nVD101\r\nVD190\r\n"));

    // Remote first, then the same key locally.
    box("CheckBoxLocal")->setChecked(true);
    auto ppt = fakes.windows->add(QStringLiteral("talk.ppt - PowerPoint"));
    fakes.log->clear();
    // With local on, the remote line goes first and the local press follows, then TimerTOP
    // restarts.
    key(Qt::Key_Space);
    EXPECT_EQ(actions(), (QStringList{"send VD32", sw(ppt), "sleep 100", "down 32", "up 32", "sleep 30",
                                      sw(mainId), "sleep 50"}));
    EXPECT_TRUE(timer("TimerTOP")->isActive());
}

// After a refused login the socket is still open: typed keys are written, but page buttons need
// the login, so host.received must hold one line after a further 50 of waiting.
TEST_F(FormFixture, KeysAreWrittenWhileConnectedEvenIfRefused) {
    host.loginAnswer = "s_no\r\n";
    connectTo();
    ASSERT_TRUE(spinUntil([&] { return form->statusText() == QStringLiteral("用户名或密码错"); }));
    box("CheckBoxLocal")->setChecked(false);
    host.received.clear();
    key(Qt::Key_PageDown);
    button("SpeedButton2Next")->click();  // buttons need the login
    ASSERT_TRUE(host.waitReceived("VD34\r\n"));
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(host.received, QByteArray("VD34\r\n"));
}

// Starting a show holds key 18 while pressing 68 and then 86, releases 18 and sends c_show; the
// form then sits at x = 1920 − 5, stays on top, starts TimerTOP and hides the file window.
TEST_F(FormFixture, ShowStartsLocallyThenRemotely) {
    login();
    auto ppt = fakes.windows->add(QStringLiteral("talk.ppt - PowerPoint"));
    button("SpeedButtonFile")->click();
    ASSERT_TRUE(file().isVisible());
    fakes.log->clear();
    button("SpeedButton2show")->click();
    EXPECT_EQ(actions(), (QStringList{sw(ppt), "sleep 200", "down 18", "sleep 50", "down 68", "up 68",
                                      "sleep 50", "down 86", "up 86", "sleep 20", "up 18", "sleep 50",
                                      "send c_show"}));
    EXPECT_EQ(form->x(), 1920 - 5);
    EXPECT_TRUE(form->isStayOnTop());
    EXPECT_TRUE(timer("TimerTOP")->isActive());
    EXPECT_FALSE(file().isVisible());

    // With the full-screen setting the show starts with a single key, 116, instead of the held-key
    // sequence.
    setting<QCheckBox>("CheckBoxFullScreen")->setChecked(true);
    fakes.log->clear();
    button("SpeedButton2show")->click();
    EXPECT_EQ(actions(), (QStringList{sw(ppt), "sleep 200", "down 116", "up 116", "sleep 50", "send c_show"}));
    // The local box is unchecked before Quit; stay-on-top must still be cleared.
    box("CheckBoxLocal")->setChecked(false);  // the show ended on the host alone: back to the normal style
    button("SpeedButtonQuit")->click();
    EXPECT_FALSE(form->isStayOnTop());
}

// With no local PowerPoint window, starting a show opens the file window with focus on its local
// file list and does nothing else.
TEST_F(FormFixture, ShowWithoutLocalPowerPointOpensTheFileWindow) {
    login();
    fakes.log->clear();
    button("SpeedButton2show")->click();
    EXPECT_EQ(form->statusText(), QStringLiteral("请先打开PPT文件"));
    EXPECT_TRUE(file().isVisible());
    EXPECT_EQ(file().focusWidget(), fileControl<QListWidget>("FileListBox1"));
    EXPECT_TRUE(actions().isEmpty());
}

// c_close is sent whether or not a PowerPoint window exists; when one does, it first gets key 18
// held around 115 and focus returns to the main window.
TEST_F(FormFixture, CloseAlwaysSendsAfterTheLocalClose) {
    login();
    fakes.log->clear();
    button("SpeedButtonClose")->click();
    EXPECT_EQ(actions(), QStringList{"send c_close"});
    auto ppt = fakes.windows->add(QStringLiteral("talk.ppt - PowerPoint"));
    fakes.log->clear();
    button("SpeedButtonClose")->click();
    EXPECT_EQ(actions(), (QStringList{sw(ppt), "sleep 100", "down 18", "sleep 10", "down 115", "up 115",
                                      "sleep 10", "up 18", sw(mainId), "sleep 50", "send c_close"}));
}

// Opening needs at least one box; without a login only the local file is opened through the shell,
// and the form records its name and full path.
TEST_F(FormFixture, OpenRemoteFirstThenLocal) {
    const QString local = QDir(dir.path()).filePath(QStringLiteral("talk.ppt"));
    ASSERT_TRUE(writeFile(local, "x"));
    // Neither box.
    box("CheckBoxRemote")->setChecked(false);
    box("CheckBoxLocal")->setChecked(false);
    button("SpeedButtonOpen")->click();
    EXPECT_EQ(form->statusText(), QStringLiteral("请勾选远端、本地"));
    // Not logged in: only the local file opens.
    box("CheckBoxRemote")->setChecked(true);
    box("CheckBoxLocal")->setChecked(true);
    fileField("MaskEditFile")->setText(local);
    button("SpeedButtonOpen")->click();
    EXPECT_EQ(fakes.shell->opened, QStringList{local});
    EXPECT_EQ(form->localFileName(), QStringLiteral("talk.ppt"));
    EXPECT_EQ(form->localFilePath(), local);

    // Logged in with a blank remote name: status asks for a remote file, the file window is shown
    // without reloading its fields, and the local open is skipped too.
    login();
    fakes.log->clear();
    fakes.shell->opened.clear();
    fileField("EditRFile")->setText(QStringLiteral("  "));
    fileField("EditPass")->setText(QStringLiteral("typed"));
    button("SpeedButtonOpen")->click();
    EXPECT_EQ(form->statusText(), QStringLiteral("请选择远端的文件"));
    EXPECT_TRUE(file().isVisible());
    EXPECT_EQ(fileField("EditPass")->text(), QStringLiteral("typed"));  // shown, not reopened by its button
    EXPECT_TRUE(fakes.shell->opened.isEmpty());  // the local part is skipped too
    EXPECT_TRUE(fakes.log->calls("send").isEmpty());

    // The remote name is trimmed and sent as the c_open line; the local file then opens too.
    fileField("EditRFile")->setText(QStringLiteral(" 讲稿.ppt "));
    button("SpeedButtonOpen")->click();
    EXPECT_TRUE(host.waitReceived(QByteArray("c_open\xbd\xb2\xb8\xe5.ppt\r\n")));
    EXPECT_EQ(fakes.shell->opened, QStringList{local});

    // No local file: bring any PowerPoint forward, else ask for a file.
    fileField("MaskEditFile")->setText(local + QStringLiteral(".missing"));
    box("CheckBoxRemote")->setChecked(false);
    fakes.log->clear();
    button("SpeedButtonOpen")->click();
    EXPECT_EQ(form->statusText(), QStringLiteral("请选择本地的文件"));
    auto ppt = fakes.windows->add(QStringLiteral("other.ppt - PowerPoint"));
    button("SpeedButtonOpen")->click();
    EXPECT_EQ(actions(), QStringList{sw(ppt)});
}

// Ini reading shown here: AutoScan=True is read as checked while AutoConnect=true is not, port
// fills the settings port, and scan.ini lines become the scan list.
TEST_F(FormFixture, SettingsLoadSaveAndPrefixes) {
    ASSERT_TRUE(writeFile(QDir(dir.path()).filePath("slidepad.ini"),
              "[client]\r\nAutoScan=True\r\nAutoConnect=true\r\nport=9000\r\n"));
    ASSERT_TRUE(writeFile(QDir(dir.path()).filePath("scan.ini"), "127.0.9.\r\n"));
    makeForm();
    pad::TFormSet &set = *form->formSet();
    auto *memo = setting<QPlainTextEdit>("MemoIP");
    auto *save = setting<QPushButton>("SpeedButtonSave");
    auto *addSelf = setting<QPushButton>("SpeedButtonAddSelf");
    EXPECT_TRUE(setting<QCheckBox>("CheckBoxAutoScan")->isChecked());
    EXPECT_FALSE(setting<QCheckBox>("CheckBoxAutoConnect")->isChecked());
    EXPECT_EQ(setting<QLineEdit>("EditControlPort")->text(), QStringLiteral("9000"));
    EXPECT_EQ(set.scanLines(), QStringList{"127.0.9."});

    memo->setPlainText(QStringLiteral("10.0.0\n 192.168.1.25\n172.16.5. \n"));
    save->click();
    EXPECT_EQ(set.statusText(), QStringLiteral("已保存"));
    EXPECT_EQ(set.scanLines(), (QStringList{"10.0.0.", "192.168.1.", "172.16.5."}));
    EXPECT_EQ(readFile(QDir(dir.path()).filePath("scan.ini")), QByteArray("10.0.0.\r\n192.168.1.\r\n172.16.5.\r\n"));
    const QByteArray ini = readFile(QDir(dir.path()).filePath("slidepad.ini"));
    EXPECT_TRUE(ini.contains("AutoConnect=False"));

    // "192.168" has too few parts, so saving fails and scan.ini keeps its earlier content, while
    // slidepad.ini is still written with the new user.
    memo->setPlainText(QStringLiteral("10.0.0\n192.168\n1.1.1."));
    setting<QLineEdit>("EditUser")->setText(QStringLiteral("changed"));
    save->click();
    EXPECT_EQ(set.statusText(), QStringLiteral("IP格式有错，保存失败"));
    EXPECT_EQ(set.scanLines(), (QStringList{"10.0.0.", "192.168", "1.1.1."}));
    EXPECT_EQ(readFile(QDir(dir.path()).filePath("scan.ini")), QByteArray("10.0.0.\r\n192.168.1.\r\n172.16.5.\r\n"));
    EXPECT_TRUE(readFile(QDir(dir.path()).filePath("slidepad.ini")).contains("ClientUser=changed"));

    // An empty list saves as an empty scan.ini.
    memo->clear();
    save->click();
    EXPECT_EQ(set.statusText(), QStringLiteral("已保存"));
    EXPECT_EQ(readFile(QDir(dir.path()).filePath("scan.ini")), QByteArray());

    form->setLocalAddress(QString());
    addSelf->click();
    EXPECT_EQ(set.statusText(), QStringLiteral("未检测到本机IP"));
    EXPECT_TRUE(set.scanLines().isEmpty());
    form->setLocalAddress(QStringLiteral("127.0.0.1"));
    memo->setPlainText(QStringLiteral("10.0.0."));
    addSelf->click();
    EXPECT_EQ(set.scanLines(), (QStringList{"127.0.0.", "10.0.0."}));
    addSelf->click();
    EXPECT_EQ(set.statusText(), QStringLiteral("本机所属网段已经在列表中"));
}

// Opening the file window reloads password and port from slidepad.ini over what was typed; a
// second click on the same button hides it.
TEST_F(FormFixture, FileWindowReloadsSavedLogin) {
    ASSERT_TRUE(writeFile(QDir(dir.path()).filePath("slidepad.ini"), "[client]\r\nClientPass=secret\r\nport=8300\r\n"));
    fileField("EditPass")->setText(QStringLiteral("typed"));
    button("SpeedButtonFile")->click();
    EXPECT_TRUE(file().isVisible());
    EXPECT_EQ(fileField("EditPass")->text(), QStringLiteral("secret"));
    EXPECT_EQ(fileField("editControlPort")->text(), QStringLiteral("8300"));
    button("SpeedButtonFile")->click();
    EXPECT_FALSE(file().isVisible());
}

// The docked file window sits with its frame's right edge next to the main window's left, at the
// same top and frame height, and follows each move when TimerWposTimer runs.
TEST_F(FormFixture, DockingFollowsTheMainWindow) {
    form->show();
    form->move(600, 200);
    button("SpeedButtonFile")->click();
    pad::TFormFile &ff = file();
    EXPECT_EQ(ff.frameGeometry().right() + 1, form->frameGeometry().x());
    EXPECT_EQ(ff.y(), form->y());
    EXPECT_EQ(ff.frameGeometry().height(), form->frameGeometry().height());
    QCoreApplication::processEvents();
    // Each list must fit at least five lines of its font.
    for (const char *list : {"ListBox1", "DirectoryListBox1", "FileListBox1"}) {
        const QListWidget *w = fileControl<QListWidget>(list);
        EXPECT_GE(w->height(), 5 * w->fontMetrics().height()) << list;
    }
    const QSplitter *split = fileControl<QSplitter>("SplitterRemote");
    EXPECT_TRUE(split->widget(0)->isAncestorOf(fileControl<QListWidget>("ListBox1")));  // remote part | connection part
    EXPECT_TRUE(split->widget(1)->isAncestorOf(fileField("EditRip")));
    form->TimerWposTimer();
    form->move(700, 250);
    form->TimerWposTimer();
    EXPECT_EQ(ff.frameGeometry().right() + 1, 700);
    EXPECT_EQ(ff.y(), 250);

    // Once dragged away it counts as undocked and stays put while the main window moves.
    ff.move(10, 10);  // dragged away: stays
    form->TimerWposTimer();
    EXPECT_FALSE(form->isFileWindowDocked());
    form->move(720, 260);
    form->TimerWposTimer();
    EXPECT_EQ(ff.pos(), QPoint(10, 10));

    // Placed 15 pixels left of the docked spot, it counts as near again and snaps back to the main
    // window's new place.
    ff.move(720 - ff.frameGeometry().width() - 15, 270);  // near again: snaps
    form->TimerWposTimer();
    EXPECT_TRUE(form->isFileWindowDocked());
    EXPECT_EQ(ff.frameGeometry().right() + 1, 720);
    EXPECT_EQ(ff.y(), 260);
}

// 2500 lines into each log box leave at most 1001 blocks in each.
TEST_F(FormFixture, LogBoxesAreEmptiedAsTheHostsIs) {
    for (int i = 0; i < 2500; ++i) {
        form->log(QStringLiteral("x"));
        file().log(QStringLiteral("y"));
    }
    EXPECT_LE(padtest::inMain<QPlainTextEdit>(*form, "memo1")->document()->blockCount(), 1001);
    EXPECT_LE(fileControl<QPlainTextEdit>("Memo1")->document()->blockCount(), 1001);
}

// With the slide show window in front, TimerTOPTimer pushes a window that overlaps the right edge
// to x = 1915, leaving 5 pixels on a 1920 screen, hides the file window and switches back to the
// main window.
TEST_F(FormFixture, EdgeHidingWhilePowerPointIsInFront) {
    form->show();
    const int width = form->frameGeometry().width();
    auto ppt = fakes.windows->add(QStringLiteral("talk.ppt - PowerPoint 幻灯片放映"));
    form->move(1920 - width + 3, 100);
    button("SpeedButtonFile")->click();
    fakes.windows->foregroundId = ppt;
    fakes.log->clear();
    form->TimerTOPTimer();
    EXPECT_EQ(form->x(), 1915);
    EXPECT_TRUE(form->isHiddenAtEdge());
    EXPECT_FALSE(file().isVisible());
    EXPECT_EQ(actions(), QStringList{sw(mainId)});
    EXPECT_TRUE(timer("TimerTOP")->isActive());
    // The pointer over the panel brings it back flush with the edge, at 1920 − width.
    form->Panel3MouseMove();
    EXPECT_EQ(form->x(), 1920 - width);
    EXPECT_FALSE(form->isHiddenAtEdge());

    // At the left edge the window goes to 5 − width, leaving 5 pixels, and comes back to x = 0.
    form->move(-10, 100);
    fakes.windows->foregroundId = ppt;
    form->TimerTOPTimer();
    EXPECT_EQ(form->x(), 5 - width);
    form->Panel3MouseMove();
    EXPECT_EQ(form->x(), 0);

    // In the middle of the screen it is not moved, though focus is still taken back; with the main
    // window already in front the timer does nothing.
    form->move(800, 100);  // in the middle: not moved, focus still taken back
    fakes.windows->foregroundId = ppt;
    fakes.log->clear();
    form->TimerTOPTimer();
    EXPECT_EQ(form->x(), 800);
    EXPECT_EQ(actions(), QStringList{sw(mainId)});
    fakes.windows->foregroundId = mainId;
    fakes.log->clear();
    form->TimerTOPTimer();
    EXPECT_TRUE(actions().isEmpty());
}

// Settings open to the right of the main window at its top; help, with the main window 10 pixels
// from the right edge, opens to its left.
TEST_F(FormFixture, SettingsAndHelpOpenBesideTheMainWindow) {
    form->show();
    form->move(100, 50);
    button("SpeedButtonSet")->click();
    EXPECT_TRUE(form->formSet()->isVisible());
    EXPECT_EQ(form->formSet()->x(), form->frameGeometry().right() + 1);
    EXPECT_EQ(form->formSet()->y(), 50);
    form->move(1920 - form->frameGeometry().width() - 10, 50);
    button("SpeedButtonHelp")->click();
    QWidget *help = reinterpret_cast<QWidget *>(form->formHelp());
    EXPECT_EQ(help->frameGeometry().right() + 1, form->x());
}

// The start timer shows the local address; the scan hook runs from it only with auto-scan checked,
// and the scan button runs it too.
TEST_F(FormFixture, StartUpTimerShowsAddressAndRunsTheScanHook) {
    int scans = 0;
    form->onScan = [&] { ++scans; };
    form->TimerStartTimer();
    EXPECT_EQ(padtest::inMain<QLabel>(*form, "LabelLocalip")->text(), QStringLiteral("本机IP:127.0.0.1"));
    EXPECT_EQ(scans, 0);
    setting<QCheckBox>("CheckBoxAutoScan")->setChecked(true);
    form->TimerStartTimer();
    EXPECT_EQ(scans, 1);
    fileButton("SpeedButtonScan")->click();
    EXPECT_EQ(scans, 2);
}

// With no host program and the dialog cancelled nothing starts; a chosen path that fails to start
// is still tried and saved as ServerFile, but programEnd is emitted only after a successful start.
TEST_F(FormFixture, SwitchToHostEndsOnlyWhenItStarted) {
    QSignalSpy ended(form.get(), &pad::TForm1::programEnd);
    button("SpeedButtonToServer")->click();  // no host program, dialog cancelled
    EXPECT_EQ(form->statusText(), QStringLiteral("没有找到服务端文件"));
    EXPECT_TRUE(fakes.shell->started.isEmpty());

    const QString host = QDir(dir.path()).filePath(QStringLiteral("slidehost"));
    fakes.dialogs->openFileAnswers << host;
    fakes.shell->startResult = false;
    button("SpeedButtonToServer")->click();
    EXPECT_EQ(fakes.shell->started, QStringList{host});
    EXPECT_TRUE(readFile(QDir(dir.path()).filePath("slidepad.ini")).contains("ServerFile="));
    EXPECT_EQ(ended.count(), 0);

    ASSERT_TRUE(writeFile(host, "#!/bin/sh\n"));
    fakes.shell->startResult = true;
    button("SpeedButtonToServer")->click();
    EXPECT_EQ(ended.count(), 1);
}

}  // namespace

// A host that talks nonsense: reply words with junk, lone words, binary bytes,
// an endless line. The controller survives, stays usable, and presses no key for it.
TEST_F(FormFixture, HostileHostLeavesTheControllerUsable) {
    // A fixed seed makes every run send the same bytes, so a failure repeats.
    login();
    std::mt19937 rng(8122026);
    // Reply words mixed with CRLF, a 0xff byte and the "|" separator, so fragments form both known
    // words and lines that match no word.
    static const QByteArray words[] = {"s_ok", "s_no", "s_list", "s_busylist", "s_name", "s_len",
                                       "s_file", "s_next", "s_qitaup", "s_agree", "s_ask",
                                       "s_reject", "s_toomany", "s_idle", "s_hi", "\r\n", "\xff",
                                       "|"};
    for (int round = 0; round < 300; ++round) {
        QByteArray b;
        // Each round writes up to 199 bytes, half as whole words and half as single random bytes.
        const int len = static_cast<int>(rng() % 200);
        while (b.size() < len)
            b += (rng() % 2) ? words[rng() % std::size(words)] : QByteArray(1, char(rng() % 256));
        // "s_no" or "s_toomany" where a line may begin end the session by design, and no "s_ok" undoes that.
        static const QRegularExpression refusal(QStringLiteral("(^|\n|s_busylist|s_qitaup|s_agree)s_(no|toomany)"));
        if (refusal.match(QString::fromLatin1(b)).hasMatch()) continue;
        host.send(b);
        // Every 30th round waits 5 so the controller reads some writes apart and some joined in
        // one read.
        if (round % 30 == 0) spinUntil([] { return false; }, 5);
    }
    // A 300 KiB line with no line end, then its CRLF, so the controller must handle one very long
    // line.
    host.send(QByteArray(300 * 1024, 'z'));
    host.send("\r\n");
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(toggle(), QStringLiteral("断开"));
    EXPECT_TRUE(fakes.log->calls("down").isEmpty());
    // An s_ask among the junk may have opened the answer window; it is hidden so the page press
    // below meets no leftover state.
    form->formAnswer()->hide();

    // Still a working session: a page command goes out as its line.
    box("CheckBoxLocal")->setChecked(false);
    host.received.clear();
    button("SpeedButton2Next")->click();
    EXPECT_TRUE(host.waitReceived("VD34\r\n"));
}
