/*
 * Main controller window for a slide show. Its buttons and keys drive a presentation on this
 * machine through LocalPpt, on a remote host through ControlClient lines, or on both, as the two
 * ticked boxes say. A page command goes to the local window first, and pageCommand sends the
 * remote key only when that local step did not fail, so both sides stay on the same slide.
 * Connection state is read back from the widgets: the caption of the hidden connect toggle, and
 * whether CheckBoxRemote is enabled. Three one-second timers do the rest: one keeps the window
 * pushed to a screen edge during a local show, one keeps the file window docked, and one runs
 * start-up work once.
 */
#include "controller/app/TForm1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdlib>

#include "common/Gbk.h"
#include "common/IniFile.h"
#include "common/Protocol.h"
#include "common/Text.h"
#include "controller/app/TFormAnswer.h"
#include "controller/client/HostScanner.h"
#include "controller/files/DiscoveryAndFiles.h"
#include "controller/files/TFormFile.h"
#include "controller/local/KeyMap.h"
#include "controller/setup/TFormHelp.h"
#include "controller/setup/TFormSet.h"
#include "controller/widgets/LogBox.h"
#include "controller/widgets/StatusLine.h"

namespace pad {

namespace wire = kv::wire;

namespace {
// The toggle's caption doubles as connection state: connectionShown and SButtonConnectClick
// compare it with kDisconnect, so these texts and setConnectCaption must stay in step.
const QString kConnect = QStringLiteral("连接");
const QString kDisconnect = QStringLiteral("断开");
const QString kNoLocalPpt = QStringLiteral("请先打开PPT文件");
const QString kOffline = QStringLiteral("尚未联网");
}  // namespace

TForm1::TForm1(platform::Services services, QString programDir, QWidget *parent)
    : QWidget(parent), services_(std::move(services)),
      config_(std::make_unique<PadConfig>(std::move(programDir))),
      client_(new ControlClient(services_.clock, this)) {
    // The callback lets LocalPpt ask for the main window's current native id each time, rather
    // than one taken before the window exists.
    local_ = std::make_unique<LocalPpt>(services_, [this] { return mainWindowId(); });
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Korvelo投影助理"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint);
    setFixedWidth(kMainWidth);

    // Buttons never take focus, so Space or Enter cannot press one; keys reach FormKeyDown through
    // eventFilter instead.
    auto button = [this](const char *name, const QString &text, const QString &hint) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };

    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setMouseTracking(true);
    Panel3->installEventFilter(this);

    auto *logo = new QLabel(QStringLiteral("Korvelo"), Panel3);
    logo->setAlignment(Qt::AlignCenter);
    SpeedButtonToServer = button("SpeedButtonToServer", QStringLiteral(">"),
                                 QStringLiteral("关闭本窗口，切换到服务端"));
    SpeedButtonToServer->setFixedWidth(16);
    LabelLocalip = new QLabel(QStringLiteral("本机IP:"), Panel3);
    LabelLocalip->setObjectName(QStringLiteral("LabelLocalip"));

    SpeedButtonOpen = button("SpeedButtonOpen", QStringLiteral("打开"), QStringLiteral("打开PPT"));
    SpeedButton2show = button("SpeedButton2show", QStringLiteral("放映"), QStringLiteral("放映PPT"));
    SpeedButtonClose = button("SpeedButtonClose", QStringLiteral("关闭"), QStringLiteral("关闭PPT"));
    SpeedButtonQuit = button("SpeedButtonQuit", QStringLiteral("结束"), QStringLiteral("结束放映PPT"));
    SpeedButton2Home = button("SpeedButton2Home", QStringLiteral("首页"), QStringLiteral("相当于按下Home键"));
    SpeedButton2Pre = button("SpeedButton2Pre", QStringLiteral("上翻"), QStringLiteral("相当于按下PgUp键"));
    SpeedButton2End = button("SpeedButton2End", QStringLiteral("末页"), QStringLiteral("相当于按下End键"));
    SpeedButton2Next = button("SpeedButton2Next", QStringLiteral("下翻"), QStringLiteral("相当于按下PgDn键"));
    SpeedButtonTimer = button("SpeedButtonTimer", QStringLiteral("计时"),
                              QStringLiteral("启动/停止投影端的手动计时功能"));
    SpeedButtonFile = button("SpeedButtonFile", QStringLiteral("文件窗 "), QStringLiteral("打开或关闭文件窗口"));
    SpeedButtonScan = button("SpeedButtonScan", QStringLiteral(" 扫描"),
                             QStringLiteral("扫描当前和指定号段的投影服务器"));
    SpeedButtonSet = button("SpeedButtonSet", QStringLiteral("设置"), QStringLiteral("打开设置窗口"));
    SpeedButtonHelp = button("SpeedButtonHelp", QStringLiteral("帮助"), QString());
    SpeedButtonAsk = button("SpeedButtonAsk", QStringLiteral("申请"),
                            QStringLiteral("当别人使用时，申请由自己控制投影"));

