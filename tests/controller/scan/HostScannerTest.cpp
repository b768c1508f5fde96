// Discovery scan: probes, pacing, stop rules, reply listing and the
// automatic connection. Every address used is on 127.0.0.; the logic tests
// send nothing at all, the socket test only to 127.0.0.x.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QThread>
#include <QUdpSocket>

#include "controller/client/HostScanner.h"
#include "tests/support/ManualTimers.h"
#include "tests/support/Wait.h"
#include "platform/SystemServices.h"

using pad::HostScanner;

namespace {

// Stands in for the UDP socket. It records each bind port and each sent datagram with the manual
// timeline's time at sending, and bindOk decides what bind returns.
class FakeTransport : public pad::ScanTransport {
public:
    struct Sent {
        QByteArray bytes;
        QString address;
        quint16 port;
        // The timeline time in ms when the datagram was sent; the tests use it to check the pacing
        // of the probes.
        std::uint64_t at;
    };
    explicit FakeTransport(pad::ManualTimeline *tl) : tl_(tl) {}
    bool bind(quint16 port) override {
        binds.push_back(port);
        return bindOk;
    }
    void send(const QByteArray &d, const QString &a, quint16 p) override {
        // Each probe must go to a 127.0.0.x address; on failure the message names the bad address.
        EXPECT_TRUE(a.startsWith(QStringLiteral("127.0.0."))) << a.toStdString();
        sent.push_back({d, a, p, tl_->now});
    }
    std::vector<quint16> binds;
    std::vector<Sent> sent;
    bool bindOk = true;

private:
    pad::ManualTimeline *tl_;
};

// Builds a HostScanner whose settings come from lambdas that read the Rig's own fields, so a test
// can change the address, prefix list, port text or connection state between steps. Each signal is
// appended to a list for checking.
struct Rig {
    pad::ManualTimeline tl;
    FakeTransport transport{&tl};
    QString local = QStringLiteral("127.0.0.1");
    QStringList memo;
    QString port = QStringLiteral("8220");
    bool autoConnect = false;
    bool connected = false;
    QStringList status, captions, log, datagrams, connectAddr, connectReq;
    QList<QPair<int, QString>> rows;
    std::unique_ptr<HostScanner> scanner;

    Rig() {
        HostScanner::Env h;
        h.localAddress = [this] { return local; };
        h.prefixList = [this] { return memo; };
        h.appendPrefix = [this](const QString &p) { memo.append(p); };
        h.controlPortText = [this] { return port; };
        h.autoConnectEnabled = [this] { return autoConnect; };
        h.isConnected = [this] { return connected; };
        // tl.factory() makes timers that fire only when the test advances or runs the manual
        // timeline, so no real time passes.
        scanner = std::make_unique<HostScanner>(&transport, h, tl.factory());
        auto *s = scanner.get();
        QObject::connect(s, &HostScanner::statusText, [this](const QString &t) { status << t; });
        QObject::connect(s, &HostScanner::captionChanged, [this](const QString &t) { captions << t; });
        QObject::connect(s, &HostScanner::logLine, [this](const QString &t) { log << t; });
        QObject::connect(s, &HostScanner::datagramLogged, [this](const QString &t) { datagrams << t; });
        QObject::connect(s, &HostScanner::hostListed,
                         [this](int r, const QString &a) { rows.append({r, a}); });
        // hostsCleared empties rows, so rows follows the scanner's current host list.
        QObject::connect(s, &HostScanner::hostsCleared, [this] { rows.clear(); });
        QObject::connect(s, &HostScanner::autoConnectAddress, [this](const QString &a) { connectAddr << a; });
        QObject::connect(s, &HostScanner::autoConnectRequested, [this](const QString &a) { connectReq << a; });
    }
    int probes() const { return int(transport.sent.size()); }
    // Adds the NUL terminator that real replies carry, as the loopback responders below do.
    void reply(const QByteArray &text) { scanner->handleDatagram(text + QByteArray(1, '\0')); }
};

}  // namespace

