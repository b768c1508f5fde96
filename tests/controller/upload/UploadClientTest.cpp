// Listing and upload against a scripted host on 127.0.0.1 over real sockets.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "controller/client/ControlClient.h"
#include "tests/support/SocketLineChannel.h"
#include "platform/SystemServices.h"
#include "controller/client/FileListClient.h"
#include "tests/support/ManualTimers.h"
#include "controller/client/UploadClient.h"
#include "tests/controller/upload/ScriptedUploadHost.h"
#include "tests/support/Files.h"
#include "tests/support/Wait.h"

using pad::UploadClient;

namespace {

using kvtest::randomBytes;
using kvtest::spinUntil;

// Each test gets a private temp folder, a scripted host and one control channel shared by the list
// and upload clients. Every signal is appended to a list, so tests can compare whole sequences in
// order.
struct Rig {
    QTemporaryDir dir;
    ScriptedUploadHost host;
    pad::SocketLineChannel channel;
    // This member is built from &channel, so it must stay declared after channel, because members
    // are initialised in declaration order.
    pad::FileListClient list{&channel};
    // It is held by pointer because it can only be built in the constructor body, once the timer
    // factory argument is known.
    std::unique_ptr<UploadClient> upload;
    QStringList status, boxes, listStatus;
    QList<int> progress;
    QList<bool> shown;
    QList<bool> results;
    int refreshes = 0;
    int starts = 0;

    // The default gives real Qt one-shot timers. Timeout tests pass a ManualTimeline factory
    // instead, so they can move time forward by hand.
    explicit Rig(pad::OneShotFactory timers = pad::qtOneShotFactory()) {
        upload = std::make_unique<UploadClient>(&channel, std::move(timers));
        // The file list sees each line first, and the upload sees only the lines the list returns
        // false for. For example, "s_name" is refused by the list, so it reaches the upload.
        QObject::connect(&channel, &pad::SocketLineChannel::lineReceived, [this](const QByteArray &l) {
            if (!list.handleLine(l)) upload->handleLine(l);
        });
        // In this rig only the upload gets unterminated replies, so a trailing "s_busylist" never
        // reaches the list here.
        QObject::connect(&channel, &pad::SocketLineChannel::unterminatedReply,
                         [this](const QByteArray &w) { upload->handleUnterminated(w); });
        auto *u = upload.get();
        QObject::connect(u, &UploadClient::statusText, [this](const QString &t) { status << t; });
        QObject::connect(u, &UploadClient::messageBox, [this](const QString &t) { boxes << t; });
        QObject::connect(u, &UploadClient::progressChanged, [this](int p) { progress << p; });
        QObject::connect(u, &UploadClient::progressVisible, [this](bool s) { shown << s; });
        QObject::connect(u, &UploadClient::finished, [this](bool ok) { results << ok; });
        QObject::connect(u, &UploadClient::started, [this] { ++starts; });
        // Each refresh request sends "c_list" straight away, and the counter lets tests wait until
        // an upload has reached its very last step.
        QObject::connect(u, &UploadClient::listRefreshWanted, [this] {
            ++refreshes;
            list.refresh();
        });
        QObject::connect(&list, &pad::FileListClient::statusText, [this](const QString &t) { listStatus << t; });
    }
    // This returns false without connecting if the host cannot listen. Otherwise it spins the
    // event loop until the channel reports open, or spinUntil gives up.
    bool connect() {
        if (!host.listen()) return false;
        channel.connectToHost(QStringLiteral("127.0.0.1"), host.port());
        return spinUntil([this] { return channel.isOpen(); });
    }
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. A failed write is recorded, and the path is still returned.
    QString makeFile(const QString &name, const QByteArray &content) {
        QString path = dir.filePath(name);
        EXPECT_TRUE(kvtest::writeFile(path, content)) << path.toStdString();
        return path;
    }
};

}  // namespace

