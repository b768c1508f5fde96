/*
 * Checks that pad::toVirtualKey turns a Qt key code, with an optional keypad modifier, into a
 * Windows virtual-key number, and gives 0 for keys it has no number for.
 */
#include <gtest/gtest.h>

#include "controller/local/KeyMap.h"

TEST(KeyTable, WindowsVirtualKeys) {
    using pad::toVirtualKey;
    EXPECT_EQ(toVirtualKey(Qt::Key_PageDown), 34);
    EXPECT_EQ(toVirtualKey(Qt::Key_PageUp), 33);
    EXPECT_EQ(toVirtualKey(Qt::Key_Home), 36);
    EXPECT_EQ(toVirtualKey(Qt::Key_End), 35);
    EXPECT_EQ(toVirtualKey(Qt::Key_Escape), 27);
    EXPECT_EQ(toVirtualKey(Qt::Key_Return), 13);
    // Keypad Enter gets 13, the same number as the main Return key.
    EXPECT_EQ(toVirtualKey(Qt::Key_Enter, Qt::KeypadModifier), 13);
    EXPECT_EQ(toVirtualKey(Qt::Key_Space), 32);
    EXPECT_EQ(toVirtualKey(Qt::Key_0), 48);
    EXPECT_EQ(toVirtualKey(Qt::Key_9), 57);
    EXPECT_EQ(toVirtualKey(Qt::Key_A), 65);
    EXPECT_EQ(toVirtualKey(Qt::Key_Z), 90);
    // With the keypad modifier, digits move to the 96..105 range instead of 48..57, so 0 gives 96
    // and 9 gives 105.
    EXPECT_EQ(toVirtualKey(Qt::Key_0, Qt::KeypadModifier), 96);
    EXPECT_EQ(toVirtualKey(Qt::Key_9, Qt::KeypadModifier), 105);
    EXPECT_EQ(toVirtualKey(Qt::Key_Comma), 188);
    EXPECT_EQ(toVirtualKey(Qt::Key_Period), 190);
    // The keypad period gets its own number, 110, not the 190 of the main period.
    EXPECT_EQ(toVirtualKey(Qt::Key_Period, Qt::KeypadModifier), 110);
    EXPECT_EQ(toVirtualKey(Qt::Key_F5), 116);
    EXPECT_EQ(toVirtualKey(Qt::Key_Alt), 18);
    // A shifted symbol gets the number of the key it shares: Exclam gets 49, like the digit 1, and
    // Less gets 188, like Comma.
    EXPECT_EQ(toVirtualKey(Qt::Key_Exclam), 49);
    EXPECT_EQ(toVirtualKey(Qt::Key_Less), 188);
    EXPECT_EQ(toVirtualKey(Qt::Key_VolumeUp), 0);  // no counterpart: not forwarded
    // A code outside every known key also gives 0.
    EXPECT_EQ(toVirtualKey(0x01ffffff), 0);
}
