#pragma once
// Puts the scan, the file lists and the upload into the controller's windows:
// the scan drives the HostScanner and fills the file window's host list, the
// control connection's list and upload replies reach the FileListClient and
// the UploadClient, which fill the remote list and the progress bar. What it
// wants of the main window it says through its signals.
#include <QObject>

#include <functional>
#include <memory>

#include "controller/client/ControlClient.h"
#include "platform/Platform.h"

namespace pad {

class FileListClient;
class HostScanner;
class TFormFile;
class TFormSet;
class UdpScanTransport;
class UploadClient;

class DiscoveryAndFiles : public QObject {
    Q_OBJECT
public:
    // What the main window gives.
    struct Env {
        std::function<QString()> localAddress;  // trimmed local IPv4; "" when none
        std::function<bool()> connectionShown;  // the connect toggle reads "断开"
        std::shared_ptr<platform::Dialogs> dialogs;
    };
    // What the controller is busy with: a scan stops probing its current
    // prefix when a connect or an upload starts.
    enum ClientState { Idle = 0, Uploading = 1, Scanning = 20, Connecting = 21 };

    DiscoveryAndFiles(ControlClient *client, TFormFile *fileWindow, TFormSet *settings, Env env);
    ~DiscoveryAndFiles() override;

    HostScanner &scanner() { return *scanner_; }
    FileListClient &fileList() { return *list_; }
    UploadClient &upload() { return *upload_; }
    UdpScanTransport &transport() { return *transport_; }
    ClientState clientState() const { return clientState_; }

    // A connection attempt starts: it ends the prefix a running scan probes.
    void connectStarting();

    // The file window's buttons.
    void SpeedButtonRefreshClick();
    void SpeedButtonUpClick();

signals:
    void statusText(const QString &text);  // the main window's status bar
    void logLine(const QString &text);     // the main window's hidden log
    void scanRunning(bool running);        // the main window's scan button
    void fileWindowWanted();               // the host list must be seen
    void connectRequested();               // operate the connect toggle
    // The upload button took path (the local file from now on); name is the
    // file's name when the upload started, else empty.
    void uploadPicked(const QString &path, const QString &name);

private:
    void onLoggedIn();
    // The list refresh, only while the refresh button is live (as for a click on it).
    void refreshWhileLive();
    // Not logged in: says so in the file window.
    bool saidOffline();
    void showScanCaption(const QString &caption);

    ControlClient *client_;
    TFormFile *fileWindow_;
    Env env_;
    ControlClientChannel channel_;
    std::unique_ptr<UdpScanTransport> transport_;
    std::unique_ptr<HostScanner> scanner_;
    std::unique_ptr<FileListClient> list_;
    std::unique_ptr<UploadClient> upload_;
    ClientState clientState_ = Idle;
};

}  // namespace pad
