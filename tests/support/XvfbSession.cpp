/*
 * Runs helper programs as child processes and builds a private X session on them for tests.
 * ChildProcess forks and execs with an edited environment and can capture stdout through a pipe or
 * write output to a file. Each child gets its own process group, so stop() can kill what it
 * spawned. XvfbSession starts Xvfb, learns the display it chose and points DISPLAY at it for its
 * lifetime. It can also start openbox and wait until openbox manages the screen. KeyRecorder turns
 * a helper's stdout lines into key events.
 */
#include "tests/support/XvfbSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/EndsWithParent.h"

extern char **environ;

namespace kvtest {
namespace {

using Clock = std::chrono::steady_clock;

// Clamps at zero, so an expired deadline gives poll a zero timeout that returns at once; a
// negative timeout would block forever.
int msLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// With PATH unset, the search uses /usr/bin and /bin. Empty entries are skipped rather than read
// as the current folder.
bool onPath(const char *name) {
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        if (access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// Starts from this process's whole environment. Each change removes every NAME= entry and then
// appends itself if it has an '='. So "DISPLAY=:3" replaces DISPLAY, and a bare "DISPLAY" removes
// it.
std::vector<std::string> changedEnvironment(const std::vector<std::string> &changes) {
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) env.emplace_back(*e);
    for (const std::string &c : changes) {
        const auto eq = c.find('=');
        const std::string name = c.substr(0, eq);
        std::erase_if(env, [&](const std::string &v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
        if (eq != std::string::npos) env.push_back(c);
    }
    return env;
}

// Keeps only the last max bytes for an error message; a missing file reads as empty.
std::string readTail(const std::string &path, size_t max) {
    std::ifstream in(path, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.size() > max ? all.substr(all.size() - max) : all;
}

const char kOpenboxConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard>%KEYS%</keyboard>
  <mouse></mouse>
</openbox_config>
)";
// What desktops bind to Alt+F4: a close request to the active window.
const char kCloseKey[] = R"(<keybind key="A-F4"><action name="Close"/></keybind>)";

}  // namespace

// ---- ChildProcess

ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::start(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                         const std::string &workDir, bool captureStdout) {
    return startWith(argv, env, workDir, captureStdout, -1, {});
}

bool ChildProcess::startWith(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                             const std::string &workDir, bool captureStdout, int keepFd,
                             const std::string &outputFile) {
    // Refuses while a child is held, even one that has exited, until stop() clears pid_.
    if (pid_ > 0 || argv.empty()) return false;
    // Everything the child needs is prepared before fork: only exec-safe calls after it.
    std::vector<std::string> envStrings = changedEnvironment(env);
    std::vector<char *> envp, args;
    for (auto &s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = argv;
    for (auto &s : argStrings) args.push_back(s.data());
    args.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (captureStdout && pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    int outFd = -1;
    // If the file cannot be opened, outFd stays -1 and the child keeps this process's stdout and
    // stderr.
    if (!outputFile.empty()) outFd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    const pid_t self = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        endWithParent(self);
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(127);
        if (outFd >= 0) {
            dup2(outFd, 1);
            dup2(outFd, 2);
        }
        // This runs after the file redirection, so with both set, stdout goes to the pipe and only
        // stderr goes to the file.
        if (captureStdout) dup2(pipeFds[1], 1);
        // The fd was opened close-on-exec. Clearing the flag in the child alone lets this one fd
        // survive exec, as Xvfb's -displayfd needs.
        if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
        setpgid(0, 0);  // its own group, so stop() reaches helpers it starts
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    // The parent drops its copy of the write end, so the read end sees end-of-file once the child
    // closes its own copy.
    if (outFd >= 0) close(outFd);
    if (captureStdout) close(pipeFds[1]);
    if (pid < 0) {
        if (captureStdout) close(pipeFds[0]);
        return false;
    }
    pid_ = pid;
    status_ = -1;
    out_ = captureStdout ? pipeFds[0] : -1;
    buffer_.clear();
    return true;
}

// Reaps without blocking. A finished child's wait status is kept in status_, and later calls
// return false without waiting again. A waitpid error also counts as not running.
bool ChildProcess::running() {
    if (pid_ <= 0) return false;
    if (status_ != -1) return false;
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
        status_ = st;
        return false;
    }
    return r == 0;
}

// Whole lines already buffered are served before any read, so lines left after end-of-file still
// come out. A last fragment without a newline is never returned. Returns false on timeout or end
// of stream.
bool ChildProcess::readLine(std::string &line, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return true;
        }
        if (out_ < 0) return false;
        pollfd p{out_, POLLIN, 0};
        const int left = msLeft(deadline);
        const int r = poll(&p, 1, left);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char chunk[4096];
        const ssize_t n = read(out_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(out_);
            out_ = -1;
            return false;
        }
        buffer_.append(chunk, size_t(n));
    }
}

// Sends SIGTERM to the child alone and polls every 5 ms for graceMs. Then it SIGKILLs the whole
// group, which the child leads after setpgid, and waits for it. Returns the raw wait status, or -1
// when nothing was reaped.
int ChildProcess::stop(int graceMs) {
    if (pid_ <= 0) return -1;
    if (running()) {
        kill(pid_, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::milliseconds(graceMs);
        while (running() && msLeft(deadline) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (running()) {
            kill(-pid_, SIGKILL);
            kill(pid_, SIGKILL);
            int st = 0;
            if (waitpid(pid_, &st, 0) == pid_) status_ = st;
        }
    }
    if (out_ >= 0) close(out_);
    out_ = -1;
    pid_ = -1;
    return status_;
}

// ---- XvfbSession

bool XvfbSession::xvfbInstalled() { return onPath("Xvfb"); }
bool XvfbSession::openboxInstalled() { return onPath("openbox"); }

// Saves DISPLAY so the destructor can restore it. Once Xvfb runs, DISPLAY names it, so programs
// started later connect to the private server.
XvfbSession::XvfbSession(Wm wm) {
    if (const char *d = std::getenv("DISPLAY")) {
        hadDisplay_ = true;
        oldDisplay_ = d;
    }
    char tmpl[] = "/tmp/kv-xvfb-XXXXXX";
    if (!mkdtemp(tmpl)) {
        error_ = "cannot create a temporary folder";
        return;
    }
    dir_ = tmpl;
    if (!startXvfb()) return;
    setenv("DISPLAY", display_.c_str(), 1);
    if (wm != Wm::NoManager) startOpenbox(wm == Wm::OpenboxAltF4Closes);
}

XvfbSession::~XvfbSession() {
    wm_.stop();
    // The window manager is stopped first, while its server still exists; Xvfb gets three seconds
    // before it is killed.
    xvfb_.stop(3000);
    if (hadDisplay_)
        setenv("DISPLAY", oldDisplay_.c_str(), 1);
    else
        unsetenv("DISPLAY");
    if (!dir_.empty()) {
        std::error_code ec;
        // Setting KV_KEEP_X_LOGS to any value keeps the folder with its logs and rc.xml.
        if (!std::getenv("KV_KEEP_X_LOGS")) std::filesystem::remove_all(dir_, ec);
    }
}

bool XvfbSession::startXvfb() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return false;
    }
    const std::string log = dir_ + "/xvfb.log";
    // -displayfd: Xvfb picks a free display itself and writes its number once it accepts clients.
    const bool started = xvfb_.startWith({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp",
                                          "-noreset", "-screen", "0", "1280x1024x24"},
                                         {}, {}, false, fds[1], log);
    // Only Xvfb now holds the write end, so if it exits without reporting, read returns 0 and the
    // wait ends early.
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        error_ = "cannot start Xvfb";
        return false;
    }
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    // Collects the reply until a newline arrives or fifteen seconds pass; a poll timeout just
    // loops back to the deadline check.
    while (number.find('\n') == std::string::npos && msLeft(deadline) > 0) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, msLeft(deadline)) <= 0) continue;
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, size_t(n));
    }
    close(fds[0]);
    const auto nl = number.find('\n');
    // For example, if Xvfb writes "1\n", number becomes "1" and display_ ":1". An empty line or a
    // missing newline is a failure, and the log's tail goes into the message.
    if (nl == std::string::npos || nl == 0) {
        error_ = "Xvfb did not report a display: " + readTail(log, 600);
        xvfb_.stop();
        return false;
    }
    number.resize(nl);
    display_ = ":" + number;
    return true;
}

