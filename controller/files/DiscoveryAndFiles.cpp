#include "controller/files/DiscoveryAndFiles.h"

#include <QTcpSocket>

#include "common/Text.h"
#include "controller/client/ControlClient.h"
#include "controller/client/FileListClient.h"
#include "controller/client/HostScanner.h"
#include "controller/client/UploadClient.h"
#include "controller/files/FileWindowLists.h"
#include "controller/files/TFormFile.h"
#include "controller/setup/TFormSet.h"

namespace pad {

DiscoveryAndFiles::DiscoveryAndFiles(ControlClient *client, TFormFile *fileWindow, TFormSet *settings, Env env)
    : QObject(nullptr), client_(client), fileWindow_(fileWindow), env_(std::move(env)), channel_(client),
      transport_(new UdpScanTransport) {
    TFormFile *ff = fileWindow;
    TFormSet *fs = settings;
    FileWindowLists *lists = &ff->lists();
    list_ = std::make_unique<FileListClient>(&channel_);
    upload_ = std::make_unique<UploadClient>(&channel_, qtOneShotFactory());

    HostScanner::Env scan;
    scan.localAddress = env_.localAddress;
    scan.prefixList = [fs] { return fs->scanLines(); };
    // As a line of the list: a final line end in the memo must not leave a blank line before it.
    scan.appendPrefix = [fs](const QString &p) { fs->setScanLines(fs->scanLines() << p); };
    scan.controlPortText = [fs] { return fs->controlPortText(); };
    scan.autoConnectEnabled = [fs] { return fs->autoConnect(); };
    // A session that is up, being set up, or dropped but not yet reset.
    scan.isConnected = [this] {
        return client_->isConnected() || client_->isConnecting() || env_.connectionShown();
    };
    scanner_ = std::make_unique<HostScanner>(transport_.get(), scan, qtOneShotFactory());

    connect(scanner_.get(), &HostScanner::statusText, this, &DiscoveryAndFiles::statusText);
    connect(scanner_.get(), &HostScanner::captionChanged, this, &DiscoveryAndFiles::showScanCaption);
    connect(scanner_.get(), &HostScanner::showFileWindow, this, &DiscoveryAndFiles::fileWindowWanted);
    connect(scanner_.get(), &HostScanner::hostsCleared, lists, &FileWindowLists::clearHosts);
    connect(scanner_.get(), &HostScanner::hostListed, lists, &FileWindowLists::addHostRow);
    connect(scanner_.get(), &HostScanner::logLine, this, &DiscoveryAndFiles::logLine);
    connect(scanner_.get(), &HostScanner::datagramLogged, ff, &TFormFile::log);
    connect(scanner_.get(), &HostScanner::autoConnectAddress, ff, &TFormFile::setHostAddress);
    connect(scanner_.get(), &HostScanner::autoConnectRequested, this, &DiscoveryAndFiles::connectRequested);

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
    connect(list_.get(), &FileListClient::statusText, this, &DiscoveryAndFiles::statusText);
    connect(upload_.get(), &UploadClient::statusText, ff, &TFormFile::setStatus);
    connect(upload_.get(), &UploadClient::messageBox, this, [this](const QString &t) { env_.dialogs->message(t); });
    connect(upload_.get(), &UploadClient::started, this, [this] {
        clientState_ = Uploading;
        scanner_->endCurrentPrefix();
    });
    connect(upload_.get(), &UploadClient::progressVisible, lists, &FileWindowLists::showProgress);
    connect(upload_.get(), &UploadClient::progressChanged, lists, &FileWindowLists::setProgress);
    connect(upload_.get(), &UploadClient::listRefreshWanted, this, &DiscoveryAndFiles::refreshWhileLive);
    // A long upload is no idle session.
    connect(upload_.get(), &UploadClient::activity, client, &ControlClient::touch);
}

DiscoveryAndFiles::~DiscoveryAndFiles() = default;

void DiscoveryAndFiles::connectStarting() {
    clientState_ = Connecting;
    scanner_->endCurrentPrefix();
}

void DiscoveryAndFiles::showScanCaption(const QString &caption) {
    bool stop = caption == QStringLiteral("停止");
    // 20 while scanning, 0 once the scan is over (unless a connect or an
    // upload has taken the word meanwhile).
    if (stop) clientState_ = Scanning;
    else if (clientState_ == Scanning) clientState_ = Idle;
    emit scanRunning(stop);
    fileWindow_->showScanRunning(stop);
}

bool DiscoveryAndFiles::saidOffline() {
    if (client_->isLoggedIn()) return false;
    fileWindow_->setStatus(QStringLiteral("尚未联网"));
    return true;
}

void DiscoveryAndFiles::SpeedButtonRefreshClick() {
    if (!saidOffline()) list_->refresh();
}

void DiscoveryAndFiles::refreshWhileLive() {
    if (client_->isLoggedIn()) list_->refresh();
}

void DiscoveryAndFiles::SpeedButtonUpClick() {
    client_->touch();
    // Only a logged-in connection takes an upload; the local names stay as they were.
    if (saidOffline()) return;
    const QString path = kv::trimmed(fileWindow_->pickedLocalFile());
    const bool started = upload_->start(path);
    emit uploadPicked(path, started ? upload_->localFileName() : QString());
}

void DiscoveryAndFiles::onLoggedIn() {
    // The host that accepted the login is listed, then its files are pulled.
    scanner_->addHost(fileWindow_->hostAddress());
    refreshWhileLive();
}

}  // namespace pad
