/*
 * Drives ControlClient against a ScriptedControlHost on loopback, using a fake clock whose pump
 * hook runs the Qt event loop between connect polls. The tests cover reply classification, the
 * login line and the connect outcomes, and line framing of replies that span several reads. They
 * also cover the keep-alive and idle cut-off on a wrapping millisecond counter, the reporting of
 * closes, and a bounded read buffer under a flood. The fixture records replies in arrival order
 * through the reply and unhandledReply signals.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimer>

#include "controller/client/ControlClient.h"
#include "tests/support/Fakes.h"
#include "tests/controller/ScriptedControlHost.h"

using pad::ControlClient;
using R = ControlClient::Reply;
using padtest::ScriptedControlHost;
using kvtest::spinUntil;

namespace {

// replies keeps each classified reply with its raw line. unhandled keeps the lines that classify
// hands on to other code.
struct ClientFixture : ::testing::Test {
    platform::FakeServices fakes;
    ScriptedControlHost host;
    std::unique_ptr<ControlClient> client;
    QList<QPair<R, QByteArray>> replies;
    QList<QByteArray> unhandled;

    void SetUp() override {
        // Without this pump the socket never sees its connection while connectAndLogin polls. One
        // test sets the hook to null to get exactly that.
        fakes.clock->onPump = [] { QCoreApplication::processEvents(); };
        client = std::make_unique<ControlClient>(fakes.clock);
        QObject::connect(client.get(), &ControlClient::reply,
                         [this](R k, const QByteArray &l) { replies.append({k, l}); });
        QObject::connect(client.get(), &ControlClient::unhandledReply,
                         [this](const QByteArray &l) { unhandled.append(l); });
    }
    // Logs in with the default user and password, then spins the event loop until the host's
    // answer marks the client as logged in.
    void login() {
        ASSERT_EQ(client->connectAndLogin("127.0.0.1", host.port(), "tuvop", "tuvop"),
                  ControlClient::ConnectResult::LoginSent);
        ASSERT_TRUE(spinUntil([&] { return client->isLoggedIn(); }));
    }
};

// Each reply word is matched as a prefix, so s_okay and s_busylists_ok classify by their leading
// word. Matching is case-sensitive, so S_OK falls through to Unhandled, and so does s_o, which is
// shorter than any word.
TEST(ReplyWords, EachWordOverItsOwnLength) {
    EXPECT_EQ(ControlClient::classify("s_ok"), R::Ok);
    EXPECT_EQ(ControlClient::classify("s_okay"), R::Ok);
    EXPECT_EQ(ControlClient::classify("s_no"), R::No);
    EXPECT_EQ(ControlClient::classify("s_toomany"), R::TooMany);
    EXPECT_EQ(ControlClient::classify("s_idle"), R::Idle);
    EXPECT_EQ(ControlClient::classify("s_busylists_ok"), R::BusyList);  // glued reply
    EXPECT_EQ(ControlClient::classify("s_succ_open"), R::SuccOpen);
    EXPECT_EQ(ControlClient::classify("s_fail_open"), R::FailOpen);
    EXPECT_EQ(ControlClient::classify("s_haveno"), R::HaveNo);
    EXPECT_EQ(ControlClient::classify("s_needopen"), R::NeedOpen);
    EXPECT_EQ(ControlClient::classify("s_close"), R::Close);
    EXPECT_EQ(ControlClient::classify("s_agree"), R::Agree);
    EXPECT_EQ(ControlClient::classify("s_reject"), R::Reject);
    EXPECT_EQ(ControlClient::classify("s_ask127.0.0.2"), R::Ask);
    EXPECT_EQ(ControlClient::classify("s_other"), R::Other);
    // Left to the file window's code, and anything else.
    for (const char *l : {"s_list", "s_lista.ppt", "s_name", "s_len", "s_file", "s_over", "s_o",
                          "S_OK", "c_idle", "s_qitaup"})
        EXPECT_EQ(ControlClient::classify(l), R::Unhandled) << l;
}

TEST_F(ClientFixture, LoginLineIsExactAndOnlyAfterTheConnection) {
    // With answerLogin off the client stays logged out, so the only bytes that reach the host are
    // those of the login line.
    host.answerLogin = false;
    EXPECT_FALSE(client->sendLine("VD34"));  // not connected: nothing queued
    // User and password are joined by a bar after c_user with no escaping. A bar in the password
    // and non-ASCII bytes in the user name go out as they are.
    ASSERT_EQ(client->connectAndLogin("127.0.0.1", host.port(), "us\xd3\xc3", "p|w"),
              ControlClient::ConnectResult::LoginSent);
    ASSERT_TRUE(host.waitReceived("\r\n"));
    EXPECT_EQ(host.received, QByteArray("c_userus\xd3\xc3|p|w\r\n"));
    EXPECT_FALSE(client->isLoggedIn());
}

TEST_F(ClientFixture, RefusedConnectFailsAtOnce) {
    // Closing the listener turns the port into a refused connect. That must fail within less than
    // five seconds of fake clock and leave no attempt running.
    quint16 closedPort = host.port();
    host.server.close();
    const auto before = fakes.clock->now;
    EXPECT_EQ(client->connectAndLogin("127.0.0.1", closedPort, "u", "p"),
              ControlClient::ConnectResult::Failed);
    EXPECT_LT(fakes.clock->now - before, 5000u);
    EXPECT_FALSE(client->isConnecting());
}

TEST_F(ClientFixture, TimedOutAttemptIsAbortedAndSendsNothingLater) {
    // With no pump the connection is never observed. The client sleeps exactly kConnectPolls times
    // and then aborts the socket, and a connection that arrives later must not carry a login line.
    fakes.clock->onPump = nullptr;  // the connection is never seen within the polls
    EXPECT_EQ(client->connectAndLogin("127.0.0.1", host.port(), "u", "p"),
              ControlClient::ConnectResult::Failed);
    EXPECT_EQ(fakes.log->calls("sleep").size(), ControlClient::kConnectPolls);
    EXPECT_EQ(client->socket()->state(), QAbstractSocket::UnconnectedState);
    QCoreApplication::processEvents();
    EXPECT_FALSE(client->sendLine("VD34"));
    spinUntil([] { return false; }, 100);
    EXPECT_TRUE(host.received.isEmpty());
}

TEST_F(ClientFixture, ConnectionSeenOnTheLastPollStillLogsIn) {
    int pumps = 0;
    // The connection is made visible only on the last poll, and that must still count as
    // connected.
    fakes.clock->onPump = [&] {
        if (++pumps == ControlClient::kConnectPolls)
            spinUntil([&] { return client->isConnected(); }, 2000);
    };
    EXPECT_EQ(client->connectAndLogin("127.0.0.1", host.port(), "u", "p"),
              ControlClient::ConnectResult::LoginSent);
    EXPECT_EQ(pumps, ControlClient::kConnectPolls);
    ASSERT_TRUE(host.waitReceived("c_useru|p\r\n"));
}

TEST_F(ClientFixture, NoSecondConnectInsideARunningOne) {
    ControlClient::ConnectResult inner{};
    bool tried = false;
    // The pump runs inside the outer connect's wait. A connect started there returns Busy and
    // sends nothing, so only the outer login line arrives.
    fakes.clock->onPump = [&] {
        if (!tried) {
            tried = true;
            inner = client->connectAndLogin("127.0.0.1", host.port(), "x", "y");
        }
        QCoreApplication::processEvents();
    };
    EXPECT_EQ(client->connectAndLogin("127.0.0.1", host.port(), "u", "p"),
              ControlClient::ConnectResult::LoginSent);
    EXPECT_EQ(inner, ControlClient::ConnectResult::Busy);
    ASSERT_TRUE(host.waitReceived("\r\n"));
    EXPECT_EQ(host.received, QByteArray("c_useru|p\r\n"));
}

TEST_F(ClientFixture, EveryCompleteLineOfOneReadIsHandledInOrder) {
    login();
    replies.clear();
    // Several lines come in one read. Empty lines give nothing, s_lista.ppt and s_list go to
    // unhandled, and the trailing s_agree has no CRLF, so it is never reported. The replies come
    // out in order as Other, Idle and Close.
    host.send("s_other\r\n\r\ns_lista.ppt\r\ns_idle\r\ns_list\r\ns_close\r\ns_agree");
    ASSERT_TRUE(spinUntil([&] { return replies.size() >= 3; }));
    spinUntil([] { return false; }, 50);
    ASSERT_EQ(replies.size(), 3);
    EXPECT_EQ(replies[0].first, R::Other);
    EXPECT_EQ(replies[1].first, R::Idle);
    EXPECT_EQ(replies[2].first, R::Close);  // the unterminated "s_agree" is dropped
    EXPECT_EQ(unhandled, (QList<QByteArray>{"s_lista.ppt", "s_list"}));
}

TEST_F(ClientFixture, LoneUnterminatedReplyIsDropped) {
    login();
    replies.clear();
    // The lone s_agree has no line end, and the later s_reject must not be joined to it, so
    // exactly one Reject comes out.
    host.send("s_agree");
    spinUntil([] { return false; }, 100);
    host.send("s_reject\r\n");
    ASSERT_TRUE(spinUntil([&] { return !replies.isEmpty(); }));
    EXPECT_EQ(replies.size(), 1);
    EXPECT_EQ(replies[0].first, R::Reject);
}

TEST_F(ClientFixture, RepliesSplitAcrossReadsWaitForTheirLineEnd) {
    QSignalSpy words(client.get(), &ControlClient::unterminatedReply);
    // The login answer is split across reads: s_o first, then k and CRLF complete s_ok. The last
    // piece ends as s_busylist with no line end and is reported once through unterminatedReply,
    // never as a reply.
    host.loginAnswer = "s_o";
    ASSERT_EQ(client->connectAndLogin("127.0.0.1", host.port(), "u", "p"), ControlClient::ConnectResult::LoginSent);
    for (const char *rest : {"k\r\ns_lis", "ta.ppt\r", "\ns_busy", "list"}) {
        spinUntil([] { return false; }, 30);  // each part in a read of its own
        host.send(rest);
    }
    ASSERT_TRUE(spinUntil([&] { return words.size() == 1 && client->isLoggedIn(); }));  // "s_busylist"
    EXPECT_EQ(unhandled, QList<QByteArray>{"s_lista.ppt"});
    // sendLine refuses text that holds a line end.
    EXPECT_FALSE(client->sendLine("c_opena.ppt\r\nc_close"));  // never two commands
}

TEST_F(ClientFixture, KeepAliveAndIdleCutOffWithTickWrap) {
    QSignalSpy cut(client.get(), &ControlClient::idleCutOff);
    // 0xFFFFF000 is 4096 ms before the 32-bit counter wraps, so the stamp taken at login sits just
    // below the wrap.
    fakes.clock->now = 0xFFFFF000u;  // the login stamps just before the wrap
    login();
    const std::uint32_t stamp = client->lastActivity();
    ASSERT_GT(stamp, 0xFFFF0000u);
    EXPECT_TRUE(client->keepAliveTimer()->isActive());
    EXPECT_EQ(client->keepAliveTimer()->interval(), 10000);

    // stamp + 900000 wraps past zero, but the elapsed time still comes out as 900000 ms, exactly
    // fifteen minutes, which only sends c_idle. One more millisecond is over the limit: the client
    // cuts off and stops the 10-second keep-alive timer.
    fakes.clock->now = stamp + 900000u;  // wraps; exactly 15 minutes
    client->keepAliveTick();
    ASSERT_TRUE(host.waitReceived("c_idle\r\n"));
    EXPECT_EQ(cut.count(), 0);
    EXPECT_TRUE(client->keepAliveTimer()->isActive());

    fakes.clock->now += 1;
    client->keepAliveTick();
    EXPECT_EQ(cut.count(), 1);
    EXPECT_FALSE(client->keepAliveTimer()->isActive());

    // touch restamps the activity time, so ten minutes later the client is under the limit again
    // and only sends c_idle.
    client->touch();  // a user action resets the count
    fakes.clock->now += 600000;
    host.received.clear();
    client->keepAliveTick();
    ASSERT_TRUE(host.waitReceived("c_idle\r\n"));
    EXPECT_EQ(cut.count(), 1);
}

TEST_F(ClientFixture, KeepAliveStopsOnAClosedConnection) {
    login();
    // A tick after the client's own disconnect stops the timer.
    client->disconnectFromHost();
    client->keepAliveTick();
    EXPECT_FALSE(client->keepAliveTimer()->isActive());
}

TEST_F(ClientFixture, HostCloseIsReportedButOwnCloseIsNot) {
    QSignalSpy closed(client.get(), &ControlClient::hostClosed);
    login();
    // A disconnect the client starts emits no hostClosed. A close from the host side emits it once
    // and also clears the login and stops the timer.
    client->disconnectFromHost();
    QCoreApplication::processEvents();
    EXPECT_EQ(closed.count(), 0);
    host.answered = false;
    login();
    host.peer->disconnectFromHost();
    ASSERT_TRUE(spinUntil([&] { return closed.count() == 1; }));
    EXPECT_FALSE(client->isLoggedIn());
    EXPECT_FALSE(client->keepAliveTimer()->isActive());
}

TEST_F(ClientFixture, TooManyAfterOkIsNotLoggedIn) {
    // s_toomany right after s_ok leaves the client logged out, even though s_ok arrived first.
    host.loginAnswer = "s_ok\r\ns_toomany\r\n";
    ASSERT_EQ(client->connectAndLogin("127.0.0.1", host.port(), "u", "p"),
              ControlClient::ConnectResult::LoginSent);
    ASSERT_TRUE(spinUntil([&] { return replies.size() == 2; }));
    EXPECT_EQ(replies[1].first, R::TooMany);
    EXPECT_FALSE(client->isLoggedIn());
    EXPECT_FALSE(client->keepAliveTimer()->isActive());
}

// Replies count only in the state that expects them, and a host that floods
// while a handler pumps messages is read no further than a bounded buffer.
TEST_F(ClientFixture, RepliesOnlyInTheirStateAndAFloodIsHeldBack) {
    QSignalSpy in(client.get(), &ControlClient::loggedIn);
    // Before login only s_ok counts, so the s_other and s_lista ahead of it give neither a reply
    // nor an unhandled line. After login the extra s_ok lines are ignored. The two recorded
    // replies are therefore the login's Ok and the later Other, and loggedIn fires once.
    host.loginAnswer = "s_other\r\ns_lista\r\ns_ok\r\n";
    login();
    host.send("s_ok\r\ns_ok\r\ns_other\r\n");
    ASSERT_TRUE(spinUntil([&] { return replies.size() == 2; }));
    EXPECT_EQ(replies[1].first, R::Other);
    EXPECT_TRUE(unhandled.isEmpty());
    EXPECT_EQ(in.count(), 1);
    EXPECT_TRUE(client->isLoggedIn());

    qint64 held = -1;
    // 1 << 17 is 131072 copies of the 8-byte s_idle line, 1 MiB in all. It is sent from inside a
    // reply handler that then pumps for 300 ms. The bytes the client holds unread must stay within
    // kReadBufferBytes plus one kReadChunkBytes read.
    const int flood = 1 << 17;
    QObject::connect(client.get(), &ControlClient::reply, [&](R k) {
        if (k != R::Reject || held >= 0) return;
        host.send(QByteArray("s_idle\r\n").repeated(flood));
        spinUntil([] { return false; }, 300);
        held = client->heldBytes();
    });
    host.send("s_reject\r\n");
    ASSERT_TRUE(spinUntil([&] { return held >= 0; }));
    EXPECT_LE(held, ControlClient::kReadBufferBytes + ControlClient::kReadChunkBytes);
    // Every flooded line is still delivered in the end: the three earlier replies (Ok, Other,
    // Reject) plus one Idle per copy.
    EXPECT_TRUE(spinUntil([&] { return replies.size() == 3 + flood; }, 20000));
}

}  // namespace