TEST(UploadClient, SendsPacedChunksAndOverOnlyAfterTheLastAck) {
    Rig r;
    ASSERT_TRUE(r.connect());
    r.host.files = {"a.ppt", "2500.ppt"};
    QByteArray content = randomBytes(2500);
    QString path = r.makeFile(QStringLiteral("2500.ppt"), content);
    // The spaces around the path are trimmed before use, since the host receives plain
    // "c_filename2500.ppt".
    ASSERT_TRUE(r.upload->start(QStringLiteral("  ") + path + QStringLiteral(" ")));
    EXPECT_EQ(r.starts, 1);
    // This waits for both conditions, because the refresh fires before the listing has finished
    // arriving.
    ASSERT_TRUE(spinUntil([&] { return r.refreshes == 1 && r.list.names().size() == 2; }));

    EXPECT_EQ(r.host.data, content);
    EXPECT_EQ(r.host.received.mid(0, 4),
              (QList<QByteArray>{"c_up", "c_filename2500.ppt", "c_len2500", "c_over"}));
    // A value of 2500 means every data byte had arrived before "c_over" was read.
    EXPECT_EQ(r.host.dataAtOver, 2500);
    // At most one 1024-byte chunk is ever unacknowledged, so each chunk waits for the previous
    // acknowledgement.
    EXPECT_LE(r.host.maxUnacked, 1024);
    // The 2500 bytes go as chunks of 1024, 1024 and 452. The values match 1024/2500 = 40.96 and
    // 2048/2500 = 81.92, truncated, and no value follows the final chunk.
    EXPECT_EQ(r.progress, (QList<int>{0, 40, 81}));
    EXPECT_EQ(r.shown, (QList<bool>{true, false}));
    // The empty string is emitted first and clears any earlier status, before the in-progress and
    // done texts.
    EXPECT_EQ(r.status, (QStringList{QString(), QStringLiteral("文件上传中......"), QStringLiteral("文件上传完成")}));
    EXPECT_EQ(r.results, QList<bool>{true});
    EXPECT_FALSE(r.upload->fileOpen());
    EXPECT_EQ(r.upload->stage(), UploadClient::Stage::Idle);
    // The order on the wire: last ack, then "c_over"; the data connection
    // closes once the host had time for "c_over", and only then the list is
    // pulled, so the two lines never share a read.
    QStringList ev = r.host.events;
    // indexOf gives -1 for a missing event. The ASSERT covers ack3, and a missing "c_over" makes
    // the EXPECT_LT below fail.
    qsizetype ack3 = ev.indexOf(QStringLiteral("ack 3")), over = ev.indexOf(QStringLiteral("line c_over"));
    ASSERT_GE(ack3, 0);
    EXPECT_LT(ack3, over);
    // The 50 ms margin absorbs timer slack on a loaded machine.
    EXPECT_GE(r.host.timeOf(QStringLiteral("line c_list")) - r.host.timeOf(QStringLiteral("line c_over")),
              UploadClient::kCloseDelayMs - 50);
    ASSERT_TRUE(spinUntil([&] { return r.host.events.contains(QStringLiteral("data closed")); }));
    EXPECT_GE(r.host.timeOf(QStringLiteral("data closed")) - r.host.timeOf(QStringLiteral("line c_over")),
              UploadClient::kCloseDelayMs - 50);
    // The listing ends through the host's lone "s_busylist", which shows nothing.
    EXPECT_EQ(r.list.names(), (QStringList{QStringLiteral("a.ppt"), QStringLiteral("2500.ppt")}));
    // After "c_list", one "c_nextlist" is sent per listed name: two names give two.
    EXPECT_EQ(r.host.received.mid(4), (QList<QByteArray>{"c_list", "c_nextlist", "c_nextlist"}));
    // The lone busy word ends the listing silently, so no list status text appears.
    EXPECT_TRUE(r.listStatus.isEmpty());
}

