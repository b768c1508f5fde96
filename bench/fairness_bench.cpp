// Fairness of the control service under hostile peers, against the slidehost
// program itself:
//  1. a logged-in controller asks "c_idle" every 20 ms: its reply times on the
//     idle host, then while (a) one logged-in peer sends "VDx" (an invalid key
//     code, a log line each) as fast as the host takes it, then while (b) 12
//     peers from addresses of their own (the even ones logged in) fuzz control
//     lines, half of their connections ending with a reset;
//  2. 8 connections from one logged-in address flood "c_idle" and read the
//     replies: how many each of them gets.
//
//   fairness_bench [seconds per phase, default 5] [--window]
//
// The host runs offscreen; with DISPLAY set it finds that display's windows
// (each line's window search then walks them). With --window its main window
// is shown on DISPLAY (an Xvfb with a window manager), so the log box paints.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/HostProgram.h"
#include "common/BlockingIo.h"

namespace {

using Clock = std::chrono::steady_clock;

// A blocking connection from `from`; sends and receives give up after 200 ms.
int connectFrom(const std::string &from, quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const timeval wait{0, 200000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &a.sin_addr);
    a.sin_port = 0;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendText(int fd, const std::string &s) { return kv::sendAll(fd, s.data(), std::int64_t(s.size())); }

// Reads until `want` occurs in what came; false on close or time-out.
bool readUntil(int fd, const char *want, std::string &in) {
    char buf[4096];
    while (in.find(want) == std::string::npos) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        in.append(buf, size_t(n));
    }
    in.erase(0, in.find(want) + std::strlen(want));
    return true;
}

// One line of a hostile peer: a known word with a junk field, random bytes or
// GBK garbage; some end with CR alone (run into the next) or hold NULs.
std::string fuzzLine(std::mt19937 &rng, bool member) {
    static const char *words[] = {"V",      "VD",         "c_idle",  "c_open",  "c_close", "c_show",
                                  "c_list", "c_nextlist", "c_up",    "c_filename", "c_len", "c_over",
                                  "c_ask",  "c_agree",    "c_reject", "c_timer", "c_",     ""};
    std::string line;
    const int n = int(rng() % 24);
    switch (rng() % 8) {
    case 0:  // random bytes, line ends among them included
        for (int i = 0; i < n; ++i) line += char(rng() % 256);
        break;
    case 1:  // GBK garbage: lead and trail bytes, some pairs cut in half
        line = words[rng() % std::size(words)];
        for (int i = 0; i < n; ++i) {
            line += char(0x81 + rng() % 0x7E);
            line += char(rng() % 3 ? 0x40 + rng() % 0xBF : rng() % 0x40);
        }
        break;
    default:
        line = words[rng() % std::size(words)];
        if (!member && rng() % 8 == 0) line = "c_userx|y";  // a guest never gets in
        for (int i = 0; i < n; ++i) {
            char c = char(rng() % 4 ? 0x20 + rng() % 95 : rng() % 256);
            line += (c == '\r' || c == '\n') ? '.' : c;
        }
    }
    if (rng() % 16 == 0) line.insert(line.size() / 2, 1, '\0');
    return line + (rng() % 16 == 0 ? "\r" : "\r\n");
}

// Closes with a reset instead of a FIN.
void resetClose(int fd) {
    const linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
}

using Peer = std::function<void(int i, quint16 port, const std::atomic<bool> &stop, std::atomic<long> &lines)>;

void fuzzer(int i, quint16 port, const std::atomic<bool> &stop, std::atomic<long> &lines) {
    std::mt19937 rng{static_cast<unsigned>(i)};
    const bool member = i % 2 == 0;
    const std::string from = "127.0.0." + std::to_string(10 + i);
    while (!stop) {
        const int fd = connectFrom(from, port);
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (member) sendText(fd, "c_usertuvop|tuvop\r\n");
        char buf[4096];
        bool open = true;
        // Connections come and go: each sends a few bursts.
        for (int bursts = 1 + int(rng() % 64); !stop && open && bursts > 0; --bursts) {
            std::string burst;
            for (int k = 0; k < 32; ++k) burst += fuzzLine(rng, member);
            if (sendText(fd, burst)) lines += 32;
            else open = errno == EAGAIN;
            for (ssize_t n; open && (n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT)) != -1;) open = n > 0;
        }
        if (rng() % 2) resetClose(fd);
        else ::close(fd);
    }
}

