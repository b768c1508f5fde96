/*
 * Runs the discovery scan over UDP. UdpScanTransport binds one socket to the reply port and passes
 * each received datagram through datagramReceived to HostScanner::handleDatagram, which parses it
 * into a listed host. A scan is a chain of one-shot timer steps that share running_, inPrefix_,
 * prefixIndex_ and hostNumber_. start binds the port and calls beginPrefix; probeNext then sends
 * one probe per kProbeIntervalMs tick, finishPrefix pauses kPrefixPauseMs before the next prefix,
 * and beginPrefix calls stop after the last one. Auto-connect fires at most once each time armed_
 * is set, for the first newly listed host, on its own timer.
 */
#include "controller/client/HostScanner.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <algorithm>

#include "common/Gbk.h"
#include "common/Protocol.h"
#include "common/Text.h"
#include "controller/client/PadConfig.h"

namespace pad {

namespace wire = kv::wire;

namespace {
const QString kCaptionScan = QStringLiteral("扫描");
const QString kCaptionStop = QStringLiteral("停止");
// Only this many leading bytes of a datagram are read, and the text is cut again at its first NUL.
constexpr qsizetype kMaxReplyBytes = 255;
}  // namespace

UdpScanTransport::UdpScanTransport(QObject *parent) : ScanTransport(parent) {}

bool UdpScanTransport::bind(quint16 port) {
    // Rebinding replaces the old socket. On failure socket_ stays null, so send does nothing and
    // boundPort reports 0.
    delete socket_;
    socket_ = new QUdpSocket(this);
    if (!socket_->bind(local_.isNull() ? QHostAddress(QHostAddress::AnyIPv4) : local_, port)) {
        delete socket_;
        socket_ = nullptr;
        return false;
    }
    connect(socket_, &QUdpSocket::readyRead, this, &UdpScanTransport::readPending);
    return true;
}

quint16 UdpScanTransport::boundPort() const { return socket_ ? socket_->localPort() : 0; }

void UdpScanTransport::send(const QByteArray &datagram, const QString &address, quint16 port) {
    if (!socket_) return;
    // An unparsable address gives a null QHostAddress, and the probe is dropped silently.
    QHostAddress to(address);
    if (to.isNull()) return;
    // Send errors are not reported: a host that does not answer is not listed.
    socket_->writeDatagram(datagram, to, port);
}

void UdpScanTransport::readPending() {
    // Each call takes at most kDatagramsPerTurn (32) datagrams of up to 64 KiB each.
    for (int i = 0; i < kDatagramsPerTurn; ++i) {
        if (!socket_ || !socket_->hasPendingDatagrams()) return;
        QNetworkDatagram d = socket_->receiveDatagram(64 * 1024);
        emit datagramReceived(d.data());
    }
    // The rest after whatever else waits in the event queue.
    if (turnScheduled_ || !socket_ || !socket_->hasPendingDatagrams()) return;
    // The flag keeps readyRead and the queued turn from scheduling more than one follow-up turn.
    // The lambda clears it before reading again.
    turnScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            turnScheduled_ = false;
            readPending();
        },
        Qt::QueuedConnection);
}

HostScanner::HostScanner(ScanTransport *transport, Env env, OneShotFactory timers,
                         QObject *parent)
    : QObject(parent),
      transport_(transport),
      env_(std::move(env)),
      pace_(timers()),
      connectTimer_(timers()) {
    if (transport_)
        connect(transport_, &ScanTransport::datagramReceived, this, &HostScanner::handleDatagram);
}

HostScanner::~HostScanner() = default;

QString HostScanner::caption() const { return running_ ? kCaptionStop : kCaptionScan; }

QString HostScanner::localPrefix(const QString &address) { return PadConfig::localPrefix(address); }

QByteArray HostScanner::probeDatagram(const QString &localAddress, quint16 replyPort) {
    QByteArray text = wire::discovery::probe + kv::toGbkLossy(localAddress) +
                      wire::fieldSeparator + QByteArray::number(replyPort);
    // For example, a 20-byte text plus its NUL is 21 bytes and gets 4 zero bytes to reach
    // kProbeSize (25). A 30-byte text goes out as 31 bytes.
    QByteArray out = text;
    out.append('\0');
    // A text too long for the fixed size goes whole: a cut port would send
    // the replies astray.
    if (out.size() < kProbeSize) out.append(QByteArray(kProbeSize - out.size(), '\0'));
    return out;
}

void HostScanner::startOrStop() {
    // The old status is cleared first. A failed start puts its own reason back.
    emit statusText(QString());
    if (running_) {
        stop();
        return;
    }
    start();
}