    CheckBoxRemote = new QCheckBox(QStringLiteral("远端"), Panel3);
    CheckBoxRemote->setObjectName(QStringLiteral("CheckBoxRemote"));
    CheckBoxRemote->setToolTip(QStringLiteral("勾选后控制投影端的幻灯片放映"));
    CheckBoxLocal = new QCheckBox(QStringLiteral("本地"), Panel3);
    CheckBoxLocal->setObjectName(QStringLiteral("CheckBoxLocal"));
    CheckBoxLocal->setToolTip(QStringLiteral("勾选后操作本机上的文件"));
    for (QCheckBox *box : {CheckBoxRemote, CheckBoxLocal}) {
        // Keys belong to the slides: a focused box would toggle on Space.
        box->setFocusPolicy(Qt::NoFocus);
        box->setChecked(true);
    }
    // The box starts with an empty style sheet, so this first call passes the guard in
    // setRemoteLoggedIn and paints it disabled.
    setRemoteLoggedIn(false);

    // Kept hidden: the file window, DiscoveryAndFiles and the idle cut-off reach
    // SButtonConnectClick through signals, and its caption holds the connection state.
    SButtonConnect = new QPushButton(kConnect, this);
    SButtonConnect->setObjectName(QStringLiteral("SButtonConnect"));
    SButtonConnect->hide();
    connect(SButtonConnect, &QPushButton::clicked, this, &TForm1::SButtonConnectClick);

    StatusBar1 = new StatusLine(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // memo1 is a hidden log that log() appends to and FormKeyDown empties past 1000 lines.
    memo1 = new QPlainTextEdit(this);
    memo1->setObjectName(QStringLiteral("memo1"));
    memo1->hide();

    GroupShow = new QGroupBox(QStringLiteral("投影操作"), Panel3);
    auto *show = new QGridLayout(GroupShow);
    show->addWidget(SpeedButtonOpen, 0, 0);
    show->addWidget(SpeedButton2show, 0, 1);
    show->addWidget(SpeedButtonClose, 1, 0);
    show->addWidget(SpeedButtonQuit, 1, 1);
    show->addWidget(SpeedButton2Home, 2, 0);
    show->addWidget(SpeedButton2End, 2, 1);
    show->addWidget(SpeedButton2Pre, 3, 0);
    show->addWidget(SpeedButton2Next, 3, 1);
    show->addWidget(new QLabel(QStringLiteral(" 数字+回车可转指定页数  "), GroupShow), 4, 0, 1, 2);
    GroupSystem = new QGroupBox(QStringLiteral("系统"), Panel3);
    auto *sys = new QGridLayout(GroupSystem);
    sys->addWidget(SpeedButtonFile, 0, 0);
    sys->addWidget(SpeedButtonScan, 0, 1);
    sys->addWidget(SpeedButtonAsk, 1, 0);
    sys->addWidget(SpeedButtonTimer, 1, 1);
    sys->addWidget(SpeedButtonSet, 2, 0);
    sys->addWidget(SpeedButtonHelp, 2, 1);

    auto *top = new QHBoxLayout;
    top->addWidget(logo, 1);
    top->addWidget(SpeedButtonToServer, 0, Qt::AlignTop);
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(CheckBoxRemote);
    boxes->addWidget(CheckBoxLocal);
    auto *panel = new QVBoxLayout(Panel3);
    panel->setContentsMargins(2, 2, 2, 2);
    panel->addLayout(top);
    panel->addWidget(LabelLocalip);
    panel->addWidget(GroupShow);
    panel->addLayout(boxes);
    panel->addWidget(GroupSystem);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel3, 1);
    layout->addWidget(StatusBar1);

    connect(SpeedButtonOpen, &QPushButton::clicked, this, &TForm1::SpeedButtonOpenClick);
    connect(SpeedButton2show, &QPushButton::clicked, this, &TForm1::SpeedButton2showClick);
    connect(SpeedButtonClose, &QPushButton::clicked, this, &TForm1::SpeedButtonCloseClick);
    connect(SpeedButtonQuit, &QPushButton::clicked, this, &TForm1::SpeedButtonQuitClick);
    connect(SpeedButton2Home, &QPushButton::clicked, this, &TForm1::SpeedButton2HomeClick);
    connect(SpeedButton2Pre, &QPushButton::clicked, this, &TForm1::SpeedButton2PreClick);
    connect(SpeedButton2End, &QPushButton::clicked, this, &TForm1::SpeedButton2EndClick);
    connect(SpeedButton2Next, &QPushButton::clicked, this, &TForm1::SpeedButton2NextClick);
    connect(SpeedButtonTimer, &QPushButton::clicked, this, &TForm1::SpeedButtonTimerClick);
    connect(SpeedButtonAsk, &QPushButton::clicked, this, &TForm1::SpeedButtonAskClick);
    connect(SpeedButtonFile, &QPushButton::clicked, this, &TForm1::SpeedButtonFileClick);
    connect(SpeedButtonScan, &QPushButton::clicked, this, &TForm1::SpeedButtonScanClick);
    connect(SpeedButtonSet, &QPushButton::clicked, this, &TForm1::SpeedButtonSetClick);
    connect(SpeedButtonHelp, &QPushButton::clicked, this, &TForm1::SpeedButtonHelpClick);
    connect(SpeedButtonToServer, &QPushButton::clicked, this, &TForm1::SpeedButtonToServerClick);