TEST(HostScannerProbe, FixedSizeWithNulAndLongTextKeptWhole) {
    QByteArray p = HostScanner::probeDatagram(QStringLiteral("127.0.0.1"), 8222);
    ASSERT_EQ(p.size(), 25);
    EXPECT_EQ(p.left(19), QByteArray("c_hi127.0.0.1|8222\0", 19));
    EXPECT_EQ(p.mid(18), QByteArray(7, '\0'));

    // 4 + 15 + 1 + 5 = 25 characters: no room for the NUL in 25 bytes.
    QByteArray l = HostScanner::probeDatagram(QStringLiteral("127.100.100.100"), 65534);
    // When the text fills all 25 bytes, one NUL is appended, giving 26 bytes, rather than cutting
    // the text.
    ASSERT_EQ(l.size(), 26);
    EXPECT_EQ(l, QByteArray("c_hi127.100.100.100|65534") + QByteArray(1, '\0'));

    // localPrefix keeps everything up to and including the last dot; an address with no dot gives
    // an empty string.
    EXPECT_EQ(HostScanner::localPrefix(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0."));
    EXPECT_EQ(HostScanner::localPrefix(QStringLiteral("nodots")), QString());
}

// One scan over the local prefix: port text 8220 gives a bind on 8222 (port + 2), and probes go to
// 8223 (port + 3) for hosts .1 to .255, 5 ms apart.
TEST(HostScannerRun, ProbesEveryHostOfTheLocalPrefixPacedByTimers) {
    Rig r;
    EXPECT_TRUE(r.scanner->start());
    EXPECT_EQ(r.memo, QStringList{QStringLiteral("127.0.0.")});  // local prefix appended
    ASSERT_EQ(r.transport.binds, std::vector<quint16>{8222});
    EXPECT_EQ(r.scanner->caption(), QStringLiteral("停止"));
    EXPECT_EQ(r.probes(), 1);  // the first probe goes at once, the rest on timers
    r.tl.runAll();
    ASSERT_EQ(r.probes(), 255);
    for (int i = 0; i < 255; ++i) {
        const auto &s = r.transport.sent[i];
        EXPECT_EQ(s.address, QStringLiteral("127.0.0.%1").arg(i + 1));
        EXPECT_EQ(s.port, 8223);
        EXPECT_EQ(s.at, std::uint64_t(i) * 5);
        EXPECT_EQ(s.bytes, HostScanner::probeDatagram(QStringLiteral("127.0.0.1"), 8222));
    }
    // The last probe goes at 254 × 5 = 1270 ms, then 5 ms more and a 100 ms wait for late replies
    // end the scan at 1375 ms.
    EXPECT_EQ(r.tl.now, 254u * 5 + 5 + 100);
    EXPECT_FALSE(r.scanner->running());
    // The caption changes to the stop label on start and back to the scan label at the end.
    EXPECT_EQ(r.captions, (QStringList{QStringLiteral("停止"), QStringLiteral("扫描")}));
    EXPECT_EQ(r.status, (QStringList{QStringLiteral("扫描投影服务器..."), QStringLiteral("扫描 127.0.0. 网段..."),
                                     QStringLiteral("扫描结束")}));
}

TEST(HostScannerRun, LeadingZerosAreDecimal) {
    Rig r;
    // "127.000.000." counts as the same prefix as the local "127.0.0.", so nothing is appended
    // (memo size stays 1).
    r.memo = QStringList{QStringLiteral("127.000.000.")};  // the local prefix already
    ASSERT_TRUE(r.scanner->start());
    r.tl.runAll();
    EXPECT_EQ(r.memo.size(), 1);
    // Probe index 9 is host 10; the zeros are read as decimal, so the address is 127.0.0.10.
    EXPECT_EQ(r.transport.sent.at(9).address, QStringLiteral("127.0.0.10"));  // not octal 8
    // A reply address with leading zeros is listed in its plain form.
    r.reply("s_hi127.0.0.010|8223");
    EXPECT_EQ(r.scanner->hosts(), QStringList{QStringLiteral("127.0.0.10")});
}

TEST(HostScannerRun, RefusesToStartWithoutAddressOrWithABadPort) {
    Rig r;
    // A blank local address stops the scan before any bind.
    r.local = QStringLiteral("  ");
    EXPECT_FALSE(r.scanner->start());
    EXPECT_EQ(r.status, QStringList{QStringLiteral("未检测到本机IP")});

    // Bad port texts: not a number, 0, empty, negative, too large, and 65533, since 65533 + 3
    // would pass 65535.
    for (const char *bad : {"abc", "0", "65533", "", "-1", "99999999999"}) {
        Rig b;
        b.port = QString::fromLatin1(bad);
        EXPECT_FALSE(b.scanner->start()) << bad;
        EXPECT_EQ(b.status.last(), QStringLiteral("扫描终止")) << bad;
        // Each bad port is rejected before anything is bound.
        EXPECT_TRUE(b.transport.binds.empty()) << bad;
        EXPECT_FALSE(b.scanner->running());
        EXPECT_EQ(b.scanner->caption(), QStringLiteral("扫描"));
    }
    Rig top;
    // 65532 is the highest port text accepted: it binds 65534 and sends to 65535.
    top.port = QStringLiteral("65532");
    EXPECT_TRUE(top.scanner->start());
    EXPECT_EQ(top.transport.binds, std::vector<quint16>{65534});
    EXPECT_EQ(top.transport.sent.front().port, 65535);

    Rig busy;
    // A failed bind also ends the start, with no probe sent.
    busy.transport.bindOk = false;
    EXPECT_FALSE(busy.scanner->start());
    EXPECT_EQ(busy.status.last(), QStringLiteral("扫描终止"));
    EXPECT_EQ(busy.probes(), 0);
}

TEST(HostScannerRun, PortIsTakenOncePerScan) {
    Rig r;
    r.scanner->start();
    // The port text changes 50 ms in; every later probe still uses 8223 and the probe text still
    // names 8222.
    r.tl.advance(50);
    r.port = QStringLiteral("9000");  // edited mid-scan
    r.tl.runAll();
    for (const auto &s : r.transport.sent) EXPECT_EQ(s.port, 8223);
    for (const auto &s : r.transport.sent)
        EXPECT_EQ(s.bytes, HostScanner::probeDatagram(QStringLiteral("127.0.0.1"), 8222));
}

TEST(HostScannerRun, BadPrefixesAreLoggedAndSkipped) {
    Rig r;
    // "127.0.0" has no final dot and the second entry is empty; each gives a bad address when the
    // host number 1 is appended ("127.0.01", "1"). It is logged once and the prefix is skipped.
    r.memo = {QStringLiteral("127.0.0"), QString(), QStringLiteral("127.0.0.")};
    r.scanner->start();
    r.tl.runAll();
    EXPECT_EQ(r.log, (QStringList{QStringLiteral("错误的IP地址：127.0.01"), QStringLiteral("错误的IP地址：1")}));
    EXPECT_EQ(r.probes(), 255);
    EXPECT_EQ(r.memo.size(), 3);  // the local prefix was there already
}

TEST(HostScannerRun, StopEndsTheWholeScanAndNoScanStartsInsideOne) {
    Rig r;
    r.memo = {QStringLiteral("127.0.0."), QStringLiteral("127.0.0."), QStringLiteral("127.0.0.")};
    r.scanner->start();
    // The first prefix ends at 1375 ms, so 1425 ms is about ten probes into the second prefix.
    r.tl.advance(255 * 5 + 100 + 10 * 5);  // into the second prefix
    int before = r.probes();
    EXPECT_GT(before, 255);
    // A second start during a scan returns false and binds nothing new (one bind in all).
    EXPECT_FALSE(r.scanner->start());  // a start inside the scan changes nothing
    EXPECT_EQ(r.transport.binds.size(), 1u);
    // While the caption is the stop label, startOrStop stops the scan.
    r.scanner->startOrStop();  // caption "停止": stop
    EXPECT_FALSE(r.scanner->running());
    EXPECT_EQ(r.scanner->caption(), QStringLiteral("扫描"));
    EXPECT_EQ(r.status.last(), QStringLiteral("扫描结束"));
    r.tl.runAll();
    EXPECT_EQ(r.probes(), before);  // the third prefix is not scanned either
    // No timer is left pending after the stop, so nothing can restart the probing.
    EXPECT_EQ(r.tl.pending(), 0);
}

TEST(HostScannerRun, EndingThePrefixGoesOnWithTheNext) {
    Rig r;
    r.memo = {QStringLiteral("127.0.0."), QStringLiteral("127.0.0.")};
    r.scanner->start();
    // By 20 ms, probes have gone at 0, 5, 10, 15 and 20 ms: five in all.
    r.tl.advance(20);
    // The rest of the first prefix is dropped, and the second prefix is then scanned in full, 5 +
    // 255 probes in all.
    r.scanner->endCurrentPrefix();  // a connection attempt started
    r.tl.runAll();
    EXPECT_EQ(r.probes(), 5 + 255);
    EXPECT_EQ(r.status.last(), QStringLiteral("扫描结束"));
}

TEST(HostScannerReply, ListsValidRepliesOnce) {
    Rig r;
    r.scanner->start();
    r.reply("s_hi  127.0.0.5  | 8223 ");
    r.reply("s_hi127.0.0.5|8223");
    r.reply("s_hi127.0.0.300|8223");   // not an address
    r.reply("s_hi127.0.0.7");          // no separator
    r.reply("S_HI127.0.0.8|8223");     // wrong word
    r.reply("s_hi|8223");
    r.scanner->handleDatagram("s_hi127.0.0.9|1" + QByteArray(300, 'x'));  // long, no NUL
    // Only the text before the first NUL counts, so .6 is listed and .4 after it is not.
    QByteArray tail = QByteArray("s_hi127.0.0.6|8223") + QByteArray(1, '\0') + "s_hi127.0.0.4|1";
    r.scanner->handleDatagram(tail);
    // Rows are numbered from 1 in the order of first arrival.
    ASSERT_EQ(r.rows.size(), 3);
    EXPECT_EQ(r.rows[0], qMakePair(1, QStringLiteral("127.0.0.5")));
    EXPECT_EQ(r.rows[1], qMakePair(2, QStringLiteral("127.0.0.9")));
    EXPECT_EQ(r.rows[2], qMakePair(3, QStringLiteral("127.0.0.6")));
    // All eight datagrams are logged, the rejected ones included.
    EXPECT_EQ(r.datagrams.size(), 8);
    EXPECT_EQ(r.datagrams[0], QStringLiteral("收到：s_hi  127.0.0.5  | 8223 "));
    // The log line is the three-character prefix plus the 255 bytes read.
    EXPECT_EQ(r.datagrams[6].size(), 3 + 255);  // only the first 255 bytes are read

    // A new scan empties the list.
    r.scanner->stop();
    r.scanner->start();
    EXPECT_TRUE(r.rows.isEmpty());
    EXPECT_TRUE(r.scanner->hosts().isEmpty());
}

TEST(HostScannerReply, TheListIsBounded) {
    Rig r;
    r.scanner->start();
    for (int i = 1; i <= HostScanner::kMaxHosts + 5; ++i)
        r.reply("s_hi127.0." + QByteArray::number(i / 256) + "." + QByteArray::number(i % 256) + "|1");
    EXPECT_EQ(r.rows.size(), HostScanner::kMaxHosts);
    EXPECT_EQ(r.scanner->hosts().size(), HostScanner::kMaxHosts);
}

TEST(HostScannerReply, AutoConnectsTheFirstNewHostOnlyWhileNotConnected) {
    Rig r;
    r.autoConnect = true;
    r.scanner->start();
    // The first new host emits autoConnectAddress at once, while autoConnectRequested follows only
    // after a 100 ms timer.
    r.reply("s_hi127.0.0.5|8223");
    EXPECT_EQ(r.connectAddr, QStringList{QStringLiteral("127.0.0.5")});
    EXPECT_EQ(r.status.last(), QStringLiteral("扫描后自动连接"));
    EXPECT_TRUE(r.connectReq.isEmpty());
    r.tl.advance(99);
    EXPECT_TRUE(r.connectReq.isEmpty());
    r.tl.advance(1);
    EXPECT_EQ(r.connectReq, QStringList{QStringLiteral("127.0.0.5")});
    // After one request, a second new host is only listed.
    r.reply("s_hi127.0.0.6|8223");  // listed only
    r.tl.advance(200);
    EXPECT_EQ(r.connectReq.size(), 1);
    EXPECT_EQ(r.rows.size(), 2);

    // Connected: a reply never cuts the session, and the arming stays.
    Rig c;
    c.autoConnect = true;
    c.connected = true;
    c.scanner->start();
    c.reply("s_hi127.0.0.5|8223");
    // While connected, replies are listed but no connection is started, and the scanner stays
    // armed for a later host.
    c.tl.advance(300);
    EXPECT_TRUE(c.connectAddr.isEmpty());
    EXPECT_TRUE(c.connectReq.isEmpty());
    EXPECT_TRUE(c.scanner->autoConnectArmed());
    c.connected = false;
    // Once disconnected, the next new host triggers the connection 100 ms later.
    c.reply("s_hi127.0.0.6|8223");
    c.tl.advance(100);
    EXPECT_EQ(c.connectReq, QStringList{QStringLiteral("127.0.0.6")});

    // Connected within the 100 ms: the request is dropped.
    Rig d;
    d.autoConnect = true;
    d.scanner->start();
    d.reply("s_hi127.0.0.5|8223");
    // The connection state is checked again when the 100 ms timer fires, so becoming connected in
    // between drops the request.
    d.connected = true;
    d.tl.advance(100);
    EXPECT_TRUE(d.connectReq.isEmpty());

    // Box unticked: listed, nothing else.
    Rig u;
    u.scanner->start();
    u.reply("s_hi127.0.0.5|8223");
    u.tl.advance(200);
    EXPECT_TRUE(u.connectAddr.isEmpty());
    EXPECT_TRUE(u.connectReq.isEmpty());
}

// Real UDP on loopback: two responders (127.0.0.1 and 127.0.0.2) answer to the
// address and port named in the probe.
namespace {
// Finds a base port so that base + 2, where the scanner binds, was just free, and base + 3, for
// the responders, can be bound. Both test sockets close on return, which frees the ports again. p
// must be at least 3 for base to be 1 or more, and at most 65533 so that base + 3 fits. It gives 0
// after 50 failed attempts.
quint16 freeScanBase() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        QUdpSocket a;
        if (!a.bind(QHostAddress::AnyIPv4, 0)) continue;
        quint16 p = a.localPort();
        if (p < 3 || p > 65533) continue;
        quint16 base = quint16(p - 2);
        QUdpSocket b;
        if (!b.bind(QHostAddress::AnyIPv4, quint16(base + 3))) continue;
        return base;
    }
    return 0;
}
}  // namespace

