// Help window and mail form on a fake sender (checks, templates, watchdog,
// lists); libcurl's SMTP against a local server that logs what it received.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include "HostTestSupport.h"
#include "host/setup/TFormHelp.h"
#include "host/setup/TFrmSendMail.h"
#include "tests/support/EndsWithParent.h"

using namespace hosttest;
using platform::MailResult;

namespace {

// Runs the KV_SMTP_SERVER script under KV_PYTHON as a child process; the script writes one JSON
// object per line to a log in this object's own temporary folder, and the tests read that log back
// to see what the server received.
struct SmtpServer {
    QTemporaryDir dir;
    QProcess proc;
    int port = 0;
    explicit SmtpServer(const QStringList &args = {}) {
        // Only stderr is forwarded to the test's output, so stdout stays free for the one line
        // that announces the port.
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        kvtest::endWithThisProcess(proc);
        proc.start(KV_PYTHON, QStringList{KV_SMTP_SERVER, "--log", dir.filePath("log")} + args);
        // Waits until a whole line is ready, up to 10 s for each wait; the loop also ends when a
        // wait times out, and then no line is read.
        while (!proc.canReadLine() && proc.waitForReadyRead(10000)) {
        }
        // Everything after the first space of that line is taken as the port, so "listening
        // 2525\n" gives 2525; if no line came or the text is not a number, port stays 0, which the
        // tests catch with ASSERT_GT.
        port = QString(proc.readLine()).section(' ', 1).trimmed().toInt();
    }
    // Kills the server and waits for it to end, so the process is reaped before the log folder is
    // removed.
    ~SmtpServer() {
        proc.kill();
        proc.waitForFinished();
    }
    // Reads the whole log again on each call, so counts cover everything logged so far; blank or
    // non-JSON lines give an empty object whose "ev" matches no kind and are skipped.
    QList<QJsonObject> events(const QString &kind) const {
        QFile f(dir.filePath("log"));
        f.open(QIODevice::ReadOnly);
        QList<QJsonObject> out;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (auto o = QJsonDocument::fromJson(line).object(); o["ev"] == kind) out << o;
        return out;
    }
};

// A mail form on the real sender, aimed at port.
struct Form {
    // Declared before form, so it is built first: the form's constructor takes fakes.services().
    platform::FakeServices fakes;
    host::TFrmSendMail form;
    // Every status text the form reports, in order, and every result from sendEnded; tests compare
    // the whole lists.
    QStringList status;
    QList<MailResult> results;
    // Uses the real curl sender against the loopback server on port, logging in with the user and
    // password the servers in these tests are started with.
    explicit Form(int port)
        : form(fakes.services(), platform::makeCurlMailSender(),
               host::MailConfig{"127.0.0.1", QString::number(port), "u@test.example", "pw", "reply@test.example",
                                "dev@test.example"}) {
        form.StatusTarget = [this](const QString &t) { status << t; };
        QObject::connect(&form, &host::TFrmSendMail::sendEnded, [this](MailResult r) { results << r; });
    }
    // Replaces the recipient list, clicks send and waits up to 20 s for a result that is new to
    // this call; if none arrives the expectation fails and Broken is returned.
    MailResult send(const QStringList &to) {
        form.ListMail->clear();
        form.ListMail->addItems(to);
        // The count taken before the click keeps a result from an earlier send from being read as
        // this one's.
        const qsizetype before = results.size();
        form.SendMail->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return results.size() > before; }, 20000));
        return results.size() > before ? results.last() : MailResult::Broken;
    }
};

// Gives the strings of a JSON array; a value that is not an array gives an empty list.
QStringList strings(const QJsonValue &v) {
    QStringList out;
    for (const QJsonValue &s : v.toArray()) out << s.toString();
    return out;
}

}  // namespace