    // Each timer ticks every second. TimerTOP is started only by commands that press keys in or
    // start a local show, TimerWpos runs throughout, and TimerStart fires once.
    auto timer = [this](const char *name, void (TForm1::*handler)()) {
        auto *t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(1000);
        connect(t, &QTimer::timeout, this, handler);
        return t;
    };
    TimerTOP = timer("TimerTOP", &TForm1::TimerTOPTimer);
    TimerWpos = timer("TimerWpos", &TForm1::TimerWposTimer);
    TimerStart = timer("TimerStart", &TForm1::TimerStartTimer);
    TimerStart->setSingleShot(true);
    // Most of the strip left at the edge is the window manager's frame and the
    // button groups, where no mouse move reaches Panel3: while pushed out, the
    // pointer itself is watched.
    edgeWatch_ = new QTimer(this);
    edgeWatch_->setInterval(100);
    connect(edgeWatch_, &QTimer::timeout, this, [this] {
        const QPoint p = QCursor::pos();
        const bool moved = p != lastPointer_;
        lastPointer_ = p;
        if (!hiddenAtEdge_) {
            edgeWatch_->stop();
            return;
        }
        // Asked to leave 5 pixels, the window may have been left more: the
        // window manager knows where it is.
        QRect strip = services_.windows->frame(mainWindowId());
        if (strip.isEmpty()) strip = frameGeometry();
        // Only a pointer that moved and is inside the strip brings the window back, so a pointer
        // left resting on the strip does not keep pulling it in.
        if (moved && strip.contains(p)) Panel3MouseMove();
    });

    // Replies, a host-side close and the idle cut-off are the three ways the connection reports
    // back to this window.
    connect(client_, &ControlClient::reply, this, &TForm1::onReply);
    connect(client_, &ControlClient::hostClosed, this, &TForm1::cs1Disconnect);
    connect(client_, &ControlClient::idleCutOff, this, &TForm1::onIdleCutOff);

    localAddress_ = kv::trimmed(services_.address->localIPv4());
    adjustSize();
    // adjustSize settles the height from the layout before it is fixed; the window is then centred
    // on the primary screen by its frame size.
    setFixedHeight(height());  // a fixed dialog-like frame
    const QRect screen = services_.screens->primary();
    move(screen.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));

    // The main window sees every key first.
    qApp->installEventFilter(this);

    // The child windows take config_, client_ and services_, and files_ comes last since it holds
    // formFile_ and formSet_.
    formFile_ = std::make_unique<TFormFile>(config_.get());
    connect(formFile_.get(), &TFormFile::connectRequested, this, &TForm1::SButtonConnectClick);
    connect(formFile_.get(), &TFormFile::scanRequested, this, &TForm1::SpeedButtonScanClick);
    connect(formFile_.get(), &TFormFile::openRequested, this, &TForm1::SpeedButtonOpenClick);
    formSet_ = std::make_unique<TFormSet>(config_.get(), services_, [this] { return localAddress_; });
    formHelp_ = std::make_unique<TFormHelp>();
    formAnswer_ = std::make_unique<TFormAnswer>(client_, services_);
    files_ = std::make_unique<DiscoveryAndFiles>(
        client_, formFile_.get(), formSet_.get(),
        DiscoveryAndFiles::Env{[this] { return localAddress_; }, [this] { return connectionShown(); },
                               services_.dialogs});
    // Both scan buttons and the start-up auto scan come through onScan.
    onScan = [this] { files_->scanner().startOrStop(); };
    connect(files_.get(), &DiscoveryAndFiles::statusText, this, &TForm1::setStatus);
    connect(files_.get(), &DiscoveryAndFiles::logLine, this, &TForm1::log);
    connect(files_.get(), &DiscoveryAndFiles::scanRunning, this, &TForm1::showScanRunning);
    // Only a hidden file window is opened: SpeedButtonFileClick would close a visible one.
    connect(files_.get(), &DiscoveryAndFiles::fileWindowWanted, this, [this] {
        if (!formFile_->isVisible()) SpeedButtonFileClick();
    });
    connect(files_.get(), &DiscoveryAndFiles::connectRequested, this, &TForm1::SButtonConnectClick);
    connect(files_.get(), &DiscoveryAndFiles::uploadPicked, this, [this](const QString &path, const QString &name) {
        localFilePath_ = path;
        // An empty name keeps the previous local file name and changes only the path.
        if (!name.isEmpty()) localFileName_ = name;
    });

    TimerWpos->start();
    TimerStart->start();
}

