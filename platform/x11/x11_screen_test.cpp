// Which monitor the program's Screen is: the primary one, else the one at
// the screen's origin, else the whole screen.
#include "platform/x11/x11_screen.h"

// Xlib's None and Bool would stand for names in the test framework's headers.
#undef None
#undef Bool

#include <gtest/gtest.h>

#include <vector>

namespace lumivane::platform::x11 {
namespace {

bool operator==(const PixelRect& a, const PixelRect& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Width == b.Width && a.Height == b.Height;
}

TEST(ChooseMonitor, ThePrimaryElseTheOneAtTheOriginElseTheWholeScreen) {
  constexpr PixelRect kWhole{0, 0, 1440, 600};
  constexpr PixelRect kLeft{0, 0, 800, 600};
  constexpr PixelRect kRight{800, 0, 640, 480};
  struct Case {
    const char* Name;
    std::vector<MonitorPlace> Monitors;
    PixelRect Chosen;
  };
  const Case cases[] = {
      {"none told", {}, kWhole},
      {"one, the whole screen", {{kWhole, false}}, kWhole},
      {"the primary on the right", {{kLeft, false}, {kRight, true}}, kRight},
      {"the primary listed second at the origin", {{kRight, false}, {kLeft, true}}, kLeft},
      {"no primary: the one at the origin", {{kRight, false}, {kLeft, false}}, kLeft},
      {"no primary and none at the origin", {{kRight, false}, {{100, 0, 700, 600}, false}}, kWhole},
      {"an empty primary counts for nothing", {{{0, 0, 0, 0}, true}, {kRight, false}}, kWhole},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(ChooseMonitor(c.Monitors, kWhole) == c.Chosen) << c.Name;
  }
}

}  // namespace
}  // namespace lumivane::platform::x11
