#include "platform/SystemServices.h"

#include <QCoreApplication>
#include <QDate>
#include <QNetworkInterface>
#include <QTime>

#include <chrono>
#include <thread>

#include "common/Text.h"

namespace platform {

std::uint32_t SystemClock::tick() {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<std::uint32_t>(ms);
}

void SystemClock::sleep(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SystemClock::processMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

QString SystemClock::timeOfDay() { return kv::timeOfDayText(QTime::currentTime()); }

QString SystemClock::shortDate() { return kv::shortDateText(QDate::currentDate()); }

QString InterfaceAddress::localIPv4() {
    // A forced address (KV_LOCAL_IPV4) keeps a test of both programs on loopback.
    const QString forced = kv::normalizedIPv4(qEnvironmentVariable("KV_LOCAL_IPV4"));
    if (!forced.isEmpty()) return forced;
    // Never the host-name lookup: on Debian it gives 127.0.1.1.
    for (const QNetworkInterface &nif : QNetworkInterface::allInterfaces()) {
        auto flags = nif.flags();
        if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack)) continue;
        for (const QNetworkAddressEntry &e : nif.addressEntries()) {
            QHostAddress a = e.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                return a.toString();
        }
    }
    return {};
}

}  // namespace platform