// The application-wide filter goes first, then files_ before the windows it points to, the reverse
// of construction.
TForm1::~TForm1() {
    qApp->removeEventFilter(this);
    files_.reset();
    formAnswer_.reset();
    formHelp_.reset();
    formSet_.reset();
    formFile_.reset();
}

QString TForm1::hostAddress() const { return client_->hostName(); }
quint16 TForm1::controlPort() const { return client_->port(); }

platform::WindowId TForm1::mainWindowId() {
    // A non-zero override wins over the native id.
    if (mainWindowIdOverride_) return mainWindowIdOverride_;
    // Qt may re-create the native window (a window shown again after a style
    // change), and QWidget::winId() may still name the old one: ask the current window.
    if (QWindow *w = windowHandle()) return static_cast<platform::WindowId>(w->winId());
    return static_cast<platform::WindowId>(winId());
}

// Control connection and file transfers leave through the same local address.
void TForm1::bindSocketsTo(const QString &address) {
    const QHostAddress a(address);
    client_->setBindAddress(a);
    files_->transport().setLocalAddress(a);
}

void TForm1::setStatus(const QString &text) { StatusBar1->setText(text); }
QString TForm1::statusText() const { return StatusBar1->text(); }
void TForm1::log(const QString &line) { appendLog(memo1, line); }

int TForm1::screenRight() const {
    const QRect s = services_.screens->primary();
    return s.x() + s.width();
}

void TForm1::setStayOnTop(bool on) {
    if (isStayOnTop() == on) return;
    // Changed on the window as it is: re-creating it (as setWindowFlag does)
    // lets the window manager place it anew, some pixels off, and activates it,
    // which would take the focus from a local show.
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    overrideWindowFlags(flags);
    if (QWindow *w = windowHandle()) w->setFlags(flags);
}

bool TForm1::isStayOnTop() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void TForm1::setRemoteLoggedIn(bool on) {
    // A style sheet costs a restyle of the box: set only when the look changes.
    if (!CheckBoxRemote->styleSheet().isEmpty() && CheckBoxRemote->isEnabled() == on) return;
    CheckBoxRemote->setEnabled(on);
    // The whole box is filled: styles paint a palette colour only into the indicator's frame.
    const QColor c = on ? QColor(0, 255, 0) : palette().color(QPalette::Button);
    CheckBoxRemote->setStyleSheet(QStringLiteral("QCheckBox { background-color: %1; }").arg(c.name()));
}

void TForm1::setConnectCaption(const QString &caption) {
    SButtonConnect->setText(caption);
    formFile_->setConnectCaption(caption);
}

// Compared after trimming, unlike the exact test in SButtonConnectClick.
bool TForm1::connectionShown() const { return kv::trimmed(SButtonConnect->text()) == kDisconnect; }

void TForm1::showScanRunning(bool running) {
    SpeedButtonScan->setText(running ? QStringLiteral("停止") : QStringLiteral(" 扫描"));
}

// Ticked says the user wants the host; enabled says a login succeeded, since only
// setRemoteLoggedIn changes it.
bool TForm1::remoteReady() const { return CheckBoxRemote->isChecked() && CheckBoxRemote->isEnabled(); }

void TForm1::sayIfOffline() {
    // Only "远端" ticked and no login: the command would do nothing at all.
    if (!CheckBoxLocal->isChecked() && CheckBoxRemote->isChecked() && !CheckBoxRemote->isEnabled())
        setStatus(kOffline);
}

// ---- connection ----

void TForm1::SButtonConnectClick() {
    setStatus(QString());
    TimerTOP->stop();
    // With the caption at "断开" the click disconnects and resets the widgets at once, without
    // waiting for hostClosed.
    if (SButtonConnect->text() == kDisconnect) {
        client_->disconnectFromHost();
        disconnectPath();
        return;
    }
    if (client_->isConnecting()) return;  // operated again from inside the running attempt
    TFormFile &ff = *formFile_;
    const QString host = kv::trimmed(ff.hostAddress());
    const QString portText = kv::trimmed(ff.controlPortText());
    if (host.isEmpty() || portText.isEmpty()) {
        setStatus(QStringLiteral("请输入投影端IP和端口"));
        ff.show();
        return;
    }
    // The port must be in the range 1..65532. "65533" passes max and gives nullopt, while "0"
    // parses but fails the lower bound; both reopen the file window.
    const auto port = kv::parseDecimal(portText, 65532);
    if (!port || *port < 1) {
        setStatus(QStringLiteral("端口应为1到65532之间的数字"));
        ff.show();
        return;
    }
    // The socket would read "010" as octal: connect to the address the check accepted.
    const QString address = kv::normalizedIPv4(host);
    if (address.isEmpty()) {
        setStatus(QStringLiteral("远端IP格式有错"));
        ff.show();
        return;
    }
    // Writes the decimal form back, only when it differs, so the file window shows what was
    // dialled.
    if (ff.hostAddress() != address) ff.setHostAddress(address);
    const auto user = kv::toGbk(kv::trimmed(ff.userName()));
    const auto pass = kv::toGbk(kv::trimmed(ff.password()));
    // Name and password go out as GBK bytes on one line: a character GBK cannot hold, or a CR/LF,
    // stops the attempt before anything is sent.
    if (!user || !pass || kv::hasLineBreak(*user) || kv::hasLineBreak(*pass)) {
        setStatus(QStringLiteral("用户名或密码含有无法发送的字符"));
        return;
    }
    ff.log(QStringLiteral("connect..."));
    files_->connectStarting();  // before the wait, which runs the scan's timers
    const auto result = client_->connectAndLogin(address, static_cast<quint16>(*port), *user, *pass);
    // Only LoginSent and Failed change the window here; success shows later through onReply with
    // Reply::Ok.
    if (result == ControlClient::ConnectResult::LoginSent)
        ff.log(QStringLiteral("Send c_user"));
    else if (result == ControlClient::ConnectResult::Failed)
        setStatus(QStringLiteral("连接失败"));
}

