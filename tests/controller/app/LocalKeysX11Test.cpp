// Local commands on a real X display: the keys reach the PowerPoint-titled
// helper window and nothing else.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "controller/app/TForm1.h"
#include "controller/setup/TFormSet.h"
#include "tests/controller/PadControls.h"
#include "tests/support/Fakes.h"
#include "tests/support/RealX11.h"
#include "tests/support/XvfbSession.h"

using kvtest::KeyRecorder;
using kvtest::XvfbSession;
using padtest::inMain;
using padtest::inSettings;
using Keys = std::vector<std::string>;

// Drives the form on an Xvfb display with real X11 windows and keyboard, while two recorder
// windows report which keys each one receives.
TEST(ControllerX11, LocalButtonsAndKeysPressIntoPowerPointOnly) {
    KV_REQUIRE_XVFB();
    XvfbSession x;
    ASSERT_TRUE(x.ok()) << x.error();
    {
        platform::FakeServices fakes;
        platform::Services services = kvtest::withRealX11(fakes);
        ASSERT_TRUE(services.windows && services.keyboard);

        KeyRecorder ppt("talk.ppt - PowerPoint");
        KeyRecorder self("Korvelo投影助理");  // stands in for the controller's own window
        ASSERT_TRUE(ppt.ok() && self.ok());

        QTemporaryDir dir;
        pad::TForm1 form(services, dir.path());
        // Both timers are stopped so that only the test's own clicks and keys produce keystrokes.
        inMain<QTimer>(form, "TimerWpos")->stop();
        inMain<QTimer>(form, "TimerStart")->stop();
        // Making the recorder the main window lets the final check show that no key reached the
        // controller itself.
        form.setMainWindowId(self.window());
        inSettings<QCheckBox>(form, "CheckBoxFullScreen")->setChecked(true);

        inMain(form, "SpeedButton2Next")->click();
        EXPECT_EQ(ppt.waitForKeys(2), (Keys{"press Next", "release Next"}));
        // PageUp goes through FormKeyDown and arrives at the recorder as Prior.
        form.FormKeyDown(Qt::Key_PageUp);
        // waitForKeys returns every key recorded so far, so each expectation repeats the earlier
        // keys.
        EXPECT_EQ(ppt.waitForKeys(4), (Keys{"press Next", "release Next", "press Prior", "release Prior"}));
        inMain(form, "SpeedButton2show")->click();
        EXPECT_EQ(ppt.waitForKeys(6).back(), "release F5");
        // Close arrives as Alt+F4: Alt_L is pressed before F4 and released after it.
        inMain(form, "SpeedButtonClose")->click();
        EXPECT_EQ(ppt.waitForKeys(10),
                  (Keys{"press Next", "release Next", "press Prior", "release Prior", "press F5",
                        "release F5", "press Alt_L", "press F4", "release F4", "release Alt_L"}));
        EXPECT_TRUE(self.settle(100).empty()) << "a key went to the controller's own window";
        // An empty status means the form reported nothing after these actions.
        EXPECT_EQ(form.statusText(), QString());
    }
}
