// The service switch on real loopback sockets: captions, status texts, the
// port layout P / P+1 / P+3, refusals and the rollback of a failed start.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>

#include "HostTestSupport.h"
#include "host/protocol/HostLog.h"
#include "host/protocol/HostService.h"
#include "platform/QtServices.h"

using namespace hosttest;

namespace {

// Connects to loopback and waits up to 1000 ms. It returns true only if the connect completes, so
// the tests use it to show a listener is up and, negated, that a stop or a failed start closed it.
bool tcpAccepts(int port) {
    QTcpSocket c;
    c.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    return c.waitForConnected(1000);
}

// Each test gets its own host on a fresh port block. The ini names that port and a user padded
// with blanks, which the start must trim; every test asserts the port is positive before relying
// on it.
struct Switch : HostFixture {
    int port = freePortBlock();
    // The dialogs are stored before create() so the app is built with them; the question-box test
    // passes real Qt boxes this way.
    explicit Switch(std::shared_ptr<platform::Dialogs> boxes = nullptr) {
        dialogs = std::move(boxes);
        writeIni(QStringLiteral("[server]\nServerPort=%1\nServerUser= alice \nServerPass=secret\n").arg(port));
        create();
    }
    QPushButton *button() const { return form1()->SpeedButtonServerStart; }
    void click() const { button()->click(); }
};

TEST(ServiceSwitch, StartsOnPAndP1AndP3AndStopsAgain) {
    Switch s;
    ASSERT_GT(s.port, 0);
    EXPECT_EQ(s.button()->text(), "启动投影服务");
    EXPECT_EQ(s.button()->toolTip(), "启动或停止投影服务");
    // The fake address is padded on both sides; the start must show it trimmed, both in the
    // address field and as the first local IP entry.
    s.fakes.address->address = " 10.1.2.3 ";
    // A stale status proves the start itself wrote the started text.
    s.form1()->setStatus("old");
    s.click();
    EXPECT_EQ(s.button()->text(), "停止投影服务");
    EXPECT_EQ(s.form1()->statusText(), "投影服务已启动");
    EXPECT_EQ(s.form1()->hostAddress(), "10.1.2.3");
    EXPECT_EQ(s.form1()->ComboBoxLocalIP->itemText(0), "10.1.2.3");
    EXPECT_EQ(s.form1()->serviceUser(), "alice");  // trimmed at the start
    EXPECT_EQ(s.form1()->servicePassword(), "secret");
    // The scan port is the base plus three: a block at 40000 gives "40003", which is the UDP port
    // asserted bound below.
    EXPECT_EQ(s.form1()->ScanPortText, QString::number(s.port + 3));
    EXPECT_TRUE(tcpAccepts(s.port));
    EXPECT_TRUE(tcpAccepts(s.port + 1));
    EXPECT_FALSE(udpFree(s.port + 3));
    for (int fd = 3; fd < 1024; ++fd)  // a program the host starts inherits no socket (it would hold the port)
        if (struct stat st; ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode)) { EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC); }

    // Discovery datagrams reach the service.
    QByteArray got;
    QObject::connect(&s.form1()->listeners(), &host::ServiceListeners::datagramReceived,
                     [&](const QByteArray &b, const QHostAddress &, quint16) { got = b; });
    QUdpSocket probe;
    // The explicit size 16 keeps the trailing NUL: the readable part is 15 bytes, and the sized
    // constructor copies the NUL as the sixteenth.
    probe.writeDatagram(QByteArray("c_hi127.0.0.1|1\0", 16), QHostAddress::LocalHost, s.port + 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !got.isEmpty(); }, 2000));

    // A controller is shown first, so an empty field after the stop proves the stop cleared it.
    s.form1()->setControllerText("127.0.0.5");
    s.click();
    EXPECT_EQ(s.button()->text(), "启动投影服务");
    EXPECT_EQ(s.form1()->statusText(), "投影服务已停止");
    EXPECT_TRUE(s.form1()->EditMain->text().isEmpty());
    EXPECT_FALSE(tcpAccepts(s.port));
    EXPECT_FALSE(tcpAccepts(s.port + 1));
    EXPECT_FALSE(udpFree(s.port + 3));  // discovery keeps answering
    EXPECT_EQ(s.form1()->ComboBoxLocalIP->count(), 1);  // not added twice
}

TEST(ServiceSwitch, BarInUserOrPasswordIsRefused) {
    Switch s;
    ASSERT_GT(s.port, 0);
    // The bar is rejected before anything opens, so neither the TCP port nor the discovery port is
    // taken afterwards.
    s.formSet()->EditSPass->setText("a|b");
    s.click();
    EXPECT_EQ(s.form1()->statusText(), "用户名和密码中不能|字符");
    EXPECT_EQ(s.button()->text(), "启动投影服务");
    EXPECT_FALSE(tcpAccepts(s.port));
    EXPECT_TRUE(udpFree(s.port + 3));
}