// Shared by a user disconnect, a host close and the idle cut-off: it resets the widgets to the
// unconnected look.
void TForm1::disconnectPath() {
    setStatus(QStringLiteral("与投影端断开"));
    setRemoteLoggedIn(false);
    setConnectCaption(kConnect);
    // The file window's remote buttons act only on a logged-in connection.
    formFile_->setListAndUploadEnabled(false);
    // A request came on the connection that ended: its answer would reach the next one.
    formAnswer_->hide();
    setStayOnTop(false);
}

void TForm1::cs1Disconnect() {
    // The host closed the connection: nothing sent now would arrive, so say so.
    disconnectPath();
}

void TForm1::onIdleCutOff() {
    SButtonConnectClick();  // the toggle reads "断开" here: its disconnect path
    // SButtonConnectClick clears the status first, so this text, set after it, is the one that
    // stays over disconnectPath's.
    setStatus(QStringLiteral("空闲超过15分钟断开"));
}

// A refused login also disables opening and asking, which disconnectPath leaves as they are.
void TForm1::refusedLook(const QString &status) {
    log(status);
    setConnectCaption(kConnect);
    formFile_->setListAndUploadEnabled(false);
    formFile_->setOpenEnabled(false);
    SpeedButtonAsk->setEnabled(false);
    setStatus(status);
    setRemoteLoggedIn(false);
}

void TForm1::onReply(ControlClient::Reply kind, const QByteArray &line) {
    using R = ControlClient::Reply;
    switch (kind) {
    case R::Ok:
        log(QStringLiteral("连接投影端成功"));
        setConnectCaption(kDisconnect);
        formFile_->setListAndUploadEnabled(true);
        formFile_->setOpenEnabled(true);
        SpeedButtonAsk->setEnabled(true);
        setStatus(QStringLiteral("与投影端连接成功"));
        setRemoteLoggedIn(true);
        break;
    case R::No: refusedLook(QStringLiteral("用户名或密码错")); break;
    case R::TooMany: refusedLook(QStringLiteral("投影端连接数已满")); break;
    case R::BusyList: setStatus(QStringLiteral("投影端文件列表服务正忙")); break;
    case R::SuccOpen: setStatus(QStringLiteral("投影端已打开文件")); break;
    case R::FailOpen: setStatus(QStringLiteral("投影端打开文件失败")); break;
    case R::HaveNo: setStatus(QStringLiteral("投影端没找到指定文件")); break;
    case R::NeedOpen:
        setStatus(QStringLiteral("请先打开投影端文件"));
        formFile_->show();
        break;
    case R::Close: setStatus(QStringLiteral("投影端幻灯片文件已关闭")); break;
    case R::Agree: setStatus(QStringLiteral("申请控制投影成功")); break;
    case R::Reject: setStatus(QStringLiteral("申请控制投影被拒绝")); break;
    // The request text is what follows the first five bytes of the line, decoded by fromGbkLossy
    // and trimmed.
    case R::Ask: formAnswer_->showRequest(kv::trimmed(kv::fromGbkLossy(line.mid(5)))); break;
    case R::Other: setStatus(QStringLiteral("其他人正在使用")); break;
    // Idle and unhandled replies leave the window unchanged.
    case R::Idle:
    case R::Unhandled: break;
    }
}

// ---- commands ----

bool TForm1::pressLocally(int vk, int pause, bool quit) {
    // Returns true when local is not ticked, so the remote side still gets the key; returns false
    // only when local is ticked and no slide window is found.
    if (!CheckBoxLocal->isChecked()) return true;
    const platform::WindowId w = local_->findFor(localFileName_);
    if (!w) {
        setStatus(kNoLocalPpt);
        return false;
    }
    TimerTOP->stop();
    local_->pressKey(w, vk, pause);
    // A quitting key leaves TimerTOP stopped, so the window is no longer pushed to the edge once
    // the show ends.
    if (!quit) TimerTOP->start();
    return true;
}