TEST(UploadClient, ChunkBoundariesAndEmptyFile) {
    Rig r;
    ASSERT_TRUE(r.connect());
    QByteArray k = randomBytes(1024);
    // Exactly 1024 bytes is one full chunk with no tail, so the host counts a single ack.
    ASSERT_TRUE(r.upload->start(r.makeFile(QStringLiteral("k.ppt"), k)));
    ASSERT_TRUE(spinUntil([&] { return r.refreshes == 1 && r.host.received.contains("c_list"); }));
    EXPECT_EQ(r.host.data, k);
    EXPECT_EQ(r.host.acks, 1);
    EXPECT_EQ(r.progress, QList<int>{0});  // the one chunk is the last: the bar never moves

    // Only the host logs are cleared. The rig's counters keep running, which is why the next wait
    // is for a second refresh.
    r.host.received.clear();
    r.host.events.clear();
    // A zero-length file opens no data connection: "c_over" follows "c_len0" directly.
    ASSERT_TRUE(r.upload->start(r.makeFile(QStringLiteral("empty.ppt"), {})));
    ASSERT_TRUE(spinUntil([&] { return r.refreshes == 2 && r.host.received.contains("c_list"); }));
    EXPECT_EQ(r.host.received,
              (QList<QByteArray>{"c_up", "c_filenameempty.ppt", "c_len0", "c_over", "c_list"}));
    EXPECT_FALSE(r.host.events.contains(QStringLiteral("data open")));
    EXPECT_EQ(r.results, (QList<bool>{true, true}));
    EXPECT_FALSE(r.upload->fileOpen());
}

TEST(UploadClient, SplitAndDoubledNextLines) {
    // A fresh Rig per mode keeps state from one host behaviour out of the other.
    for (auto mode : {ScriptedUploadHost::NextMode::Split, ScriptedUploadHost::NextMode::DoubleFirst}) {
        Rig r;
        r.host.nextMode = mode;
        ASSERT_TRUE(r.connect());
        // 5 * 1024 + 7 = 5127 bytes: five full chunks and a 7-byte tail, so the last chunk is
        // short.
        QByteArray content = randomBytes(5 * 1024 + 7);
        ASSERT_TRUE(r.upload->start(r.makeFile(QStringLiteral("s.ppt"), content)));
        // This waits for the result and for the host's record of the data size at "c_over", since
        // either may come first.
        ASSERT_TRUE(spinUntil([&] { return !r.results.isEmpty() && r.host.dataAtOver >= 0; }));
        EXPECT_EQ(r.results, QList<bool>{true});
        EXPECT_EQ(r.host.data, content);
        EXPECT_EQ(r.host.dataAtOver, content.size());
        // Two "s_next" in one read still release only one chunk.
        EXPECT_LE(r.host.maxUnacked, 1024);
    }
}

TEST(UploadClient, RefusedNamesAndMissingFilesSendNothing) {
    Rig r;
    ASSERT_TRUE(r.connect());
    // A missing file fails before anything is sent, and a message box names the full path.
    EXPECT_FALSE(r.upload->start(r.dir.filePath(QStringLiteral("nothere.ppt"))));
    EXPECT_EQ(r.boxes, QStringList{QStringLiteral("文件没找到，") + r.dir.filePath(QStringLiteral("nothere.ppt"))});
    EXPECT_FALSE(r.upload->start(r.dir.path()));  // a folder is no file

    // A newline or carriage return would end a control line early, and the emoji has no GBK form.
    // Each of these is refused with a status text naming the file.
    for (const QString &name : {QStringLiteral("a\nb.ppt"), QStringLiteral("a\rb.ppt"),
                                QStringLiteral("smile\U0001F600.ppt")}) {
        r.status.clear();
        QString path = r.makeFile(name, "x");
        ASSERT_TRUE(QFile::exists(path));
        EXPECT_FALSE(r.upload->start(path));
        EXPECT_EQ(r.status.last(), QStringLiteral("文件名含有无法上传的字符：") + name);
    }
    // A GBK name travels as GBK.
    QByteArray content = randomBytes(3000);
    ASSERT_TRUE(r.upload->start(r.makeFile(QStringLiteral("演示.ppt"), content)));
    ASSERT_TRUE(spinUntil([&] { return !r.results.isEmpty(); }));
    // A predicate that never holds just runs the event loop for 50 ms, so late host lines can
    // arrive before the checks.
    spinUntil([] { return false; }, 50);
    ASSERT_FALSE(r.host.received.isEmpty());
    EXPECT_EQ(r.host.received.value(1), QByteArray("c_filename\xd1\xdd\xca\xbe.ppt"));
    EXPECT_EQ(r.host.data, content);
    // Still 1: none of the refused starts above emitted started.
    EXPECT_EQ(r.starts, 1);
}

