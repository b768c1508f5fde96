/*
 * Implements the recording fakes. Most calls append a text entry to the shared CallLog, stamped
 * with FakeClock::now; the shell's entries are stamped 0. FakeServices creates the log and the
 * clock first and passes both to the window system and keyboard, so their entries follow the
 * virtual time that FakeClock::sleep advances. FakeDialogs keeps each question pending until the
 * test calls answer(). FakeWindowSystem keeps a topmost-first list that switchTo, minimize and
 * close rewrite.
 */
#include "tests/support/Fakes.h"

#include <algorithm>

namespace platform {

QStringList CallLog::calls() const {
    QStringList out;
    for (const auto &e : entries) out << e.call;
    return out;
}

// Keeps log order; for example calls("sleep") returns only the sleep entries, and an empty filter
// returns every call.
QStringList CallLog::calls(const QString &prefixFilter) const {
    QStringList out;
    for (const auto &e : entries)
        if (e.call.startsWith(prefixFilter)) out << e.call;
    return out;
}

// The Question is shared by asked_ and the returned withdraw closure. Withdrawing closes it, so
// answer() skips it and its callback never runs, but the text stays in questions.
Dialogs::Withdraw FakeDialogs::ask(const QString &text, const QString &,
                                   std::function<void(bool)> answered) {
    questions << text;
    auto q = std::make_shared<Question>(Question{std::move(answered)});
    asked_.push_back(q);
    return [q] { q->open = false; };
}

// Scans in asking order, so the oldest open question gets the answer. It is closed before its
// callback runs, so a callback that answers again reaches the next one.
bool FakeDialogs::answer(bool yes) {
    for (const auto &q : asked_)
        if (q->open) {
            q->open = false;
            q->answered(yes);
            return true;
        }
    return false;
}

int FakeDialogs::openQuestions() const {
    return static_cast<int>(std::count_if(asked_.begin(), asked_.end(), [](const auto &q) { return q->open; }));
}

void FakeClock::sleep(int ms) {
    // Logs before advancing: a sleep(300) at 1000 is stamped 1000, and the next call is stamped
    // 1300. onSleep then sees the moved clock.
    if (log_) log_->add(now, QStringLiteral("sleep %1").arg(ms));
    now += static_cast<std::uint32_t>(ms);
    if (onSleep) onSleep(ms);
}

void FakeClock::processMessages() {
    ++pumps;
    if (onPump) onPump();
}

std::vector<WindowId> FakeWindowSystem::topLevelWindows() {
    std::vector<WindowId> out;
    for (const auto &w : windows) out.push_back(w.id);
    return out;
}

FakeWindowSystem::Window *FakeWindowSystem::find(WindowId w) {
    for (auto &win : windows)
        if (win.id == w) return &win;
    return nullptr;
}

QString FakeWindowSystem::title(WindowId w) {
    Window *win = find(w);
    // Titles longer than 254 characters come back cut to their first 254; an unknown id gives an
    // empty title.
    return win ? win->title.left(254) : QString();
}

bool FakeWindowSystem::isVisible(WindowId w) {
    Window *win = find(w);
    return win && win->visible;
}

QString FakeWindowSystem::windowClass(WindowId w) {
    Window *win = find(w);
    return win ? win->windowClass : QString();
}

void FakeWindowSystem::switchTo(WindowId w) {
    // The switch is logged even when the window stays put or the id is unknown.
    log_->add(clock_->now, QStringLiteral("switch %1").arg(w));
    if (!switchBringsToFront) return;
    auto it = std::find_if(windows.begin(), windows.end(), [w](const Window &x) { return x.id == w; });
    if (it == windows.end()) return;
    // Works on a copy because erase invalidates the iterator; the copy goes to the front of the
    // list (topmost), shown and restored.
    Window win = *it;
    win.minimized = false;
    win.visible = true;
    windows.erase(it);
    windows.insert(windows.begin(), win);
    foregroundId = w;
}

void FakeWindowSystem::minimize(WindowId w) {
    log_->add(clock_->now, QStringLiteral("minimize %1").arg(w));
    if (Window *win = find(w)) win->minimized = true;
    // Clearing the foreground here also happens for an id that is not in the list.
    if (foregroundId == w) foregroundId = 0;
}

void FakeWindowSystem::close(WindowId w) {
    log_->add(clock_->now, QStringLiteral("close %1").arg(w));
    std::erase_if(windows, [w](const Window &x) { return x.id == w; });
    if (foregroundId == w) foregroundId = 0;
}

WindowId FakeWindowSystem::add(const QString &title, bool visible, const QString &windowClass) {
    // Ids count up from 100 and are not reused after close.
    WindowId id = next_++;
    windows.push_back({id, title, visible, false, windowClass});
    return id;
}

void FakeKeyboard::keyDown(int vk) { log_->add(clock_->now, QStringLiteral("down %1").arg(vk)); }

void FakeKeyboard::keyUp(int vk) { log_->add(clock_->now, QStringLiteral("up %1").arg(vk)); }

bool FakeShell::openDocument(const QString &pathOrUrl) {
    opened << pathOrUrl;
    log_->add(0, QStringLiteral("open ") + pathOrUrl);
    if (onOpen) onOpen(pathOrUrl);
    return true;
}

bool FakeShell::startProgram(const QString &path, const QStringList &) {
    started << path;
    log_->add(0, QStringLiteral("start ") + path);
    return startResult;
}

// The declaration order puts log and clock ahead of windows and keyboard, so both exist when they
// are passed in.
FakeServices::FakeServices()
    : log(std::make_shared<CallLog>()),
      clock(std::make_shared<FakeClock>(log)),
      windows(std::make_shared<FakeWindowSystem>(log, clock)),
      keyboard(std::make_shared<FakeKeyboard>(log, clock)),
      screens(std::make_shared<FakeScreens>()),
      shell(std::make_shared<FakeShell>(log)),
      address(std::make_shared<FakeLocalAddress>()),
      dialogs(std::make_shared<FakeDialogs>()) {}

Services FakeServices::services() const {
    // Hands out the same shared objects, so code under test and the test's field checks see one
    // state.
    return {windows, keyboard, screens, shell, clock, address, dialogs};
}

}  // namespace platform