bool XvfbSession::startOpenbox(bool altF4Closes) {
    const std::string config = dir_ + "/rc.xml";
    std::string rc = kOpenboxConfig;
    // The placeholder is six characters long; with altF4Closes false it is removed, leaving the
    // keyboard section empty.
    rc.replace(rc.find("%KEYS%"), 6, altF4Closes ? kCloseKey : "");
    std::ofstream(config) << rc;
    // Keep openbox away from the user's own configuration and cache.
    if (!wm_.startWith({"openbox", "--sm-disable", "--config-file", config},
                       {"DISPLAY=" + display_, "XDG_CONFIG_HOME=" + dir_, "XDG_CACHE_HOME=" + dir_,
                        "XDG_DATA_HOME=" + dir_, "XDG_CONFIG_DIRS=" + dir_},
                       {}, false, -1, dir_ + "/openbox.log")) {
        error_ = "cannot start openbox";
        return false;
    }
    Display *d = XOpenDisplay(display_.c_str());
    if (!d) {
        error_ = "cannot open " + display_;
        return false;
    }
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom stacking = XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False);
    bool managed = false;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // Openbox counts as managing once both root properties exist with type WINDOW. The loop polls
    // every 20 ms for up to ten seconds and stops early if openbox exits.
    while (!managed && msLeft(deadline) > 0 && wm_.running()) {
        Atom type = 0, type2 = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char *data = nullptr;
        XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &n,
                           &after, &data);
        if (data) XFree(data);
        data = nullptr;
        XGetWindowProperty(d, DefaultRootWindow(d), stacking, 0, 1, False, XA_WINDOW, &type2, &format,
                           &n, &after, &data);
        if (data) XFree(data);
        managed = type == XA_WINDOW && type2 == XA_WINDOW;
        if (!managed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(d);
    if (!managed) {
        error_ = "openbox did not start: " + readTail(dir_ + "/openbox.log", 600);
        return false;
    }
    return true;
}