// Each block builds its own Rig, so one failure cannot leave a file or timer behind for the next.
TEST(UploadClient, EveryFailureReleasesFileAndProgress) {
    {  // the data port refuses
        Rig r;
        ASSERT_TRUE(r.connect());
        // The data port is closed before start, so connecting the data connection fails.
        r.host.closeDataPort();
        ASSERT_TRUE(r.upload->start(r.makeFile(QStringLiteral("f.ppt"), randomBytes(4000))));
        ASSERT_TRUE(spinUntil([&] { return !r.results.isEmpty(); }));
        EXPECT_EQ(r.results, QList<bool>{false});
        EXPECT_EQ(r.status.last(), QStringLiteral("文件上传失败"));
        EXPECT_EQ(r.shown, (QList<bool>{true, false}));
        EXPECT_FALSE(r.upload->fileOpen());
        EXPECT_FALSE(r.host.received.contains("c_over"));
    }
    {  // the host drops the data connection mid-way
        Rig r;
        // This is set before connecting, so the host drops the data connection partway through the
        // ten chunks of the 10000-byte file.
        r.host.closeDataAfterAcks = 2;
        ASSERT_TRUE(r.connect());
        ASSERT_TRUE(r.upload->start(r.makeFile(QStringLiteral("f.ppt"), randomBytes(10000))));
        ASSERT_TRUE(spinUntil([&] { return !r.results.isEmpty(); }));
        EXPECT_EQ(r.results, QList<bool>{false});
        EXPECT_EQ(r.shown, (QList<bool>{true, false}));
        EXPECT_FALSE(r.upload->fileOpen());
        EXPECT_FALSE(r.host.received.contains("c_over"));
    }
    {  // the file vanished before "s_len"
        Rig r;
        ASSERT_TRUE(r.connect());
        QString path = r.makeFile(QStringLiteral("gone.ppt"), "abc");
        // Qt calls slots in the order they were connected. This one runs after the rig's handler
        // has already passed "s_name" to the upload.
        QObject::connect(&r.channel, &pad::SocketLineChannel::lineReceived, [&](const QByteArray &l) {
            if (l == "s_name") QFile::remove(path);  // runs after the upload sent its name
        });
        ASSERT_TRUE(r.upload->start(path));
        ASSERT_TRUE(spinUntil([&] { return !r.results.isEmpty(); }));
        EXPECT_EQ(r.results, QList<bool>{false});
        EXPECT_EQ(r.status.last(), QStringLiteral("文件上传失败"));
        // Without the file, the length line is never sent.
        EXPECT_FALSE(r.host.received.contains("c_len3"));
    }
    {  // the host refuses the slot: nothing held, nothing shown
        Rig r;
        r.host.refuseUpload = true;
        ASSERT_TRUE(r.connect());
        ASSERT_TRUE(r.upload->start(r.makeFile(QStringLiteral("f.ppt"), "abc")));
        // A refusal is awaited through the stage, because it emits no progress and perhaps no
        // result.
        ASSERT_TRUE(spinUntil([&] { return r.upload->stage() == UploadClient::Stage::Idle; }));
        EXPECT_TRUE(r.shown.isEmpty());
        EXPECT_EQ(r.host.received, QList<QByteArray>{"c_up"});
    }
}

