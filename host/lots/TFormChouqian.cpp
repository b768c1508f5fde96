/*
 * The lot-drawing window. A board of numbered cards is shown, each hidden under a cover with a
 * name field beneath, next to a record table and a bar for making, opening all, recording and
 * exporting. Making deals shuffled numbers into a grid of card, cover and name triples kept in
 * cards_, covers_ and names_ under indexes 1 to made_. Opening one lot runs a chain of timers:
 * TimerToCenter slides the lot to the board's centre, TimerOpen slides its cover away, TimerToMax
 * grows a frame holding card and name and records it, and timerDelayDisp removes the lot. LotBusy
 * keeps a second opening or an open-all from starting while one runs, and stopOpening resets that
 * chain. The records live only in ListView1's rows, which header clicks sort and the save button
 * exports.
 */
#include "host/lots/TFormChouqian.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include "common/Text.h"
#include "platform/SingleLine.h"

namespace host {

using lots::DrawRecord;

namespace {
// Shown when a lot is chosen, or open-all is pressed, while LotBusy is set.
const QString kWait = QStringLiteral("请稍等");
// placeCountField measures both strings in the label's font: the prefix's advance is EditNum's
// left edge, and the field's advance minus the prefix is the width of the blanks it covers.
const QString kCountPrefix = QStringLiteral(" 做 ");
const QString kCountField = QStringLiteral(" 做         ");
const QColor kOlive(128, 128, 0), kMaroon(128, 0, 0), kSkyBlue(166, 202, 240);
// Cap on TimerAllOut's moving ticks; at 10 ms a tick that is about 30 seconds.
constexpr int kAllOutRounds = 3000;

// Auto-fill is needed for the Window colour to be painted behind the widget.
void fill(QWidget *w, const QColor &c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Builds one of the bar's buttons with its object name, caption, tooltip and a 40-pixel minimum
// height.
QPushButton *speedButton(const QString &name, const QString &caption, const QString &hint,
                         QWidget *parent) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setMinimumHeight(40);
    return b;
}

// The cards' "楷体_GB2312": a Kai font Debian ships stands in, then any CJK font.
QFont cardFont() {
    QFont f;
    f.setFamilies({QStringLiteral("楷体_GB2312"), QStringLiteral("KaiTi_GB2312"),
                   QStringLiteral("KaiTi"), QStringLiteral("AR PL KaitiM GB"),
                   QStringLiteral("AR PL UKai CN"), QStringLiteral("Noto Serif CJK SC"),
                   QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
    // 200 px is the largest caption; LotPanel::fitCaption only ever shrinks from it.
    f.setPixelSize(200);
    f.setBold(true);
    return f;
}

// Returns a 5-pixel step against the offset's sign, so the centre moves toward zero: an offset of
// 12 steps to 7, then 2, where TimerToCenterTimer stops because it is under 5.
int stepToward(int offset) { return offset > 0 ? -5 : (offset < 0 ? 5 : 0); }
}  // namespace

// Tag is the lot index that clicked reports, shared by a lot's card and cover.
LotPanel::LotPanel(int tag, QWidget *parent) : QLabel(parent), Tag(tag) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setAlignment(Qt::AlignCenter);
    // The caption may be far larger than the panel; it is clipped, not a size demand.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setToolTip(QStringLiteral("点击后选择本号签并打开"));
}

// Keeps the full-size font and turns fitting on; panels never given a caption font, such as the
// covers, keep their own font untouched.
void LotPanel::setCaptionFont(const QFont &font) {
    captionFont_ = font;
    fitting_ = true;
    fitCaption();
}

// Re-fits on every resize, so the caption grows with the card while TimerToMax enlarges its frame.
void LotPanel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    fitCaption();
}

// At its full size the caption would show only a stroke or two of each digit
// on a small card; shrink it to fit, never past the font's own size.
void LotPanel::fitCaption() {
    // Example: glyphs 300×200 in a 100×100 room give scale min(1, 0.3, 0.45) = 0.3, so the 200 px
    // font becomes 60 px; a scale of 1 keeps the full size, and the size never drops below 1.
    if (!fitting_ || text().isEmpty()) return;
    const QRect glyphs = QFontMetrics(captionFont_).tightBoundingRect(text());
    const QRect room = contentsRect();
    const double scale = std::min({1.0, 0.9 * room.width() / std::max(glyphs.width(), 1),
                                   0.9 * room.height() / std::max(glyphs.height(), 1)});
    QFont f = captionFont_;
    f.setPixelSize(std::max(1, static_cast<int>(captionFont_.pixelSize() * scale)));
    setFont(f);
}

// Emits only for a left release still inside the panel, so a press dragged off the card chooses
// nothing.
void LotPanel::mouseReleaseEvent(QMouseEvent *event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(Tag);
}

// The board's size is read here and refreshed by Panel0Resize on each resize; the first header
// click sorts with SortAscending false, and every click then flips it.
TFormChouqian::TFormChouqian(std::shared_ptr<platform::Dialogs> dialogs, QWidget *parent)
    : QWidget(parent), dialogs_(std::move(dialogs)) {
    setObjectName(QStringLiteral("FormChouqian"));
    setWindowTitle(QStringLiteral("Korvelo投影助理  抽签"));
    buildUi();
    resize(696, 480);
    setWindowState(Qt::WindowMaximized);
    LotBusy = false;
    BoardWidth = Panel0->width();
    BoardHeight = Panel0->height();
    SortAscending = false;
}

void TFormChouqian::buildUi() {
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setHandleWidth(5);
    split->setStyleSheet(QStringLiteral("QSplitter::handle { background: %1; }").arg(kSkyBlue.name()));
    // Panel0 is the board, the parent of every card, cover, name field and the frame; its event
    // filter catches its resizes.
    Panel0 = new QFrame(split);
    Panel0->setObjectName(QStringLiteral("Panel0"));
    Panel0->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    fill(Panel0, kOlive);
    Panel0->installEventFilter(this);

    ListView1 = new QTableWidget(0, 2, split);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setHorizontalHeaderLabels({QStringLiteral("顺序"), QStringLiteral("姓名")});
    ListView1->horizontalHeaderItem(1)->setTextAlignment(Qt::AlignCenter);
    ListView1->setColumnWidth(0, 45);
    ListView1->horizontalHeader()->setStretchLastSection(true);
    ListView1->horizontalHeader()->setSectionsClickable(true);
    ListView1->verticalHeader()->hide();
    ListView1->setShowGrid(true);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setToolTip(QStringLiteral("点击表格标题栏可排序"));
    connect(ListView1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFormChouqian::ListView1ColumnClick);
    split->addWidget(Panel0);
    split->addWidget(ListView1);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    // 696 wide minus a 185-pixel table minus the 5-pixel handle leaves 506 for the board.
    split->setSizes({696 - 185 - 5, 185});
    root->addWidget(split, 1);

    auto *bar = new QWidget(this);
    bar->setFixedHeight(58);
    auto *barRow = new QHBoxLayout(bar);
    // The count field sits inside the label's blanks: "make [count] lots".
    LabelNum = new QLabel(QStringLiteral(" 做         只签  "), bar);
    QFont big = LabelNum->font();
    big.setPointSize(14);
    LabelNum->setFont(big);
    LabelNum->installEventFilter(this);
    // A child of the label, not of the bar, so placeCountField can lay it over the label's blank
    // run.
    EditNum = new QLineEdit(QStringLiteral("10"), LabelNum);
    EditNum->setObjectName(QStringLiteral("EditNum"));
    EditNum->setAlignment(Qt::AlignCenter);
    connect(EditNum, &QLineEdit::returnPressed, this, &TFormChouqian::EditNumKeyPress);
    SpeedButtonMake = speedButton(QStringLiteral("SpeedButtonMake"), QStringLiteral(" 制 作 "),
                                  QStringLiteral("制作指定数量的签"), bar);
    SpeedButtonAllOut = speedButton(QStringLiteral("SpeedButtonAllOut"), QStringLiteral("全部打开"),
                                    QStringLiteral("打开所有剩下的签"), bar);
    SpeedButtonRec = speedButton(QStringLiteral("SpeedButtonRec"), QStringLiteral("全部记录"),
                                 QStringLiteral("记录抽签信息"), bar);
    SpeedButtonSave = speedButton(QStringLiteral("SpeedButtonSave"), QStringLiteral(" 输 出 "),
                                  QStringLiteral("将抽签记录输出为您指定名称的文本文件"), bar);
    connect(SpeedButtonMake, &QPushButton::clicked, this, &TFormChouqian::SpeedButtonMakeClick);
    connect(SpeedButtonAllOut, &QPushButton::clicked, this, &TFormChouqian::SpeedButtonAllOutClick);
    connect(SpeedButtonRec, &QPushButton::clicked, this, &TFormChouqian::SpeedButtonRecClick);
    connect(SpeedButtonSave, &QPushButton::clicked, this, &TFormChouqian::SpeedButtonSaveClick);
    barRow->addWidget(LabelNum);
    for (auto *b : {SpeedButtonMake, SpeedButtonAllOut, SpeedButtonRec, SpeedButtonSave})
        barRow->addWidget(b);
    barRow->addStretch(1);
    root->addWidget(bar);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    root->addWidget(StatusBar1);

    // Hidden templates on the board.
    Panelc6 = new LotPanel(0, Panel0);
    Panelc6->setObjectName(QStringLiteral("Panelc6"));
    // Panelc6's palette and font are copied to every card in makeLot, Paneld6's palette to every
    // cover, and EditNamec6's height sets each name field and the grid's name row.
    fill(Panelc6, QApplication::palette().color(QPalette::Light));
    Panelc6->setFont(cardFont());
    Panelc6->hide();
    Paneld6 = new LotPanel(0, Panel0);
    Paneld6->setObjectName(QStringLiteral("Paneld6"));
    fill(Paneld6, kMaroon);
    Paneld6->hide();
    EditNamec6 = new QLineEdit(Panel0);
    EditNamec6->setObjectName(QStringLiteral("EditNamec6"));
    EditNamec6->setFixedHeight(21);
    EditNamec6->hide();
    // Memo1 receives the exported lines in SpeedButtonSaveClick.
    Memo1 = new QPlainTextEdit(Panel0);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->hide();

    // Builds one animation timer; precise timing is asked for because the intervals are 1 and 10
    // ms.
    const auto timer = [this](const char *name, int ms, void (TFormChouqian::*handler)()) {
        auto *t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        t->setInterval(ms);
        t->setTimerType(Qt::PreciseTimer);
        connect(t, &QTimer::timeout, this, handler);
        return t;
    };
    TimerToCenter = timer("TimerToCenter", 1, &TFormChouqian::TimerToCenterTimer);
    TimerOpen = timer("TimerOpen", 10, &TFormChouqian::TimerOpenTimer);
    TimerToMax = timer("TimerToMax", 10, &TFormChouqian::TimerToMaxTimer);
    timerDelayDisp = timer("timerDelayDisp", 5000, &TFormChouqian::timerDelayDispTimer);
    TimerAllOut = timer("TimerAllOut", 10, &TFormChouqian::TimerAllOutTimer);
}

// Reacts to resizes only and still passes every event on, so the watched widgets handle it as
// usual.
bool TFormChouqian::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize) {
        if (watched == Panel0) Panel0Resize();
        else if (watched == LabelNum) placeCountField();
    }
    return QWidget::eventFilter(watched, event);
}

