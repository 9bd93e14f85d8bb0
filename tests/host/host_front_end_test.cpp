// The host layer base: a front end over another that passes everything through unchanged.
#include "host/host_front_end.h"

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/script.h"
#include "platform/scripted_front_end.h"

namespace velomi {
namespace {

TEST(HostFrontEnd, PassesKeysTimeAndRetracesThrough) {
  ScriptedFrontEnd inner(ParseScript("a{up}{shift+b}"), 2);
  HostFrontEnd host(inner);
  Platform io(host, 1);
  // The inner front end's patience: two tests see no key, the third one does.
  EXPECT_FALSE(io.KeyPressed());
  EXPECT_FALSE(io.KeyPressed());
  EXPECT_TRUE(io.KeyPressed());
  EXPECT_EQ(io.ReadKey(), 'a');
  EXPECT_EQ(io.ReadKey(), 0);
  EXPECT_EQ(io.ReadKey(), 72);
  EXPECT_EQ(io.ReadKey(), 'b');
  EXPECT_TRUE(io.ShiftHeld());
  io.Delay(30);
  io.WaitForRetrace();
  EXPECT_EQ(inner.DelayTotal(), 30u);
  EXPECT_EQ(inner.Retraces(), 1u);
  EXPECT_EQ(inner.KeysRead(), 4u);
}

}  // namespace
}  // namespace velomi
