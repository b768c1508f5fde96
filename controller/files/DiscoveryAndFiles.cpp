#include "controller/files/DiscoveryAndFiles.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTcpSocket>
#include <QTreeWidget>

#include "common/Protocol.h"
#include "common/Text.h"
#include "controller/app/TForm1.h"
#include "controller/client/ControlClient.h"
#include "controller/client/FileListClient.h"
#include "controller/client/HostScanner.h"
#include "controller/client/UploadClient.h"
#include "controller/files/FileWindowLists.h"
#include "controller/files/TFormFile.h"
#include "controller/setup/TFormSet.h"

namespace pad {

namespace wire = kv::wire;

void ControlClientChannel::sendLine(const QByteArray &line) { client_->sendLine(line); }
bool ControlClientChannel::isOpen() const { return client_->isConnected(); }
QString ControlClientChannel::peerAddress() const { return client_->hostName(); }
quint16 ControlClientChannel::peerPort() const { return client_->port(); }
QString ControlClientChannel::localAddress() const { return client_->socket()->localAddress().toString(); }

DiscoveryAndFiles::DiscoveryAndFiles(TForm1 *form1)
    : QObject(nullptr), form1_(form1), channel_(form1->client()), transport_(new UdpScanTransport) {
    TFormFile *ff = form1->formFile();
    TFormSet *fs = form1->formSet();
    ControlClient *client = form1->client();

    FileWindowLists *lists = &ff->lists();
    list_ = std::make_unique<FileListClient>(&channel_);
    upload_ = std::make_unique<UploadClient>(&channel_, qtOneShotFactory());

    HostScanner::Env env;
    env.localAddress = [form1] { return form1->state().localAddress; };
    env.prefixList = [fs] { return fs->scanLines(); };
    // As a line of the list: a final line end in the memo must not leave a blank line before it.
    env.appendPrefix = [fs](const QString &p) { fs->setScanLines(fs->scanLines() << p); };
    env.controlPortText = [fs] { return fs->controlPortText(); };
    env.autoConnectEnabled = [fs] { return fs->autoConnect(); };
    // A session that is up, being set up, or dropped but not yet reset.
    env.isConnected = [form1, client] {
        return client->isConnected() || client->isConnecting() ||
               kv::trimmed(form1->SButtonConnect->text()) == QStringLiteral("断开");
    };
    scanner_ = std::make_unique<HostScanner>(transport_.get(), env, qtOneShotFactory());

    // Scan: both buttons and the start-up auto scan come through onScan.
    form1->onScan = [this] { scanner_->click(); };
    connect(scanner_.get(), &HostScanner::statusText, form1, &TForm1::setStatus);
    connect(scanner_.get(), &HostScanner::captionChanged, this, &DiscoveryAndFiles::setScanCaption);
    connect(scanner_.get(), &HostScanner::showFileWindow, form1, [form1] {
        if (!form1->formFile()->isVisible()) form1->SpeedButtonFileClick();
    });
    connect(scanner_.get(), &HostScanner::hostsCleared, lists, &FileWindowLists::clearHosts);
    connect(scanner_.get(), &HostScanner::hostListed, lists, &FileWindowLists::addHostRow);
    connect(scanner_.get(), &HostScanner::logLine, form1, &TForm1::log);
    connect(scanner_.get(), &HostScanner::datagramLogged, ff, &TFormFile::log);
    connect(scanner_.get(), &HostScanner::autoConnectAddress, ff, &TFormFile::setHostAddress);
    connect(scanner_.get(), &HostScanner::autoConnectRequested, form1, [form1] { form1->SButtonConnectClick(); });
    // Any connection attempt ends the prefix being scanned, as it starts.
    form1->onConnectAttempt = [this] { scanner_->endCurrentPrefix(); };

    // File list and upload.
    connect(ff, &TFormFile::refreshRequested, this, &DiscoveryAndFiles::SpeedButtonRefreshClick);
    connect(ff, &TFormFile::uploadRequested, this, &DiscoveryAndFiles::SpeedButtonUpClick);
    // A lone "s_qitaup": the host gives the upload slot to someone else.
    // The lone "s_busylist" ends a listing.
    connect(client, &ControlClient::unterminatedReply, this, [this](const QByteArray &word) {
        list_->handleUnterminated(word);
        upload_->handleUnterminated(word);
    });
    connect(client, &ControlClient::reply, this, [this](ControlClient::Reply kind) {
        if (kind == ControlClient::Reply::BusyList) list_->endListing();
    });
    connect(client, &ControlClient::unhandledReply, this, [this](const QByteArray &line) {
        if (!list_->handleLine(line)) upload_->handleLine(line);
    });
    connect(client, &ControlClient::loggedIn, this, &DiscoveryAndFiles::onLoggedIn);
    // However the control connection ends (the host, the user, the idle cut-off),
    // an upload on it ends too and lets go of its file.
    connect(client->socket(), &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::UnconnectedState) upload_->abort();
    });
    connect(list_.get(), &FileListClient::cleared, lists, &FileWindowLists::clearRemote);
    connect(list_.get(), &FileListClient::nameAdded, lists, &FileWindowLists::addRemote);
    connect(list_.get(), &FileListClient::statusText, form1, &TForm1::setStatus);
    connect(upload_.get(), &UploadClient::statusText, ff, &TFormFile::setStatus);
    connect(upload_.get(), &UploadClient::messageBox, this,
            [form1](const QString &t) { form1->services().dialogs->message(t); });
    connect(upload_.get(), &UploadClient::started, this, [this, form1] {
        form1->state().clientState = PadState::Uploading;
        scanner_->endCurrentPrefix();
    });
    connect(upload_.get(), &UploadClient::progressVisible, lists, &FileWindowLists::showProgress);
    connect(upload_.get(), &UploadClient::progressChanged, lists, &FileWindowLists::setProgress);
    connect(upload_.get(), &UploadClient::listRefreshWanted, this, &DiscoveryAndFiles::refreshWhileLive);
    // A long upload is no idle session.
    connect(upload_.get(), &UploadClient::activity, client, &ControlClient::touch);
}