void TFormChouqian::placeCountField() {
    const QFontMetrics fm(LabelNum->font());
    const int left = fm.horizontalAdvance(kCountPrefix);
    const int width = std::max(fm.horizontalAdvance(kCountField) - left, 30);
    const int height = EditNum->sizeHint().height();
    // The field is centred vertically in the label at its own hinted height, and is at least 30
    // pixels wide.
    EditNum->setGeometry(left, (LabelNum->height() - height) / 2, width, height);
}

QString TFormChouqian::statusText() const { return StatusBar1->currentMessage(); }

void TFormChouqian::setStatus(const QString &text) {
    // An empty text clears the bar instead of showing a blank message.
    if (text.isEmpty()) StatusBar1->clearMessage();
    else StatusBar1->showMessage(text);
}

// ---- making the lots --------------------------------------------------------------

void TFormChouqian::Panel0Resize() {
    BoardWidth = Panel0->width();
    BoardHeight = Panel0->height();
}

void TFormChouqian::EditNumKeyPress() { SpeedButtonMake->click(); }

// Leaves the rejected count selected in EditNum so typing replaces it.
void TFormChouqian::refuseCount(const QString &message) {
    setStatus(message);
    EditNum->setFocus();
    EditNum->selectAll();
}

void TFormChouqian::SpeedButtonMakeClick() {
    // Stops any opening first so no timer touches lots freed just below.
    stopOpening();
    const lots::LotCount count = lots::checkLotCount(EditNum->text());
    // A count of zero is checkLotCount's refusal, and its message says why.
    if (count.n == 0) {
        refuseCount(count.message);
        return;
    }
    setStatus(QString());
    freeLots();
    // A new set of lots also empties the record table.
    ListView1->setRowCount(0);
    BoardWidth = Panel0->width();
    BoardHeight = Panel0->height();
    const lots::LotGrid grid = lots::layoutLots(count.n, BoardWidth, BoardHeight, EditNamec6->height());
    Panelc6->resize(grid.cardW, grid.cardH);
    // Lot i gets the (i-1)-th dealt number as its caption.
    const std::vector<int> numbers = shuffler_.deal(count.n);
    for (int i = 1; i <= count.n; ++i) makeLot(i, numbers[static_cast<std::size_t>(i - 1)], grid);
    made_ = count.n;

    // Before the first make this holds null, and deleting null does nothing; the rebuilt frame
    // stays hidden until TimerOpenTimer uses its layout.
    delete paneltop_.data();
    paneltop_ = new QFrame(Panel0);
    paneltop_->setObjectName(QStringLiteral("paneltop"));
    paneltop_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    paneltop_->setAutoFillBackground(true);
    auto *frameLayout = new QVBoxLayout(paneltop_);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->setSpacing(0);
    paneltop_->hide();
}

