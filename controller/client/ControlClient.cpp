/*
 * Turns the host's byte stream into replies and drives the connection's life. connectAndLogin
 * opens the socket and sends the login while pumping messages through the clock. readyRead starts
 * readTurn, which pulls at most kReadChunkBytes at a time through the framer into queue_ and
 * handles up to kLinesPerTurn entries before rescheduling itself through the event queue. dispatch
 * classifies each line, drops replies the login state does not expect, updates loggedIn_,
 * loginPending_ and the keep-alive, and only then emits. closeSocket and onDisconnected both empty
 * the queue and the framer, so bytes from an old connection never reach a new one.
 */
#include "controller/client/ControlClient.h"

#include <QTcpSocket>
#include <QTimer>

#include "common/Protocol.h"
#include "common/Text.h"

namespace pad {

namespace wire = kv::wire;

namespace {

namespace reply = wire::reply;

// classify returns the first entry whose text starts the line, so a word that is a prefix of
// another must come after it in kWords.
struct Word {
    const char *text;
    ControlClient::Reply kind;
};

// Test order of the reply words. The upload and list words are left to their owners.
const Word kWords[] = {
    {reply::ok, ControlClient::Reply::Ok},
    {reply::no, ControlClient::Reply::No},
    {reply::tooMany, ControlClient::Reply::TooMany},
    {reply::idle, ControlClient::Reply::Idle},
    {reply::busyList, ControlClient::Reply::BusyList},
    {reply::succOpen, ControlClient::Reply::SuccOpen},
    {reply::failOpen, ControlClient::Reply::FailOpen},
    {reply::haveNo, ControlClient::Reply::HaveNo},
    {reply::needOpen, ControlClient::Reply::NeedOpen},
    {reply::close, ControlClient::Reply::Close},
    {reply::agree, ControlClient::Reply::Agree},
    {reply::reject, ControlClient::Reply::Reject},
    {reply::ask, ControlClient::Reply::Ask},
    {reply::other, ControlClient::Reply::Other},
};

}  // namespace

// The keep-alive timer is created stopped; only an accepted login, or keepAliveTick after a
// successful send, starts it.
ControlClient::ControlClient(std::shared_ptr<platform::Clock> clock, QObject *parent)
    : QObject(parent), clock_(std::move(clock)), socket_(new QTcpSocket(this)),
      keepAlive_(new QTimer(this)) {
    keepAlive_->setInterval(kKeepAliveMs);
    connect(keepAlive_, &QTimer::timeout, this, &ControlClient::keepAliveTick);
    // Beyond this the socket stops taking from the network: TCP holds the host back.
    socket_->setReadBufferSize(kReadBufferBytes);
    connect(socket_, &QTcpSocket::readyRead, this, &ControlClient::readTurn);
    connect(socket_, &QTcpSocket::disconnected, this, &ControlClient::onDisconnected);
}

// closingByUs_ is set before abort, so a disconnected signal raised during destruction does not
// emit hostClosed.
ControlClient::~ControlClient() {
    closingByUs_ = true;
    socket_->abort();
}

ControlClient::Reply ControlClient::classify(const QByteArray &line) {
    for (const Word &w : kWords)
        if (line.startsWith(w.text)) return w.kind;
    return Reply::Unhandled;
}

bool ControlClient::isConnected() const {
    return socket_->state() == QAbstractSocket::ConnectedState;
}

// closingByUs_ covers only this abort; a later close by the host still emits hostClosed. loggedIn_
// is left to the caller, which disconnectFromHost resets.
void ControlClient::closeSocket() {
    closingByUs_ = true;
    socket_->abort();
    closingByUs_ = false;
    loginPending_ = false;
    queue_.clear();
    framer_.clear();
}

// Sums the socket buffer, which kReadBufferBytes caps, the framer's partial line and the queued
// entries.
qint64 ControlClient::heldBytes() const {
    qint64 queued = 0;
    for (const Pending &p : queue_) queued += p.bytes.size();
    return socket_->bytesAvailable() + framer_.size() + queued;
}

ControlClient::ConnectResult ControlClient::connectAndLogin(const QString &host, quint16 port,
                                                            const QByteArray &user,
                                                            const QByteArray &pass) {
    // processMessages inside the wait can run a handler that calls this again; that call gets Busy
    // instead of tearing down the socket being connected.
    if (connecting_) return ConnectResult::Busy;
    connecting_ = true;
    disconnectFromHost();
    host_ = host;
    port_ = port;
    // Port 0 lets the system choose the source port; only the address is pinned.
    if (!bindAddress_.isNull()) socket_->bind(bindAddress_, 0);
    socket_->connectToHost(host, port);
    bool sent = false;
    // 500 polls with a 10 ms sleep each give at least five seconds of waiting before the attempt
    // is given up.
    for (int i = 0; i < kConnectPolls; ++i) {
        clock_->processMessages();
        if (isConnected()) {
            const QByteArray login = wire::command::user + user + wire::fieldSeparator + pass;
            sent = loginPending_ = sendLine(login);
            break;
        }
        // Once the socket falls back to UnconnectedState, the attempt has already failed, so
        // further polls would only waste time.
        if (socket_->state() == QAbstractSocket::UnconnectedState) break;  // refused, unreachable
        clock_->sleep(10);
    }
    if (!sent) closeSocket();  // a late connection must not stay half-open without a login
    connecting_ = false;
    return sent ? ConnectResult::LoginSent : ConnectResult::Failed;
}

void ControlClient::disconnectFromHost() {
    keepAlive_->stop();
    loggedIn_ = false;
    closeSocket();
}

bool ControlClient::sendLine(const QByteArray &line) {
    // A line break inside would make the rest a command of its own.
    if (!isConnected() || kv::hasLineBreak(line)) return false;
    QByteArray bytes = line + wire::lineEnd;
    // A short write counts as a failure, and no lineSent is emitted.
    if (socket_->write(bytes) != bytes.size()) return false;
    socket_->flush();
    emit lineSent(line);
    return true;
}

void ControlClient::touch() { lastActivity_ = clock_->tick(); }

void ControlClient::keepAliveTick() {
    keepAlive_->stop();
    // Unsigned subtraction survives the tick wrapping: last 0xFFFFFF00 and now 0x100 give 0x200,
    // which is 512 ms.
    const std::uint32_t elapsed = clock_->tick() - lastActivity_;  // modulo 2^32
    if (elapsed > kIdleLimitMs && loggedIn_) {
        emit idleCutOff();
        return;
    }
    // A failed send leaves the timer stopped, and so does the cut-off above.
    if (sendLine(wire::command::idle)) keepAlive_->start();
}

bool ControlClient::takeBytes() {
    if (socket_->bytesAvailable() <= 0) return false;
    // A reply split across reads waits for its CR LF; only the lone reply
    // words are taken without one.
    framer_.feed(
        socket_->read(kReadChunkBytes),
        [this](const QByteArray &line) {
            // A bare CR LF gives an empty line, which is dropped here.
            if (line.isEmpty()) return;
            queue_.append({line, false});
        },
        [this](const QByteArray &word) {
            queue_.append({word, true});
        });
    return true;
}

void ControlClient::readTurn() {
    if (dispatching_) return;  // a handler pumping messages: the running turn goes on after it
    dispatching_ = true;
    // handled counts dispatched entries, not reads; after 32 of them the rest goes through
    // scheduleTurn, so other events get their turn.
    for (int handled = 0; handled < kLinesPerTurn;) {
        if (queue_.isEmpty()) {
            if (!takeBytes()) break;  // more is read only once everything read is handled
            continue;
        }
        const Pending p = queue_.takeFirst();
        ++handled;
        if (p.unterminated) {
            // A reply word without a line end is reported only while logged in and is never
            // classified.
            if (loggedIn_) emit unterminatedReply(p.bytes);
        } else {
            dispatch(p.bytes);
        }
    }
    dispatching_ = false;
    if (!queue_.isEmpty() || socket_->bytesAvailable() > 0) scheduleTurn();
}

void ControlClient::scheduleTurn() {
    // The rest waits behind whatever else the event queue holds.
    if (turnScheduled_) return;
    // At most one queued turn is pending, however often this is called before that turn runs.
    turnScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            turnScheduled_ = false;
            readTurn();
        },
        Qt::QueuedConnection);
}