// ---- KeyRecorder

KeyRecorder::KeyRecorder(const std::string &title, int timeoutSec) {
    // The helper gets the title and its timeout as arguments. The constructor then waits up to ten
    // seconds for a "ready <id>" line, discarding any earlier lines.
    if (!proc_.start({KV_KEYRECORDER_PATH, title, std::to_string(timeoutSec)}, {}, {}, true)) return;
    std::string line;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (msLeft(deadline) > 0 && proc_.readLine(line, msLeft(deadline))) {
        if (line.rfind("ready ", 0) == 0) {
            // Base 0 reads the id as decimal, or as hex with a 0x prefix.
            window_ = std::strtoul(line.c_str() + 6, nullptr, 0);
            return;
        }
    }
}

// Only "<time> press|release <key>" lines become events; "closed" records that the helper's window
// is gone, and other lines are dropped.
bool KeyRecorder::take(const std::string &line) {
    if (line == "closed") {
        closed_ = true;
        return false;
    }
    std::istringstream in(line);
    Event e;
    std::string kind;
    if (!(in >> e.time >> kind >> e.key)) return false;
    if (kind != "press" && kind != "release") return false;
    e.press = kind == "press";
    events_.push_back(e);
    return true;
}

// n counts all events so far, not new ones. The list may come back shorter when the deadline
// passes or the output ends.
const std::vector<KeyRecorder::Event> &KeyRecorder::waitForEvents(size_t n, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    while (events_.size() < n && msLeft(deadline) > 0 && proc_.readLine(line, msLeft(deadline))) take(line);
    return events_;
}

std::vector<std::string> KeyRecorder::waitForKeys(size_t n, int timeoutMs) {
    std::vector<std::string> out;
    for (const Event &e : waitForEvents(n, timeoutMs)) out.push_back((e.press ? "press " : "release ") + e.key);
    return out;
}

// Reads until no line arrives for quietMs, so it returns only after a quiet spell or at the end of
// the output.
const std::vector<KeyRecorder::Event> &KeyRecorder::settle(int quietMs) {
    std::string line;
    while (proc_.readLine(line, quietMs)) take(line);
    return events_;
}

}  // namespace kvtest