void TForm1::pageCommand(int vk, int pause, bool quit) {
    setStatus(QString());
    client_->touch();
    sayIfOffline();
    // Without the local window the host gets nothing either: the two sides stay in step.
    if (pressLocally(vk, pause, quit) && remoteReady()) client_->sendLine(wire::keyLine(vk));
    if (quit) {
        // The show ends, whichever side it is ended on: the window is back to its normal style.
        TimerTOP->stop();
        setStayOnTop(false);
    }
}

// Next passes a pause of 50, the others 100; Escape also ends the edge behaviour through
// pageCommand's quit path.
void TForm1::SpeedButtonQuitClick() { pageCommand(platform::vk::Escape, 100, true); }
void TForm1::SpeedButton2HomeClick() { pageCommand(platform::vk::Home, 100, false); }
void TForm1::SpeedButton2PreClick() { pageCommand(platform::vk::Prior, 100, false); }
void TForm1::SpeedButton2EndClick() { pageCommand(platform::vk::End, 100, false); }
void TForm1::SpeedButton2NextClick() { pageCommand(platform::vk::Next, 50, false); }

void TForm1::SpeedButton2showClick() {
    setStatus(QString());
    client_->touch();
    sayIfOffline();
    // A ticked local side with no slide window aborts the whole command, remote included, and
    // opens the file window on the local list.
    if (CheckBoxLocal->isChecked()) {
        const platform::WindowId w = local_->findFor(localFileName_);
        if (!w) {
            formFile_->hide();
            openFileWindowDocked();
            formFile_->focusLocalFileList();
            setStatus(kNoLocalPpt);
            return;
        }
        TimerTOP->stop();  // no edge move while the show starts
        formFile_->close();
        // Pushed out before the show starts, leaving 5 pixels at the right edge, as TimerTOPTimer
        // would: on a primary screen 1920 wide at x 0 it moves to x 1915.
        move(screenRight() - 5, y());
        platform::Clock *clock = services_.clock.get();
        local_->startShow(w, formSet_->fullScreenShow(),
                          [clock] { clock->processMessages(); });
        setStayOnTop(true);
        TimerTOP->start();
    }
    if (remoteReady()) {
        client_->sendLine(wire::command::show);
        formFile_->close();
    }
}

void TForm1::SpeedButtonOpenClick() {
    setStatus(QString());
    client_->touch();
    if (!CheckBoxRemote->isChecked() && !CheckBoxLocal->isChecked()) {
        setStatus(QStringLiteral("请勾选远端、本地"));
        return;
    }
    sayIfOffline();
    TimerTOP->stop();
    if (remoteReady()) {
        const QString name = kv::trimmed(formFile_->pickedRemoteFile());
        // An empty remote choice returns before the local side is tried, so neither side opens.
        if (name.isEmpty()) {
            openFileWindowDocked(false);  // shown for the name: login fields typed there stay
            formFile_->focusHostList();
            setStatus(QStringLiteral("请选择远端的文件"));
            return;
        }
        const auto bytes = kv::toGbk(name);
        if (!bytes || kv::hasLineBreak(*bytes)) {
            setStatus(QStringLiteral("文件名含有无法发送的字符"));
            return;
        }
        client_->sendLine(wire::command::open + *bytes);
    }
    if (CheckBoxLocal->isChecked()) {
        const QString path = formFile_->pickedLocalFile();
        const QFileInfo fi(path);
        // A picked local file that exists becomes the local file and is opened by the shell; later
        // commands find its window by this name.
        if (!path.isEmpty() && fi.isFile()) {
            localFilePath_ = path;
            localFileName_ = fi.fileName();
            services_.shell->openDocument(path);
            return;
        }
        // With no usable pick, an existing slide window found by find(0, QString()) is brought
        // forward instead of prompting.
        if (const platform::WindowId w = local_->find(0, QString())) {
            services_.windows->switchTo(w);
            return;
        }
        openFileWindowDocked(false);
        formFile_->focusLocalFileList();
        setStatus(QStringLiteral("请选择本地的文件"));
    }
}

void TForm1::SpeedButtonCloseClick() {
    setStatus(QString());
    client_->touch();
    sayIfOffline();
    // Close does not wait for the local side: the remote close is sent even when no local window
    // was found.
    if (CheckBoxLocal->isChecked()) {
        if (const platform::WindowId w = local_->findFor(localFileName_)) {
            TimerTOP->stop();
            local_->closeWindow(w, localFileName_);
        }
    }
    if (remoteReady()) client_->sendLine(wire::command::close);
}

void TForm1::FormKeyDown(int qtKey, Qt::KeyboardModifiers modifiers) {
    // The hidden log is emptied past 1000 lines, so it cannot grow without end while keys are
    // forwarded.
    if (memo1->document()->blockCount() > 1000) memo1->clear();
    const int vk = toVirtualKey(qtKey, modifiers);
    // toVirtualKey gives 0 for keys with no mapping, and those keys are ignored entirely.
    if (!vk) return;
    client_->touch();
    // Each ticked side gets the key on its own: the remote line goes whenever the box is ticked,
    // and a missing local window holds nothing back.
    if (CheckBoxRemote->isChecked()) client_->sendLine(wire::keyLine(vk));
    if (CheckBoxLocal->isChecked()) {
        if (const platform::WindowId w = local_->findFor(localFileName_)) {
            TimerTOP->stop();
            local_->pressKey(w, vk, 100);
            TimerTOP->start();
        }
    }
}