// Two recipients must share one connection and one login, and each must get its own message with
// the same subject, body and attachment.
TEST(MailCurl, TwoRecipientsOverOneConnectionWithOneLogin) {
    SmtpServer s({"--auth", "u@test.example:pw"});
    ASSERT_GT(s.port, 0);
    Form f(s.port);
    QTemporaryDir files;
    QByteArray data;
    // Byte i is i * 7 cut to 8 bits, e.g. i = 37 gives 259, stored as 3; because 7 is odd the
    // pattern runs through all 256 byte values, so any byte the transfer changes shows in the
    // hash.
    for (int i = 0; i < 10000; ++i) data += char(i * 7);
    QFile att(files.filePath("说明 附件.bin"));
    ASSERT_TRUE(att.open(QIODevice::WriteOnly) && att.write(data) == data.size());
    att.close();
    // The second file does not exist; each message still carries exactly one attachment, so a
    // missing file is left out rather than failing the send.
    f.form.ListFile->addItems({att.fileName(), files.filePath("gone.bin")});
    // A long non-ASCII subject that the server has to decode back to exactly this text.
    const QString subject = QString("me@x.example向您推荐一个有意思的软件，").repeated(3);
    f.form.MailTitle->setText(subject);
    // The empty middle line must survive; the body is compared after turning CR LF into LF and
    // trimming.
    f.form.setMailLines({"第一行", "", "第三行 end"});

    EXPECT_EQ(f.send({"a@one.example", "b@two.example"}), MailResult::Completed);
    EXPECT_EQ(f.status, QStringList{"邮件发送完成"});
    // The form moves the list's current row to each recipient it sends to, so it ends on the last
    // one.
    EXPECT_EQ(f.form.ListMail->currentRow(), 1);
    EXPECT_EQ(s.events("connect").size(), 1);
    const auto auths = s.events("auth");
    ASSERT_EQ(auths.size(), 1);
    EXPECT_EQ(auths[0]["mech"], "LOGIN");
    const auto mails = s.events("message");
    ASSERT_EQ(mails.size(), 2);
    const QStringList to{"a@one.example", "b@two.example"};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject &m = mails[i];
        // Each message carries only its own recipient, never both.
        EXPECT_EQ(strings(m["rcpt"]), QStringList{to[i]});
        EXPECT_EQ(QStringList({m["to"].toString(), m["sender"].toString(), m["reply_to"].toString()}),
                  QStringList({to[i], "u@test.example", "reply@test.example"}));
        EXPECT_EQ(m["subject"].toString(), subject);
        EXPECT_EQ(m["body"].toString().replace("\r\n", "\n").trimmed(), "第一行\n\n第三行 end");
        EXPECT_TRUE(m["date"].toBool());
        const QJsonArray parts = m["attachments"].toArray();
        ASSERT_EQ(parts.size(), 1);
        EXPECT_EQ(parts[0]["name"], "说明 附件.bin");
        // The server's SHA-256 of the decoded attachment must equal the hash of the bytes written.
        EXPECT_EQ(parts[0]["sha256"], QString(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()));
    }
}

TEST(MailCurl, FailuresTellConnectingFromSendingAndStopTheList) {
    {
        // Listening and then closing gives a loopback port that nothing is bound to at this point.
        QTcpServer probe;  // a port nobody listens on any more
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        const int closed = probe.serverPort();
        probe.close();
        Form f(closed);
        EXPECT_EQ(f.send({"a@one.example"}), MailResult::ConnectFailed);
        // A failed connection reports no status text, only the ConnectFailed result.
        EXPECT_TRUE(f.status.isEmpty());
    }
    {
        // A wrong password: the login fails, no message is delivered, and the result is SendFailed
        // with the kFailed status.
        SmtpServer s({"--auth", "u@test.example:other"});
        Form f(s.port);
        EXPECT_EQ(f.send({"a@one.example"}), MailResult::SendFailed);
        EXPECT_EQ(f.status, QStringList{host::TFrmSendMail::kFailed});
        EXPECT_TRUE(s.events("message").isEmpty());
    }
    // The server refuses the second address: one message is delivered, one refusal is logged, and
    // the third recipient is never tried.
    SmtpServer s({"--auth", "u@test.example:pw", "--refuse", "b@two.example"});
    Form f(s.port);
    EXPECT_EQ(f.send({"a@one.example", "b@two.example", "c@three.example"}), MailResult::SendFailed);
    ASSERT_EQ(s.events("message").size(), 1);
    EXPECT_EQ(s.events("refused").size(), 1);
    // The next send starts from a fresh connection.
    EXPECT_EQ(f.send({"c@three.example"}), MailResult::Completed);
    // Two connections in all: the failed send's and the fresh one for this send.
    EXPECT_EQ(s.events("connect").size(), 2);
    EXPECT_EQ(strings(s.events("message").last()["rcpt"]), QStringList{"c@three.example"});
}