// Card and cover share one rectangle; the cover is created later, so it stacks above the card. The
// name field starts at bounds.bottom() + 1, which is the row just below the card.
void TFormChouqian::makeLot(int i, int number, const lots::LotGrid &grid) {
    const QRect bounds(grid.position(i), QSize(grid.cardW, grid.cardH));
    auto *card = new LotPanel(i, Panel0);
    card->setObjectName(QStringLiteral("panela%1").arg(i));
    card->setText(QString::number(number));
    card->setGeometry(bounds);
    card->setPalette(Panelc6->palette());
    card->setAutoFillBackground(true);
    card->setCaptionFont(Panelc6->font());
    connect(card, &LotPanel::clicked, this, &TFormChouqian::Panelc6Click);
    card->show();
    cards_[i] = card;

    auto *cover = new LotPanel(i, Panel0);
    cover->setObjectName(QStringLiteral("panelb%1").arg(i));
    cover->setGeometry(bounds);
    cover->setPalette(Paneld6->palette());
    cover->setAutoFillBackground(true);
    connect(cover, &LotPanel::clicked, this, &TFormChouqian::Paneld6Click);
    cover->show();
    covers_[i] = cover;

    auto *name = new QLineEdit(Panel0);
    name->setObjectName(QStringLiteral("EditName%1").arg(i));
    name->setFixedHeight(EditNamec6->height());
    name->setGeometry(bounds.left(), bounds.bottom() + 1, bounds.width(), EditNamec6->height());
    name->setToolTip(QStringLiteral("输入姓名。回车或点击上图选择本号签并打开"));
    platform::keepOneLine(name);  // a name is one line of the export
    // The lambda captures i, so Enter in this field chooses this lot.
    connect(name, &QLineEdit::returnPressed, this, [this, i] { EditNamec6KeyPress(i); });
    name->show();
    names_[i] = name;
}

