// upload_bench as its user runs it: next to another slidehost of the same
// desktop, with a round that fails, and killed.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <signal.h>
#include <unistd.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/HostProgram.h"
#include "tests/support/Ports.h"

namespace {

// A child of parent running name, or 0 (read from /proc: "pid (comm) state ppid ...").
pid_t childNamed(pid_t parent, const std::string &name) {
    for (const auto &e : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(e.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto open = line.find(" ("), close = line.rfind(") ");
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && line.substr(open + 2, close - open - 2) == name) return std::stoi(line);
    }
    return 0;
}

// Gone, or a zombie that nobody reaps.
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    return !std::getline(stat, line) || line.substr(line.rfind(") ") + 2, 1) == "Z";
}

template <class Pred>
bool waitFor(Pred pred, int ms) {
    for (int waited = 0; !pred(); waited += 10) {
        if (waited > ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace

TEST(UploadBench, RunsBesideAnotherHostOfTheSameDesktop) {
    QTemporaryDir dir;
    const int port = kvtest::freePortBlock();
    ASSERT_NE(port, 0);
    // Both share this runtime folder and display name, as on one desktop.
    const std::string shared = "XDG_RUNTIME_DIR=" + dir.path().toStdString();
    const std::string display = "DISPLAY=:kv-bench-" + std::to_string(port);
    kvtest::ChildProcess other;
    ASSERT_TRUE(kvtest::startHostCopy(other, dir.path(), port, {}, {"QT_QPA_PLATFORM=offscreen", display, shared}));

    kvtest::ChildProcess bench;
    ASSERT_TRUE(bench.start({UPLOAD_BENCH_PATH, "1", "1"}, {display, shared}, {}, true));
    std::string all, line;
    while (bench.readLine(line, 60000)) all += line + "\n";
    const int status = bench.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << all;
    EXPECT_NE(all.find("per round"), std::string::npos) << all;
}

// Its slidehost breaks down in the first of two rounds: the table marks that
// run and says how many rounds failed, on standard output.
TEST(UploadBench, AFailedRoundIsMarkedAndCounted) {
    kvtest::ChildProcess bench;
    ASSERT_TRUE(bench.start({UPLOAD_BENCH_PATH, "1", "2", "-v"}, {}, {}, true));
    pid_t host = 0;
    ASSERT_TRUE(waitFor([&] { return (host = childNamed(bench.pid(), "slidehost")) != 0; }, 60000));
    kill(host, SIGKILL);
    std::string all, line;
    while (bench.readLine(line, 60000)) all += line + "\n";
    const int status = bench.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << all;
    const auto row = all.find("slidepad code -> slidehost process");
    ASSERT_NE(row, std::string::npos) << all;
    std::istringstream lines(all.substr(row));
    std::string counts, figures;
    std::getline(lines, counts);
    std::getline(lines, figures);
    EXPECT_NE(counts.find("1 of 2 failed"), std::string::npos) << all;
    EXPECT_NE(figures.find("failed"), std::string::npos) << all;
    EXPECT_NE(all.find("1 of 2 rounds failed"), std::string::npos) << all;
}

// Killed (by hand, a sanitizer's end, a test's time limit): the slidehost it
// started ends with it.
TEST(UploadBench, ItsHostEndsWithIt) {
    kvtest::ChildProcess bench;
    ASSERT_TRUE(bench.start({UPLOAD_BENCH_PATH, "1", "1"}, {}, {}, true));
    pid_t host = 0;
    ASSERT_TRUE(waitFor([&] { return (host = childNamed(bench.pid(), "slidehost")) != 0; }, 60000));
    kill(bench.pid(), SIGKILL);
    bench.stop();
    EXPECT_TRUE(waitFor([&] { return ended(host); }, 5000));
    kill(host, SIGKILL);
}

// So does a program a test started when the test is killed.
TEST(UploadBench, WhatATestStartedEndsWithIt) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t test = fork();
    if (test == 0) {
        kvtest::ChildProcess sleeper;
        sleeper.start({"sleep", "60"});
        const pid_t pid = sleeper.pid();
        if (write(fds[1], &pid, sizeof pid) == sizeof pid) raise(SIGKILL);
        _exit(1);
    }
    close(fds[1]);
    pid_t sleeper = 0;
    const bool named = read(fds[0], &sleeper, sizeof sleeper) == sizeof sleeper;
    close(fds[0]);
    waitpid(test, nullptr, 0);
    ASSERT_TRUE(named);
    EXPECT_TRUE(waitFor([&] { return ended(sleeper); }, 5000));
    kill(sleeper, SIGKILL);
}
