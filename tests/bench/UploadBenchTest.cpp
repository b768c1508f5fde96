// upload_bench as its user runs it: next to another slidehost of the same
// desktop, with a round that fails, and killed.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <signal.h>
#include <unistd.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/HostProgram.h"
#include "tests/support/Ports.h"
#include "tests/support/Wait.h"

namespace {

// "STATE PPID ..." of a process, from /proc/PID/stat ("PID (NAME) STATE PPID ..."); "" when it is gone.
std::string stat(const std::string &pid) {
    std::string line;
    std::getline(std::ifstream("/proc/" + pid + "/stat"), line);
    const auto name = line.rfind(") ");
    return name == std::string::npos ? std::string() : line.substr(name + 2);
}

// The child of parent named name, or 0.
pid_t childNamed(pid_t parent, const std::string &name) {
    for (const auto &e : std::filesystem::directory_iterator("/proc")) {
        std::string comm, state;
        pid_t ppid = 0;
        std::ifstream(e.path() / "comm") >> comm;
        std::istringstream(stat(e.path().filename())) >> state >> ppid;
        if (comm == name && ppid == parent) return std::stoi(e.path().filename());
    }
    return 0;
}

// Gone, or a zombie nobody reaps.
bool ended(pid_t pid) {
    const std::string s = stat(std::to_string(pid));
    return s.empty() || s[0] == 'Z';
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
    ASSERT_TRUE(kvtest::spinUntil([&] { return (host = childNamed(bench.pid(), "slidehost")) != 0; }, 60000));
    kill(host, SIGKILL);
    std::string all, line;
    while (bench.readLine(line, 60000)) all += line + "\n";
    const int status = bench.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << all;
    // Its row counts the failed run, and with -v the figures below it start with that run.
    EXPECT_NE(all.find("1 of 2 failed\n    failed "), std::string::npos) << all;
    EXPECT_NE(all.find("1 of 2 rounds failed"), std::string::npos) << all;
}

// Killed (by hand, a sanitizer's end, a test's time limit): the slidehost it
// started ends with it, and so does a program a test started.
TEST(UploadBench, WhatItAndATestStartedEndsWithThem) {
    kvtest::ChildProcess bench;
    ASSERT_TRUE(bench.start({UPLOAD_BENCH_PATH, "1", "1"}, {}, {}, true));
    pid_t host = 0;
    ASSERT_TRUE(kvtest::spinUntil([&] { return (host = childNamed(bench.pid(), "slidehost")) != 0; }, 60000));
    kill(bench.pid(), SIGKILL);
    bench.stop();
    EXPECT_TRUE(kvtest::spinUntil([&] { return ended(host); }, 5000));
    kill(host, SIGKILL);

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
    EXPECT_TRUE(kvtest::spinUntil([&] { return ended(sleeper); }, 5000));
    kill(sleeper, SIGKILL);
}