TEST(UploadClient, DataConnectionThatNeverComesUpTimesOut) {
    pad::ManualTimeline tl;
    Rig r(tl.factory());
    // The host never answers the length, so the upload stays in AwaitFile until the test hands it
    // "s_file".
    r.host.answerLen = false;
    ASSERT_TRUE(r.connect());
    QString path = r.makeFile(QStringLiteral("t.ppt"), randomBytes(2000));
    ASSERT_TRUE(r.upload->start(path));
    ASSERT_TRUE(spinUntil([&] { return r.upload->stage() == UploadClient::Stage::AwaitFile; }));
    // Deliver "s_file" by hand and let the timeout expire before the event
    // loop can complete the connect.
    r.upload->handleLine("s_file");
    ASSERT_EQ(r.upload->stage(), UploadClient::Stage::Connecting);
    // One millisecond short of the limit it is still Connecting. The next millisecond reaches the
    // limit exactly and ends the upload.
    tl.advance(UploadClient::kConnectTimeoutMs - 1);
    EXPECT_EQ(r.upload->stage(), UploadClient::Stage::Connecting);
    tl.advance(1);
    EXPECT_EQ(r.upload->stage(), UploadClient::Stage::Idle);
    EXPECT_EQ(r.results, QList<bool>{false});
    EXPECT_FALSE(r.upload->fileOpen());
    EXPECT_EQ(r.shown.last(), false);
}

TEST(UploadClient, HostThatStopsAnsweringEndsTheUploadAfterThirtySeconds) {
    pad::ManualTimeline tl;
    Rig r(tl.factory());
    // From this point the host withholds acknowledgements, so the upload stalls with a chunk
    // outstanding.
    r.host.holdAcksAfter = 2;
    ASSERT_TRUE(r.connect());
    int moves = 0;
    QObject::connect(r.upload.get(), &UploadClient::activity, [&] { ++moves; });
    ASSERT_TRUE(r.upload->start(r.makeFile(QStringLiteral("slow.ppt"), randomBytes(10000))));
    ASSERT_TRUE(spinUntil([&] { return r.host.acks == 3; }));  // the third chunk is never acknowledged
    // One watch step short of the stall limit the upload still runs. The activity signal must
    // already have fired at least once.
    tl.advance(UploadClient::kStallLimitMs - UploadClient::kWatchStepMs);
    EXPECT_EQ(r.upload->stage(), UploadClient::Stage::Sending);
    EXPECT_GT(moves, 0);
    // Two more watch steps carry the time past the limit, so the watch ends the upload.
    tl.advance(2 * UploadClient::kWatchStepMs);
    EXPECT_EQ(r.upload->stage(), UploadClient::Stage::Idle);
    EXPECT_FALSE(r.upload->fileOpen());
    EXPECT_EQ(r.results, QList<bool>{false});
    EXPECT_EQ(r.shown, (QList<bool>{true, false}));
    EXPECT_EQ(r.status.last(), QStringLiteral("文件上传失败"));
}