TEST(MailCurl, SizeRefusalSaysSoAndTheAttachedProgramsCarryNoDebugInformation) {
    // A 4000-byte limit that any program file is over, so the server answers 552 and the status
    // carries kTooLarge followed by that reply.
    SmtpServer s({"--size-limit", "4000"});
    Form f(s.port);
    f.form.ListFile->addItem(SLIDEHOST_PATH);
    EXPECT_EQ(f.send({"a@one.example"}), MailResult::TooLarge);
    EXPECT_EQ(f.status, QStringList{host::TFrmSendMail::kTooLarge +
                                    "552 Error: message size exceeds fixed maximum message size"});
    // The size is promised for the default build, a release build; one with
    // debug information (Debug, RelWithDebInfo) was chosen for it.
    if (QString(KV_BUILD_TYPE) != "Release" && QString(KV_BUILD_TYPE) != "MinSizeRel")
        GTEST_SKIP() << "a " << KV_BUILD_TYPE << " build: no size promised";
    // 4 << 20 is 4 194 304 bytes, 4 MiB.
    for (const char *program : {SLIDEHOST_PATH, SLIDEPAD_PATH})  // 22 and 11 MB with it
        EXPECT_LT(QFileInfo(program).size(), 4 << 20) << program;
}

// A server that falls silent after the hello: given up once the reply limit
// passed, the goodbye not waited for again; a break ends the wait at once.
TEST(MailCurl, SilentServerIsGivenUpAtTheLimitAndABreakEndsTheWait) {
    // The server stops answering after its greeting.
    SmtpServer s({"--stall"});
    auto sender = platform::makeCurlMailSender();
    std::optional<MailResult> result;
    sender->onFinished = [&](MailResult r, const QString &) { result = r; };
    QElapsedTimer t;
    t.start();
    // The sender alone, with the limits passed here, must report SendFailed in under 3.5 s.
    ASSERT_TRUE(sender->start({"127.0.0.1", s.port, "", "", 15000, 2}, {"u@test.example", "", "s", {}, {}}, {"a@b.cn"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
    // Both checks sit in one expectation so that the elapsed time is printed when either fails.
    EXPECT_TRUE(*result == MailResult::SendFailed && t.elapsed() < 3500) << t.elapsed();

    Form f(s.port);  // the form's own limits: 30 s
    // After 500 ms the clock is reset and the break is clicked; the result must then arrive within
    // 1 s, far inside the form's own limits.
    QTimer::singleShot(500, [&] { t.restart(); f.form.BreakSend->click(); });
    EXPECT_EQ(f.send({"a@one.example"}), MailResult::Broken);
    EXPECT_TRUE(t.elapsed() < 1000 && f.status.isEmpty()) << t.elapsed();
}

TEST(MailCurl, NoAuthServerEmptyListAndBreak) {
    // The server logs no auth event, so no login is attempted even though a user name is set.
    SmtpServer s;  // offers no AUTH: the user name is not used
    Form f(s.port);
    // An empty list still opens one connection and completes without delivering a message.
    EXPECT_EQ(f.send({}), MailResult::Completed);
    EXPECT_EQ(s.events("connect").size(), 1);
    EXPECT_TRUE(s.events("message").isEmpty());

    // Breaks as soon as the first recipient becomes the current row; one message still reaches the
    // server and the other two are not sent.
    QObject::connect(f.form.ListMail, &QListWidget::currentRowChanged, [&](int row) {
        if (row == 0) f.form.BreakSend->click();
    });
    f.status.clear();
    EXPECT_EQ(f.send({"a@one.example", "b@two.example", "c@three.example"}), MailResult::Broken);
    EXPECT_TRUE(f.status.isEmpty());
    EXPECT_EQ(s.events("message").size(), 1);
    EXPECT_TRUE(s.events("auth").isEmpty());
    f.form.ListMail->setCurrentRow(-1);
    EXPECT_EQ(f.send({"d@four.example"}), MailResult::Completed);
}

// A recommendation and a feedback mail through the running host reach the
// server while a controller logs in and gets its answer.
TEST(MailCurl, HostSendsBothMailsAndKeepsServingControllers) {
    // The server is slowed by --delay, so the mail is still in flight while the controller logs in
    // below.
    SmtpServer s({"--delay", "1.5"});
    HostFixture f;
    const int port = freePortBlock();
    f.writeIni(QStringLiteral("[server]\nServerPort=%1\nServerUser=alice\nServerPass=secret\n"
                              "[mail]\nSmtp=127.0.0.1\nPort=%2\nUser=u@test.example\nDeveloper=dev@test.example\n")
                   .arg(port)
                   .arg(s.port));
    // Set before create, because env() copies mail into the host only then.
    f.mail = platform::makeCurlMailSender();
    ASSERT_TRUE(f.create());
    // Starts the host's controller server on the port written to show.ini.
    f.form1()->SpeedButtonServerStart->click();
    host::TFormHelp *help = f.app->FormHelp();
    for (const char *name : {"host", "slidepad"}) {
        QFile file(f.programDir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(name) > 0);
    }
    help->HostProgramPath = f.programDir.filePath("host");
    help->EditMail0->setText("me@x.example");
    help->EditMail1->setText("pal@y.example");
    help->SpeedButtonSend->click();
    EXPECT_EQ(help->statusText(), "发送邮件......");

    QTcpSocket c;
    c.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    QByteArray got;
    ASSERT_TRUE(c.waitForConnected(2000));
    c.write("c_user alice | secret\r\n");
    // The controller's login must be answered within 1 s while the mail is still being sent.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (got += c.readAll()).contains("s_ok\r\n"); }, 1000));
    EXPECT_TRUE(f.app->FrmSendMail()->sending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return help->statusText() == "邮件发送完成"; }, 10000));

    // Switches to the feedback mail, which goes to the configured developer address with no
    // attachments.
    help->RadioButtonHome->setChecked(true);
    help->SpeedButtonSend->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return help->statusText() == "邮件发送完成"; }, 10000));
    const auto mails = s.events("message");
    ASSERT_EQ(mails.size(), 2);
    EXPECT_EQ(strings(mails[0]["rcpt"]), QStringList{"pal@y.example"});
    EXPECT_EQ(mails[0]["subject"], "me@x.example向您推荐一个有意思的软件");
    EXPECT_EQ(mails[0]["attachments"].toArray().size(), 2);
    EXPECT_EQ(mails[0]["attachments"].toArray()[1].toObject()["name"], "slidepad");
    EXPECT_EQ(strings(mails[1]["rcpt"]), QStringList{"dev@test.example"});
    EXPECT_EQ(mails[1]["subject"], "me@x.example意见反馈");
    EXPECT_TRUE(mails[1]["attachments"].toArray().isEmpty());
}

