// First-run placement: both programs into a chosen folder with desktop
// launchers and the hand-over to the copy there; the real host end to end.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>

#include <csignal>
#include <sys/stat.h>

#include "HostTestSupport.h"
#include "host/setup/Placement.h"
#include "host/setup/TFormWorkDir.h"
#include "tests/support/FakeDesktop.h"
#include "platform/X11Services.h"
#include "tests/support/Files.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbSession.h"

using namespace hosttest;
using host::Placement;
using kvtest::readFile;

namespace {

// A host program folder with both programs, a fake desktop folder beside it.
struct Rig {
    // The host is built with a fake desktop and a program file in its own folder, and the
    // placement window is shown.
    HostFixture f;
    QTemporaryDir root;
    std::shared_ptr<platform::FakeDesktop> desktop =
        std::make_shared<platform::FakeDesktop>(root.filePath("home/桌面"));
    QString host = f.programDir.filePath("slidehost"), pad = f.programDir.filePath("slidepad");

    Rig() {
        EXPECT_TRUE(kvtest::writeFile(host, "host program") && kvtest::writeFile(pad, "pad program"));
        // Mode 0750 lets the test check that each copy keeps the mode of its source.
        for (const QString &p : {host, pad}) ::chmod(QFile::encodeName(p).constData(), 0750);
        host::Env e = f.env();
        e.desktop = desktop;
        e.programFile = host;
        // Built directly rather than through f.create(), because the environment needs the desktop
        // and program file set.
        f.app = host::HostApp::create(f.fakes.services(), e, f.lockDir.path());
        w()->show();
    }
    host::TFormWorkDir *w() const { return f.app->FormWorkDir(); }
    // Enters the folder and clicks OK; with wait, it spins until OK is enabled again or the host
    // has asked to exit, and without it returns right after the click.
    void agree(const QString &d, bool wait = true) const {  // until the buttons are back or the host ends
        w()->EditWorkDir->setText(d);
        w()->SpeedButtonOK->click();
        if (wait) {
            EXPECT_TRUE(kvtest::spinUntil([&] { return w()->SpeedButtonOK->isEnabled() || f.exits > 0; }));
        }
    }
    QString launcher(const QString &name) const { return desktop->folder + "/" + name + ".desktop"; }
    // True when the single-instance lock in lockDir can be acquired, that is, when no host holds
    // it.
    bool lockFree() const { return host::SingleInstance(f.lockDir.path()).tryLock() == host::SingleInstance::Result::Acquired; }
};

TEST(Placement, CopiesBothProgramsMakesLaunchersAndHandsOver) {
    Rig r;
    // A folder with a space and non-ASCII characters that does not exist yet.
    const QString target = r.root.filePath("目标 文件夹");  // made by the placement
    ASSERT_TRUE(QDir().mkpath(r.desktop->folder));
    // A launcher of that name that starts another program is replaced.
    ASSERT_TRUE(r.desktop->writeLauncher(r.launcher(Placement::kPadLauncher), "x", "/bin/true", "/"));
    // The spaces around the path are trimmed before use.
    r.agree("  " + target + "  ");

    for (const auto &[name, launcher] : {std::pair{"slidehost", Placement::kHostLauncher}, {"slidepad", Placement::kPadLauncher}}) {
        const QString from = r.f.programDir.filePath(name), to = target + "/" + name;
        EXPECT_TRUE(readFile(to) == readFile(from) && QFile::permissions(to) == QFile::permissions(from)) << name;
        EXPECT_EQ(r.desktop->launcherProgram(r.launcher(launcher)), to);
    }
    // The target's show.ini, GBK with CR LF, records the first run and the paths of the old
    // programs.
    EXPECT_EQ(readFile(target + "/show.ini"),
              kv::toGbkLossy(QStringLiteral("[server]\r\nRunTimes=1\r\nNotDel_c=%1\r\nNotDel_s=%2\r\n").arg(r.pad, r.host)));
    EXPECT_EQ(r.f.fakes.shell->started, QStringList(target + "/slidehost"));
    EXPECT_TRUE(r.lockFree());  // the new copy's single-instance check lets it start
    EXPECT_EQ(r.f.exits, 1);
    EXPECT_FALSE(r.w()->SpeedButtonOK->isEnabled());
    // The original programs stay, and this folder's show.ini is left empty for the new copy to
    // handle.
    EXPECT_TRUE(QFile::exists(r.host) && QFile::exists(r.pad) && r.f.iniBytes().isEmpty());  // left to the new copy
}

TEST(Placement, CopiesOffTheGuiThreadAndToldOfLaunchersItCouldNotMake) {
    Rig r;
    // Each copy waits up to 3 s for a permit; releasing two lets both program copies finish.
    QSemaphore slow;  // each copy waits for it, 3 s at most
    r.desktop->whileCopying = [&] { slow.tryAcquire(1, 3000); };
    r.desktop->failLaunchers = true;
    r.agree(r.root.filePath("t"), false);
    // Back from the click while the copy runs: the host's events go on meanwhile.
    EXPECT_TRUE(r.f.exits == 0 && r.w()->statusText() == "正在更新..." && !r.w()->SpeedButtonCancel->isEnabled());
    slow.release(2);
    EXPECT_TRUE(kvtest::spinUntil([&] { return r.f.exits == 1; }));
    // The one message names the host launcher that could not be made.
    EXPECT_EQ(r.f.fakes.dialogs->messages, QStringList("创建快捷方式失败：" + r.launcher(Placement::kHostLauncher)));
}

TEST(Placement, OwnFolderInAnySpellingOnlyMarksItPlacedAndAddsMissingLaunchers) {
    // The host's own folder spelled three ways: with a trailing slash, through its parent with
    // "..", and through a symbolic link.
    for (int spelling = 0; spelling < 3; ++spelling) {
        Rig r;
        const QString dir = r.f.programDir.path();
        const QString text = spelling == 0   ? dir + "/"
                             : spelling == 1 ? dir + "/../" + QFileInfo(dir).fileName()
                                             : r.root.filePath("link");
        if (spelling == 2) { ASSERT_TRUE(QFile::link(dir, text)); }
        ASSERT_TRUE(QDir().mkpath(r.desktop->folder));
        // An existing pad launcher for this program is left as it is, so only the host launcher is
        // made.
        ASSERT_TRUE(r.desktop->writeLauncher(r.launcher(Placement::kPadLauncher), "mine", r.pad, dir));
        const QByteArray padLauncher = readFile(r.launcher(Placement::kPadLauncher));
        r.desktop->calls.clear();
        r.agree(text);

        EXPECT_EQ(r.desktop->calls, QStringList("launcher " + Placement::kHostLauncher + ".desktop")) << spelling;
        EXPECT_EQ(readFile(r.launcher(Placement::kPadLauncher)), padLauncher);
        EXPECT_TRUE(platform::sameFile(r.desktop->launcherProgram(r.launcher(Placement::kHostLauncher)), r.host));
        // Placed in its own folder, the host only raises the run count and records NotDel as 0.
        EXPECT_TRUE(r.f.ini("server", "RunTimes") == "2" && r.f.ini("server", "NotDel") == "0");
        // Nothing new is started, the window closes and this host keeps running.
        EXPECT_TRUE(r.f.fakes.shell->started.isEmpty() && !r.w()->isVisible() && r.f.exits == 0);
    }
}

TEST(Placement, FailuresLeaveThisHostRunningAndTheTargetAsItWas) {
    {  // no controller beside the host, then the host's copy fails
        Rig r;
        // With the pad program gone, only the host is copied, and that copy is made to fail.
        QFile::remove(r.pad);
        const QString target = r.root.filePath("t");
        ASSERT_TRUE(QDir().mkpath(target) && kvtest::writeFile(target + "/slidehost", "older copy"));
        // The older copy in the target stays and no show.ini is written there.
        r.desktop->failCopies << "slidehost";
        r.agree(target);
        EXPECT_EQ(r.w()->statusText(), Placement::kUpdateFailed);
        EXPECT_TRUE(readFile(target + "/slidehost") == "older copy" && !QFile::exists(target + "/show.ini"));
        EXPECT_TRUE(r.w()->SpeedButtonOK->isEnabled() && r.w()->isVisible() && r.f.exits == 0);
    }
    for (bool iniFails : {false, true}) {  // the new copy does not start, or show.ini cannot be written:
        Rig r;                              // this host keeps its lock and runs on, the launchers as they were
        if (iniFails) {
            // A folder named show.ini in the target makes writing that file fail.
            ASSERT_TRUE(QDir().mkpath(r.root.filePath("t/show.ini")));
        }
        // The shell reports that it could not start the new copy.
        r.f.fakes.shell->startResult = false;
        ASSERT_TRUE(QDir().mkpath(r.desktop->folder) &&
                    r.desktop->writeLauncher(r.launcher(Placement::kPadLauncher), "x", "/bin/true", "/"));
        const QByteArray padLauncher = readFile(r.launcher(Placement::kPadLauncher));
        r.agree(r.root.filePath("t"));
        EXPECT_TRUE(iniFails ? r.f.fakes.dialogs->messages.size() == 1 : r.w()->statusText().startsWith("新程序启动失败"));
        // This host still holds the lock and does not exit; no host launcher is made and the pad
        // launcher is unchanged.
        EXPECT_TRUE(!r.lockFree() && r.f.exits == 0 && !QFile::exists(r.launcher(Placement::kHostLauncher)));
        EXPECT_EQ(readFile(r.launcher(Placement::kPadLauncher)), padLauncher);
    }
    {  // a folder whose parent is missing, then a desktop folder that cannot be made
        Rig r;
        // A parent folder that is missing is not created: the status names the folder and the
        // desktop is never touched.
        r.agree(r.root.filePath("missing/t"));
        EXPECT_EQ(r.w()->statusText(), "创建文件夹" + r.root.filePath("missing/t") + "失败");
        EXPECT_TRUE(r.desktop->calls.isEmpty());
        // A file named home stands where the desktop folder's parent would go, so the desktop
        // folder cannot be made.
        ASSERT_TRUE(kvtest::writeFile(r.root.filePath("home"), "a file"));
        r.agree(r.f.programDir.path());
        EXPECT_TRUE(r.w()->statusText().startsWith("无法创建桌面文件夹")) << r.w()->statusText().toStdString();
        // The run count is written even though the desktop step fails, and the window stays open.
        EXPECT_TRUE(r.f.ini("server", "RunTimes") == "2" && r.desktop->calls.isEmpty() && r.w()->isVisible());
    }
    {  // "取消" writes nothing
        Rig r;
        r.w()->SpeedButtonCancel->click();
        EXPECT_TRUE(!r.w()->isVisible() && !QFile::exists(r.f.iniPath()) && r.desktop->calls.isEmpty());
    }
}

// Program paths with spaces, quotes, $, backticks, backslashes, % and non-ASCII characters must
// survive the trip through the launcher's Exec line, and a field code such as %U is dropped.
TEST(Placement, LauncherExecKeepsAnyProgramPath) {
    const QString odd = QStringLiteral("/opt/a b/\"q\" $HOME `x` \\ 100% 中文/slidehost");
    EXPECT_EQ(platform::programOfDesktopExec(platform::desktopExecFor(odd)), odd);
    EXPECT_EQ(platform::programOfDesktopExec("/usr/bin/app %U"), "/usr/bin/app");
}

// The real host in A, first run: "同意" with the default folder ~/Korvelo; the
// copy there starts, deletes A's programs and marks itself placed.
TEST(PlacementEndToEnd, RealHostPlacesItselfAndTheCopyTakesOver) {
    KV_REQUIRE_OPENBOX();
    kvtest::XvfbSession x(kvtest::XvfbSession::Wm::Openbox);
    ASSERT_TRUE(x.ok()) << x.error();
    QTemporaryDir a, home, runtime;
    const QString placed = home.filePath("Korvelo/slidehost");
    for (const auto &[from, name] : {std::pair{SLIDEHOST_PATH, "slidehost"}, {SLIDEPAD_PATH, "slidepad"}})
        ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(from), a.filePath(name)));
    // The copy is found by comparing each /proc entry's exe link with the placed program's path; 0
    // when no such process runs.
    auto newHost = [&] {  // the copy runs detached from this test: found by its program file
        for (const QString &pid : QDir("/proc").entryList(QDir::Dirs))
            if (QFileInfo("/proc/" + pid + "/exe").symLinkTarget() == placed) return pid.toInt();
        return 0;
    };
    // A null shared_ptr used as a scope guard: its deleter runs when the test ends, even after a
    // failed ASSERT, and kills any copy still running.
    std::shared_ptr<void> reaper(nullptr, [&](void *) {
        if (int pid = newHost()) ::kill(pid, SIGKILL);
    });
    kvtest::ChildProcess old;
    ASSERT_TRUE(old.start({a.filePath("slidehost").toStdString()},
                          {"QT_QPA_PLATFORM=xcb", "HOME=" + home.path().toStdString(), "XDG_CONFIG_HOME",
                           "XDG_RUNTIME_DIR=" + runtime.path().toStdString()},
                          a.path().toStdString()));
    auto windows = platform::makeX11WindowSystem();
    auto keys = platform::makeX11Keyboard();
    ASSERT_TRUE(windows && keys);
    platform::WindowId dialog = 0;
    // Waits up to 20 s for a visible top-level window with the placement dialog's title.
    ASSERT_TRUE(kvtest::spinUntil([&] {
        for (auto w : windows->topLevelWindows())
            if (windows->isVisible(w) && windows->title(w) == "程序安放") dialog = w;
        return dialog != 0;
    }, 20000));
    windows->switchTo(dialog);
    for (int vk : {platform::vk::Tab, platform::vk::Tab, platform::vk::Space}) keys->press(vk);  // to "同意"

    const QString ini = home.filePath("Korvelo/show.ini");
    // Waits up to 30 s for the old host to end, both programs in A to be gone and the copy's
    // show.ini to show the second run.
    EXPECT_TRUE(kvtest::spinUntil([&] {
        return !old.running() && !QFile::exists(a.filePath("slidehost")) && !QFile::exists(a.filePath("slidepad")) &&
               kv::IniFile(ini).readString("server", "RunTimes", "") == "2";
    }, 30000)) << "old host running: " << old.running() << "; " << readFile(ini).toStdString();
    EXPECT_NE(newHost(), 0);
    // No fake desktop here: the launcher must appear in the Desktop folder under the test's home.
    EXPECT_TRUE(QFile::exists(home.filePath("Desktop/" + Placement::kHostLauncher + ".desktop")));
}

}  // namespace