TEST(HostScannerSockets, FindsLoopbackResponders) {
    quint16 base = freeScanBase();
    ASSERT_NE(base, 0);
    std::vector<std::unique_ptr<QUdpSocket>> responders;
    QStringList probesSeen;
    for (const char *addr : {"127.0.0.1", "127.0.0.2"}) {
        auto s = std::make_unique<QUdpSocket>();
        ASSERT_TRUE(s->bind(QHostAddress(QString::fromLatin1(addr)), quint16(base + 3)));
        QUdpSocket *raw = s.get();
        QString me = QString::fromLatin1(addr);
        // Each responder reads the address and port named in the probe and replies there with
        // "s_hi", its own address, "|", base + 3 and a NUL.
        QObject::connect(raw, &QUdpSocket::readyRead, [raw, me, base, &probesSeen] {
            while (raw->hasPendingDatagrams()) {
                QNetworkDatagram d = raw->receiveDatagram();
                // Only the text before the first NUL is kept, the same rule the scanner applies.
                QByteArray text = d.data().left(d.data().indexOf('\0'));
                probesSeen << QString::fromLatin1(text);
                EXPECT_EQ(d.data().size(), 25);
                QByteArray rest = text.mid(4);
                QByteArray to = rest.left(rest.indexOf('|'));
                quint16 port = rest.mid(rest.indexOf('|') + 1).toUShort();
                ASSERT_TRUE(to.startsWith("127.0.0."));
                raw->writeDatagram("s_hi" + me.toLatin1() + "|" + QByteArray::number(base + 3) + '\0',
                                   QHostAddress(QString::fromLatin1(to)), port);
            }
        });
        responders.push_back(std::move(s));
    }

    // The real UDP transport and Qt one-shot timers, so this scan takes real time.
    pad::UdpScanTransport transport;
    HostScanner::Env h;
    h.localAddress = [] { return QStringLiteral("127.0.0.1"); };
    h.prefixList = [] { return QStringList{QStringLiteral("127.0.0.")}; };
    h.controlPortText = [base] { return QString::number(base); };
    h.autoConnectEnabled = [] { return true; };
    h.isConnected = [] { return false; };
    HostScanner scanner(&transport, h, pad::qtOneShotFactory());
    QSignalSpy done(&scanner, &HostScanner::finished);
    QSignalSpy req(&scanner, &HostScanner::autoConnectRequested);
    ASSERT_TRUE(scanner.start());
    // The scanner binds the control port plus 2.
    EXPECT_EQ(transport.boundPort(), base + 2);
    kvtest::spinUntil([&] { return !done.isEmpty(); });
    ASSERT_EQ(done.size(), 1);
    QStringList hosts = scanner.hosts();
    hosts.sort();
    EXPECT_EQ(hosts, (QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")}));
    // Two hosts answer, but only one automatic connection is requested.
    ASSERT_EQ(req.size(), 1);
    // Only .1 and .2 have a socket bound, so only two probes are received.
    EXPECT_EQ(probesSeen.size(), 2);
    EXPECT_EQ(probesSeen.value(0), QStringLiteral("c_hi127.0.0.1|%1").arg(base + 2));
    // The endpoint stays bound: a late reply is still listed.
    QUdpSocket late;
    late.writeDatagram(QByteArray("s_hi127.0.0.3|1") + '\0', QHostAddress::LocalHost, quint16(base + 2));
    kvtest::spinUntil([&] { return scanner.hosts().size() >= 3; }, 3000);
    EXPECT_TRUE(scanner.hosts().contains(QStringLiteral("127.0.0.3")));
    // A burst is taken a few datagrams per wake-up, then the rest.
    QSignalSpy got(&transport, &pad::ScanTransport::datagramReceived);
    // These 100 datagrams are not valid replies; datagramReceived counts each one that is read.
    for (int i = 0; i < 100; ++i) late.writeDatagram("x", QHostAddress::LocalHost, quint16(base + 2));
    QThread::msleep(50);
    QCoreApplication::processEvents();
    // After one event pass, no more than two wake-ups' worth have been read, so the transport
    // reads at most kDatagramsPerTurn per wake-up.
    EXPECT_LE(got.size(), 2 * pad::UdpScanTransport::kDatagramsPerTurn);
    kvtest::spinUntil([&] { return got.size() >= 100; }, 3000);
    EXPECT_EQ(got.size(), 100);
}

TEST(ForcedLocalAddress, EnvironmentPinsTheAddressBothProgramsReport) {
    // KV_LOCAL_IPV4 is trimmed and then used as the local address; a value that is not an address
    // is ignored, and the variable is unset afterwards.
    qputenv("KV_LOCAL_IPV4", " 127.0.0.1 ");
    EXPECT_EQ(platform::InterfaceAddress().localIPv4(), QStringLiteral("127.0.0.1"));
    qputenv("KV_LOCAL_IPV4", "127.0.0.300");  // not an address: ignored
    EXPECT_NE(platform::InterfaceAddress().localIPv4(), QStringLiteral("127.0.0.300"));
    qunsetenv("KV_LOCAL_IPV4");
}
