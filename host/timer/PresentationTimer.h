#pragma once
// The presentation timer: start delay, count down or up, pause, the time-up
// actions, the fade and the slide-show watch. It reads each option from the
// settings when it needs it (a change there counts from the next start, tick
// or time-up) and drives the clock and the music through their interfaces;
// the main window owns it and its buttons call it.
#include <QObject>

#include <functional>
#include <memory>

#include "host/timer/TimerOptions.h"
#include "host/timer/TimerState.h"
#include "platform/Monotonic.h"
#include "platform/Platform.h"

class QTimer;

namespace host {

class HostUi;
class PptDriver;

class PresentationTimer : public QObject, public TimerState {
    Q_OBJECT
public:
    PresentationTimer(platform::Services services, std::shared_ptr<platform::MonotonicClock> monotonic,
                      HostUi &ui, PptDriver &ppt, QObject *parent = nullptr);

    // The clock, the music and where the options are read as they stand now;
    // until they are attached (and after a detach) the timer neither starts nor ticks.
    void attach(TimerClock *clock, TimerMusic *music, std::function<TimerOptions()> options);
    bool attached() const { return clock_ && music_ && options_; }

    // Who starts or stops a run. By hand (the projector's own buttons and
    // tray) and by a controller's "c_timer" the start turns manual; a refused
    // start is shown in a box only by hand: a controller's or a slide show's
    // is logged, as nobody at the projector waits for it and a box would take
    // the keyboard from the show.
    enum class By { Hand, Controller, SlideShow };
    // controller: the address of a controller's command, for the log.
    void startOrStop(By by, const QString &controller = QString());
    void setPaused(bool paused);
    void stopMusic();
    void stopFade();
    // The start option "on a slide show": the count waits while no show is
    // on, and the watch runs on after each pass.
    void setStartOnShow(bool on) { startOnShow_ = on; }
    // Starts the watch afresh (any show counts as new) or stops it.
    void watchShows(bool on);
    // The start/stop and pause captions as the run stands.
    void showCaptions();

    void TimerPPTCount1Timer();  // the 50 ms tick
    void TimerPPTcountTimer();   // the slide-show watch
    void TimerSlowBlackTimer();  // one step of the fade

    QTimer *TimerPPTcount, *TimerPPTCount1, *TimerSlowBlack;

signals:
    // The run started or ended (the captions follow timerInProgress()).
    void runChanged();
    // The run ended: by a stop or at the time-up.
    void runEnded();
    // A start or stop by hand: the start option turns manual.
    void startedByHand();

private:
    // Empty when o can start a run (the values are then taken), else why not.
    QString checkTimerStart(const TimerOptions &o);
    void refuseStart(const QString &why, By by, const QString &controller);
    void beginCount();
    void consumeTimerStop();
    void timeUp();
    bool closeSlidesAtTimeUp();
    void playTimeUpMusic(const TimerOptions &options);

    platform::Services services_;
    std::shared_ptr<platform::MonotonicClock> monotonic_;
    HostUi &ui_;
    PptDriver &ppt_;
    TimerClock *clock_ = nullptr;
    TimerMusic *music_ = nullptr;
    std::function<TimerOptions()> options_;  // the settings as they stand now
    bool startOnShow_ = false;
};

}  // namespace host
