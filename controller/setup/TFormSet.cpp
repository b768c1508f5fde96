/*
 * Runs the controller's settings window: option boxes, port, user, password and a multi-line list
 * of scan prefixes, all backed by a PadConfig. The constructor fills the controls with literal
 * defaults and then calls FormCreate, so stored values replace them. Other code reads the live
 * controls through the getters, not the files. Save writes the settings first, then checks and
 * stores the scan list and reports in the status line. The add-own-prefix button edits only the
 * memo; nothing is stored until Save.
 */
#include "controller/setup/TFormSet.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/IniFile.h"
#include "controller/widgets/SingleLine.h"
#include "controller/widgets/StatusLine.h"

namespace pad {

TFormSet::TFormSet(PadConfig *config, platform::Services services,
                   std::function<QString()> localAddress, QWidget *parent)
    : QWidget(parent, Qt::Window), config_(config), services_(std::move(services)),
      localAddress_(std::move(localAddress)) {
    setObjectName(QStringLiteral("FormSet"));
    setWindowTitle(QStringLiteral("Korvelo投影助理 设置"));
    resize(300, 380);

    // Small factories create each control with this window as its parent and give it an object
    // name from a Latin-1 literal.
    auto check = [this](const char *name, const QString &text) {
        auto *c = new QCheckBox(text, this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    CheckBoxAutoScan = check("CheckBoxAutoScan", QStringLiteral("启动后自动扫描  "));
    CheckBoxAutoConnect = check("CheckBoxAutoConnect", QStringLiteral("扫描后自动连接  "));
    CheckBoxFullScreen = check("CheckBoxFullScreen", QStringLiteral("本机全屏放映  "));
    LabelFullScreenImpress = new QLabel(impressShowNote(), this);
    LabelFullScreenImpress->setObjectName(QStringLiteral("LabelFullScreenImpress"));
    LabelFullScreenImpress->setWordWrap(true);
    auto edit = [this](const char *name, const QString &text) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(QString::fromLatin1(name));
        keepOneLine(e);
        return e;
    };
    // FormCreate, at the end of the constructor, overwrites these three texts with the loaded
    // settings.
    EditControlPort = edit("EditControlPort", QStringLiteral("8220"));
    EditUser = edit("EditUser", QStringLiteral("tuvop"));
    EditPass = edit("EditPass", QStringLiteral("tuvop"));
    EditPass->setEchoMode(QLineEdit::Password);
    MemoIP = new QPlainTextEdit(this);
    MemoIP->setObjectName(QStringLiteral("MemoIP"));
    MemoIP->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    SpeedButtonAddSelf = button("SpeedButtonAddSelf", QStringLiteral("加入本机网段"));
    SpeedButtonSave = button("SpeedButtonSave", QStringLiteral("保存"));
    SpeedButton2 = button("SpeedButton2", QStringLiteral("关闭"));
    connect(SpeedButtonAddSelf, &QPushButton::clicked, this, &TFormSet::SpeedButtonAddSelfClick);
    connect(SpeedButtonSave, &QPushButton::clicked, this, &TFormSet::SpeedButtonSaveClick);
    connect(SpeedButton2, &QPushButton::clicked, this, &TFormSet::SpeedButton2Click);
    StatusBar1 = new StatusLine(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));

    auto *page = new QGroupBox(QStringLiteral("参数"), this);
    auto *form = new QFormLayout(page);
    form->addRow(CheckBoxAutoScan);
    form->addRow(CheckBoxAutoConnect);
    form->addRow(CheckBoxFullScreen);
    form->addRow(LabelFullScreenImpress);
    form->addRow(QStringLiteral("远端端口"), EditControlPort);
    form->addRow(QStringLiteral("用户名"), EditUser);
    form->addRow(QStringLiteral("密  码"), EditPass);
    form->addRow(QStringLiteral("扫描网段"), MemoIP);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButtonAddSelf);
    buttons->addWidget(SpeedButtonSave);
    buttons->addWidget(SpeedButton2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(page, 1);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);

    // This must come last: it writes into every control, so all of them have to exist first.
    FormCreate();
}

