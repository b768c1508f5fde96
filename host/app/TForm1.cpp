/*
 * Runs the host's main window. It builds the buttons, the shared-folder row, the file list, the
 * log box and the tray menu, and reads the start-up values from show.ini. It owns the service
 * listeners, the protocol service, the second-screen helper and the presentation timer, and serves
 * them as their UI through its log, status and controller-text methods. The other windows arrive
 * through setWindows, and every use checks the pointer first. A one-second single-shot start timer
 * runs the first-run, clean-up, auto-start and daily version-check steps, and the version check
 * then polls the page loader every three seconds.
 */
#include "host/app/TForm1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "common/IniFile.h"
#include "common/Protocol.h"
#include "common/Text.h"
#include "host/lots/TFormChouqian.h"
#include "host/protocol/HostService.h"
#include "host/app/SecondScreen.h"
#include "host/app/VersionCheck.h"
#include "host/setup/TFormHelp.h"
#include "host/setup/TFormWorkDir.h"
#include "host/setup/TFrmSendMail.h"
#include "host/timer/TFormSet.h"
#include "host/timer/TFormTimer.h"

namespace host {

const QString TForm1::kGreeting =
    QStringLiteral("系统已启动，有疑问，请发邮件给 Korvelo软件工作室:support@korvelo.example");

namespace {
const QString kServer = QStringLiteral("server");
const QString kStartCaption = QStringLiteral("启动投影服务");
const QString kStopCaption = QStringLiteral("停止投影服务");

// A window the main window opens is shown, restored when minimised and raised
// each time: one behind the main window or minimised would seem not to open.
void bringForward(QWidget *w) {
    // Only the minimised bit is cleared, so a maximised window comes back maximised.
    if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->activateWindow();
}

QPushButton *button(const QString &name, const QString &text, const QString &hint, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    return b;
}
}  // namespace

// The order matters here. The UI and start-up values exist before the service is built on
// listeners_ and this window, the second screen needs the service's ppt, and onLocalOpen is set
// only once service_ exists.
TForm1::TForm1(platform::Services services, Env env, QWidget *parent)
    : QWidget(parent), services_(std::move(services)), env_(env.completed()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Korvelo 投影助理 启动"));
    buildUi();
    FormCreate();
    service_ = std::make_unique<HostService>(listeners_, services_, *this);
    secondScreen_ = std::make_unique<SecondScreen>(services_, *this, service_->ppt(), env_.displayPanel);
    onLocalOpen = [this](const QString &path) { service_->localOpen(path); };

    TimerStart = new QTimer(this);
    TimerStart->setSingleShot(true);
    TimerStart->setInterval(1000);
    connect(TimerStart, &QTimer::timeout, this, &TForm1::TimerStartTimer);
    TimerHomePage = new QTimer(this);
    TimerHomePage->setInterval(3000);
    connect(TimerHomePage, &QTimer::timeout, this, &TForm1::TimerHomePageTimer);
    // The timer is built after service_ because it takes the service's ppt. Its runChanged signal
    // keeps the timer button's caption in step with whether a run is in progress.
    timer_ = std::make_unique<PresentationTimer>(services_, env_.timer.monotonic, *this, service_->ppt());
    connect(timer_.get(), &PresentationTimer::runChanged, this, [this] {
        SpeedButtontimer->setText(timer_->timerInProgress() ? caption::kTimerRunning : caption::kTimerIdle);
    });
    // The start steps run from the event loop a second later. HostApp calls setWindows
    // synchronously after construction, so the other windows are normally present by then.
    TimerStart->start();

    // The destructor clears this callback and removes the icon, so the tray never calls into a
    // destroyed window.
    env_.tray->onActivated = [this] { WMTrayIconLeftClick(); };
}

TForm1::~TForm1() {
    if (env_.tray) {
        env_.tray->onActivated = nullptr;
        env_.tray->remove();
    }
}

void TForm1::setWindows(TFormWorkDir *workDir, TFormHelp *help, TFormSet *set, TFrmSendMail *mail,
                        TFormChouqian *lots, TFormTimer *clock) {
    FormWorkDir = workDir;
    FormHelp = help;
    FormSet = set;
    FrmSendMail = mail;
    FormChouqian = lots;
    FormTimer = clock;
    // When the settings or clock window is missing, the timer is detached with an empty options
    // source.
    if (set && clock)
        timer_->attach(clock, set, [set] { return set->timerOptions(); });
    else
        timer_->attach(nullptr, nullptr, {});
}

QString TForm1::iniPath() const { return showIniPath(env_.programDir); }

// Returns false after the message box, so the caller can stop its sequence at the first failed
// write.
bool TForm1::writeIni(const QString &section, const QString &key, const QString &value) {
    try {
        kv::IniFile(iniPath()).writeString(section, key, value);
        return true;
    } catch (const kv::IniWriteError &e) {
        services_.dialogs->message(e.message());
        return false;
    }
}

void TForm1::buildUi() {
    resize(640, 480);
    auto *root = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    SpeedButtonServerStart = button("SpeedButtonServerStart", kStartCaption,
                                    QStringLiteral("启动或停止投影服务"), this);
    SpeedButtonShow2 = button("SpeedButtonShow2", QStringLiteral("第二桌面"),
                              QStringLiteral("开启第二屏幕，主屏幕可以看到备注（不支持较早版本的PowerPoint）"), this);
    SpeedButtonToClient = button("SpeedButtonToClient", QStringLiteral("抽签"),
                                 QStringLiteral("可以最多制作100个签"), this);
    SpeedButtonSetup = button("SpeedButtonSetup", QStringLiteral("设置"), QStringLiteral("参数设置"), this);
    SpeedButtonShow = button("SpeedButtonShow", QStringLiteral("异步投影"),
                             QStringLiteral("当打开第二桌面时，实现异步投影，第二桌面放映全屏幕幻灯片，主屏幕可以看到备注信息"),
                             this);
    SpeedButtontimer = button("SpeedButtontimer", QStringLiteral("手动计时"), QStringLiteral("启动或停止计时器"), this);
    SpeedButtonStopMp3 = button("SpeedButtonStopMp3", QStringLiteral("停止音乐"),
                                QStringLiteral("停止播放音乐"), this);
    SpeedButtonHelp = button("SpeedButtonHelp", QStringLiteral("帮助"), QStringLiteral("帮助信息"), this);
    for (auto *b : {SpeedButtonServerStart, SpeedButtonShow2, SpeedButtonToClient, SpeedButtonSetup,
                    SpeedButtonShow, SpeedButtontimer, SpeedButtonStopMp3, SpeedButtonHelp})
        buttons->addWidget(b);
    root->addLayout(buttons);

    auto *middle = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *dirRow = new QHBoxLayout;
    EditDir = new QLineEdit(this);
    EditDir->setObjectName("EditDir");
    dirRow->addWidget(new QLabel(QStringLiteral("共享目录  "), this));
    dirRow->addWidget(EditDir);
    left->addLayout(dirRow);
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName("FileListBox1");
    left->addWidget(FileListBox1);
    auto *ctlRow = new QHBoxLayout;
    EditMain = new QLineEdit(this);
    EditMain->setObjectName("EditMain");
    EditMain->setReadOnly(true);
    ComboBoxLocalIP = new QComboBox(this);
    ComboBoxLocalIP->setObjectName("ComboBoxLocalIP");
    ctlRow->addWidget(new QLabel(QStringLiteral("主控人"), this));
    ctlRow->addWidget(EditMain);
    ctlRow->addWidget(ComboBoxLocalIP);
    left->addLayout(ctlRow);
    middle->addLayout(left, 1);

    auto *logBox = new QGroupBox(QStringLiteral("信息记录"), this);
    auto *logLay = new QVBoxLayout(logBox);
    memo1 = new LogBox(logBox);
    memo1->setObjectName("memo1");
    memo1->setReadOnly(true);
    logLay->addWidget(memo1);
    middle->addWidget(logBox, 1);
    root->addLayout(middle, 1);

    auto *bottom = new QHBoxLayout;
    Image1 = new QLabel(QStringLiteral("Korvelo"), this);
    Image1->setObjectName("Image1");
    Image1->setToolTip(kMakerPage);
    Image1->setCursor(Qt::PointingHandCursor);
    SpeedButton1 = button("SpeedButton1", QStringLiteral(">"), QStringLiteral("关闭本窗口，切换到客户端"), this);
    SpeedButton1->setMaximumWidth(24);
    bottom->addWidget(Image1, 1);
    bottom->addWidget(SpeedButton1);
    root->addLayout(bottom);

    StatusBar1 = new QStatusBar(this);
    statusPanel_ = new QLabel(StatusBar1);
    StatusBar1->addWidget(statusPanel_, 1);
    root->addWidget(StatusBar1);

    // Each menu entry clicks its button, so the menu and the buttons run the same handler. The
    // text after the tab only labels the key in the menu.
    PopupMenu1 = new QMenu(this);
    NServerStart = PopupMenu1->addAction(QStringLiteral("启动/停止投影服务\tF12"));
    NTimerStart = PopupMenu1->addAction(QStringLiteral("启动/停止计时\tF11"));
    NStopMp3 = PopupMenu1->addAction(QStringLiteral("停止音乐\tF10"));
    NClose = PopupMenu1->addAction(QStringLiteral("退出系统\tCtrl+Alt+X"));
    NClose->setToolTip(QStringLiteral("关闭程序"));
    connect(NServerStart, &QAction::triggered, SpeedButtonServerStart, &QPushButton::click);
    connect(NTimerStart, &QAction::triggered, SpeedButtontimer, &QPushButton::click);
    connect(NStopMp3, &QAction::triggered, SpeedButtonStopMp3, &QPushButton::click);
    connect(NClose, &QAction::triggered, this, &TForm1::NCloseClick);

    connect(SpeedButtonServerStart, &QPushButton::clicked, this, &TForm1::SpeedButtonServerStartClick);
    connect(SpeedButtontimer, &QPushButton::clicked, this, &TForm1::SpeedButtontimerClick);
    connect(SpeedButtonStopMp3, &QPushButton::clicked, this, &TForm1::SpeedButtonStopMp3Click);
    connect(SpeedButtonShow2, &QPushButton::clicked, this, &TForm1::SpeedButtonShow2Click);
    connect(SpeedButtonShow, &QPushButton::clicked, this, &TForm1::SpeedButtonShowClick);
    connect(SpeedButtonSetup, &QPushButton::clicked, this, &TForm1::SpeedButtonSetupClick);
    connect(SpeedButtonHelp, &QPushButton::clicked, this, &TForm1::SpeedButtonHelpClick);
    connect(SpeedButtonToClient, &QPushButton::clicked, this, &TForm1::SpeedButtonToClientClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(EditDir, &QLineEdit::returnPressed, this, &TForm1::EditDirKeyPress);
    connect(FileListBox1, &QListWidget::itemActivated, this, [this] { FileListBox1Open(); });

    // Key preview: every key typed anywhere in the window passes here first.
    installEventFilter(this);
    // Not the tray menu: it is a window of its own, out of the preview's reach.
    for (QWidget *w : findChildren<QWidget *>())
        if (w->window() == this) w->installEventFilter(this);
}

void TForm1::FormCreate() {
    // The values are read once. startup_ is kept as a whole for the settings window, which copies
    // it at its creation.
    startup_ = StartupValues::read(iniPath());
    const StartupValues &v = startup_;
    SharedFolderPath = v.sharedFolderPath;
    ServiceUser = v.serviceUser;
    ServicePassword = v.servicePassword;
    ServicePortText = v.servicePortText;
    LatestVersion = v.latestVersion;
    LastCheckDate = v.lastCheckDate;
    AutoStartText = v.autoStartText;
    AutoRespText = v.autoRespText;
    NewTypeText = v.newTypeText;
    AutoCheckNewText = v.autoCheckNewText;
    VersionPage = v.versionPage;
}

// ---- HostUi ----------------------------------------------------------------

void TForm1::appendLog(const QString &line) { memo1->appendLine(line); }

int TForm1::logLineCount() const { return memo1->lineCount(); }

void TForm1::clearLog() { memo1->clearLines(); }

void TForm1::setStatus(const QString &text) { statusPanel_->setText(text); }

QString TForm1::statusText() const { return statusPanel_->text(); }

void TForm1::setControllerText(const QString &address) { EditMain->setText(address); }

void TForm1::startOrStopTimerFor(const QString &controller) {
    timer_->startOrStop(PresentationTimer::By::Controller, controller);
}

void TForm1::SpeedButtontimerClick() { timer_->startOrStop(PresentationTimer::By::Hand); }

void TForm1::SpeedButtonStopMp3Click() { timer_->stopMusic(); }

void TForm1::activateMainWindow() {
    // A window the user hid into the tray stays there; a minimised one comes back.
    if (isHidden() && env_.tray->shown()) return;
    if (isHidden() || isMinimized()) showNormal();
    raise();
    activateWindow();
}

void TForm1::refreshFileLists() {
    // The list is cleared first, so a refresh never duplicates entries.
    FileListBox1->clear();
    // The same presentations the controllers are listed, ".pptx" and ".pptm" included.
    FileListBox1->addItems(FileTransfer::presentationFiles(SharedFolderPath));
    // Reloads the settings window's folder list as well, when that window exists.
    if (FormSet) FormSet->DirectoryListBox1->reload();
}

// Without a settings window this reports unchecked, and so does newTypeChecked.
bool TForm1::autoRespChecked() const { return FormSet && FormSet->CheckBoxAutoResp->isChecked(); }

bool TForm1::newTypeChecked() const { return FormSet && FormSet->CheckBoxNewType->isChecked(); }

void TForm1::setSharedFolder(const QString &path) {
    EditDir->setText(path);
    SharedFolderPath = path;
    refreshFileLists();
}

// ---- service switch ----------------------------------------------------------

void TForm1::SpeedButtonServerStartClick() {
    setStatus(QString());
    HostAddress = kv::trimmed(services_.address->localIPv4());
    bool listed = false;
    for (int i = 0; i < ComboBoxLocalIP->count(); ++i)
        if (kv::trimmed(ComboBoxLocalIP->itemText(i)) == HostAddress) listed = true;
    if (!listed && !HostAddress.isEmpty() && HostAddress != QLatin1String("127.0.0.1")) {
        ComboBoxLocalIP->addItem(HostAddress);
        ComboBoxLocalIP->setCurrentIndex(0);
    }

    // The caption alone decides the state: any caption other than the start caption means the
    // service is running.
    if (SpeedButtonServerStart->text() != kStartCaption) {
        listeners_.stop();  // its serviceStopped frees the roles and any open upload
        setControllerText(QString());
        SpeedButtonServerStart->setText(kStartCaption);
        setStatus(QStringLiteral("投影服务已停止"));
        return;
    }

    if (!FormSet) return;
    const QString user = FormSet->EditSUser->text();
    const QString pass = FormSet->EditSPass->text();
    // The wire field separator is refused in both user and password, because it would split them
    // into extra fields.
    if (user.contains(kv::wire::fieldSeparator) || pass.contains(kv::wire::fieldSeparator)) {
        setStatus(QStringLiteral("用户名和密码中不能|字符"));
        return;
    }
    // A port that is no number or out of range fails like a port in use: nothing stays open.
    const auto port = kv::parseDecimal(FormSet->EditControlPort->text(), ServiceListeners::kMaxPort);
    if (!port || listeners_.start(static_cast<int>(*port)) != ServiceListeners::StartError::None) {
        setStatus(QStringLiteral("启动服务失败!"));
        return;
    }
    // The scan port is read only after a successful start.
    ScanPortText = listeners_.scanPortText();
    SpeedButtonServerStart->setText(kStopCaption);
    // The values are checked untrimmed but stored trimmed.
    ServiceUser = kv::trimmed(user);
    ServicePassword = kv::trimmed(pass);
    setStatus(QStringLiteral("投影服务已启动"));
}

void TForm1::SpeedButtonShow2Click() { secondScreen_->secondDesktop(); }

void TForm1::SpeedButtonShowClick() { secondScreen_->presenterView(); }

// ---- start-up timer ----------------------------------------------------------

bool TForm1::isOwnFile(const QString &path) const {
    // Canonical paths resolve links and "..", and come back empty for files that do not exist.
    // Empty directory entries are skipped below, so a missing path never counts as the program's
    // own.
    const QFileInfo fi(path);
    const QString canon = fi.canonicalFilePath();
    const QString dir = fi.canonicalPath();
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString ownDirs[] = {QFileInfo(env_.programDir).canonicalFilePath(),
                               QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath()};
    // A file is the program's own if it is the running binary or lies directly in the configured
    // or actual program folder. Files in their subfolders do not count.
    if (canon == self) return true;
    for (const QString &d : ownDirs)
        if (!d.isEmpty() && dir == d) return true;
    return false;
}

void TForm1::deleteOldCopy(const QString &value) {
    const QString path = kv::trimmed(value);
    // Empty and "0" both mean there is no old copy recorded.
    if (path.isEmpty() || path == QLatin1String("0")) return;
    const QFileInfo fi(path);
    // Only an old program file elsewhere: never a folder, a relative name or ourselves.
    if (!fi.isAbsolute() || !fi.isFile() || isOwnFile(path)) return;
    QFile::remove(path);
}

// The steps go by [server] RunTimes. With 0, it logs the greeting, opens the placement window and
// stops. With 1, it deletes the copies named in NotDel_c and NotDel_s, resets both keys, sets
// RunTimes to 2, then auto-starts. With 2 or more, it auto-starts and runs the version check once
// a day. The version check needs at least 2, so a run that begins at 1 skips it.
void TForm1::TimerStartTimer() {
    TimerStart->stop();
    setWindowTitle(QStringLiteral("Korvelo 投影助理"));
    const kv::IniFile ini(iniPath());
    const QString runText = ini.readString(kServer, "RunTimes", "0");
    const auto runTimes = parseWholeNumber(runText);
    // A value that is not a whole number shows the message and skips every later step.
    if (!runTimes) {
        services_.dialogs->message(QStringLiteral("'%1' is not a valid integer value").arg(runText));
        return;
    }
    if (*runTimes == 0) {
        appendLog(kGreeting);
        if (FormWorkDir) bringForward(FormWorkDir);
        return;
    }
    if (*runTimes == 1) {
        deleteOldCopy(ini.readString(kServer, "NotDel_c", "0"));
        deleteOldCopy(ini.readString(kServer, "NotDel_s", "0"));
        // The writes short-circuit: the first that fails leaves the later keys unwritten and skips
        // the auto-start.
        if (!writeIni(kServer, "NotDel_c", "0") || !writeIni(kServer, "NotDel_s", "0") ||
            !writeIni(kServer, "RunTimes", "2"))
            return;
    }
    // The start is triggered through click so the usual handler runs, and only when the service is
    // not already running.
    if (FormSet && FormSet->CheckBoxAutoStart->isChecked() &&
        SpeedButtonServerStart->text() == kStartCaption)
        SpeedButtonServerStart->click();
    if (*runTimes >= 2 && FormSet && FormSet->CheckBoxAutoCheckNew->isChecked() &&
        services_.clock->shortDate() != LastCheckDate)
        dailyVersionCheck();
}

// ---- version check -----------------------------------------------------------

void TForm1::dailyVersionCheck() {
    const QString today = services_.clock->shortDate();
    // The date is written before the page is requested, so a failed or slow page still counts as
    // today's check. A failed write stops the check.
    if (!writeIni(kServer, "CheckDate", today)) return;
    LastCheckDate = today;
    // This compares the version stored by an earlier check. Yes ends the program, No loads the
    // page again and Cancel stops the check.
    if (LatestVersion > ProgramVersion) {
        const QString text =
            QStringLiteral("最新版本是") + versionText(LatestVersion) +
            QStringLiteral("，如果您已经下载了最新版本，\n请点击“是”以后关闭，用最新程序覆盖原程序；如果您希望\n"
                           "再次检测下载最新版本，请点击“否”；如果您希望维持当前\n现状不变，请点击“取消”");
        switch (env_.choice->ask(text, QStringLiteral("提示"))) {
        case ChoiceBox::Yes:
            env_.exitProgram();
            return;
        case ChoiceBox::No:
            break;
        case ChoiceBox::Cancel:
            return;
        }
    }
    requestVersionPage();
}

void TForm1::requestVersionPage() {
    setStatus(QStringLiteral("检测软件最新版本"));
    // The loader's own limit lies beyond the poll's, so the poll reports the time-out.
    env_.pages->load(QUrl(VersionPage), kVersionPageTimeoutMs + 10000, kVersionPageCap);
    CheckStartTick = services_.clock->tick();
    TimerHomePage->start();
}

void TForm1::TimerHomePageTimer() {
    // The subtraction is unsigned, so it survives the tick counter wrapping. For example, a start
    // at 0xFFFFF000 and a now of 0x00000800 give 0x1800.
    const std::uint32_t elapsed = services_.clock->tick() - CheckStartTick;
    if (elapsed > static_cast<std::uint32_t>(kVersionPageTimeoutMs)) {
        setStatus(QStringLiteral("检测最新版本超时"));
        TimerHomePage->stop();
        env_.pages->abort();
        return;
    }
    if (!env_.pages->complete()) return;
    TimerHomePage->stop();
    const PageLoader::Page page = env_.pages->page();
    // Memo2 is replaced only when the whole page arrived.
    if (page.ok) Memo2 = pageLines(page.body, page.contentType);

    const VersionLine found = findVersionLine(Memo2);
    if (found.kind == VersionLine::None) return;
    if (found.kind == VersionLine::NotANumber) {
        services_.dialogs->message(
            QStringLiteral("'%1' is not a valid floating point value").arg(found.versionText));
        return;
    }
    LatestVersion = found.version;
    appendLog(QStringLiteral("找到新版本：") + versionText(found.version));
    // The found version is stored even when it is not newer. A failed write ends the check here.
    if (!writeIni(kServer, "NewVersion", versionText(found.version))) return;
    if (!(found.version > ProgramVersion)) {
        setStatus(QStringLiteral("已经是最新版本") + versionText(ProgramVersion));
        return;
    }
    // The browser is opened only for an address that was found and passes isSafeDownloadAddress.
    if (!found.hasAddress || !isSafeDownloadAddress(found.address)) {
        setStatus(QStringLiteral("没有找到最新版本下载地址"));
        return;
    }
    setStatus(QStringLiteral("请在打开的浏览器中下载最新版本。完成后请解压覆盖原文件完成升级"));
    DownloadAddress = found.address;
    appendLog(QStringLiteral("最新版本下载地址：") + DownloadAddress);
    services_.shell->openDocument(DownloadAddress);
}

// ---- tray, close, keys ---------------------------------------------------------

void TForm1::SysCommandToTray() {
    if (!env_.tray->available()) {
        // No notification area: a plain minimise keeps the window reachable.
        if (!isMinimized()) showMinimized();
        return;
    }
    // The minimised bit is cleared before hiding, so a later show from the tray brings back a
    // normal window.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    hide();
    env_.tray->add(QStringLiteral("Korvelo投影助理"), PopupMenu1);
}

void TForm1::WMTrayIconLeftClick() {
    showNormal();
    raise();
    activateWindow();
}

// The icon is removed before closing, so it does not linger after the exit.
void TForm1::NCloseClick() {
    env_.tray->remove();
    close();
    env_.exitProgram();
}

void TForm1::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && env_.tray->available())
        QTimer::singleShot(0, this, [this] {
            if (isMinimized()) SysCommandToTray();
        });
}

