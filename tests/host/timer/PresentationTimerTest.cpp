// The presentation timer as the plain class it is: start checks, the start
// delay, counting, pause and stalls, options read when needed and the
// time-up, against a recording clock window and music and a fake clock.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <ostream>

#include "host/protocol/PptDriver.h"
#include "host/timer/PresentationTimer.h"
#include "tests/support/Fakes.h"
#include "tests/support/Files.h"
#include "tests/support/RecordingHostUi.h"
#include "tests/support/TimerTicks.h"

// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << l.join(" | ").toStdString(); }

namespace {

using By = host::PresentationTimer::By;
const QString kShow = QStringLiteral("演示文稿1.ppt - PowerPoint 幻灯片放映");

// The clock window as the timer sees it: what it was told, in order.
struct RecordingClock : host::TimerClock {
    void setClockText(const QString &text) override { texts << text; }
    void layOut(const host::TimerOptions &o) override {
        calls << "layOut";
        shown = o.display != host::TimerOptions::Display::None;
    }
    void setStayOnTop(bool on) override { calls << (on ? "on top" : "not on top"); }
    bool clockShown() const override { return shown; }
    void setClockShown(bool on) override { shown = on; }
    void coverScreen(bool fade) override { calls << (fade ? "fade in" : "black"); }
    void setFade(int alpha) override { fades.push_back(alpha); }
    void showRun(bool on, bool isPaused) override {
        inProgress = on;
        paused = isPaused;
    }
    QStringList texts, calls;
    std::vector<int> fades;
    bool shown = false, inProgress = false, paused = false;
};

struct RecordingMusic : host::TimerMusic {
    void playStartMusic() override { log << "play start"; }
    void stopStartMusic() override { log << "stop start"; }
    void playEndMusic(const QString &path) override { log << "play end " + path; }
    void stopEndMusic() override { log << "stop end"; }
    QStringList log;
};

struct Rig {
    platform::FakeServices fakes;
    kvtest::RecordingHostUi ui;
    host::PptDriver ppt{fakes.services(), ui};
    std::shared_ptr<platform::FakeMonotonicClock> mono = std::make_shared<platform::FakeMonotonicClock>();
    host::TimerOptions options;  // what the settings window holds now
    RecordingClock clock;
    RecordingMusic music;
    host::PresentationTimer timer{fakes.services(), mono, ui, ppt};