// Unhandled falls to the default case, so unknown lines count only while logged in.
bool ControlClient::expects(Reply kind) const {
    switch (kind) {
    case Reply::Ok: return loginPending_;
    // Refusals end a login: once over, they change nothing and are dropped.
    case Reply::No:
    case Reply::TooMany: return loginPending_ || loggedIn_;  // "s_toomany" follows "s_ok"
    default: return loggedIn_;
    }
}

void ControlClient::dispatch(const QByteArray &line) {
    const Reply kind = classify(line);
    if (!expects(kind)) return;
    switch (kind) {
    case Reply::Unhandled:
        emit unhandledReply(line);
        return;
    case Reply::Ok:
        loginPending_ = false;
        loggedIn_ = true;
        // Stamping on Ok starts the idle clock at the login, not at an earlier stamp.
        touch();
        keepAlive_->start();
        break;
    case Reply::No:
    case Reply::TooMany:
        loginPending_ = false;
        loggedIn_ = false;
        keepAlive_->stop();
        break;
    default:
        break;
    }
    // State is updated before reply is emitted, so handlers already see the new isLoggedIn.
    emit reply(kind, line);
    if (kind == Reply::Ok) emit loggedIn();
}

// The state is reset whichever side closed; hostClosed is emitted only when the close did not come
// from closeSocket or the destructor.
void ControlClient::onDisconnected() {
    keepAlive_->stop();
    loggedIn_ = loginPending_ = false;
    queue_.clear();
    framer_.clear();
    if (!closingByUs_) emit hostClosed();
}

// The result of client_->sendLine is dropped; a failed write is silent to channel users.
void ControlClientChannel::sendLine(const QByteArray &line) { client_->sendLine(line); }
bool ControlClientChannel::isOpen() const { return client_->isConnected(); }
QString ControlClientChannel::peerAddress() const { return client_->hostName(); }
quint16 ControlClientChannel::peerPort() const { return client_->port(); }
// Read from the socket, so it shows the bound address when setBindAddress was used.
QString ControlClientChannel::localAddress() const { return client_->socket()->localAddress().toString(); }

}  // namespace pad