// Walks every slot up to kMaxLots, not only made_; empty slots delete null. Focus leaves each name
// before it is freed so it does not hop onto the next one.
void TFormChouqian::freeLots() {
    for (int i = 1; i <= lots::kMaxLots; ++i) {
        keepFocusOffNames(names_[i].data());
        delete cards_[i].data();
        delete covers_[i].data();
        delete names_[i].data();
    }
    made_ = 0;
    frameLot_ = 0;
}

void TFormChouqian::stopOpening() {
    // Stops all five timers, puts the framed lot back on the board and clears the opening state
    // and LotBusy.
    for (QTimer *t : {TimerToCenter, TimerOpen, TimerToMax, timerDelayDisp, TimerAllOut}) t->stop();
    releaseFrame();
    openingLot_ = 0;
    LotBusy = false;
}

// A stopped opening leaves its lot uncovered where the frame showed it, so the
// frame is free for the next one.
void TFormChouqian::releaseFrame() {
    // The frame's rectangle is split: the card takes its height minus the name row, at least 1,
    // and the name sits below. Example: a 120×150 frame with 21-pixel names gives a 120×129 card
    // and a name at y + 129.
    if (!paneltop_) return;
    keepFocusOffNames(paneltop_);
    const QRect r = paneltop_->geometry();
    const int nameH = EditNamec6->height();
    if (LotPanel *c = card(frameLot_)) {
        c->setParent(Panel0);
        c->setGeometry(r.x(), r.y(), r.width(), std::max(r.height() - nameH, 1));
        c->show();
    }
    if (QLineEdit *e = nameField(frameLot_)) {
        e->setParent(Panel0);
        e->setGeometry(r.x(), r.y() + std::max(r.height() - nameH, 1), r.width(), nameH);
        e->show();
    }
    paneltop_->hide();
    frameLot_ = 0;
}