void TForm1::SpeedButtonTimerClick() {
    setStatus(QString());
    client_->touch();
    TimerTOP->stop();
    // Timer and Ask need only a login (box enabled), not a ticked remote box.
    if (CheckBoxRemote->isEnabled())
        client_->sendLine(wire::command::timer);
    else
        setStatus(kOffline);
}

void TForm1::SpeedButtonAskClick() {
    setStatus(QString());
    client_->touch();
    TimerTOP->stop();
    if (CheckBoxRemote->isEnabled()) {
        client_->sendLine(wire::command::ask);
        setStatus(QStringLiteral("申请中..."));
    } else {
        setStatus(kOffline);
    }
}

void TForm1::SpeedButtonScanClick() {
    TimerTOP->stop();
    setStatus(QString());
    // No scan starts inside a running connect; a running one can still be stopped.
    if (client_->isConnecting() && kv::trimmed(SpeedButtonScan->text()) != QStringLiteral("停止")) return;
    if (onScan) onScan();
}

// ---- windows ----

void TForm1::SpeedButtonFileClick() {
    if (formFile_->isVisible()) {
        formFile_->close();
        return;
    }
    openFileWindowDocked();
}

namespace {
// Margins between the framed and the client rectangle; all zero before the window manager has
// framed the window.
QMargins frameMargins(const QWidget *w) {
    const QRect f = w->frameGeometry(), g = w->geometry();
    return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}
}  // namespace

QMargins TForm1::framing(const QWidget *w) const {
    // A window just shown has no frame yet; the window manager will give it
    // one like the main window's.
    const QMargins m = frameMargins(w);
    return m.isNull() ? frameMargins(this) : m;
}

void TForm1::dockFileWindow() {
    TFormFile &ff = *formFile_;
    const QRect main = frameGeometry();
    const QMargins m = framing(&ff);
    const int width = ff.width() + m.left() + m.right();
    // The file window's frame ends where the main frame begins and takes its height. With the main
    // frame at x 800, a client width of 300 and side margins of 8 and 8, the frame is 316 wide
    // from x 484, and its client area starts at x 492.
    ff.setGeometry(QRect(main.x() - width, main.y(), width, main.height()).marginsRemoved(m));
}

void TForm1::openFileWindowDocked(bool reloadLogin) {
    formFile_->show();  // frame sizes are known once shown
    dockFileWindow();
    // Login fields are reloaded only after docking; callers pass false when the user's typed
    // entries must stay.
    if (reloadLogin) formFile_->reloadLoginFields();
}

void TForm1::placeBeside(QWidget *w) {
    TimerTOP->stop();
    w->show();
    const QRect main = frameGeometry();
    const QMargins m = framing(w);
    const QSize size = w->size().grownBy(m);
    // The window goes right of the main frame when it fits on screen, else left. With screen right
    // 1920, a main frame at 1700 that is 200 wide, and a framed window 300 wide, 1920 < 2200, so
    // it starts at 1400.
    const int left = screenRight() < main.x() + main.width() + size.width() ? main.x() - size.width()
                                                                            : main.x() + main.width();
    w->setGeometry(QRect(QPoint(left, main.y()), size).marginsRemoved(m));
}

void TForm1::SpeedButtonSetClick() { placeBeside(formSet_.get()); }
void TForm1::SpeedButtonHelpClick() { placeBeside(formHelp_.get()); }

void TForm1::SpeedButtonToServerClick() {
    setStatus(QString());
    QString path = config_->serverFile();
    if (!QFileInfo(path).isFile()) {
        const QString chosen = services_.dialogs->openFile(QStringLiteral("*"), path);
        if (chosen.isEmpty()) {
            setStatus(QStringLiteral("没有找到服务端文件"));
            return;
        }
        path = chosen;
        // A failed write of the chosen path is shown, and the window stays open.
        try {
            config_->setServerFile(path);
        } catch (const kv::IniWriteError &e) {
            services_.dialogs->message(e.message());
            return;
        }
    }
    // The controller ends only when the host program really started.
    if (!services_.shell->startProgram(path)) {
        setStatus(QStringLiteral("服务端程序启动失败"));
        return;
    }
    close();
}