// Splits on '\n' only. An empty memo gives an empty list, not a list holding one empty line. For
// example, "a\nb\n" splits into three items and the trailing empty one is dropped, giving two. A
// memo holding just "\n" gives ["", ""], which becomes [""]. Blank lines in the middle are kept.
QStringList TFormSet::scanLines() const {
    const QString text = MemoIP->toPlainText();
    if (text.isEmpty()) return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();  // a final line end
    return lines;
}

// Joins with '\n' and adds no final line end, so scanLines gives back the same list.
void TFormSet::setScanLines(const QStringList &lines) { MemoIP->setPlainText(lines.join(QLatin1Char('\n'))); }

QString TFormSet::statusText() const { return StatusBar1->text(); }

bool TFormSet::autoScan() const { return CheckBoxAutoScan->isChecked(); }
bool TFormSet::autoConnect() const { return CheckBoxAutoConnect->isChecked(); }
bool TFormSet::fullScreenShow() const { return CheckBoxFullScreen->isChecked(); }
QString TFormSet::controlPortText() const { return EditControlPort->text(); }

QString TFormSet::impressShowNote() {
    return QStringLiteral("LibreOffice Impress不受“本机全屏放映”影响，总是按它自己的“幻灯片放映设置”放映（默认全屏）。");
}

void TFormSet::FormCreate() {
    const PadSettings s = config_->loadSettings();
    EditUser->setText(s.user);
    EditPass->setText(s.pass);
    EditControlPort->setText(s.port);
    CheckBoxAutoScan->setChecked(s.autoScan);
    CheckBoxAutoConnect->setChecked(s.autoConnect);
    CheckBoxFullScreen->setChecked(s.fullScreen);
    setScanLines(config_->loadScanList());
}

// The settings are saved before the scan list is checked. A bad prefix therefore still leaves
// user, password, port and options written, while the status line reports the failure.
void TFormSet::SpeedButtonSaveClick() {
    StatusBar1->clear();
    PadSettings s;
    s.user = EditUser->text();
    s.pass = EditPass->text();
    s.port = EditControlPort->text();
    s.autoScan = CheckBoxAutoScan->isChecked();
    s.autoConnect = CheckBoxAutoConnect->isChecked();
    s.fullScreen = CheckBoxFullScreen->isChecked();
    try {
        config_->saveSettings(s);
        const QStringList lines = scanLines();
        const PrefixCheck check = PadConfig::normalisePrefixes(lines);
        QStringList shown = check.lines;  // lines checked so far, stored trimmed
        // The lines after those the check returned are appended unchanged, so the memo keeps every
        // line the user typed. If the check returns one trimmed line out of three, the memo shows
        // that trimmed line followed by the other two as typed. The memo is rewritten only when
        // something differs.
        for (qsizetype i = shown.size(); i < lines.size(); ++i) shown << lines[i];
        if (shown != lines) setScanLines(shown);
        if (!check.ok) {
            StatusBar1->setText(QStringLiteral("IP格式有错，保存失败"));
            return;
        }
        // The list is stored only after every line has passed, in its trimmed form.
        config_->saveScanList(check.lines);  // an emptied list empties the file
    } catch (const kv::IniWriteError &e) {
        // A write error from either save lands here and shows a message box. The status line stays
        // empty because it was cleared on entry.
        services_.dialogs->message(e.message());
        return;
    }
    StatusBar1->setText(QStringLiteral("已保存"));
}

void TFormSet::SpeedButtonAddSelfClick() {
    StatusBar1->clear();
    // With no callback, an empty address is passed in. An empty prefix back means the own address
    // could not be found.
    const QString prefix = PadConfig::localPrefix(localAddress_ ? localAddress_() : QString());
    if (prefix.isEmpty()) {
        StatusBar1->setText(QStringLiteral("未检测到本机IP"));
        return;
    }
    QStringList lines = scanLines();
    // This is an exact string match, so the same prefix typed with extra spaces counts as
    // different and is added again.
    if (lines.contains(prefix)) {
        StatusBar1->setText(QStringLiteral("本机所属网段已经在列表中"));
        return;
    }
    // The own prefix goes to the head of the list. The files are untouched until Save.
    lines.prepend(prefix);
    setScanLines(lines);
}

// Hides rather than closes, so the controls, which hold the live settings, keep their state.
void TFormSet::SpeedButton2Click() { hide(); }

}  // namespace pad
