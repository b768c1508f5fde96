// The clock window's layouts, corners, drag, font and background, run once on
// one screen and once on two (the clock then stands on the second).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "TimerSupport.h"

using namespace timertest;
using host::clockScreen;

namespace {

// A button as drawn, flat on the window: its background against the pixel most unlike it.
double drawnContrast(QWidget *button) {
    // The pixel at (1,1) is taken as the button's background and compared with every pixel of the
    // grab. Starting from 1 keeps the result at least 1 even for a button of a single colour.
    const QImage img = button->grab().toImage();
    double most = 1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            most = std::max(most, host::contrastRatio(img.pixelColor(1, 1), img.pixelColor(x, y)));
    return most;
}

// X=5 and Y=7 are offsets from the clock screen's top left corner; with two screens that screen is
// the second one. The part-screen window is exactly the label's size.
TEST(ClockWindow, PartAndFullScreenLayoutsStandOnTheClocksScreen) {
    TimerFixture f("X=5\nY=7\n");
    auto *s = f.formSet();
    auto *c = f.clock();
    const QRect screen = clockScreen();
    if (QGuiApplication::screens().size() > 1) { EXPECT_EQ(screen, QGuiApplication::screens().at(1)->geometry()); }
    s->SpeedButtonTimer->click();
    EXPECT_EQ(s->SpeedButtonTimer->text(), "关闭");
    EXPECT_EQ(c->geometry(), QRect(screen.topLeft() + QPoint(5, 7), f.clockLabel()->size()));
    EXPECT_FALSE(f.clockButton("SpeedButtonClose")->isVisible());

    // Full screen after a black time-up: the digits are back, in the middle.
    c->coverScreen(false);
    s->RadioButtonGlobal->setChecked(true);
    EXPECT_TRUE(s->ComboBox1->isHidden());
    s->SpeedButtonTimer->click();
    s->SpeedButtonTimer->click();
    EXPECT_EQ(c->geometry(), screen);
    EXPECT_TRUE(f.clockLabel()->isVisible());
    c->setClockText("3");  // a delay digit, then the time: each in the middle
    EXPECT_LE((f.clockLabel()->geometry().center() - c->rect().center()).manhattanLength(), 2);
    EXPECT_FALSE(c->layers().alphaBlend());
    // The four buttons stand in a row at y 20, starting 380 px from the right edge and stepping by
    // 90. On a 1920 px wide screen they sit at x 1540, 1630, 1720 and 1810.
    int left = screen.width() - 380;
    for (const char *name : {"SpeedButtonTimer", "SpeedButtonPause", "SpeedButtonStopMp3", "SpeedButtonClose"}) {
        QPushButton *b = f.clockButton(name);
        EXPECT_EQ(b->pos(), QPoint(left, 20));
        EXPECT_TRUE(b->isVisible());
        // Each button's background matches the clock colour, and something drawn on it keeps a
        // contrast of at least 4.5.
        EXPECT_EQ(b->grab().toImage().pixelColor(1, 1), c->color());
        EXPECT_GE(drawnContrast(b), 4.5);
        left += 90;
    }
    // Black digits on the background must not leave the buttons unreadable; the Close button is
    // checked again after reapplying.
    s->ClockFontColor = "clBlack";  // on black: the buttons take a colour of their own
    s->ApplyTimerDisplay();
    EXPECT_GE(drawnContrast(f.clockButton("SpeedButtonClose")), 4.5);
    s->RadioButtonNoDisp->setChecked(true);
    EXPECT_FALSE(c->isVisible());
    EXPECT_FALSE(s->ComboBox1->isHidden());
    EXPECT_EQ(s->SpeedButtonTimer->text(), "显示");
}

TEST(ClockWindow, CornersAndTheDragKeepPositionsRelativeToTheClocksScreen) {
    TimerFixture f;
    auto *s = f.formSet();
    auto *c = f.clock();
    const QRect screen = clockScreen();
    s->RadioButtonGlobal->setChecked(true);
    s->ApplyTimerDisplay();  // a full-screen window must not spoil the corner
    s->RadioButtonRB->setChecked(true);
    const QSize text = f.clockLabel()->size();
    // The right-bottom corner keeps 5 px from both edges. On a 1920x1080 screen with a 100x40
    // label this gives (1815,1035). The edits hold this offset, and the window adds the screen's
    // top left corner to it.
    const QPoint corner(screen.width() - text.width() - 5, screen.height() - text.height() - 5);
    EXPECT_EQ(QPoint(s->EditX->text().toInt(), s->EditY->text().toInt()), corner);
    EXPECT_EQ(c->pos(), screen.topLeft() + corner);
    c->move(screen.topLeft());
    // setChecked on a radio button that is already checked emits no toggle, so the window moved by
    // hand stays where it is.
    s->RadioButtonRB->setChecked(true);  // already chosen: nothing moves
    EXPECT_EQ(c->pos(), screen.topLeft());

    s->RadioButtonLT->setChecked(true);
    s->RadioButtonPart->setChecked(true);
    s->ApplyTimerDisplay();
    // The left-top corner places the window at (5,5). Pressing at (10,10) inside it and moving by
    // (100,40) gives (105,45), which is written to the edits and kept by the next apply.
    c->Label1MouseDown(c->pos() + QPoint(10, 10));
    c->Label1MouseMove(c->pos() + QPoint(10 + 100, 10 + 40));
    c->Label1MouseUp();
    EXPECT_EQ(c->pos(), screen.topLeft() + QPoint(105, 45));
    EXPECT_EQ(s->EditX->text() + "," + s->EditY->text(), "105,45");
    s->ApplyTimerDisplay();
    EXPECT_EQ(c->pos(), screen.topLeft() + QPoint(105, 45));
}

TEST(ClockWindow, FontDialogKeepsADockedClockDockedWithExactlyTheChosenStyles) {
    // Style 1000 reads as bold and height -20 as a 20 px font. Cancelling the dialog leaves the
    // stored style as it was.
    TimerFixture f("style=1000\nheight=-20\n");
    auto *s = f.formSet();
    auto *c = f.clock();
    const QRect screen = clockScreen();
    s->RadioButtonRT->setChecked(true);
    s->SpeedButtonFont->click();  // cancelled
    ASSERT_EQ(f.looks->fontAsked.size(), 1u);
    EXPECT_TRUE(f.looks->fontAsked[0].font.bold());
    EXPECT_EQ(f.looks->fontAsked[0].font.pixelSize(), 20);
    EXPECT_EQ(s->ClockFontStyle, "1000");

    QFont big(f.clockLabel()->font());
    big.setPixelSize(60);
    big.setBold(false);
    f.looks->fontAnswers.push_back(platform::LookDialogs::FontChoice{big, Qt::red});
    s->SpeedButtonFont->click();
    // The chosen 60 px red non-bold font is stored as style 0000, height -60 and clRed. X is then
    // recomputed from the wider label so the clock stays 5 px from the right edge.
    EXPECT_EQ(s->ClockFontStyle + " " + s->ClockFontHeight + " " + s->ClockFontColor, "0000 -60 clRed");
    EXPECT_EQ(s->EditX->text().toInt(), screen.width() - f.clockLabel()->width() - 5);
    EXPECT_EQ(c->geometry().right(), screen.right() - 5);
    // Saved and loaded again, a non-bold choice stays non-bold.
    s->SpeedButtonSaveClick();
    s->TimerStartTimer();
    s->ApplyTimerDisplay();
    EXPECT_FALSE(f.clockLabel()->font().bold());
    EXPECT_EQ(f.clockLabel()->font().pixelSize(), 60);
}

TEST(ClockWindow, NoBackgroundLeavesOnlyTheDigitsUntilAColourIsChosen) {
    TimerFixture f("X=0\nY=0\n");
    auto *s = f.formSet();
    auto *c = f.clock();
    // No-background shows a hidden clock and keeps clSilver as the stored background. The mask
    // leaves out (0,0) and covers less than half of the window.
    s->SpeedButtonNoBack->click();  // the hidden clock is shown first
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(s->ClockBackColor, "clSilver");
    const QRegion shape = c->mask();
    ASSERT_FALSE(shape.isEmpty());
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    int area = 0;
    for (const QRect &r : shape) area += r.width() * r.height();
    EXPECT_LT(area, c->width() * c->height() / 2);
    // The mask follows the digits, so new text gives a new shape.
    c->setClockText("88:88:88");  // new digits, new shape
    EXPECT_NE(c->mask(), shape);
    s->SpeedButtonSaveClick();
    EXPECT_EQ(f.ini("timer", "BackColor"), "clSilver");

    // Choosing a colour ends no-background mode: the mask is cleared. The text stores blue, green,
    // red, so RGB 56 34 12 becomes $00123456.
    f.looks->colorAnswers.push_back(QColor(0x56, 0x34, 0x12));
    s->SpeedButtonBackColor->click();
    EXPECT_EQ(s->ClockBackColor, "$00123456");
    EXPECT_TRUE(c->mask().isEmpty());
    EXPECT_EQ(c->color(), QColor(0x56, 0x34, 0x12));
}

TEST(ClockWindow, LookValuesReadByNameOrNumberAndUnusableOnesFallBack) {
    // Unusable or unknown values fall back: clBtnFace to clNone, greenish to clLime, size x to 16,
    // height 99999 to 32, style bold to 0000, and an empty name to MS Sans Serif.
    TimerFixture f("BackColor=clBtnFace\ncolor=greenish\nsize=x\nheight=99999\nstyle=bold\nname=\n");
    auto *s = f.formSet();
    EXPECT_EQ(QStringList({s->ClockBackColor, s->ClockFontColor, s->ClockFontSize, s->ClockFontHeight,
                           s->ClockFontStyle, s->ClockFontName}),
              QStringList({"clNone", "clLime", "16", "32", "0000", "MS Sans Serif"}));
    // Names are matched ignoring case. Plain decimal is accepted, so 12345 prints as $00003039. A
    // value equal to a named colour prints as that name, and $FF00000F gives no value.
    EXPECT_EQ(host::colorFromText("clskyblue"), 0xF0CAA6u);
    EXPECT_EQ(host::colorToText(*host::colorFromText("12345")), "$00003039");
    EXPECT_EQ(host::colorToText(*host::colorFromText("$00C0C0C0")), "clSilver");
    EXPECT_FALSE(host::colorFromText("$FF00000F"));
}

}  // namespace
