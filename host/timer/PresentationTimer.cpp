/*
 * Drives each timer run through the flags in TimerState with three Qt timers: a 50 ms tick, a
 * one-second slide-show watch and a 30 ms fade step. startOrStop either checks the options and
 * starts a run, with an optional delay phase before beginCount, or only raises TimerStopRequest,
 * which the next tick consumes. Each tick stops its timer, compares the monotonic clock with the
 * start tick through secondDue and timeIsUp, steps the displayed time and starts itself again
 * while the run goes on. Options are fetched through the options_ callback at each point they are
 * needed.
 */
#include "host/timer/PresentationTimer.h"

#include <QFileInfo>
#include <QTimer>

#include "host/protocol/HostConfig.h"
#include "host/protocol/HostLog.h"
#include "host/protocol/HostUi.h"
#include "host/protocol/PptDriver.h"
#include "platform/KeySequence.h"

namespace host {


PresentationTimer::PresentationTimer(platform::Services services,
                                     std::shared_ptr<platform::MonotonicClock> monotonic, HostUi &ui,
                                     PptDriver &ppt, QObject *parent)
    : QObject(parent), services_(std::move(services)), monotonic_(std::move(monotonic)), ui_(ui), ppt_(ppt) {
    // Each timer is owned by this object and created stopped; only its interval and handler are
    // set here.
    auto make = [this](int ms, void (PresentationTimer::*handler)()) {
        auto *t = new QTimer(this);
        t->setInterval(ms);
        connect(t, &QTimer::timeout, this, handler);
        return t;
    };
    TimerPPTcount = make(1000, &PresentationTimer::TimerPPTcountTimer);
    TimerPPTCount1 = make(50, &PresentationTimer::TimerPPTCount1Timer);
    TimerSlowBlack = make(30, &PresentationTimer::TimerSlowBlackTimer);
}

void PresentationTimer::attach(TimerClock *clock, TimerMusic *music, std::function<TimerOptions()> options) {
    clock_ = clock;
    music_ = music;
    options_ = std::move(options);
}

void PresentationTimer::showCaptions() {
    if (clock_) clock_->showRun(timerInProgress(), TimerPaused);
    emit runChanged();
}

// ---- start and stop -------------------------------------------------------------

QString PresentationTimer::checkTimerStart(const TimerOptions &o) {
    // Ties one time field's text to its upper bound, its refusal message and the member that
    // receives the value.
    struct Field {
        const QString &text;
        int max;
        const char *message;
        int *out;
    };
    const Field fields[] = {{o.hours, 99, "计时中小时的合法值为0-99", &ClockHours},
                            {o.minutes, 59, "计时中分钟的合法值为0-59", &ClockMinutes},
                            {o.seconds, 59, "计时中秒的合法值为0-59", &ClockSeconds}};
    // Parsed values wait here, so ClockHours, ClockMinutes, ClockSeconds and StartDelayLeft change
    // only when all three fields, the delay and the display pass.
    int values[3];
    for (int i = 0; i < 3; ++i) {
        const auto v = parseWholeNumber(fields[i].text);
        // For example minutes "60" exceed the bound 59, and a text that does not parse is refused
        // the same way; the first failing field's message is returned.
        if (!v || *v < 0 || *v > fields[i].max) return QString::fromUtf8(fields[i].message);
        values[i] = static_cast<int>(*v);
    }
    const auto delay = parseWholeNumber(o.delay);
    // The delay only has to fit in 32 bits: a negative delay passes and, not being above zero,
    // skips the delay phase.
    if (!delay || *delay < INT32_MIN || *delay > INT32_MAX) return QStringLiteral("延时秒数须为整数");
    if (const QString error = o.displayError(); !error.isEmpty()) return error;
    for (int i = 0; i < 3; ++i) *fields[i].out = values[i];
    StartDelayLeft = static_cast<int>(*delay);
    return {};
}

void PresentationTimer::refuseStart(const QString &why, By by, const QString &controller) {
    // Only a hand start gets a dialog box; the other two are logged with a timestamp, a
    // controller's address leading its line.
    if (by == By::Hand) return services_.dialogs->message(why);
    const QString who = by == By::Controller ? controller + QStringLiteral(" 远程启动计时失败：")
                                             : QStringLiteral("放映时启动计时失败：");
    appendTimedLog(ui_, *services_.clock, who + why + QStringLiteral("。"));
}

void PresentationTimer::startOrStop(By by, const QString &controller) {
    // The status line is cleared even when nothing is attached and the call does nothing else.
    ui_.setStatus(QString());
    if (!attached()) return;
    // A controller counts as by hand here: it too emits startedByHand, and only a slide-show start
    // brings the show window forward.
    const bool byHand = by != By::SlideShow;
    const TimerOptions options = options_();
    if (TimerRunning) {
        // The tick ends the run when it meets the request; a pause ends with it.
        TimerStopRequest = true;
        TimerPaused = false;
        // The watch stops with the run; when the stop comes from the watch's own pass, that pass
        // restarts it at its end while start-on-show holds.
        TimerPPTcount->stop();
        showCaptions();
        emit runEnded();
        if (options.startMusic) music_->stopStartMusic();
        // The clock window stays up after a stop only for a global display.
        if (options.display != TimerOptions::Display::Global) clock_->setClockShown(false);
        if (byHand) emit startedByHand();
        return;
    }

    if (const QString why = checkTimerStart(options); !why.isEmpty()) {
        showCaptions();
        return refuseStart(why, by, controller);
    }
    if (byHand) emit startedByHand();
    TimerRunning = true;
    TimerStopRequest = false;  // a request left by the close query or an old run
    TimerDelaying = false;
    showCaptions();
    clock_->setStayOnTop(true);
    clock_->layOut(options);  // checkTimerStart refused the options it could not lay out
    if (!byHand) {
        // Started by a slide show: bring it in front of the clock again.
        if (const platform::WindowId w = ppt_.findPPTWindow(0)) services_.windows->switchTo(w);
    }
    if (StartDelayLeft > 0) {
        TimerDelaying = true;
        // With a delay of 3 the total is 4 and the label shows 3; each due second shows one less,
        // 2, 1 and 0, and the fourth decrement or the time-up, whichever comes first, calls
        // beginCount.
        TimerTotalSeconds = std::int64_t{StartDelayLeft} + 1;
        TimerDueSecond = 1;
        TimerStartTick = monotonic_->nowMs();
        clock_->setClockText(QString::number(StartDelayLeft));
        TimerPPTCount1->start();
        return;
    }
    beginCount();
}

void PresentationTimer::beginCount() {
    TimerDelaying = false;
    // For 0 h 10 min 0 s the total is 601; steps run while TimerDueSecond is below it, so starting
    // from 1 the clock takes 600 one-second steps.
    TimerTotalSeconds = std::int64_t{ClockHours} * 3600 + ClockMinutes * 60 + ClockSeconds + 1;
    TimerDueSecond = 1;
    TimerStartTick = monotonic_->nowMs();
    // Read after the delay: the count's direction and its music as they are set now.
    const TimerOptions options = options_();
    // Counting up starts the display from zero, while TimerTotalSeconds still decides when the
    // time-up comes.
    if (options.count == TimerOptions::Count::Up) ClockHours = ClockMinutes = ClockSeconds = 0;
    clock_->setClockText(FormatHMS(ClockHours, ClockMinutes, ClockSeconds));
    if (options.startMusic) music_->playStartMusic();
    TimerPPTCount1->start();
}

void PresentationTimer::consumeTimerStop() {
    // Clears all four run flags at once, so the next start finds no old pause, delay or stop
    // request.
    TimerRunning = TimerStopRequest = TimerPaused = TimerDelaying = false;
    showCaptions();
}

void PresentationTimer::setPaused(bool paused) {
    TimerPaused = paused;
    showCaptions();
}

// ---- the tick ---------------------------------------------------------------------

void PresentationTimer::TimerPPTCount1Timer() {
    // Stopping at entry and restarting only at the end means any early return ends the ticking,
    // which is how a stop, a time-up or a detach takes effect.
    TimerPPTCount1->stop();
    if (!TimerRunning || !attached()) return;
    if (TimerStopRequest) return consumeTimerStop();
    const std::int64_t now = monotonic_->nowMs();

    if (TimerDelaying) {
        // The label shows the delay, one less each second, down to "0".
        if (timeIsUp(now)) return beginCount();
        if (secondDue(now)) {
            if (--StartDelayLeft < 0) return beginCount();
            clock_->setClockText(QString::number(StartDelayLeft));
            ++TimerDueSecond;
        }
        TimerPPTCount1->start();
        return;
    }

    bool waiting = false;
    // A hold for a missing show is checked only when a second is due, the run is not paused and
    // start-on-show is set; a search result of 0 means no show window was found.
    if (secondDue(now) && !TimerPaused && startOnShow_) waiting = ppt_.findPPTWindow(3) == 0;
    // The search lets clicks run: a stop made there ends the run before any time-up.
    if (TimerStopRequest) return consumeTimerStop();

    if (secondDue(now)) {
        if (TimerPaused || waiting) {
            // Every second held, however many fell due, moves the time-up later.
            const std::int64_t held = (now - TimerStartTick) / 1000 - TimerDueSecond + 1;
            TimerTotalSeconds += held;
            TimerDueSecond += held;
        } else if (TimerDueSecond < TimerTotalSeconds) {
            // One step per tick; the second of the time-up itself shows nothing new.
            ++TimerDueSecond;
            const QString before = FormatHMS(ClockHours, ClockMinutes, ClockSeconds);
            // The direction is read at each step, so a change in the settings turns the count from
            // the next second on.
            stepClock(options_().count == TimerOptions::Count::Down);
            const QString after = FormatHMS(ClockHours, ClockMinutes, ClockSeconds);
            if (after != before) clock_->setClockText(after);
        }
    }
    if (timeIsUp(now)) return timeUp();
    TimerPPTCount1->start();
}

// ---- time-up --------------------------------------------------------------------

void PresentationTimer::timeUp() {
    TimerRunning = TimerStopRequest = TimerDelaying = false;
    showCaptions();
    emit runEnded();
    // The actions chosen by now, whatever was chosen at the start.
    const TimerOptions options = options_();
    if (options.startMusic) music_->stopStartMusic();
    // With a global display no screen action runs at the time-up.
    if (options.display != TimerOptions::Display::Global) {
        switch (options.timeUp) {
        case TimerOptions::TimeUp::Black:
            clock_->coverScreen(false);
            break;
        case TimerOptions::TimeUp::FadeToBlack:
            clock_->coverScreen(true);
            // The fade starts from alpha 0, and TimerSlowBlackTimer raises it one step every 30
            // ms.
            FadeAlpha = 0;
            TimerSlowBlack->start();
            break;
        case TimerOptions::TimeUp::CloseSlides:
            // When no slide window is found the time-up ends here without the end music; a window
            // left open after the search still counts as handled.
            if (!closeSlidesAtTimeUp()) return;
            break;
        case TimerOptions::TimeUp::Nothing:
            break;
        }
    }
    playTimeUpMusic(options);
}

bool PresentationTimer::closeSlidesAtTimeUp() {
    clock_->setClockShown(false);
    const platform::WindowId w = ppt_.findPPTWindow(ppt_.currentFileMode());
    // Returns false only when no window matches the current file mode; every other path returns
    // true.
    if (!w) return false;
    const auto leftOpen = [this] {
        appendTimedLog(ui_, *services_.clock, QStringLiteral("计时结束，PPT窗口不在前台，未关闭幻灯片 "));
        return true;
    };
    services_.windows->switchTo(w);
    // Alt+F4 closes whatever is in front: nothing is pressed into another window.
    if (!ppt_.waitInFront(w)) return leftOpen();
    services_.clock->sleep(100);
    platform::KeySequence(services_).press(platform::vk::Escape, 200);
    // The Esc took the show window away: Alt+F4 only into the file's own window.
    if (!ppt_.fileWindowAfterEsc(ppt_.currentFileMode())) return leftOpen();
    platform::KeySequence keys(services_);
    // Alt is held down around the F4 press and released last.
    keys.down(platform::vk::Menu, 100);
    keys.press(platform::vk::F4, 0);
    keys.up(platform::vk::Menu, 0);
    return true;
}

void PresentationTimer::playTimeUpMusic(const TimerOptions &options) {
    // The end music needs both the option and an existing file at the path; a missing file plays
    // nothing and shows no message.
    if (!options.endMusic || !QFileInfo(options.endMusicPath).isFile()) return;
    music_->playEndMusic(options.endMusicPath);
}

void PresentationTimer::TimerSlowBlackTimer() {
    // Alpha runs from 0 through 255, 256 steps at 30 ms or about 7.7 s, and the first tick past
    // 255 stops the timer.
    if (FadeAlpha > 255) {
        TimerSlowBlack->stop();
        return;
    }
    if (clock_) clock_->setFade(FadeAlpha);
    ++FadeAlpha;
}

void PresentationTimer::stopFade() { TimerSlowBlack->stop(); }

// ---- slide-show watch and music ------------------------------------------------------

void PresentationTimer::watchShows(bool on) {
    if (!on) return TimerPPTcount->stop();
    // Clearing LastShowTitle makes whatever show is up count as new at the next pass.
    LastShowTitle.clear();
    TimerPPTcount->start();
}

void PresentationTimer::TimerPPTcountTimer() {
    // Stopped at entry, the watch runs again only through the restart at the end of the pass.
    TimerPPTcount->stop();
    if (!attached()) return;
    const platform::WindowId w = ppt_.findPPTWindow(3);
    // Titles are compared on at most 254 characters; no window gives an empty title, and then
    // nothing happens.
    const QString title = w ? services_.windows->title(w).left(254) : QString();
    if (!title.isEmpty() && title != LastShowTitle) {
        if (timerInProgress()) {
            // Another show: this run ends; a second later the watch starts the next.
            startOrStop(By::SlideShow);
        } else if (!TimerRunning) {
            // The title is recorded only when a run starts, so a show that stays up starts one
            // run, not one per pass.
            LastShowTitle = title;
            // Any end music of the previous run stops before the new run begins.
            music_->stopEndMusic();
            startOrStop(By::SlideShow);
        }
    }
    // Whichever way this pass went, the watch runs on while its start option holds.
    if (startOnShow_) TimerPPTcount->start();
}

void PresentationTimer::stopMusic() {
    if (!music_) return;
    music_->stopStartMusic();
    music_->stopEndMusic();
}

}  // namespace host
