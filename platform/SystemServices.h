#pragma once
// The services that need neither Gui nor Widgets: the system clock, the
// local address, and the window system and keyboard of a machine without a
// display.
#include "platform/Platform.h"

namespace platform {

class SystemClock : public Clock {
public:
    std::uint32_t tick() override;
    void sleep(int ms) override;
    void processMessages() override;
    QString timeOfDay() override;
    QString shortDate() override;
};

class InterfaceAddress : public LocalAddress {
public:
    QString localIPv4() override;
};

// No display: nothing to find, nothing to press.
class NullWindowSystem : public WindowSystem {
public:
    std::vector<WindowId> topLevelWindows() override { return {}; }
    QString title(WindowId) override { return {}; }
    bool isVisible(WindowId) override { return false; }
    WindowId foreground() override { return 0; }
    void switchTo(WindowId) override {}
    void minimize(WindowId) override {}
};

class NullKeyboard : public Keyboard {
public:
    void keyDown(int) override {}
    void keyUp(int) override {}
};

}  // namespace platform
