#pragma once
// The presentation timer driven by hand: time passes on the fake monotonic
// clock, and the test runs the 50 ms tick itself.
#include <QStringList>

#include <cstdint>

#include "host/timer/PresentationTimer.h"
#include "tests/support/Fakes.h"

namespace kvtest {

// ms of time pass, then one tick.
inline void tickTimer(platform::FakeMonotonicClock &mono, host::PresentationTimer &timer, std::int64_t ms = 50) {
    mono.now += ms;
    timer.TimerPPTCount1Timer();
}

// Ticks every 50 ms for ms; the clock texts shown meanwhile, in order.
template <class Shown>
QStringList runTimer(platform::FakeMonotonicClock &mono, host::PresentationTimer &timer, std::int64_t ms,
                     Shown shown) {
    QStringList seen;
    for (std::int64_t t = 0; t < ms; t += 50) {
        tickTimer(mono, timer);
        if (seen.isEmpty() || seen.last() != shown()) seen << shown();
    }
    return seen;
}

}  // namespace kvtest