TEST(UploadClient, SizesAreSixtyFourBit) {
    Rig r;
    ASSERT_TRUE(r.connect());
    QString path = r.dir.filePath(QStringLiteral("big.ppt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 5LL << 30 is 5368709120 bytes, more than 32-bit types can hold. The file is sparse, so
        // it takes no real disk space.
        ASSERT_TRUE(f.resize(5LL << 30));  // sparse
    }
    ASSERT_TRUE(r.upload->start(path));
    // Three acks show sending has begun, then the test aborts instead of waiting for 5 GiB.
    ASSERT_TRUE(spinUntil([&] { return r.host.acks >= 3; }));
    EXPECT_EQ(r.host.announced, 5LL << 30);
    EXPECT_EQ(r.upload->total(), 5LL << 30);
    r.upload->abort();  // the control connection went away
    EXPECT_FALSE(r.upload->fileOpen());
    EXPECT_EQ(r.shown.last(), false);
    EXPECT_EQ(r.upload->stage(), UploadClient::Stage::Idle);
}

namespace {
// A socket-free channel for the list tests: it is always open and only records each line sent.
struct RecordingChannel : pad::ControlLineChannel {
    void sendLine(const QByteArray &l) override { sent << l; }
    bool isOpen() const override { return true; }
    QString peerAddress() const override { return QStringLiteral("127.0.0.1"); }
    quint16 peerPort() const override { return 1; }
    QList<QByteArray> sent;
};
}  // namespace

TEST(FileListClient, PullsNameByName) {
    RecordingChannel ch;
    pad::FileListClient list(&ch);
    QStringList status;
    int cleared = 0;
    QObject::connect(&list, &pad::FileListClient::statusText, [&](const QString &t) { status << t; });
    QObject::connect(&list, &pad::FileListClient::cleared, [&] { ++cleared; });
    list.refresh();
    EXPECT_EQ(ch.sent, QList<QByteArray>{"c_list"});
    // The list decodes the GBK bytes into a QString name.
    EXPECT_TRUE(list.handleLine("s_list\xd1\xdd.ppt"));
    EXPECT_TRUE(list.handleLine("s_list"));  // an empty name is still an item
    // Surrounding spaces are kept as part of the name.
    EXPECT_TRUE(list.handleLine("s_list b.ppt "));
    EXPECT_EQ(ch.sent, (QList<QByteArray>{"c_list", "c_nextlist", "c_nextlist", "c_nextlist"}));
    EXPECT_EQ(list.names(), (QStringList{QStringLiteral("演.ppt"), QString(), QStringLiteral(" b.ppt ")}));
    // False here means that, in the rig, this line goes on to the upload.
    EXPECT_FALSE(list.handleLine("s_name"));
    EXPECT_TRUE(status.isEmpty());
    EXPECT_TRUE(list.handleLine("s_busylists_name"));  // glued: the busy word is what shows
    EXPECT_EQ(status, QStringList{QStringLiteral("投影端文件列表服务正忙")});
    // Refresh clears the names, and cleared fires once per refresh, so twice in all.
    list.refresh();
    EXPECT_TRUE(list.names().isEmpty());
    EXPECT_EQ(cleared, 2);
}

TEST(FileListClient, NamesOnlyWhenAskedAndBounded) {
    RecordingChannel ch;
    pad::FileListClient list(&ch);
    // An unrequested item is accepted but neither stored nor answered.
    EXPECT_TRUE(list.handleLine("s_lista.ppt"));  // nobody asked
    EXPECT_TRUE(list.names().isEmpty());
    EXPECT_TRUE(ch.sent.isEmpty());
    list.refresh();
    list.handleLine("s_list" + QByteArray(300, 'x'));  // no file name: not listed
    for (int i = 0; i < pad::FileListClient::kMaxNames + 5; ++i) list.handleLine("s_list" + QByteArray::number(i));
    EXPECT_EQ(list.names().size(), pad::FileListClient::kMaxNames);
    // After the refresh, kMaxNames + 6 lines arrive, yet only kMaxNames names are kept and
    // kMaxNames lines follow "c_list".
    EXPECT_EQ(ch.sent.size(), pad::FileListClient::kMaxNames + 1);  // "c_list", then one "c_nextlist" per line
    list.refresh();
    list.handleLine("s_lista.ppt");
    // A line arriving after the unterminated busy word is ignored, because the listing has already
    // ended.
    list.handleUnterminated("s_busylist");  // the end of the listing
    list.handleLine("s_listb.ppt");
    EXPECT_EQ(list.names(), QStringList{QStringLiteral("a.ppt")});
}

TEST(ControlChannel, UnterminatedRepliesAreNeitherLostNorGlued) {
    ScriptedUploadHost host;
    ASSERT_TRUE(host.listen());
    pad::SocketLineChannel channel;
    channel.connectToHost(QStringLiteral("127.0.0.1"), host.port());
    ASSERT_TRUE(spinUntil([&] { return channel.isOpen(); }));
    QList<QByteArray> lines, words;
    QObject::connect(&channel, &pad::SocketLineChannel::lineReceived, [&](const QByteArray &l) { lines << l; });
    QObject::connect(&channel, &pad::SocketLineChannel::unterminatedReply, [&](const QByteArray &w) { words << w; });
    ASSERT_TRUE(spinUntil([&] { return host.hasControl(); }));
    // A lone word with no CRLF still arrives, as an unterminated reply.
    host.send("s_busylist");
    ASSERT_TRUE(spinUntil([&] { return words.size() == 1; }));
    // The busy word glued before a line is split off, and the trailing "s_li" is held until its
    // CRLF arrives.
    host.send("s_busylists_list\xd1\xdd.ppt\r\ns_li");
    ASSERT_TRUE(spinUntil([&] { return lines.size() == 1; }));
    // "st" completes "s_list" with an empty name. The last "s_agree" has no CRLF and comes out as
    // a word.
    host.send("st\r\ns_agree\r\ns_agree");
    ASSERT_TRUE(spinUntil([&] { return lines.size() == 3 && words.size() == 3; }));
    EXPECT_EQ(words, (QList<QByteArray>{"s_busylist", "s_busylist", "s_agree"}));
    EXPECT_EQ(lines, (QList<QByteArray>{"s_list\xd1\xdd.ppt", "s_list", "s_agree"}));
    channel.sendLine("c_idle");
    ASSERT_TRUE(spinUntil([&] { return !host.received.isEmpty(); }));
    EXPECT_EQ(host.received, QList<QByteArray>{"c_idle"});
    channel.close();
    // Nothing reaches the host after close.
    channel.sendLine("c_list");  // closed: nothing goes out
    EXPECT_FALSE(channel.isOpen());
}

TEST(ControlChannel, TheProgramsClientDropsOnlyTheGluedWord) {
    ScriptedUploadHost host;
    ASSERT_TRUE(host.listen());
    pad::ControlClient client(std::make_shared<platform::SystemClock>());
    QList<QByteArray> unhandled;
    QList<pad::ControlClient::Reply> replies;
    QObject::connect(&client, &pad::ControlClient::unhandledReply, [&](const QByteArray &l) { unhandled << l; });
    QObject::connect(&client, &pad::ControlClient::reply,
                     [&](pad::ControlClient::Reply r, const QByteArray &) { replies << r; });
    ASSERT_EQ(client.connectAndLogin(QStringLiteral("127.0.0.1"), host.port(), "tuvop", "tuvop"),
              pad::ControlClient::ConnectResult::LoginSent);
    ASSERT_TRUE(spinUntil([&] { return replies.contains(pad::ControlClient::Reply::Ok); }));  // the login
    replies.clear();
    // The end of a listing, then the answer to "c_up", in one read.
    host.send("s_busylists_name\r\n");
    ASSERT_TRUE(spinUntil([&] { return !unhandled.isEmpty(); }));
    EXPECT_EQ(unhandled, QList<QByteArray>{"s_name"});
    // "s_agree" glued to more text is not an agreement, so the reply comes out as Other.
    host.send("s_agrees_other\r\n");
    ASSERT_TRUE(spinUntil([&] { return !replies.isEmpty(); }));
    EXPECT_EQ(replies, QList<pad::ControlClient::Reply>{pad::ControlClient::Reply::Other});
}