// Each folded line must be one encoded word of at most 75 characters, the limit RFC 2047 sets.
TEST(MailHeaders, EncodedWordsHoldWholeCharacters) {
    const QString text = QString("推荐一个软件😀，") .repeated(9);
    const QByteArray folded = platform::encodedHeaderText(text);
    QString decoded;
    for (QByteArray word : folded.split('\n')) {
        word = word.trimmed();
        EXPECT_LE(word.size(), 75);
        ASSERT_TRUE(word.startsWith("=?GB18030?B?") && word.endsWith("?="));
        // The prefix "=?GB18030?B?" has 12 characters and "?=" has 2, so mid(12, size - 14) is the
        // Base64 text; each word decoding on its own proves no multi-byte character, not even the
        // 4-byte emoji, was split.
        const auto part = kv::fromGbk(QByteArray::fromBase64(word.mid(12, word.size() - 14)));
        ASSERT_TRUE(part.has_value());  // no character cut in two
        decoded += *part;
    }
    EXPECT_EQ(decoded, text);
    // ASCII-only text is returned unencoded.
    EXPECT_EQ(platform::encodedHeaderText("plain words"), "plain words");
}

namespace {

// A host built on the fixture's fake services and fake sender, with the help window and mail form
// at hand.
struct Help : HostFixture {
    host::TFormHelp *help = nullptr;
    host::TFrmSendMail *mailForm = nullptr;
    platform::FakeMailSender *sender = nullptr;
    Help() {
        create();
        help = app->FormHelp();
        mailForm = app->FrmSendMail();
        // The cast holds because HostFixture's mail starts as a FakeMailSender and this fixture
        // never replaces it.
        sender = static_cast<platform::FakeMailSender *>(mail.get());
    }
    // Only valid once at least one send has been recorded.
    const platform::FakeMailSender::Send &last() const { return sender->sends.back(); }
};

}  // namespace

