// The controller's window as an X window (Qt on a private Xvfb with openbox).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "controller/TForm1.h"
#include "controller/TFormFile.h"
#include "platform/QtServices.h"
#include "tests/support/Fakes.h"
#include "tests/support/RealX11.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

static bool g_x = false;

namespace {

// What the X server says of a window, not what Qt believes.
struct XView {
    Display *d = XOpenDisplay(nullptr);
    ~XView() { XCloseDisplay(d); }
    QRect client(WId w) const {
        int x = 0, y = 0;
        Window child = 0;
        XWindowAttributes a{};
        XGetWindowAttributes(d, w, &a);
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
        return {x, y, a.width, a.height};
    }
    bool above(WId w) const {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char *data = nullptr;
        XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type, &format, &n,
                           &after, &data);
        const Atom want = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
        bool found = false;
        for (unsigned long i = 0; data && i < n; ++i) found = found || reinterpret_cast<Atom *>(data)[i] == want;
        if (data) XFree(data);
        return found;
    }
    void pointerTo(QPoint p) const {
        XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, p.x(), p.y());
        XFlush(d);
    }
};

struct ControllerOnX : ::testing::Test {
    void SetUp() override {
        if (!g_x) GTEST_SKIP() << "no private X server with openbox";
        services.screens = std::make_shared<platform::QtScreens>();
        form = std::make_unique<pad::TForm1>(services, dir.path());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    WId id() const { return form->windowHandle()->winId(); }
    platform::FakeServices fakes;
    platform::Services services = kvtest::withRealX11(fakes);
    QTemporaryDir dir;
    std::unique_ptr<pad::TForm1> form;
    XView x;
};

}  // namespace

TEST_F(ControllerOnX, KeysGoBackToTheNativeWindowThereNow) {
    kvtest::KeyRecorder ppt("talk.ppt - PowerPoint");
    form->SpeedButton2show->click();  // stay on top, then no more
    QTest::qWait(300);  // put on top, it leaves the show in front: the edge timer needs that
    EXPECT_NE(services.windows->foreground(), id());
    form->SpeedButtonQuit->click();
    form->SpeedButton2Next->click();
    EXPECT_EQ(ppt.waitForKeys(10).back(), "release Next");  // after Alt+D, V and Esc
    EXPECT_EQ(services.windows->foreground(), id());
}

// Local shows one after another: on top during each and not after, the same
// native window throughout (a new one is placed anew by the window manager),
// never moved up or resized, and the file window docks at the same top.
TEST_F(ControllerOnX, StayOnTopChangesKeepThePlaceAndSize) {
    kvtest::KeyRecorder ppt("talk.ppt - PowerPoint");
    const WId window = id();
    const QRect start = x.client(window);
    for (int show = 0; show < 4; ++show) {
        form->SpeedButton2show->click();
        EXPECT_TRUE(kvtest::spinUntil([&] { return x.above(id()); }, 3000));
        services.windows->switchTo(ppt.window());
        QTest::qWait(100);
        form->TimerTOPTimer();  // two ticks with the show in front: pushed out
        form->TimerTOPTimer();
        form->TimerTOP->stop();
        form->Panel3MouseMove();  // and back as the pointer reaches it
        QTest::qWait(200);
        EXPECT_EQ(x.client(id()).y(), start.y()) << "show " << show;
        form->SpeedButtonQuit->click();
        EXPECT_TRUE(kvtest::spinUntil([&] { return !x.above(id()); }, 3000));
        QTest::qWait(200);
        EXPECT_EQ(id(), window) << "show " << show;
        const QRect now = x.client(id());
        EXPECT_EQ(now.y(), start.y()) << "show " << show;
        EXPECT_EQ(now.size(), start.size()) << "show " << show;
    }
    form->SpeedButtonFile->click();
    QTest::qWait(300);
    EXPECT_EQ(x.client(form->formFile()->windowHandle()->winId()).y(), x.client(id()).y());
}

// Pushed out at the right edge while the show is in front: the pointer brings
// it back wherever it enters the strip, title bar and button groups included.
TEST_F(ControllerOnX, HiddenWindowComesBackAnywhereOnItsStrip) {
    kvtest::KeyRecorder ppt("talk.ppt - PowerPoint");
    form->SpeedButton2show->click();
    form->TimerTOP->stop();
    const int right = QApplication::primaryScreen()->geometry().right();
    auto hide = [&] {
        x.pointerTo({100, 100});
        services.windows->switchTo(ppt.window());
        kvtest::spinUntil([&] { return services.windows->foreground() == ppt.window(); }, 2000);
        form->TimerTOPTimer();
        form->TimerTOP->stop();
        return kvtest::spinUntil([&] { return x.client(id()).x() > right - 40; }, 2000);
    };
    // Rows: title bar, show buttons, check boxes, system buttons, status bar;
    // columns: the frame's edge, over a button group, the screen's last.
    for (int y : {-10, 60, 180, 310, 385}) {
        for (int column = 0; column < 3; ++column) {
            ASSERT_TRUE(hide());
            const QRect client = x.client(id());  // where the window manager let it be
            const QPoint p(column == 0 ? client.left() - 1 : column == 1 ? client.left() + 6 : right, client.top() + y);
            x.pointerTo(p);
            const bool back = kvtest::spinUntil([&] { return !form->state().hiddenAtEdge; }, 1000);
            EXPECT_TRUE(back) << "pointer at " << p.x() << "," << p.y();
            if (back) {
                EXPECT_TRUE(kvtest::spinUntil([&] { return x.client(id()).right() <= right; }, 2000));
            }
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
