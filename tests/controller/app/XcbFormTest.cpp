// The controller's window as an X window (Qt on a private Xvfb with openbox).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "controller/app/TForm1.h"
#include "controller/files/TFormFile.h"
#include "platform/QtServices.h"
#include "tests/controller/PadControls.h"
#include "tests/support/Fakes.h"
#include "tests/support/RealX11.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

static bool g_x = false;

using padtest::inMain;

namespace {

// The window manager's word: the window's _NET_WM_STATE holds _NET_WM_STATE_ABOVE.
bool above(WId w) {
    Display *d = XOpenDisplay(nullptr);
    Atom type = 0, *atoms = nullptr;
    int format = 0;
    unsigned long n = 0, after = 0;
    XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type, &format, &n,
                       &after, reinterpret_cast<unsigned char **>(&atoms));
    const bool found = atoms && std::count(atoms, atoms + n, XInternAtom(d, "_NET_WM_STATE_ABOVE", False));
    if (atoms) XFree(atoms);
    XCloseDisplay(d);
    return found;
}

struct ControllerOnX : ::testing::Test {
    void SetUp() override {
        if (!g_x) GTEST_SKIP() << "no private X server with openbox";
        services.screens = std::make_shared<platform::QtScreens>();
        form = std::make_unique<pad::TForm1>(services, dir.path());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    WId id() const { return form->windowHandle()->winId(); }
    QRect frame() const { return services.windows->frame(id()); }  // where the X server has it
    platform::FakeServices fakes;
    platform::Services services = kvtest::withRealX11(fakes);
    QTemporaryDir dir;
    std::unique_ptr<pad::TForm1> form;
    kvtest::KeyRecorder ppt{"talk.ppt - PowerPoint"};
};

}  // namespace

TEST_F(ControllerOnX, KeysGoBackToTheNativeWindowThereNow) {
    inMain(*form, "SpeedButton2show")->click();  // stay on top, then no more
    QTest::qWait(300);  // put on top, it leaves the show in front: the edge timer needs that
    EXPECT_NE(services.windows->foreground(), id());
    inMain(*form, "SpeedButtonQuit")->click();
    inMain(*form, "SpeedButton2Next")->click();
    EXPECT_EQ(ppt.waitForKeys(10).back(), "release Next");  // after Alt+D, V and Esc
    EXPECT_EQ(services.windows->foreground(), id());
}

// Local shows one after another: on top during each and not after, the same
// native window throughout (a new one is placed anew by the window manager),
// never moved up or resized, and the file window docks at the same top.
TEST_F(ControllerOnX, StayOnTopChangesKeepThePlaceAndSize) {
    const WId window = id();
    const QRect start = frame();
    for (int show = 0; show < 4; ++show) {
        inMain(*form, "SpeedButton2show")->click();
        EXPECT_TRUE(kvtest::spinUntil([&] { return above(id()); }, 3000));
        services.windows->switchTo(ppt.window());
        form->TimerTOPTimer();  // two ticks with the show in front: pushed out,
        form->TimerTOPTimer();
        inMain<QTimer>(*form, "TimerTOP")->stop();
        form->Panel3MouseMove();  // and back as the pointer reaches it
        inMain(*form, "SpeedButtonQuit")->click();
        EXPECT_TRUE(kvtest::spinUntil([&] { return !above(id()); }, 3000));
        QTest::qWait(200);
        EXPECT_EQ(id(), window);
        EXPECT_EQ(frame().y(), start.y()) << "show " << show;
        EXPECT_EQ(frame().size(), start.size()) << "show " << show;
    }
    inMain(*form, "SpeedButtonFile")->click();
    QTest::qWait(300);
    EXPECT_EQ(services.windows->frame(form->formFile()->windowHandle()->winId()).y(), frame().y());
}

// Pushed out at the right edge while the show is in front: the pointer brings
// it back wherever it enters the strip, title bar and button groups included.
TEST_F(ControllerOnX, HiddenWindowComesBackAnywhereOnItsStrip) {
    inMain(*form, "SpeedButton2show")->click();
    const int right = QApplication::primaryScreen()->geometry().right();
    // Rows: title bar, show buttons, check boxes, system buttons, status bar;
    // columns: the frame's edge, over a button group, the screen's last.
    for (int y : {10, 80, 200, 330, 405}) {
        for (int x : {0, 7, 99}) {
            QCursor::setPos(100, 100);
            services.windows->switchTo(ppt.window());
            form->TimerTOPTimer();
            inMain<QTimer>(*form, "TimerTOP")->stop();
            ASSERT_TRUE(kvtest::spinUntil([&] { return frame().left() > right - 40; }, 2000));
            const QPoint p(std::min(frame().left() + x, right), frame().top() + y);
            QCursor::setPos(p);
            EXPECT_TRUE(kvtest::spinUntil([&] { return !form->isHiddenAtEdge(); }, 1000)) << p.x() << "," << p.y();
            EXPECT_TRUE(kvtest::spinUntil([&] { return frame().right() <= right; }, 2000));
        }
    }
}

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<kvtest::XvfbSession> x;
    if (!::testing::GTEST_FLAG(list_tests) && kvtest::XvfbSession::openboxInstalled())
        x = std::make_unique<kvtest::XvfbSession>(kvtest::XvfbSession::Wm::Openbox);
    g_x = x && x->ok();
    qputenv("QT_QPA_PLATFORM", g_x ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
