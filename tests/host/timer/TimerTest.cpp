// The presentation timer: start checks, the start delay, counting, pause, the
// slide-show watch and the time-up actions, against the fake clock.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>

#include "TimerSupport.h"
#include "tests/support/Files.h"

using namespace timertest;

namespace {

const QString kShow = QStringLiteral("演示文稿1.ppt - PowerPoint 幻灯片放映");

// The timer's own checks are tested with the class; here the window's part:
// the position edits, the captions, the log box, the pause button.
TEST(Timer, AStartIsCheckedWholeAndARefusedOneLeavesNothingRunning) {
    TimerFixture f;
    auto *s = f.formSet();
    const struct {
        QLineEdit *edit;
        const char *text, *message;
    } bad[] = {{s->EditH, "100", "计时中小时的合法值为0-99"},
               {s->EditX, "left", "横坐标须为整数"},
               {s->EditY, "99999", "纵坐标须为整数"}};
    for (const auto &b : bad) {
        const QString good = b.edit->text();
        b.edit->setText(QString::fromUtf8(b.text));
        f.clockButton("SpeedButtonTimer")->click();
        EXPECT_EQ(f.fakes.dialogs->messages.takeLast(), QString::fromUtf8(b.message));
        EXPECT_FALSE(f.form1()->timer().TimerRunning || f.ticking() || f.clock()->isVisible());
        EXPECT_EQ(f.form1()->SpeedButtontimer->text(), "手动计时");
        EXPECT_EQ(f.clockButton("SpeedButtonTimer")->text(), "开始");
        b.edit->setText(good);
    }
    // A controller's and a slide show's starts are refused in the log, with no
    // box to take the show's keyboard.
    s->EditS->clear();
    f.form1()->startOrStopTimerFor("127.0.0.5");
    EXPECT_TRUE(f.form1()->memo1->toPlainText().endsWith("127.0.0.5 远程启动计时失败：计时中秒的合法值为0-59。9:05:07"));
    f.fakes.windows->add(kShow);
    f.form1()->timer().TimerPPTcountTimer();
    EXPECT_TRUE(f.form1()->memo1->toPlainText().endsWith("放映时启动计时失败：计时中秒的合法值为0-59。9:05:07"));
    EXPECT_TRUE(f.fakes.dialogs->messages.isEmpty());
    EXPECT_FALSE(f.form1()->timer().TimerRunning || f.clock()->isVisible());
    s->EditS->setText("0");
    f.fakes.windows->windows.clear();
    f.click();
    EXPECT_TRUE(f.form1()->timer().TimerRunning);
    EXPECT_EQ(f.clockButton("SpeedButtonTimer")->text(), "停止");
    EXPECT_EQ(f.shown(), "00:10:00");
    f.clockButton("SpeedButtonPause")->click();
    EXPECT_EQ(f.clockButton("SpeedButtonPause")->text(), "恢复");
    f.click();
    f.tick();
    EXPECT_EQ(f.clockButton("SpeedButtonPause")->text(), "暂停");
}

TEST(Timer, SlideShowWatchStartsWaitsAndRestartsForANewShow) {
    TimerFixture f("start=ppt\nminute=0\nsecond=3\n");
    auto &windows = *f.fakes.windows;
    f.form1()->timer().TimerPPTcountTimer();  // no show yet
    EXPECT_FALSE(f.form1()->timer().TimerRunning);
    const auto show = windows.add(kShow);
    f.form1()->timer().TimerPPTcountTimer();
    EXPECT_TRUE(f.form1()->timer().TimerRunning);
    EXPECT_EQ(windows.foregroundId, show);  // back in front of the clock
    // The show ends: the clock waits, however long the host was held up.
    windows.windows.clear();
    f.tick(20000);
    f.run(1000);
    EXPECT_TRUE(f.form1()->timer().TimerRunning);
    EXPECT_EQ(f.shown(), "00:00:03");
    windows.add(kShow);
    f.run(4100);
    EXPECT_FALSE(f.form1()->timer().TimerRunning);
    f.form1()->timer().TimerPPTcountTimer();  // the same show after the time-up
    EXPECT_FALSE(f.form1()->timer().TimerRunning);
    // Another show while a run is on: it stops, and a second later starts anew.
    f.form1()->timer().LastShowTitle = "other";
    f.click();
    f.formSet()->RadioButtonStartOnPPT->setChecked(true);
    f.form1()->timer().TimerPPTcountTimer();
    EXPECT_TRUE(f.form1()->timer().TimerStopRequest);
    f.tick();
    f.form1()->timer().TimerPPTcountTimer();
    EXPECT_TRUE(f.form1()->timer().TimerRunning);
    EXPECT_TRUE(f.form1()->timer().TimerPPTcount->isActive());
    // A click of the button chooses the manual start, which ends the watch.
    f.click();
    EXPECT_TRUE(f.formSet()->RadioButtonStartOnM->isChecked());
    EXPECT_FALSE(f.form1()->timer().TimerPPTcount->isActive());
}

TEST(Timer, BlackAndFadeCoverTheClockScreenAndPlayTheTimeUpMusic) {
    QTemporaryDir dir;
    const QString song = dir.filePath("end.mp3");
    ASSERT_TRUE(kvtest::writeFile(song, "ID3"));
    TimerFixture f("minute=0\nsecond=0\nTimeScreen=逐渐黑屏\nTimeSound=播放音乐\nTimeSoundMp3=" + song + "\n");
    f.click();
    f.run(1100);
    EXPECT_FALSE(f.form1()->timer().TimerRunning);
    auto *c = f.clock();
    EXPECT_EQ(c->geometry(), host::clockScreen());
    EXPECT_FALSE(f.clockLabel()->isVisible());
    EXPECT_EQ(f.clockButton("SpeedButtonStopMp3")->x(), host::clockScreen().width() - 200);
    EXPECT_EQ(f.media->log, QStringList({"MediaPlayerEnd open " + song, "MediaPlayerEnd play"}));
    std::vector<int> alphas;
    while (f.form1()->timer().TimerSlowBlack->isActive()) {
        f.form1()->timer().TimerSlowBlackTimer();
        alphas.push_back(c->layers().alphaBlendValue());
    }
    ASSERT_EQ(alphas.size(), 257u);
    EXPECT_EQ(alphas[0], 0);
    EXPECT_EQ(alphas[255], 255);
    EXPECT_TRUE(c->layers().alphaBlend());
    // The stop-music buttons stop what plays; the clock's close hides it.
    f.clockButton("SpeedButtonStopMp3")->click();
    EXPECT_EQ(f.media->log.last(), "MediaPlayerEnd stop");
    c->SpeedButtonCloseClick();
    EXPECT_FALSE(c->isVisible());

    // A full-screen clock keeps its digits at the time-up, the music still plays.
    f.formSet()->RadioButtonGlobal->setChecked(true);
    f.media->log.clear();
    f.click();
    f.run(1100);
    EXPECT_TRUE(f.clockLabel()->isVisible());
    EXPECT_FALSE(f.form1()->timer().TimerSlowBlack->isActive());
    EXPECT_EQ(f.media->log.size(), 2);
}

TEST(Timer, MusicRowsOpenOnPickPlayOnEnterAndRewindOnTheirStopButton) {
    QTemporaryDir dir;
    const QString good = dir.filePath("a.ogg"), bad = dir.filePath("b.txt");
    ASSERT_TRUE(kvtest::writeFile(good, "OggS") && kvtest::writeFile(bad, "text"));
    TimerFixture f;
    auto *s = f.formSet();
    f.media->unplayable << bad;
    f.fakes.dialogs->openFileAnswers << good << bad;
    s->SpeedButtonSel->click();
    EXPECT_EQ(s->EditMp3->text(), good);
    EXPECT_TRUE(s->MediaPlayerEnd->PlayButton->isEnabled());
    s->SpeedButtonStartSelMp3->click();
    EXPECT_EQ(f.fakes.dialogs->messages, QStringList({"无法打开音乐文件：" + bad + "\nunsupported format"}));
    EXPECT_FALSE(s->MediaPlayerStart->hasFileName());
    s->MediaPlayerStart->Play();
    s->MediaPlayerEnd->StopButton->click();
    EXPECT_EQ(f.media->log, QStringList({"MediaPlayerEnd open " + good, "MediaPlayerStart open " + bad,
                                         "MediaPlayerEnd rewind", "MediaPlayerEnd stop"}));
    f.media->log.clear();
    s->EditStartMp3->setText("  ");
    s->EditStartMp3KeyPress();
    s->EditStartMp3->setText(good);
    s->EditStartMp3KeyPress();
    f.form1()->SpeedButtonStopMp3->click();
    EXPECT_EQ(f.media->log, QStringList({"MediaPlayerStart open " + good, "MediaPlayerStart play",
                                         "MediaPlayerStart stop", "MediaPlayerEnd stop"}));
}

// The real players answer later: a click queued before the time-up runs after it.
TEST(Timer, TheTimeUpWaitsForNoPlayerAndTellsItsFaultInTheHostsWords) {
    QTemporaryDir dir;
    const QString song = dir.filePath("x.mp3");
    ASSERT_TRUE(kvtest::writeFile(song, "not music at all"));
    TimerFixture f("minute=0\nsecond=0\nTimeSound=播放音乐\nTimeSoundMp3=" + song + "\n",
                   platform::makeQtMediaSystem());
    f.click();
    QTimer::singleShot(0, [&] { f.click(); });
    f.run(1200);
    EXPECT_FALSE(f.form1()->timer().TimerRunning);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.fakes.dialogs->messages.isEmpty(); }, 5000));
    EXPECT_EQ(f.fakes.dialogs->messages.last(), "无法打开音乐文件：" + song + "\n无法播放该文件");
}

}  // namespace
