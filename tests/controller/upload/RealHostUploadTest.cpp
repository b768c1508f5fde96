// The controller's list and upload clients against the real host service on
// 127.0.0.1: a few MiB arrive byte for byte and show in the next listing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>

#include "tests/support/SocketLineChannel.h"
#include "controller/client/FileListClient.h"
#include "controller/client/UploadClient.h"
#include "host/protocol/HostService.h"
#include "host/protocol/HostUi.h"
#include "host/protocol/ServiceListeners.h"
#include "tests/support/Fakes.h"
#include "tests/support/Files.h"
#include "tests/support/Ports.h"
#include "tests/support/RecordingHostUi.h"
#include "tests/support/Wait.h"

namespace {

using kvtest::randomBytes;
using kvtest::spinUntil;

// shared is the host's folder and local holds the source files. The service listens on a block of
// free ports, and one line channel carries both clients' traffic, with the host's replies routed
// to them.
struct RealHost : ::testing::Test {
    QTemporaryDir shared, local;
    platform::FakeServices fakes;
    kvtest::RecordingHostUi ui;
    host::ServiceListeners listeners;
    std::unique_ptr<host::HostService> service;
    pad::SocketLineChannel channel;
    pad::FileListClient list{&channel};
    pad::UploadClient upload{&channel, pad::qtOneShotFactory()};
    QList<QByteArray> other;
    QList<bool> results;
    int port = 0;

    void SetUp() override {
        ui.folder = shared.path();
        service = std::make_unique<host::HostService>(listeners, fakes.services(), ui);
        port = kvtest::startOnFreeBlock(listeners);
        ASSERT_NE(port, 0);
        QObject::connect(&channel, &pad::SocketLineChannel::lineReceived, [this](const QByteArray &l) {
            // The list client sees each line first, then the upload client; only lines neither of
            // them takes go to other.
            if (!list.handleLine(l) && !upload.handleLine(l)) other << l;
        });
        // Only the upload client is given replies that arrive without a line end.
        QObject::connect(&channel, &pad::SocketLineChannel::unterminatedReply,
                         [this](const QByteArray &w) { upload.handleUnterminated(w); });
        // After an upload, the client asks for a list refresh, which is how the new name reaches
        // list.names().
        QObject::connect(&upload, &pad::UploadClient::listRefreshWanted, [this] { list.refresh(); });
        QObject::connect(&upload, &pad::UploadClient::finished, [this](bool ok) { results << ok; });
        channel.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        ASSERT_TRUE(spinUntil([&] { return channel.isOpen(); }));
        channel.sendLine("c_usertuvop|tuvop");
        // Each test starts only after the host has answered the opening line with s_ok.
        ASSERT_TRUE(spinUntil([&] { return other.contains("s_ok"); }));
    }
    void TearDown() override {
        // The channel is closed before the listeners stop.
        channel.close();
        listeners.stop();
    }
    QString put(const QString &name, const QByteArray &bytes) {
        QString path = local.filePath(name);
        EXPECT_TRUE(kvtest::writeFile(path, bytes)) << path.toStdString();
        return path;
    }
    QByteArray stored(const QString &name) {
        QFile f(shared.filePath(name));
        // A file that cannot be opened gives "<missing>", so the comparison fails with visible
        // bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

}  // namespace

TEST_F(RealHost, UploadsArriveByteForByteAndShowInTheList) {
    // An empty file placed straight in the shared folder must show up in the listing next to the
    // upload.
    QFile(shared.filePath(QStringLiteral("intro.ppt"))).open(QIODevice::WriteOnly);
    const QByteArray big = randomBytes(3 * 1024 * 1024 + 123);
    ASSERT_TRUE(upload.start(put(QStringLiteral("talk.ppt"), big)));
    // A little over 3 MiB can take a while, so the wait is 60 s.
    ASSERT_TRUE(spinUntil([&] { return list.names().contains(QStringLiteral("talk.ppt")); }, 60000));
    EXPECT_EQ(results, QList<bool>{true});
    EXPECT_TRUE(stored(QStringLiteral("talk.ppt")) == big) << "uploaded file differs";
    EXPECT_EQ(list.names(), (QStringList{QStringLiteral("intro.ppt"), QStringLiteral("talk.ppt")}));
    // The local source file is closed after the upload ends.
    EXPECT_FALSE(upload.fileOpen());

    // Again over the same name, then an empty file and a GBK name.
    const QByteArray small = randomBytes(2500);
    ASSERT_TRUE(upload.start(put(QStringLiteral("talk.ppt"), small)));
    // The same name uploaded again replaces the old bytes; the wait also needs the client back at
    // Stage::Idle.
    ASSERT_TRUE(spinUntil([&] { return results.size() == 2 && upload.stage() == pad::UploadClient::Stage::Idle; }));
    EXPECT_TRUE(stored(QStringLiteral("talk.ppt")) == small);
    // A zero-byte file still completes and appears as an empty file.
    ASSERT_TRUE(upload.start(put(QStringLiteral("empty.ppt"), {})));
    ASSERT_TRUE(spinUntil([&] { return list.names().contains(QStringLiteral("empty.ppt")); }));
    EXPECT_EQ(stored(QStringLiteral("empty.ppt")), QByteArray());
    const QByteArray named = randomBytes(5000);
    ASSERT_TRUE(upload.start(put(QStringLiteral("演示.ppt"), named)));
    ASSERT_TRUE(spinUntil([&] { return list.names().contains(QStringLiteral("演示.ppt")); }));
    EXPECT_TRUE(stored(QStringLiteral("演示.ppt")) == named);
    // Four uploads, each reported as a success once.
    EXPECT_EQ(results, (QList<bool>{true, true, true, true}));
}

TEST_F(RealHost, AHostThatGoesAwayMidUploadReleasesEverything) {
    QList<bool> shown;
    QObject::connect(&upload, &pad::UploadClient::progressVisible, [&](bool s) { shown << s; });
    QObject::connect(&upload, &pad::UploadClient::progressChanged, [&](int p) {
        // Stops the listeners once progress reaches 10, in the middle of a 4 MiB upload.
        if (p >= 10) listeners.stop();  // the service stops under the upload
    });
    ASSERT_TRUE(upload.start(put(QStringLiteral("big.ppt"), randomBytes(4 * 1024 * 1024))));
    ASSERT_TRUE(spinUntil([&] { return !results.isEmpty(); }));
    EXPECT_EQ(results, QList<bool>{false});
    // The progress bar is shown and then hidden again, the upload reports false, its file is
    // closed, and no partial file is left in the shared folder.
    EXPECT_EQ(shown, (QList<bool>{true, false}));
    EXPECT_FALSE(upload.fileOpen());
    EXPECT_FALSE(QFile::exists(shared.filePath(QStringLiteral("big.ppt"))));
}