TEST(ServiceSwitch, FailedStartLeavesNothingOpen) {
    Switch s;
    ASSERT_GT(s.port, 0);
    // Holding P+1 makes the second listener fail; the checks below prove the start also released P
    // and P+3.
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::AnyIPv4, s.port + 1));
    s.click();
    EXPECT_EQ(s.form1()->statusText(), "启动服务失败!");
    EXPECT_EQ(s.button()->text(), "启动投影服务");
    EXPECT_FALSE(tcpAccepts(s.port));
    EXPECT_TRUE(udpFree(s.port + 3));
    squatter.close();

    // 65533 is refused too: plus three gives 65536, one past the largest 16-bit port.
    for (const char *bad : {"abc", "0", "65533", "", "-5"}) {
        s.formSet()->EditControlPort->setText(bad);
        s.click();
        EXPECT_EQ(s.form1()->statusText(), "启动服务失败!") << bad;
        EXPECT_EQ(s.button()->text(), "启动投影服务") << bad;
    }
    // A good port afterwards starts normally, so the failed attempts left no half state.
    s.formSet()->EditControlPort->setText(QString::number(s.port));
    s.click();
    EXPECT_EQ(s.form1()->statusText(), "投影服务已启动");
}

TEST(ServiceSwitch, NewPortMovesDiscovery) {
    Switch s;
    ASSERT_GT(s.port, 0);
    s.click();
    s.click();
    int q = 0;
    // q starts at 0 so at least one block is drawn, and another is drawn while it equals the old
    // port, at most 50 times.
    for (int i = 0; i < 50 && (q == 0 || q == s.port); ++i) q = freePortBlock();
    ASSERT_GT(q, 0);
    s.formSet()->EditControlPort->setText(QString::number(q));
    s.click();
    EXPECT_EQ(s.form1()->statusText(), "投影服务已启动");
    // A stop keeps discovery bound, but a start on a new port moves it: the old P+3 is freed and
    // q+3 taken.
    EXPECT_TRUE(udpFree(s.port + 3));
    EXPECT_FALSE(udpFree(q + 3));
    EXPECT_TRUE(tcpAccepts(q));
}

TEST(ServiceSwitch, TimerButtonTogglesItsCaption) {
    Switch s;
    auto *b = s.form1()->SpeedButtontimer;
    EXPECT_EQ(b->text(), "手动计时");
    s.form1()->startOrStopTimerFor("127.0.0.2");
    EXPECT_EQ(b->text(), "中止");
    s.form1()->NTimerStart->trigger();
    EXPECT_EQ(b->text(), "手动计时");
}

TEST(HostUiSide, LogAndLiveSettings) {
    Switch s;
    EXPECT_EQ(s.form1()->logLineCount(), 0);
    s.form1()->appendLog("one");
    s.form1()->appendLog("two");
    EXPECT_EQ(s.form1()->logLineCount(), 2);
    s.form1()->clearLog();
    EXPECT_EQ(s.form1()->logLineCount(), 0);
    // Settings are read live: unticking on the settings form is seen by the main window at once.
    // The new-type box stays ticked because the ini sets neither key.
    s.formSet()->CheckBoxAutoResp->setChecked(false);
    EXPECT_FALSE(s.form1()->autoRespChecked());
    EXPECT_TRUE(s.form1()->newTypeChecked());
}

}  // namespace

namespace {

// Collects socket data until want appears or 3000 ms pass; qWaitFor processes events so the socket
// can read. On timeout it returns whatever came, so callers check the tail themselves.
QByteArray readUntil(QTcpSocket &c, const QByteArray &want) {
    QByteArray got;
    (void)QTest::qWaitFor(
        [&] {
            got += c.readAll();
            return got.contains(want);
        },
        3000);
    return got;
}

}  // namespace

// The main window serves the control protocol on the switched-on listeners:
// the login uses the user stored at the start, "c_timer" clicks the timer
// button, the controller shows in "主控人", and a stop frees the roles.
TEST(ServiceSwitch, MainWindowServesTheControlProtocol) {
    Switch s;
    ASSERT_GT(s.port, 0);
    s.fakes.windows->add("talk - PowerPoint");
    s.click();
    ASSERT_EQ(s.button()->text(), "停止投影服务");

    QTcpSocket c;
    c.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(s.port));
    ASSERT_TRUE(c.waitForConnected(2000));
    c.write("c_user alice | secret\r\n");
    EXPECT_EQ(readUntil(c, "s_ok\r\n"), "s_ok\r\n");
    EXPECT_TRUE(s.form1()->memo1->toPlainText().contains("127.0.0.1 登录成功。"));

    const QString before = s.form1()->SpeedButtontimer->text();
    c.write("c_timer\r\nVD34\r\nc_idle\r\n");
    EXPECT_EQ(readUntil(c, "s_idle\r\n"), "s_idle\r\n");
    EXPECT_NE(s.form1()->SpeedButtontimer->text(), before);
    EXPECT_EQ(s.form1()->EditMain->text(), "127.0.0.1");
    EXPECT_EQ(s.form1()->service().controllerAddress(), "127.0.0.1");

    s.click();  // stop
    EXPECT_EQ(s.form1()->EditMain->text(), "");
    EXPECT_EQ(s.form1()->service().controllerAddress(), "");
}