void TForm1::closeEvent(QCloseEvent *event) {
    // Asks the presentation timer to stop before the listeners close.
    timer_->TimerStopRequest = true;
    // Closes every client connection; the protocol side closes an open upload file.
    listeners_.stop();
    env_.tray->remove();
    event->accept();
    env_.exitProgram();
}

bool TForm1::eventFilter(QObject *watched, QEvent *event) {
    // forwardingKey_ lets the forwarded copy pass without being previewed a second time.
    if (event->type() == QEvent::KeyPress && !forwardingKey_) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString t = key->text();
        // The key text is matched, not the key code, so a capital "P" does nothing and "{" needs
        // its shifted key.
        QPushButton *target = t == QLatin1String("p")   ? SpeedButtonHelp
                              : t == QLatin1String("{") ? SpeedButtonServerStart
                                                        : nullptr;
        // In a field that takes typed text the key is text: nearly every
        // folder path typed into "共享目录" holds a "p".
        const QWidget *focus = QApplication::focusWidget();
        // Text-entry widgets set WA_InputMethodEnabled, so typing in EditDir is never taken as a
        // shortcut.
        if (focus && focus->testAttribute(Qt::WA_InputMethodEnabled)) target = nullptr;
        if (target) {
            // QPointer is used because the click may delete the receiving widget.
            QPointer<QObject> receiver(watched);
            target->click();
            // The key still goes to its control. A control that ignores it hands
            // it up to its parents, and each of them would preview it again (a
            // second click of the switch stops what the first started), so it
            // goes on as a copy that is not previewed.
            if (receiver) {
                std::unique_ptr<QEvent> copy(key->clone());
                forwardingKey_ = true;
                QCoreApplication::sendEvent(receiver, copy.get());
                forwardingKey_ = false;
            }
            key->accept();
            return true;
        }
    } else if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        // The click on the image opens the maker page, and the release still goes on to its normal
        // handling.
        Image1Click();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- main-window commands -------------------------------------------------------

