/*
 * Tests LocalPpt against fake window, keyboard and clock services: it finds PowerPoint windows by
 * their title and sends them keys. Every action switches to the target window and sleeps before
 * pressing anything. The fixture registers the program's own main window first and gives LocalPpt
 * a callback that returns its id, so focus can be handed back to that window. The tests compare
 * the exact list of switch, sleep, down and up calls in the fakes' log, including the release of
 * Alt when a sleep throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "controller/local/LocalPpt.h"
#include "tests/support/Fakes.h"

using pad::LocalPpt;

namespace {

// mainId is set in SetUp after the window is added; the lambda captures this, so LocalPpt reads
// the id at the time of each call.
struct LocalFixture : ::testing::Test {
    platform::FakeServices fakes;
    platform::WindowId mainId = 0;
    std::unique_ptr<LocalPpt> ppt;
    void SetUp() override {
        mainId = fakes.windows->add(QStringLiteral("Korvelo投影助理"));
        ppt = std::make_unique<LocalPpt>(fakes.services(), [this] { return mainId; });
    }
};

// The hidden window comes first but is skipped; the visible one is found even when it is already
// the foreground window.
TEST_F(LocalFixture, ModeZeroTakesFirstVisibleTitledPowerPointAlsoInFront) {
    auto hidden = fakes.windows->add(QStringLiteral("a.ppt - PowerPoint"), false);
    auto visible = fakes.windows->add(QStringLiteral("b.ppt - Microsoft PowerPoint"));
    (void)hidden;
    fakes.windows->switchTo(visible);  // already in front: still found
    EXPECT_EQ(ppt->find(0, {}), visible);
    EXPECT_EQ(ppt->find(0, QStringLiteral("zzz")), visible);  // mode 0 ignores the name
    // Mode 2 with no name finds none of these windows.
    EXPECT_EQ(ppt->find(2, {}), 0u);
    // With the lowercase "powerpoint" title no window matches any more, so the title match is
    // case-sensitive.
    fakes.windows->find(visible)->title = QStringLiteral("b.ppt - powerpoint");  // case matters
    EXPECT_EQ(ppt->find(0, {}), 0u);
}

// Three windows name a.ppt or b.ppt; with no slide-show window the test expects "lower", the last
// window added, which contains "a.ppt" in a different title form.
TEST_F(LocalFixture, ModeOnePrefersTheShowElseTheLowestMatch) {
    auto upper = fakes.windows->add(QStringLiteral("Microsoft PowerPoint - [a.ppt]"));
    auto other = fakes.windows->add(QStringLiteral("Microsoft PowerPoint - [b.ppt]"));
    auto lower = fakes.windows->add(QStringLiteral("PowerPoint a.ppt (2)"));
    (void)upper;
    (void)other;
    EXPECT_EQ(ppt->findFor(QStringLiteral("a.ppt")), lower);
    // A slide-show window for a.ppt is preferred over the plain matches, even after it is brought
    // to the front.
    auto show = fakes.windows->add(QStringLiteral("PowerPoint 幻灯片放映 - [a.ppt]"));
    fakes.windows->switchTo(show);  // topmost now; still the answer
    EXPECT_EQ(ppt->findFor(QStringLiteral("a.ppt")), show);
    // The bare name "a" also picks the show, so the name is matched as part of the title.
    EXPECT_EQ(ppt->findFor(QStringLiteral("a")), show);
    EXPECT_EQ(ppt->findFor(QStringLiteral("c.ppt")), 0u);
}

// pressKey switches to the window, waits the given 50 ms, presses and releases the key, waits 30
// ms, then switches back to mainId and waits 50 ms.
TEST_F(LocalFixture, KeyPressSequenceAndHandBack) {
    auto w = fakes.windows->add(QStringLiteral("x.ppt - PowerPoint"));
    fakes.log->clear();
    EXPECT_EQ(ppt->pressKey(w, 34, 50), LocalPpt::Result::Pressed);
    EXPECT_EQ(fakes.log->calls(),
              (QStringList{QStringLiteral("switch %1").arg(w), "sleep 50", "down 34", "up 34",
                           "sleep 30", QStringLiteral("switch %1").arg(mainId), "sleep 50"}));
}

// The switch no longer brings the window to the front and the foreground stays on the main window,
// so every action must give up without sending a key.
TEST_F(LocalFixture, NoKeyUnlessTheTargetIsInFront) {
    auto w = fakes.windows->add(QStringLiteral("x.ppt - PowerPoint"));
    fakes.windows->switchBringsToFront = false;
    fakes.windows->foregroundId = mainId;
    EXPECT_EQ(ppt->pressKey(w, 34, 100), LocalPpt::Result::NotInFront);
    EXPECT_EQ(ppt->closeWindow(w), LocalPpt::Result::NotInFront);
    int pumps = 0;
    // startShow calls the pump callback once per wait poll, kShowWaitPolls times in all, before it
    // reports NotInFront.
    EXPECT_EQ(ppt->startShow(w, true, [&] { ++pumps; }), LocalPpt::Result::NotInFront);
    EXPECT_EQ(pumps, LocalPpt::kShowWaitPolls);
    EXPECT_TRUE(fakes.log->calls("down").isEmpty());
    EXPECT_TRUE(fakes.log->calls("up").isEmpty());
    // Window id 0 gives NoWindow.
    EXPECT_EQ(ppt->pressKey(0, 34, 100), LocalPpt::Result::NoWindow);
}

TEST_F(LocalFixture, ShowAndCloseSequences) {
    auto w = fakes.windows->add(QStringLiteral("x.ppt - PowerPoint"));
    const QString sw = QStringLiteral("switch %1").arg(w);
    fakes.log->clear();
    // With true the show starts with 116 (F5, as in the key map test) after a 200 ms wait. Unlike
    // pressKey, it does not switch back to the main window.
    ppt->startShow(w, true, nullptr);
    EXPECT_EQ(fakes.log->calls(), (QStringList{sw, "sleep 200", "down 116", "up 116", "sleep 50"}));
    fakes.log->clear();
    // With false, Alt (18) is held down around the two key presses 68 and 86, with short sleeps
    // between them, and released last.
    ppt->startShow(w, false, nullptr);
    EXPECT_EQ(fakes.log->calls(),
              (QStringList{sw, "sleep 200", "down 18", "sleep 50", "down 68", "up 68", "sleep 50",
                           "down 86", "up 86", "sleep 20", "up 18", "sleep 50"}));
    fakes.log->clear();
    // Closing holds Alt around key 115, then hands focus back to the main window.
    ppt->closeWindow(w);
    EXPECT_EQ(fakes.log->calls(),
              (QStringList{sw, "sleep 100", "down 18", "sleep 10", "down 115", "up 115", "sleep 10",
                           "up 18", QStringLiteral("switch %1").arg(mainId), "sleep 50"}));
    fakes.log->clear();
    // Every sleep after Alt has gone down throws, so startShow is cut off part-way through the Alt
    // sequence.
    fakes.clock->onSleep = [&](int) {  // cut short while Alt is held: it is let go
        if (fakes.log->calls().contains("down 18")) throw std::runtime_error("keyboard gone");
    };
    EXPECT_THROW(ppt->startShow(w, false, nullptr), std::runtime_error);
    // Even so, the last logged call is the Alt release: the exception does not leave Alt held
    // down.
    EXPECT_EQ(fakes.log->calls().last(), "up 18");
}

}  // namespace