TEST(HelpWindow, OpensOnKeyLoadsTheOwnAddressAndFillsTemplates) {
    Help h;
    kv::IniFile(h.iniPath()).writeString("server", "MyMail", "me@x.example");
    // Typing 'p' into the main window's edit box opens the help window.
    QTest::keyClick(h.form1()->EditMain, 'p');
    EXPECT_TRUE(h.help->isVisible());
    EXPECT_TRUE(h.help->TimerStart->isActive());
    // The start timer is stopped and its handler called directly, so the stored address is loaded
    // at a known moment.
    h.help->TimerStart->stop();
    h.help->TimerStartTimer();
    EXPECT_EQ(h.help->EditMail0->text(), "me@x.example");
    h.help->SpeedButtonSuggest->click();
    EXPECT_TRUE(h.help->Panel3->isVisibleTo(h.help) && !h.help->MemoSoft->isVisibleTo(h.help));
    EXPECT_EQ(h.mailForm->vPass->text(), "");  // no password built in

    QStringList lines = h.help->memoLines();
    ASSERT_EQ(lines.size(), 52);
    EXPECT_EQ(lines[5], "    网址：http://korvelo.example/");
    h.help->RadioButtonHome->setChecked(true);
    EXPECT_EQ(h.help->memoLines().size(), 6);
    EXPECT_EQ(h.help->EditMail1->text(), "support@korvelo.example");
    h.help->RadioButtonFriend->setChecked(true);
    lines = h.help->memoLines();
    ASSERT_EQ(lines.size(), 54);
    EXPECT_EQ(lines.mid(0, 3), QStringList({"", "Hi，你好！", ""}));
    EXPECT_EQ(lines[7], QString(43, ' ') + "2026/12/8");
    h.help->RadioButton3->setChecked(true);
    h.help->RadioButton1->setChecked(true);
    // The phrases from the two radio buttons follow the 54 template lines.
    EXPECT_EQ(h.help->memoLines().mid(54), QStringList({"这个软件太差了,很多问题  ", "这个软件对我有很大帮助  "}));
}

TEST(HelpWindow, SendChecksAddressesAndFillsTheMailForm) {
    Help h;
    h.help->TimerStartTimer();
    // The spaces are kept: the subject and the stored value both use the untrimmed text.
    h.help->EditMail0->setText(" me@x.example ");
    h.help->SpeedButtonSend->click();
    EXPECT_EQ(h.help->statusText(), "请输入您朋友的邮箱地址");
    // The own address is written to show.ini before the friend's address is checked, so a rejected
    // send still saves it.
    EXPECT_EQ(h.ini("server", "MyMail"), "me@x.example");  // stored before the checks
    EXPECT_TRUE(h.sender->sends.empty());

    // A slidepad file in the program folder is attached after the host program.
    QFile pad(h.programDir.filePath("slidepad"));
    ASSERT_TRUE(pad.open(QIODevice::WriteOnly));
    h.help->EditMail1->setText("first.last@example.com");
    h.help->SpeedButtonSend->click();
    ASSERT_EQ(h.sender->sends.size(), 1u);
    EXPECT_EQ(h.last().recipients, QStringList{"first.last@example.com"});
    EXPECT_EQ(h.last().message.subject, " me@x.example 向您推荐一个有意思的软件");
    EXPECT_EQ(h.last().message.attachments, QStringList({h.help->HostProgramPath, pad.fileName()}));
    EXPECT_EQ(h.last().message.bodyLines, h.help->memoLines());
    EXPECT_EQ(h.help->statusText(), "发送邮件......");
    // No second send while one runs.
    EXPECT_FALSE(h.help->SpeedButtonSend->isEnabled());
    // While a send runs, the help window's button is disabled and the mail form's own send button
    // starts nothing.
    h.mailForm->SendMail->click();
    EXPECT_EQ(h.sender->sends.size(), 1u);
    h.sender->finish(MailResult::Completed);
    EXPECT_TRUE(h.help->SpeedButtonSend->isEnabled());

    h.help->RadioButtonHome->setChecked(true);
    h.help->EditMail1->setText("other@example.com");
    h.help->SpeedButtonSend->click();
    ASSERT_EQ(h.sender->sends.size(), 2u);
    EXPECT_EQ(h.last().recipients, QStringList{"support@korvelo.example"});
    EXPECT_EQ(h.last().message.subject, " me@x.example 意见反馈");
    EXPECT_TRUE(h.last().message.attachments.isEmpty());
    h.sender->finish(MailResult::SendFailed);

    // A lone "@" is rejected as the own address but is still saved.
    h.help->EditMail0->setText("@");
    h.help->SpeedButtonSend->click();
    EXPECT_EQ(h.help->statusText(), "请写上您的邮箱地址");
    EXPECT_EQ(h.ini("server", "MyMail"), "@");
}

