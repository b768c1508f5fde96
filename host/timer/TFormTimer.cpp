/*
 * The clock window shown over a slide show: a frameless window that never takes focus, holding the
 * clock label and four flat buttons. PresentationTimer drives it. layOut places it for the chosen
 * display option: a small auto-sized clock at an offset, a full-screen centred clock with its
 * buttons, or nothing. setClockText and showRun update the text and the button captions, and the
 * buttons call back into the timer. Every change of text, look or layout ends in contentChanged,
 * which re-measures, recentres, resizes and reshapes the window. Dragging the label moves the
 * window and reports its offset from the screen through dragged.
 */
#include "host/timer/TFormTimer.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "host/timer/ClockLook.h"
#include "host/timer/PresentationTimer.h"

namespace host {

using namespace caption;

TFormTimer::TFormTimer(PresentationTimer *timer, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      timer_(timer),
      layers_(this) {
    setObjectName(QStringLiteral("FormTimer"));
    // Nothing in it is typed into: the keyboard stays with the show.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("计时显示"));
    setAutoFillBackground(true);
    // This runs before Label1 is made, so colorButtons returns at its null check and only the
    // window palette changes.
    setColor(Qt::black);
    layers_.setTransparentColorValue(kTransparentColorValue);
    layers_.setAlphaBlendValue(200);

    Label1 = new QLabel(QStringLiteral("00:00:00"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(67);
    f.setBold(true);
    // An invalid background colour leaves the label unfilled, so the window colour shows behind
    // the text.
    setClockLook(f, Qt::green, QColor());
    Label1->setGeometry(0, 0, 280, 67);
    // The filter sends the label's mouse events to the drag handlers below.
    Label1->installEventFilter(this);

    // Each button starts hidden. Only the Global layout or coverScreen moves and shows them, so
    // the left positions here are just a starting place.
    auto button = [this](const char *name, const QString &text, int left) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setFlat(true);  // on the window's own colour
        b->setFocusPolicy(Qt::NoFocus);
        QFont bf(QStringLiteral("MS Sans Serif"));
        bf.setPixelSize(16);
        b->setFont(bf);
        b->setGeometry(left, 32, kButtonWidth, 30);
        b->hide();
        return b;
    };
    SpeedButtonTimer = button("SpeedButtonTimer", kClockStart, 6);
    SpeedButtonPause = button("SpeedButtonPause", kPause, 106);
    SpeedButtonStopMp3 = button("SpeedButtonStopMp3", QStringLiteral("停止音乐"), 204);
    SpeedButtonClose = button("SpeedButtonClose", QStringLiteral("关闭"), 303);
    connect(SpeedButtonTimer, &QPushButton::clicked, this, &TFormTimer::SpeedButtonTimerClick);
    connect(SpeedButtonPause, &QPushButton::clicked, this, &TFormTimer::SpeedButtonPauseClick);
    connect(SpeedButtonStopMp3, &QPushButton::clicked, this, &TFormTimer::SpeedButtonStopMp3Click);
    connect(SpeedButtonClose, &QPushButton::clicked, this, &TFormTimer::SpeedButtonCloseClick);
    // This call is needed because the one made from setClockLook above stopped at the first button
    // that did not exist yet.
    colorButtons();

    setGeometry(283, 105, 393, 67);
    contentChanged();

    keepAbove_ = new QTimer(this);
    keepAbove_->setInterval(100);
    connect(keepAbove_, &QTimer::timeout, this, [this] {
        // A box the program waits on (its message boxes are modal) stands
        // above the clock: under it, nothing on the screen could be clicked.
        QWidget *box = QApplication::activeModalWidget();
        // The clock goes just under the modal box rather than above it. With no such box it is
        // raised again on every 100 ms tick.
        if (box && box != this && box->isVisible()) platform::stackUnder(this, box);
        else raise();
    });
}

// ---- look --------------------------------------------------------------------

void TFormTimer::setColor(const QColor &color) {
    color_ = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    colorButtons();
}

void TFormTimer::colorButtons() {
    if (!Label1) return;  // still being made
    // The label's colour where it reads on the window, on which the buttons stand.
    const QColor text = readableOn(color_, labelFontColor());
    for (QPushButton *b : {SpeedButtonTimer, SpeedButtonPause, SpeedButtonStopMp3, SpeedButtonClose}) {
        // The check stops at the first button not yet made, which happens only while the
        // constructor runs.
        if (!b) return;
        QPalette p = b->palette();
        p.setColor(QPalette::Button, color_);
        p.setColor(QPalette::ButtonText, text);
        b->setPalette(p);
    }
}

void TFormTimer::setStayOnTop(bool on) {
    // Returning early when nothing changes avoids the hide and show that a flag change causes.
    if (stayOnTop() == on) return;
    const bool shown = isVisible();
    // A window manager stacks the focused full-screen slide show above every
    // "stay on top" window: only a window it does not manage, raised again
    // while it shows, stays in front of the show. Qt hides a window whose
    // flags change.
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    setWindowFlag(Qt::X11BypassWindowManagerHint, on);
    // A window that was hidden before the call stays hidden.
    if (shown) show();
}

void TFormTimer::showEvent(QShowEvent *event) {
    // The keep-above timer runs only while the window is shown and on top. hideEvent stops it, and
    // setStayOnTop's re-show restarts it.
    if (stayOnTop()) keepAbove_->start();
    QWidget::showEvent(event);
}

void TFormTimer::hideEvent(QHideEvent *event) {
    keepAbove_->stop();
    QWidget::hideEvent(event);
}

void TFormTimer::setAutoSize(bool on) {
    autoSize_ = on;
    contentChanged();
}

void TFormTimer::setClockText(const QString &text) {
    // Identical text returns early, so no re-measure or reshape happens when the value has not
    // changed.
    if (Label1->text() == text) return;
    Label1->setText(text);
    contentChanged();
}

void TFormTimer::setClockLook(const QFont &font, const QColor &fontColor, const QColor &back) {
    labelBack_ = back;
    Label1->setFont(font);
    QPalette p = Label1->palette();
    p.setColor(QPalette::WindowText, fontColor);
    if (back.isValid()) p.setColor(QPalette::Window, back);
    Label1->setPalette(p);
    Label1->setAutoFillBackground(back.isValid());
    colorButtons();
    contentChanged();
}

QSize TFormTimer::clockTextSize() const { return Label1->size(); }

QFont TFormTimer::clockFont() const { return Label1->font(); }

// This position is relative to the clock screen's top-left corner, the same frame the setter below
// and the dragged signal use.
QPoint TFormTimer::placeOnScreen() const { return pos() - clockScreen().topLeft(); }

void TFormTimer::placeOnScreen(const QPoint &at) { move(clockScreen().topLeft() + at); }

QColor TFormTimer::labelFontColor() const { return Label1->palette().color(QPalette::WindowText); }

void TFormTimer::setLabelCentred(bool centred) {
    labelCentred_ = centred;
    // When not centred, the label is pinned to the window's top-left corner.
    if (!centred) Label1->move(0, 0);
    contentChanged();
}

void TFormTimer::contentChanged() {
    Label1->adjustSize();
    // Each new text stays in the middle, whatever its width.
    if (labelCentred_)
        Label1->move(roundHalfEven((width() - Label1->width()) / 2.0),
                     roundHalfEven((height() - Label1->height()) / 2.0));
    if (autoSize_) {
        QRect used;
        // isHidden tests for an explicit hide, so this works even before the window itself is
        // shown. The result is the union of the children's rectangles.
        for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!w->isHidden()) used |= w->geometry();
        // QRect right and bottom are inclusive, hence the +1. A label at 0,0 of size 280x67 has
        // right() 279 and gives a width of 280.
        if (!used.isEmpty()) resize(used.right() + 1, used.bottom() + 1);
    }
    // The window shape is rebuilt only while the transparent-colour mode is on.
    if (layers_.transparentColor()) layers_.reshape();
}

void TFormTimer::coverScreen(bool fade) {
    const QRect screen = clockScreen();
    const int w = screen.width();
    SpeedButtonTimer->hide();
    autoSize_ = false;
    Label1->hide();
    setColor(Qt::black);
    layers_.setTransparentColor(false);
    layers_.setAlphaBlendValue(0);
    // The blend value is 0, so with fade the black cover starts fully see-through.
    layers_.setAlphaBlend(fade);
    SpeedButtonStopMp3->move(w - 2 * kButtonWidth - 20, 20);
    SpeedButtonStopMp3->show();
    SpeedButtonClose->move(w - kButtonWidth - 20, 20);
    SpeedButtonClose->show();
    setGeometry(screen);
    // The hide and show after setGeometry put the full-screen window on screen afresh, and raise
    // puts it in front.
    hide();
    show();
    raise();
}

// ---- layout -------------------------------------------------------------------

void TFormTimer::applyBackground(ColorValue back) {
    const QColor color = toQColor(back);
    setClockLook(Label1->font(), labelFontColor(), color);
    setColor(color.isValid() ? color : QColor(Qt::black));
    // Silver is the colour that becomes transparent. Any colour that converts to an invalid QColor
    // gives a black window.
    layers_.setTransparentColor(back == kClSilver);
}

void TFormTimer::layOut(const TimerOptions &o) {
    // Options with a display error change nothing, and no laidOut is emitted.
    if (!o.displayError().isEmpty()) return;
    setClockText(clockFieldsText(o.hours, o.minutes, o.seconds));
    setClockLook(toQFont(o.font), toQColor(o.fontColor), toQColor(o.backColor));
    QPushButton *buttons[] = {SpeedButtonTimer, SpeedButtonPause, SpeedButtonStopMp3, SpeedButtonClose};
    auto layOutBack = [&] {
        layers_.setAlphaBlend(false);
        applyBackground(o.backColor);
    };
    switch (o.display) {
    case TimerOptions::Display::Part:
        for (QPushButton *b : buttons) b->hide();
        Label1->show();
        setLabelCentred(false);
        setAutoSize(true);
        layOutBack();
        // x and y are offsets from the clock screen's top-left corner, the same frame
        // placeOnScreen uses.
        move(clockScreen().topLeft() + QPoint(*o.x, *o.y));
        // In front of the show, which keeps the keyboard (a clicker pages on).
        show();
        raise();
        emit laidOut(true);
        break;
    case TimerOptions::Display::Global: {
        const QRect screen = clockScreen();
        const int w = screen.width();
        setAutoSize(false);
        setGeometry(screen);
        Label1->show();
        setLabelCentred(true);
        for (int i = 0; i < 4; ++i) {
            // Buttons sit side by side ending 20 px from the right edge. Button 0 is at w -
            // 4·kButtonWidth - 20 and button 3 is at w - kButtonWidth - 20.
            buttons[i]->move(w - (4 - i) * kButtonWidth - 20, 20);
            buttons[i]->show();
        }
        layOutBack();
        show();
        emit laidOut(true);
        break;
    }
    case TimerOptions::Display::None:
        hide();
        emit laidOut(false);
        break;
    case TimerOptions::Display::Unset:
        // Unset leaves the window as it is and emits nothing.
        break;
    }
}

// ---- drag ---------------------------------------------------------------------

bool TFormTimer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Label1) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            Label1MouseDown(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            // Returning true consumes the event, so the label itself never sees these presses.
            return true;
        case QEvent::MouseMove:
            Label1MouseMove(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            Label1MouseUp();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormTimer::Label1MouseDown(const QPoint &cursor) {
    dragging_ = true;
    // The cursor's offset from the window corner is kept so the window follows the cursor without
    // jumping to it.
    dragOffset_ = cursor - pos();
}

void TFormTimer::Label1MouseMove(const QPoint &cursor) {
    if (!dragging_) return;
    move(cursor - dragOffset_);
    // The reported position is screen-relative, matching placeOnScreen().
    emit dragged(pos() - clockScreen().topLeft());
}

void TFormTimer::Label1MouseUp() { dragging_ = false; }

// ---- buttons --------------------------------------------------------------------

void TFormTimer::SpeedButtonTimerClick() {
    timer_->startOrStop(PresentationTimer::By::Hand);  // sets the captions from the timer's state
}

// The new state is the opposite of the timer's own TimerPaused flag, not of this button's caption.
void TFormTimer::SpeedButtonPauseClick() { timer_->setPaused(!timer_->TimerPaused); }

void TFormTimer::SpeedButtonStopMp3Click() { timer_->stopMusic(); }

void TFormTimer::SpeedButtonCloseClick() {
    timer_->stopFade();
    emit closeClicked();
    // startOrStop toggles, so it is called only while a run is in progress. Otherwise it would
    // start one.
    if (timer_->timerInProgress()) timer_->startOrStop(PresentationTimer::By::Hand);
    hide();
}

// Only the captions change here. The timer calls this to mirror its state.
void TFormTimer::showRun(bool inProgress, bool paused) {
    SpeedButtonTimer->setText(inProgress ? kClockStop : kClockStart);
    SpeedButtonPause->setText(paused ? kResume : kPause);
}

}  // namespace host