// A name field that leaves the board (freed, hidden or moved into the frame)
// hands the focus on to the next one with its whole text selected, and typing
// would replace a name already written: the board takes the focus instead.
void TFormChouqian::keepFocusOffNames(QWidget *leaving) {
    // Moves focus to the board only when it sits on the leaving widget or inside it.
    QWidget *f = QApplication::focusWidget();
    if (f && leaving && (f == leaving || leaving->isAncestorOf(f))) Panel0->setFocus(Qt::OtherFocusReason);
}

// ---- opening one lot --------------------------------------------------------------

void TFormChouqian::Panelc6Click(int tag) { chooseLot(tag); }
void TFormChouqian::Paneld6Click(int tag) { chooseLot(tag); }
void TFormChouqian::EditNamec6KeyPress(int tag) { chooseLot(tag); }

void TFormChouqian::chooseLot(int tag) {
    // Only one lot opens at a time; a second choice just shows kWait.
    if (LotBusy) {
        setStatus(kWait);
        return;
    }
    CurrentLot = tag;
    LotBusy = true;
    BeginOpen();
}

bool TFormChouqian::openingParts() const {
    // True while all three parts of CurrentLot still exist; each step of the chain stops when one
    // is gone.
    return card(CurrentLot) && cover(CurrentLot) && nameField(CurrentLot);
}

void TFormChouqian::BeginOpen() {
    if (!openingParts()) {
        LotBusy = false;
        return;
    }
    const QString name = kv::trimmed(nameField(CurrentLot)->text());
    // A name already in the table refuses the lot; an empty name may be used on any number of
    // lots.
    if (!name.isEmpty() && findName(name) >= 0) {
        setStatus(name + QStringLiteral(" 已经抽过签了"));
        LotBusy = false;
        return;
    }
    openingLot_ = CurrentLot;
    // The chosen lot travels above the others.
    card(CurrentLot)->raise();
    cover(CurrentLot)->raise();
    nameField(CurrentLot)->raise();
    // EnlargePending makes TimerOpenTimer build the frame only once for this lot.
    EnlargePending = true;
    TimerToCenter->start();
}

// Each 1 ms tick steps the card 5 px horizontally, then vertically, toward the board's centre, and
// cover and name follow. The offsets are recomputed after the moves, and the slide ends when both
// are under 5 px.
void TFormChouqian::TimerToCenterTimer() {
    if (!openingParts()) {
        TimerToCenter->stop();
        return;
    }
    LotPanel *c = card(CurrentLot), *v = cover(CurrentLot);
    QLineEdit *e = nameField(CurrentLot);
    const auto offsetX = [&] { return c->x() + c->width() / 2 - BoardWidth / 2; };
    const auto offsetY = [&] { return c->y() + c->height() / 2 - BoardHeight / 2; };
    c->move(c->x() + stepToward(offsetX()), c->y());
    // A cover already slid off the board stays where it is.
    if (v->x() < Panel0->width()) v->move(c->x(), v->y());
    e->move(c->x(), e->y());
    c->move(c->x(), c->y() + stepToward(offsetY()));
    if (v->x() < Panel0->width()) v->move(v->x(), c->y());
    // The name is kept just under the card.
    e->move(e->x(), c->y() + c->height());
    if (std::abs(offsetX()) < 5 && std::abs(offsetY()) < 5) {
        TimerToCenter->stop();
        TimerOpen->start();
    }
}