void TForm1::SpeedButtonSetupClick() {
    if (!FormSet) return;
    // A minimised settings window counts as hidden: the click brings it back.
    if (FormSet->isVisible() && !FormSet->isMinimized())
        FormSet->hide();
    else
        bringForward(FormSet);
}

void TForm1::SpeedButtonHelpClick() {
    if (!FormHelp) return;
    bringForward(FormHelp);
    FormHelp->TimerStart->start();  // loads the own mail address a second later
}

void TForm1::SpeedButtonToClientClick() {
    if (FormChouqian) bringForward(FormChouqian);
}

void TForm1::Image1Click() { services_.shell->openDocument(kMakerPage); }

void TForm1::EditDirKeyPress() {
    const QString text = EditDir->text();
    // Runs on Enter. A path that is not a folder only sets the status.
    if (!QFileInfo(text).isDir()) {
        setStatus(QStringLiteral("该目录不存在"));
        return;
    }
    if (FormSet) FormSet->DirectoryListBox1->setFolder(text);
}

void TForm1::SpeedButton1Click() {
    QString path = clientProgramPath(env_.programDir);
    // When the client program is missing, the user picks one. A cancelled pick reports the
    // expected path, and a chosen path is saved before it is started.
    if (!QFileInfo(path).isFile()) {
        const QString chosen =
            services_.dialogs->openFile(QStringLiteral("slidepad (slidepad*);;* (*)"), env_.programDir);
        if (chosen.isEmpty()) {
            setStatus(QStringLiteral("没有找到客户端文件：") + path);
            return;
        }
        path = chosen;
        if (!writeIni(QStringLiteral("Server"), "ClientFile", path)) return;
    }
    // The host ends only when the controller really started.
    if (services_.shell->startProgram(path))
        env_.exitProgram();
    else
        setStatus(QStringLiteral("无法启动客户端：") + path);
}

void TForm1::FileListBox1Open() {
    QListWidgetItem *item = FileListBox1->currentItem();
    if (!item || !onLocalOpen) return;
    // The item text is a file name inside SharedFolderPath, joined into a full path before it is
    // opened locally.
    onLocalOpen(QDir(SharedFolderPath).filePath(item->text()));
}

}  // namespace host