// While another program's window is in front, a window touching the right edge is pushed out
// leaving 5 pixels, and one at or past the left edge likewise. This window is then made foreground
// again.
void TForm1::TimerTOPTimer() {
    TimerTOP->stop();
    platform::WindowSystem &ws = *services_.windows;
    const platform::WindowId fg = ws.foreground();
    const platform::WindowId self = mainWindowId();
    // Nothing to do while this window is in front, or while the front window is not a program
    // window as describePresentationWindow reads it; the check repeats next tick.
    if (fg == self || !platform::describePresentationWindow(ws, fg).isProgramWindow()) {
        TimerTOP->start();
        return;
    }
    // Records the pushed position so the next TimerWpos tick sees no main-window move, hides the
    // file window, and starts the pointer watch if it is not running.
    auto pushedOut = [this] {
        hiddenAtEdge_ = true;
        if (!edgeWatch_->isActive()) {
            lastPointer_ = QCursor::pos();
            edgeWatch_->start();
        }
        if (formFile_->isVisible()) formFile_->hide();
        lastMainLeft_ = x();
        lastMainTop_ = y();
    };
    const int right = screenRight();
    if (x() + frameGeometry().width() >= right) {
        // A frame 200 wide at x 1720 on a screen whose right is 1920 touches the edge (1920 >=
        // 1920) and moves to 1915.
        move(right - 5, y());
        pushedOut();
    }
    if (x() <= 0) {
        // At the left, the frame moves so only its right 5 pixels stay on screen: a frame 200 wide
        // goes to x -195.
        move(5 - frameGeometry().width(), y());
        pushedOut();
    }
    ws.switchTo(self);  // keys go to this window again
    TimerTOP->start();
}

void TForm1::Panel3MouseMove() {
    if (!hiddenAtEdge_) return;
    const int right = screenRight();
    const int width = frameGeometry().width();
    // Only a window still sticking out is brought back; one already inside the screen returns here
    // and keeps hiddenAtEdge_ set.
    if (x() + width > right)
        move(right - width, y());
    else if (x() < 0)
        move(0, y());
    else
        return;
    services_.windows->switchTo(mainWindowId());
    hiddenAtEdge_ = false;
    edgeWatch_->stop();
}

bool TForm1::fileWindowNear() const {
    const QRect main = frameGeometry();
    const QRect file = formFile_->frameGeometry();
    // Near means within 20 pixels of docked: the file frame's right edge against the main frame's
    // left, with the tops level.
    return std::abs(main.x() - (file.x() + file.width())) < 20 && std::abs(main.y() - file.y()) < 20;
}

void TForm1::TimerWposTimer() {
    // Focus never rests on the target boxes (Space would toggle them).
    if (CheckBoxRemote->hasFocus() || CheckBoxLocal->hasFocus()) {
        QWidget *next = SpeedButtonOpen;
        next->setFocus(Qt::OtherFocusReason);
        // If the focus will not move to the Open button, the form itself takes it.
        if (CheckBoxRemote->hasFocus() || CheckBoxLocal->hasFocus()) setFocus(Qt::OtherFocusReason);
    }
    TFormFile &ff = *formFile_;
    // A move of the file window decides docking: near enough snaps it back, otherwise it floats
    // free. The new position is then remembered.
    if (ff.x() != lastFileLeft_ || ff.y() != lastFileTop_) {
        if (fileWindowNear()) {
            fileWindowDocked_ = true;
            dockFileWindow();
        } else {
            fileWindowDocked_ = false;
        }
        lastFileLeft_ = ff.x();
        lastFileTop_ = ff.y();
    }
    // A moved main window drags a visible file window along when docked, remembering the file
    // position so the next tick does not read the drag as a user move.
    if (x() != lastMainLeft_ || y() != lastMainTop_) {
        if (ff.isVisible()) {
            if (!fileWindowDocked_ && fileWindowNear()) fileWindowDocked_ = true;
            if (fileWindowDocked_) {
                dockFileWindow();
                lastFileLeft_ = ff.x();
                lastFileTop_ = ff.y();
            }
        }
        lastMainLeft_ = x();
        lastMainTop_ = y();
    }
}

void TForm1::TimerStartTimer() {
    TimerStart->stop();
    LabelLocalip->setText(QStringLiteral("本机IP:") + localAddress_);
    if (formSet_->autoScan()) {
        setStatus(QStringLiteral("启动自动扫描"));
        // click() runs the same path as the user's press, so the scan guard in
        // SpeedButtonScanClick applies.
        SpeedButtonScan->click();
    }
}

bool TForm1::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseMove && watched == Panel3) {
        Panel3MouseMove();
    } else if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // Once per key: at the widget that receives it first, not again as it propagates.
        auto *w = static_cast<QWidget *>(watched);
        QWidget *focus = QApplication::focusWidget();
        // With no focus widget, the key is taken where it reaches the main window; w->window() ==
        // this keeps out keys meant for the file, set and other top-level windows.
        const bool first = focus ? w == focus : w == this;
        if (first && w->window() == this) {
            auto *k = static_cast<QKeyEvent *>(event);
            FormKeyDown(k->key(), k->modifiers());
        }
    }
    // The key is never consumed: it still reaches its widget after being forwarded.
    return QWidget::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent *event) {
    // Closing sends nothing to the host; the connection closes with the program.
    QWidget::closeEvent(event);
    emit programEnd();
}

}  // namespace pad