void TFormChouqian::TimerOpenTimer() {
    if (!openingParts() || !paneltop_) {
        TimerOpen->stop();
        return;
    }
    LotPanel *c = card(CurrentLot), *v = cover(CurrentLot);
    QLineEdit *e = nameField(CurrentLot);
    // The cover slides 3 px right per tick. It counts as passed once its left edge is more than 20
    // px beyond the card's right edge, or it has left the board.
    v->move(v->x() + 3, v->y());
    // A card so near the right edge that its cover leaves the board before
    // passing it is enlarged once the cover is gone.
    const bool passed = v->x() > c->x() + c->width() + 20 || v->x() >= Panel0->width();
    if (passed && EnlargePending) {
        EnlargePending = false;
        // The frame takes the card's rectangle, and the card and name move into its layout, which
        // then shares that rectangle between them.
        paneltop_->setGeometry(c->geometry());
        paneltop_->show();
        paneltop_->raise();
        keepFocusOffNames(e);
        e->setParent(paneltop_);
        c->setParent(paneltop_);
        paneltop_->layout()->addWidget(c);
        paneltop_->layout()->addWidget(e);
        c->show();
        e->show();
        frameLot_ = CurrentLot;
        setStatus(QStringLiteral("提示：点击记录抽签表中表头标题可以排序"));
        TimerToMax->start();
    }
    // The cover keeps sliding after the enlargement starts, until it is off the board.
    if (v->x() >= Panel0->width()) TimerOpen->stop();
}

void TFormChouqian::TimerToMaxTimer() {
    // Runs as a chain of single ticks: the frame grows by 5 px on each side and restarts while it
    // plus 100 px still fits the board both ways. On a 500×400 board it stops once it is wider
    // than 400 or taller than 300, then records the lot and starts the 5-second display.
    TimerToMax->stop();
    QFrame *f = paneltop_;
    if (!f) return;
    f->setGeometry(f->x() - 5, f->y() - 5, f->width() + 10, f->height() + 10);
    if (f->width() + 100 <= Panel0->width() && f->height() + 100 <= Panel0->height()) {
        TimerToMax->start();
        return;
    }
    timerDelayDisp->start();
    LotPanel *c = card(CurrentLot);
    QLineEdit *e = nameField(CurrentLot);
    // "全部记录" may have taken the lot while it was being opened.
    if (c && e && !isRecorded(c->text())) addRecord({c->text(), kv::trimmed(e->text())});
}

void TFormChouqian::timerDelayDispTimer() {
    // After the display, the frame is hidden and kept for the next lot; the lot's card, cover and
    // name are deleted, so openingParts fails for it afterwards.
    timerDelayDisp->stop();
    keepFocusOffNames(paneltop_);
    keepFocusOffNames(nameField(CurrentLot));
    if (paneltop_) paneltop_->hide();
    delete card(CurrentLot);
    delete cover(CurrentLot);
    delete nameField(CurrentLot);
    frameLot_ = 0;
    openingLot_ = 0;
    setStatus(QString());
    LotBusy = false;
}

// ---- open all, record all ---------------------------------------------------------

void TFormChouqian::SpeedButtonAllOutClick() {
    // Shares LotBusy with single openings, so neither starts during the other.
    if (LotBusy) {
        setStatus(kWait);
        return;
    }
    LotBusy = true;
    allOutRounds_ = 0;
    TimerAllOut->start();
}

void TFormChouqian::TimerAllOutTimer() {
    // Every cover still on the board moves 10 px right per tick. On a 500 px board a cover at x 0
    // moves 51 times, ending at 510, and the next tick moves nothing and stops the timer.
    bool moved = false;
    for (int i = 1; i <= lots::kMaxLots; ++i) {
        LotPanel *v = cover(i);
        if (v && v->x() <= Panel0->width()) {
            v->move(v->x() + 10, v->y());
            moved = true;
        }
    }
    // Only ticks that moved something count toward the cap.
    if (moved && ++allOutRounds_ < kAllOutRounds) return;
    TimerAllOut->stop();
    setStatus(QStringLiteral("已全部打开"));
    LotBusy = false;
}

