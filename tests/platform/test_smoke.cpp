/*
 * Checks that a new Machine powers on in BIOS video mode 3.
 */
#include <gtest/gtest.h>

#include "platform/machine.h"

TEST(Machine, PowersOn) {
  obelisk::Machine m;
  EXPECT_EQ(m.memory().Peek8(0x40, 0x49), 3);
}