TEST(HelpWindow, WatchdogCountsEachSendAfreshAndStopsOnConnectFailure) {
    Help h;
    h.help->EditMail0->setText("me@x.example");
    h.help->EditMail1->setText("pal@y.example");
    h.help->SpeedButtonSend->click();
    // After 300 ticks the window still shows the sending text; the 301st shows kNoResultHint and
    // stops the watchdog.
    for (int i = 0; i < 300; ++i) h.help->TimerSuccCheckTimer();
    EXPECT_EQ(h.help->statusText(), "发送邮件......");
    h.help->TimerSuccCheckTimer();
    EXPECT_EQ(h.help->statusText(), host::TFormHelp::kNoResultHint);
    EXPECT_FALSE(h.help->TimerSuccCheck->isActive());
    // A result arriving after the watchdog gave up still sets the status.
    h.sender->finish(MailResult::ConnectFailed);
    EXPECT_EQ(h.help->statusText(), "连接邮件服务器失败!");

    h.help->SpeedButtonSend->click();
    // Each new send starts the tick count at zero.
    EXPECT_EQ(h.help->SendCheckTicks, 0);
    for (int i = 0; i < 5; ++i) h.help->TimerSuccCheckTimer();
    h.sender->finish(MailResult::ConnectFailed);
    EXPECT_FALSE(h.help->TimerSuccCheck->isActive());
    // A connect failure stops the watchdog and resets the count, even though it had not run out.
    EXPECT_EQ(h.help->SendCheckTicks, 0);
    EXPECT_EQ(h.help->statusText(), "连接邮件服务器失败!");
}

TEST(MailForm, ListsAddressChecksAndClosing) {
    Help h;
    auto *form = h.mailForm;
    std::optional<QString> answer = QString("first.last@example.com");
    // N4Click takes its address from inputBox; a valid address, an invalid one and a cancelled box
    // are offered in turn, and only the valid one ends up in the list, at row 1.
    form->inputBox = [&](const QString &, const QString &, const QString &) { return answer; };
    form->N4Click();
    answer = "abcdef.g";
    form->N4Click();
    answer.reset();
    form->N4Click();
    ASSERT_EQ(form->ListMail->count(), 2);
    EXPECT_EQ(form->ListMail->item(1)->text(), "first.last@example.com");

    QTemporaryDir dir;
    QFile in(dir.filePath("in.txt"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    // Spaces, blank lines and CR LF in the input; the exported files hold only the trimmed
    // addresses, each ending in CR LF.
    in.write("  a@b.cn \r\n\r\n   \r\nc@d.cn");
    in.close();
    h.fakes.dialogs->openFileAnswers << in.fileName();
    form->InputMailClick();
    // A name without an extension gets .txt added; one already ending in .TXT is kept as given.
    h.fakes.dialogs->saveFileAnswers << dir.filePath("out") << dir.filePath("x.TXT");
    form->OutMailClick();
    form->OutMailClick();
    for (const char *name : {"out.txt", "x.TXT"}) {
        QFile out(dir.filePath(name));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(out.readAll(), "a@b.cn\r\nc@d.cn\r\n");
    }

    // An entry holding two addresses is refused with a status naming it, and nothing is sent.
    form->ListMail->addItem("x@y.z, w@v.u");
    QString status;
    form->StatusTarget = [&](const QString &t) { status = t; };
    form->SendMail->click();
    EXPECT_EQ(status, "邮件发送失败，邮件地址不正确：x@y.z, w@v.u");
    EXPECT_TRUE(h.sender->sends.empty());

    // The QPointer shows the form still exists after its exit button: it is hidden, not deleted.
    QPointer<host::TFrmSendMail> alive(form);
    form->show();
    form->ExitSystem->click();
    EXPECT_TRUE(alive && form->isHidden());
}