DiscoveryAndFiles::~DiscoveryAndFiles() = default;

void DiscoveryAndFiles::setScanCaption(const QString &caption) {
    bool stop = caption == QStringLiteral("停止");
    // The shared state word: 20 while scanning, 0 once the scan is over
    // (unless a connect or an upload has taken it meanwhile).
    int &state = form1_->state().clientState;
    if (stop) state = PadState::Scanning;
    else if (state == PadState::Scanning) state = PadState::Idle;
    form1_->SpeedButtonScan->setText(stop ? caption : QStringLiteral(" 扫描"));
    form1_->formFile()->showScanRunning(stop);
}

bool DiscoveryAndFiles::saidOffline() {
    if (form1_->client()->isLoggedIn()) return false;
    form1_->formFile()->setStatus(QStringLiteral("尚未联网"));
    return true;
}

void DiscoveryAndFiles::SpeedButtonRefreshClick() {
    if (!saidOffline()) list_->refresh();
}

void DiscoveryAndFiles::refreshWhileLive() {
    if (form1_->client()->isLoggedIn()) list_->refresh();
}

void DiscoveryAndFiles::SpeedButtonUpClick() {
    form1_->client()->touch();
    // Only a logged-in connection takes an upload; the local names stay as they were.
    if (saidOffline()) return;
    form1_->state().localFilePath = kv::trimmed(form1_->formFile()->pickedLocalFile());
    if (upload_->start(form1_->state().localFilePath))
        form1_->state().localFileName = upload_->localFileName();
}

void DiscoveryAndFiles::onLoggedIn() {
    // The host that accepted the login is listed, then its files are pulled.
    scanner_->addHost(form1_->formFile()->hostAddress());
    refreshWhileLive();
}

}  // namespace pad