// A logged-in peer that sends an invalid key code as fast as the host takes it.
void invalidKeys(int i, quint16 port, const std::atomic<bool> &stop, std::atomic<long> &lines) {
    const int fd = connectFrom("127.0.0." + std::to_string(40 + i), port);
    std::string in;
    if (fd < 0 || !sendText(fd, "c_usertuvop|tuvop\r\n") || !readUntil(fd, "s_ok\r\n", in)) return;
    std::string burst;
    for (int k = 0; k < 64; ++k) burst += "VDx\r\n";
    while (!stop)
        if (sendText(fd, burst)) lines += 64;
    ::close(fd);
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Phase 1: the controller's "c_idle" reply times in ms while `count` peers run.
struct Replies {
    std::vector<double> ms;
    long lines = 0;  // the peers' lines sent
};
Replies underLoad(quint16 port, int seconds, int count, const Peer &peer) {
    Replies r;
    const int fd = connectFrom("127.0.0.2", port);
    std::string in;
    if (fd < 0 || !sendText(fd, "c_usertuvop|tuvop\r\n") || !readUntil(fd, "s_ok\r\n", in)) return r;
    std::atomic<bool> stop{false};
    std::atomic<long> lines{0};
    std::vector<std::thread> peers;
    for (int i = 0; i < count; ++i) peers.emplace_back(peer, i, port, std::cref(stop), std::ref(lines));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // under way
    for (const auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
        const auto t = Clock::now();
        // A fuzzer's "c_ask" may send this address "s_ask..." lines: only the answer counts.
        if (!sendText(fd, "c_idle\r\n")) break;
        bool answered = false;
        for (int tries = 0; !answered && tries < 25; ++tries) answered = readUntil(fd, "s_idle\r\n", in);
        r.ms.push_back(answered ? std::chrono::duration<double, std::milli>(Clock::now() - t).count() : 5000);
        if (!answered) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop = true;
    for (auto &p : peers) p.join();
    r.lines = lines;
    ::close(fd);
    // What the peers left in the host's buffers is handled before the next phase.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return r;
}

// Phase 2: replies each of 8 flooding connections from one address gets.
std::vector<long> flooded(quint16 port, int seconds) {
    constexpr int kConnections = 8;
    std::vector<int> fds;
    std::string in;
    for (int i = 0; i < kConnections; ++i) {
        const int fd = connectFrom("127.0.0.30", port);
        if (fd >= 0) fds.push_back(fd);
    }
    if (fds.empty() || !sendText(fds[0], "c_usertuvop|tuvop\r\n") || !readUntil(fds[0], "s_ok\r\n", in))
        return {};
    std::atomic<bool> stop{false};
    std::vector<std::atomic<long>> bytes(fds.size());
    std::vector<std::thread> threads;
    const std::string burst = [] {
        std::string b;
        for (int i = 0; i < 64; ++i) b += "c_idle\r\n";
        return b;
    }();
    for (size_t i = 0; i < fds.size(); ++i) {
        threads.emplace_back([&, i] {
            while (!stop) sendText(fds[i], burst);
        });
        threads.emplace_back([&, i] {
            char buf[65536];
            for (ssize_t n; !stop;)
                if ((n = ::recv(fds[i], buf, sizeof buf, 0)) > 0) bytes[i] += n;
                else if (n == 0) break;
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    std::vector<long> replies;
    for (auto &b : bytes) replies.push_back(b / 8);
    stop = true;
    for (auto &t : threads) t.join();
    for (int fd : fds) ::close(fd);
    return replies;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int seconds = 5;
    bool window = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--window") == 0) window = true;
        else if (std::atoi(argv[i]) > 0) seconds = std::atoi(argv[i]);
    const char *display = std::getenv("DISPLAY");
    if (window && (!display || !*display)) {
        std::fprintf(stderr, "--window needs DISPLAY (an Xvfb with a window manager)\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString programDir = dir.filePath(QStringLiteral("host"));
    QDir().mkpath(programDir);
    bench::HostProgram host;
    const quint16 port = host.start(programDir, programDir + QStringLiteral("/shared"), window);
    if (!port) {
        std::fprintf(stderr, "slidehost did not start: %s\n", qPrintable(host.error()));
        return 1;
    }
    std::printf("c_idle every 20 ms from a logged-in controller, host %s, %d s each: reply times in ms\n",
                window ? (std::string("window on ") + display).c_str() : "offscreen", seconds);
    std::printf("  %-40s %7s %7s %7s %7s %11s\n", "", "replies", "median", "p95", "max", "lines sent");
    bool ok = true;
    const auto row = [&](const char *name, const Replies &r) {
        std::printf("  %-40s %7zu %7.1f %7.1f %7.1f %11ld\n", name, r.ms.size(), percentile(r.ms, 0.5),
                    percentile(r.ms, 0.95), percentile(r.ms, 1.0), r.lines);
        std::fflush(stdout);
        ok = ok && !r.ms.empty() && r.ms.back() < 5000;
    };
    row("idle host", underLoad(port, seconds, 0, {}));
    row("(a) 1 logged-in peer sending \"VDx\"", underLoad(port, seconds, 1, invalidKeys));
    row("(b) 12 fuzzing peers (6 logged in)", underLoad(port, seconds, 12, fuzzer));
    const std::vector<long> r = flooded(port, seconds);
    std::printf("8 connections from one address flooding c_idle, %d s: replies each\n ", seconds);
    for (long n : r) std::printf(" %ld", n);
    std::printf("\n");
    return ok && r.size() == 8 ? 0 : 1;
}