    Rig(int minutes, int seconds, int delay = 0) {
        options.hours = "0";
        options.minutes = QString::number(minutes);
        options.seconds = QString::number(seconds);
        options.delay = QString::number(delay);
        options.x = options.y = 5;
        timer.attach(&clock, &music, [this] { return options; });
    }
    void click() { timer.startOrStop(By::Hand); }
    bool running() const { return timer.TimerRunning; }
    QString shown() const { return clock.texts.isEmpty() ? QString() : clock.texts.last(); }
    void tick(std::int64_t ms = 50) { kvtest::tickTimer(*mono, timer, ms); }
    QStringList run(std::int64_t ms) { return kvtest::runTimer(*mono, timer, ms, [this] { return shown(); }); }
};

TEST(PresentationTimer, ARefusedStartIsToldWhereSomeoneIsToHearItAndStartsNothing) {
    const struct {
        QString host::TimerOptions::*field;
        const char *text, *message;
    } bad[] = {{&host::TimerOptions::hours, "100", "计时中小时的合法值为0-99"},
               {&host::TimerOptions::hours, "1h", "计时中小时的合法值为0-99"},
               {&host::TimerOptions::minutes, "60", "计时中分钟的合法值为0-59"},
               {&host::TimerOptions::seconds, "-1", "计时中秒的合法值为0-59"},
               {&host::TimerOptions::seconds, "", "计时中秒的合法值为0-59"},
               {&host::TimerOptions::delay, "soon", "延时秒数须为整数"}};
    Rig r(10, 0);
    for (const auto &b : bad) {
        const QString good = r.options.*b.field;
        r.options.*b.field = QString::fromUtf8(b.text);
        const QString message = QString::fromUtf8(b.message);
        // By hand at the projector: a box. From a controller or a slide show: a log line.
        r.click();
        EXPECT_EQ(r.fakes.dialogs->messages.takeLast(), message);
        r.timer.startOrStop(By::Controller, "127.0.0.5");
        EXPECT_EQ(r.ui.log.takeLast(), "127.0.0.5 远程启动计时失败：" + message + "。9:05:07");
        r.timer.startOrStop(By::SlideShow);
        EXPECT_EQ(r.ui.log.takeLast(), "放映时启动计时失败：" + message + "。9:05:07");
        EXPECT_TRUE(r.fakes.dialogs->messages.isEmpty());
        EXPECT_FALSE(r.running() || r.timer.TimerPPTCount1->isActive() || r.clock.inProgress);
        EXPECT_TRUE(r.clock.calls.isEmpty());
        r.options.*b.field = good;
    }
    r.click();
    EXPECT_TRUE(r.running() && r.clock.inProgress);
    EXPECT_EQ(r.clock.calls, QStringList({"on top", "layOut"}));
    EXPECT_EQ(r.shown(), "00:10:00");
}

TEST(PresentationTimer, DelayDigitsThenTheCountWithStartMusicAndTheTimeUpASecondLater) {
    Rig r(0, 2, 3);
    r.options.startMusic = true;
    r.click();  // returns at once: the delay runs on the tick
    EXPECT_TRUE(r.timer.TimerDelaying);
    EXPECT_EQ(r.shown(), "3");
    EXPECT_EQ(r.run(4000), QStringList({"3", "2", "1", "0", "00:00:02"}));
    EXPECT_EQ(r.music.log, QStringList({"play start"}));
    EXPECT_EQ(r.run(3000), QStringList({"00:00:02", "00:00:01", "00:00:00"}));
    EXPECT_TRUE(r.running());
    r.tick();
    EXPECT_FALSE(r.running());
    EXPECT_EQ(r.music.log.last(), "stop start");

    // A stop in the delay: no count and no start music.
    r.music.log.clear();
    r.click();
    r.tick(1000);
    r.click();
    r.run(5000);
    EXPECT_FALSE(r.running());
    EXPECT_EQ(r.shown(), "2");
    EXPECT_FALSE(r.clock.shown);
    EXPECT_FALSE(r.music.log.contains("play start"));
}

TEST(PresentationTimer, CountsDownOrUpFromTheSetTime) {
    using Count = host::TimerOptions::Count;
    const struct {
        Count count;
        int hours, seconds;
        std::int64_t ms;
        QStringList seen;
    } cases[] = {
        {Count::Up, 0, 2, 4000, {"00:00:00", "00:00:01", "00:00:02"}},
        {Count::Down, 0, 2, 4000, {"00:00:02", "00:00:01", "00:00:00"}},
        {Count::Down, 1, 0, 1050, {"01:00:00", "00:59:59"}},
        // Neither chosen: up from the set time.
        {Count::Neither, 0, 59, 1050, {"00:00:59", "00:01:00"}},
    };
    for (const auto &c : cases) {
        Rig r(0, c.seconds);
        r.options.hours = QString::number(c.hours);
        r.options.count = c.count;
        r.click();
        QStringList seen{r.shown()};
        for (const QString &t : r.run(c.ms))
            if (t != seen.last()) seen << t;
        EXPECT_EQ(seen, c.seen);
    }
    host::TimerState s;
    s.ClockMinutes = s.ClockSeconds = 59;
    s.stepClock(false);
    EXPECT_EQ(host::FormatHMS(s.ClockHours, s.ClockMinutes, s.ClockSeconds), "01:00:00");
    EXPECT_EQ(host::FormatHMS(123, 5, 0), "23:05:00");
}

// Paused and waiting seconds push the time-up, stalls included; a consumed
// stop clears the pause; a stop in the last tick never runs the time-up.
TEST(PresentationTimer, PauseStallsAndStopsNeverBringAWrongTimeUp) {
    Rig r(0, 2);
    r.options.timeUp = host::TimerOptions::TimeUp::Black;
    r.click();
    r.timer.setPaused(true);
    EXPECT_TRUE(r.clock.paused);
    r.tick(30000);  // the host was held up 30 s
    r.run(1000);
    EXPECT_TRUE(r.running());
    EXPECT_EQ(r.shown(), "00:00:02");
    r.timer.setPaused(false);
    EXPECT_EQ(r.run(2900), QStringList({"00:00:02", "00:00:01", "00:00:00"}));
    EXPECT_TRUE(r.running());
    r.timer.setPaused(true);
    r.click();  // stop, then the time-up moment passes before the next tick
    r.tick(3000);
    EXPECT_FALSE(r.running() || r.timer.TimerPaused || r.clock.paused);
    EXPECT_FALSE(r.clock.calls.contains("black"));

    // The close query's request does not end the next run.
    r.timer.TimerStopRequest = true;
    r.click();
    r.tick();
    EXPECT_TRUE(r.running());
}

// Each option is read when it is needed: a change in the settings during a
// run counts from the next tick or the time-up, without saving.
TEST(PresentationTimer, OptionsChangedDuringARunCountFromTheirMoment) {
    QTemporaryDir dir;
    const QString song = dir.filePath("end.wav");
    ASSERT_TRUE(kvtest::writeFile(song, "RIFF"));
    Rig r(0, 2);
    r.click();
    EXPECT_EQ(r.run(1000), QStringList({"00:00:02", "00:00:01"}));
    r.options.count = host::TimerOptions::Count::Up;
    r.options.timeUp = host::TimerOptions::TimeUp::Black;
    r.options.endMusic = true;
    r.options.endMusicPath = song;
    EXPECT_EQ(r.run(2100), QStringList({"00:00:01", "00:00:02"}));
    EXPECT_FALSE(r.running());
    EXPECT_EQ(r.clock.calls.last(), "black");
    EXPECT_EQ(r.music.log, QStringList({"play end " + song}));

    // The fade: 0 to 255, a step each, then it stops.
    r.options.timeUp = host::TimerOptions::TimeUp::FadeToBlack;
    r.click();
    r.run(3100);
    EXPECT_EQ(r.clock.calls.last(), "fade in");
    while (r.timer.TimerSlowBlack->isActive()) r.timer.TimerSlowBlackTimer();
    ASSERT_EQ(r.clock.fades.size(), 256u);
    EXPECT_EQ(r.clock.fades.front(), 0);
    EXPECT_EQ(r.clock.fades.back(), 255);
}

TEST(PresentationTimer, CloseSlidesPressesEscAndAltF4OnlyIntoThePresentationInFront) {
    QTemporaryDir dir;
    const QString song = dir.filePath("end.wav");
    ASSERT_TRUE(kvtest::writeFile(song, "RIFF"));
    Rig r(0, 0);
    r.options.timeUp = host::TimerOptions::TimeUp::CloseSlides;
    r.options.endMusic = true;
    r.options.endMusicPath = song;
    auto &fk = r.fakes;
    r.click();
    r.run(1100);
    EXPECT_TRUE(fk.log->calls("down").isEmpty());  // no window: no keys and no music
    EXPECT_TRUE(r.music.log.isEmpty());
    EXPECT_FALSE(r.clock.shown);

    const auto w = fk.windows->add(kShow);
    // The Esc ends the show: its window turns back into the editing window.
    fk.clock->onSleep = [&](int ms) {
        if (ms == 200) fk.windows->find(w)->title = QStringLiteral("演示文稿1.ppt - PowerPoint");
    };
    fk.log->clear();
    r.click();
    r.run(1100);
    EXPECT_EQ(fk.log->calls(), QStringList({"switch " + QString::number(w), "sleep 100", "down 27", "up 27",
                                            "sleep 200", "down 18", "sleep 100", "down 115", "up 115",
                                            "up 18"}));
    EXPECT_EQ(r.music.log.last(), "play end " + song);
    // Another program takes the front once the show has gone: no Alt+F4 into it.
    const auto other = fk.windows->add("terminal");
    fk.windows->find(w)->title = kShow;
    fk.clock->onSleep = [&](int ms) {
        if (ms != 200) return;
        fk.windows->find(w)->title = QStringLiteral("演示文稿1.ppt - PowerPoint");
        fk.windows->foregroundId = other;
        fk.windows->switchBringsToFront = false;
    };
    fk.log->clear();
    r.click();
    r.run(1100);
    EXPECT_EQ(fk.log->calls("down"), QStringList({"down 27"}));
    fk.clock->onSleep = nullptr;
    fk.windows->switchBringsToFront = false;
    fk.windows->foregroundId = 0;
    fk.log->clear();
    r.click();
    r.run(1100);
    EXPECT_TRUE(fk.log->calls("down").isEmpty());
    EXPECT_TRUE(r.ui.hasLog("未关闭幻灯片 9:05:07"));
}

}  // namespace