// Question boxes at the projector, the real ones: while two are open the
// holder and a new login are answered; each box then decides for its own
// applicant.
TEST(ServiceSwitch, QuestionBoxesAtTheProjectorHoldNoController) {
    Switch s(std::make_shared<platform::QtDialogs>());
    ASSERT_GT(s.port, 0);
    // With both boxes unticked, an asking client gets a question box instead of an automatic
    // answer.
    s.formSet()->CheckBoxAutoResp->setChecked(false);
    s.formSet()->CheckBoxNewType->setChecked(false);
    s.click();
    auto boxes = [] {
        QList<QMessageBox *> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible()) open << b;
        return open;
    };
    // Before the boxes stopped holding the service, this is what ended the wait.
    QTimer::singleShot(4000, s.form1(), [&] {
        for (QMessageBox *b : boxes()) b->reject();
    });
    // A QTcpSocket cannot be moved, so the peers are held by pointer.
    std::vector<std::unique_ptr<QTcpSocket>> peers;
    // With an empty answer it returns true without reading. Otherwise it waits for the answer and
    // checks that the received bytes end with it.
    auto say = [&](int peer, const QByteArray &line, const QByteArray &answer) {
        QTcpSocket &c = *peers[static_cast<size_t>(peer)];
        c.write(line);
        return answer.isEmpty() || readUntil(c, answer).endsWith(answer);
    };
    for (const char *from : {"127.0.0.60", "127.0.0.61", "127.0.0.62", "127.0.0.63"}) {
        peers.push_back(std::make_unique<QTcpSocket>());
        // Binding each socket to its own loopback source address makes the host see four distinct
        // clients.
        peers.back()->bind(QHostAddress(QString::fromLatin1(from)));
        peers.back()->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(s.port));
        ASSERT_TRUE(peers.back()->waitForConnected(2000));
    }
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(say(i, "c_user alice|secret\r\n", "s_ok\r\n"));
    ASSERT_TRUE(say(0, "VD34\r\nc_idle\r\n", "s_idle\r\n"));
    ASSERT_EQ(s.form1()->service().controllerAddress(), "127.0.0.60");
    say(1, "c_ask\r\n", {});
    say(2, "c_ask\r\n", {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes().size() == 2; }, 3000));
    // Both replies arrive while the two boxes are open, so an open box holds up neither the
    // controller nor a new login.
    EXPECT_TRUE(say(0, "c_idle\r\n", "s_idle\r\n"));
    EXPECT_TRUE(say(3, "c_user alice|secret\r\n", "s_ok\r\n"));
    ASSERT_EQ(boxes().size(), 2) << "answered only once the boxes went";
    for (QMessageBox *b : boxes())
        b->button(b->text().startsWith("127.0.0.61") ? QMessageBox::Yes : QMessageBox::No)->click();
    EXPECT_TRUE(readUntil(*peers[1], "s_agree\r\ns_agree").endsWith("s_agree\r\ns_agree"));
    EXPECT_TRUE(readUntil(*peers[2], "s_reject\r\n").endsWith("s_reject\r\n"));
    EXPECT_EQ(s.form1()->EditMain->text(), "127.0.0.61");
}

// A flood of log lines reaches the box in a few updates, shown without anyone
// reading it, and the box ends as one append per line would leave it: the
// same lines in order, emptied whenever a line found more than 1000.
TEST(ServiceSwitch, LogBoxTakesAFloodInAFewUpdates) {
    Switch s;
    host::TForm1 &w = *s.form1();
    w.clearLog();
    int updates = 0;
    QObject::connect(w.memo1->document(), &QTextDocument::contentsChange, [&] { ++updates; });
    QStringList box;
    for (int i = 0; i < 2500; ++i) {
        const QString line = QStringLiteral("127.0.0.9 按键代码无效:x。 %1").arg(i);
        host::clearLogWhenFull(w);
        if (box.size() > host::kLogCap) box.clear();
        w.appendLog(line);
        box.append(line);
    }
    EXPECT_EQ(w.logLineCount(), box.size());
    // The shown document may lag the count, so the test waits for its block count.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.memo1->document()->blockCount() == box.size(); }, 2000));
    EXPECT_EQ(w.memo1->toPlainText(), box.join('\n'));
    EXPECT_LE(updates, 3);
    w.clearLog();
    EXPECT_EQ(w.logLineCount(), 0);
}