bool HostScanner::start() {
    if (running_) return false;
    localAddress_ = env_.localAddress ? kv::trimmed(env_.localAddress()) : QString();
    // A non-IPv4 text stays as trimmed rather than being rejected here. Only an empty one stops
    // the start.
    if (const QString plain = kv::normalizedIPv4(localAddress_); !plain.isEmpty()) localAddress_ = plain;
    if (localAddress_.isEmpty()) {
        emit statusText(QStringLiteral("未检测到本机IP"));
        return false;
    }
    emit statusText(QStringLiteral("扫描投影服务器..."));
    emit showFileWindow();

    prefixes_ = env_.prefixList ? env_.prefixList() : QStringList();
    QString own = localPrefix(localAddress_);
    // The own prefix counts as listed when an entry equals it as written or after
    // normalizedPrefix.
    const bool listed = std::any_of(prefixes_.cbegin(), prefixes_.cend(), [&own](const QString &p) {
        return p == own || kv::normalizedPrefix(p) == own;
    });
    // The prefix and armed_ are updated before the port check, so they still take effect when the
    // bind below fails.
    if (!listed) {
        prefixes_.append(own);
        if (env_.appendPrefix) env_.appendPrefix(own);
    }
    armed_ = true;

    // The port is taken once for the whole scan.
    auto port = kv::parseDecimal(env_.controlPortText ? env_.controlPortText() : QString(),
                                 kMaxControlPort);
    if (!port || *port < 1 || !transport_ ||
        !transport_->bind(quint16(*port + wire::answerPortOffset))) {
        emit statusText(QStringLiteral("扫描终止"));
        return false;
    }
    replyPort_ = quint16(*port + wire::answerPortOffset);
    scanPort_ = quint16(*port + wire::probePortOffset);

    // The host list is cleared only after a successful bind, so a failed start keeps the previous
    // rows.
    hosts_.clear();
    emit hostsCleared();

    running_ = true;
    prefixIndex_ = 0;
    emit captionChanged(caption());
    beginPrefix();
    return true;
}

void HostScanner::beginPrefix() {
    if (!running_) return;
    if (prefixIndex_ >= prefixes_.size()) {
        stop();
        return;
    }
    const QString &prefix = prefixes_.at(prefixIndex_);
    emit statusText(QStringLiteral("扫描 ") + prefix + QStringLiteral(" 网段..."));
    inPrefix_ = true;
    // probeNext increments before probing, so the numbers sent are 1 through 255.
    hostNumber_ = 0;
    probeNext();
}

void HostScanner::probeNext() {
    if (!running_) return;
    // An endCurrentPrefix call or the 255th probe sends control to finishPrefix on the next tick.
    if (!inPrefix_ || hostNumber_ >= 255) {
        finishPrefix();
        return;
    }
    ++hostNumber_;
    const QString target = prefixes_.at(prefixIndex_) + QString::number(hostNumber_);
    // The probe goes to the address the check accepted, in plain decimal.
    const QString address = kv::normalizedIPv4(target);
    if (address.isEmpty()) {
        emit logLine(QStringLiteral("错误的IP地址：") + target);
        finishPrefix();
        return;
    }
    transport_->send(probeDatagram(localAddress_, replyPort_), address, scanPort_);
    // pace_ drives both the probe ticks and the prefix pause. Each start replaces the pending
    // callback.
    pace_->start(kProbeIntervalMs, [this] { probeNext(); });
}

void HostScanner::finishPrefix() {
    inPrefix_ = false;
    // Advancing the index before the pause lets beginPrefix see the end of the list and call stop.
    ++prefixIndex_;
    pace_->start(kPrefixPauseMs, [this] { beginPrefix(); });
}

void HostScanner::endCurrentPrefix() {
    if (!running_ || !inPrefix_) return;
    // The pending probe step notices and ends the prefix.
    inPrefix_ = false;
}

void HostScanner::stop() {
    if (!running_) return;
    running_ = false;
    inPrefix_ = false;
    // Stopping pace_ cancels the next probe or prefix. connectTimer_ is left running, so a pending
    // auto-connect can still fire.
    pace_->stop();
    emit captionChanged(caption());
    emit statusText(QStringLiteral("扫描结束"));  // stopped or through: the same end
    emit finished();
}

bool HostScanner::addHost(const QString &address) {
    // Duplicates are found by exact string match. The row sent is the new count, so the first host
    // is row 1.
    if (hosts_.size() >= kMaxHosts || hosts_.contains(address)) return false;
    hosts_.append(address);
    emit hostListed(int(hosts_.size()), address);
    return true;
}

void HostScanner::handleDatagram(const QByteArray &datagram) {
    QByteArray bytes = datagram.left(kMaxReplyBytes);
    qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) bytes.truncate(nul);
    emit datagramLogged(QStringLiteral("收到：") + kv::fromGbkLossy(bytes));
    if (!bytes.startsWith(wire::discovery::answer)) return;
    QByteArray rest = kv::trimmed(bytes.mid(wire::length(wire::discovery::answer)));
    // The host is the trimmed text before the first field separator. A reply without a separator
    // is ignored.
    qsizetype bar = rest.indexOf(wire::fieldSeparator);
    if (bar < 0) return;
    // Only a real address may be listed and connected to, in plain decimal.
    const QString host = kv::normalizedIPv4(kv::fromGbkLossy(kv::trimmed(rest.left(bar))));
    if (host.isEmpty()) return;
    // A host that is already listed returns here, so repeated replies never trigger auto-connect
    // again.
    if (!addHost(host)) return;

    if (!armed_ || !env_.autoConnectEnabled || !env_.autoConnectEnabled()) return;
    // A live session is never cut by a discovery reply.
    if (env_.isConnected && env_.isConnected()) return;
    emit statusText(QStringLiteral("扫描后自动连接"));
    emit autoConnectAddress(host);
    // Disarming makes only the first qualifying reply lead to a connect.
    armed_ = false;
    pendingConnect_ = host;
    connectTimer_->start(kAutoConnectDelayMs, [this] { fireAutoConnect(); });
}

void HostScanner::fireAutoConnect() {
    QString host = pendingConnect_;
    pendingConnect_.clear();
    // The connection is checked again because a session may have started during the delay.
    if (env_.isConnected && env_.isConnected()) return;
    emit autoConnectRequested(host);
}

}  // namespace pad