void TFormChouqian::SpeedButtonRecClick() {
    // Records every unrecorded lot in order. A lot still covered in place stops the walk with a
    // status, while rows added before it stay. A repeated name is marked, not refused.
    for (int i = 1; i <= made_; ++i) {
        LotPanel *c = card(i), *v = cover(i);
        QLineEdit *e = nameField(i);
        if (!c || !v || !e) continue;  // opened singly and removed
        if (isRecorded(c->text())) continue;
        // Covered means the card is still on the board, not in the frame, and its cover is at the
        // same x.
        if (c->parentWidget() == Panel0 && c->x() == v->x()) {
            setStatus(QStringLiteral("请先全部打开"));
            return;
        }
        const QString name = kv::trimmed(e->text());
        const bool repeat = !name.isEmpty() && findName(name) >= 0;
        addRecord({c->text(), repeat ? name + QStringLiteral("(重复)") : name});
        // A lot being opened stays in view; its removal takes it off the board.
        if (i == openingLot_) continue;
        keepFocusOffNames(e);
        // Recorded lots are hidden, not deleted; the next make frees them.
        c->hide();
        v->hide();
        e->hide();
    }
}

// ---- record list --------------------------------------------------------------------

int TFormChouqian::findName(const QString &name) const {
    // Returns the row of the first exact name match in the name column, or -1.
    for (int r = 0; r < ListView1->rowCount(); ++r)
        if (ListView1->item(r, 1)->text() == name) return r;
    return -1;
}

bool TFormChouqian::isRecorded(const QString &number) const {
    // Matches the lot number text in the first column.
    for (int r = 0; r < ListView1->rowCount(); ++r)
        if (ListView1->item(r, 0)->text() == number) return true;
    return false;
}

void TFormChouqian::addRecord(const DrawRecord &r) {
    // Appends one row with the number and a centred name.
    const int row = ListView1->rowCount();
    ListView1->insertRow(row);
    ListView1->setItem(row, 0, new QTableWidgetItem(r.number));
    auto *name = new QTableWidgetItem(r.name);
    name->setTextAlignment(Qt::AlignCenter);
    ListView1->setItem(row, 1, name);
}

// The table is the only store of records; sorting and saving read them back from its rows.
std::vector<DrawRecord> TFormChouqian::records() const {
    std::vector<DrawRecord> rows;
    for (int r = 0; r < ListView1->rowCount(); ++r)
        rows.push_back({ListView1->item(r, 0)->text(), ListView1->item(r, 1)->text()});
    return rows;
}

void TFormChouqian::setRecords(const std::vector<DrawRecord> &rows) {
    ListView1->setRowCount(0);
    for (const auto &r : rows) addRecord(r);
}

void TFormChouqian::ListView1ColumnClick(int column) {
    std::vector<DrawRecord> rows = records();
    // stable_sort keeps rows that compare equal in their current order; the direction flips after
    // each click.
    std::stable_sort(rows.begin(), rows.end(), [&](const DrawRecord &a, const DrawRecord &b) {
        return lots::CompareDrawRecords(a, b, column, SortAscending) < 0;
    });
    setRecords(rows);
    SortAscending = !SortAscending;
}

void TFormChouqian::SpeedButtonSaveClick() {
    const std::vector<DrawRecord> rows = records();
    // Nothing happens with no records or when the dialog is cancelled.
    if (rows.empty()) return;
    QString path = dialogs_->saveFile(QStringLiteral("*.txt"), QDir::homePath());
    if (path.isEmpty()) return;
    // A name with no suffix gets ".txt" appended.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".txt");
    QStringList lines;
    for (const auto &r : rows) lines << lots::exportLine(r);
    // Memo1 gets the lines joined by newlines; the file gets exportBytes' bytes.
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    const QByteArray bytes = lots::exportBytes(rows);
    // Written aside and renamed, so a failed write leaves any old file whole.
    QSaveFile file(path);
    // Any failure to open, write all bytes or commit shows the path and the error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        dialogs_->message(QStringLiteral("Cannot create file %1. %2")
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
}

}  // namespace host
