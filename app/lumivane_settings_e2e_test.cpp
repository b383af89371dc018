// The settings dialog of `lumivane` (/c) on a real X server, in what only
// the Linux program has of it: its place on a screen without a window
// manager, the close request, the second-copy check and how idle it keeps
// the processor.  The scenarios it shares with the Windows program run in
// lumivane_dialog_e2e_test.cpp.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/testing/dialog_host.h"
#include "app/testing/dialog_screen.h"
#include "app/testing/e2e_constants.h"
#include "app/testing/native_dialog_host.h"
#include "platform/x11/testing/xvfb_session.h"

namespace lumivane {
namespace {

using namespace dialog_screen;
using namespace e2e;
using platform::x11::testing::ProgramRun;
using platform::x11::testing::XvfbSession;
using testing::DialogView;
using testing::Manager;
using testing::NativeDialogHost;

// Where centring puts the dialog on a 640 x 480 screen at 15 twips per
// pixel: (9600 - 4545) \ 2 = 2527 twips and (7200 - 4245) \ 2 = 1477 twips,
// to the nearest pixel.
constexpr int kDialogLeft = 168;
constexpr int kDialogTop = 98;
constexpr bool kCheckedBuild = LUMIVANE_SANITIZED != 0;

// The processor time a process has used so far, in clock ticks.
[[nodiscard]] std::optional<long> ProcessorTicks(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold blanks: fields count from
  // after its closing parenthesis, where field 3 (the state) begins.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long utime = 0;
  long stime = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) utime = std::stol(field);
    if (number == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// The dialog opened on a screen without a window manager, shown with its
// preview running.
class DialogOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host.Open({"/c"})); }

  NativeDialogHost host{kProgram, Manager::Absent};
  const XvfbSession& x = host.Session();
};

TEST_F(DialogOnXvfb, ShowsCentredOnTheScreen) {
  const auto geometry = x.Geometry(host.Window());
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->X, kDialogLeft);
  EXPECT_EQ(geometry->Y, kDialogTop);
  EXPECT_EQ(geometry->Width, kDialogWidth);
  EXPECT_EQ(geometry->Height, kDialogHeight);
  EXPECT_FALSE(geometry->OverrideRedirect) << "a dialog is the window manager's to frame";

  // The screen shows the inner area there: the gradient's top, middle and
  // bottom rows left and right of the controls.
  int width = 0;
  int height = 0;
  const auto screen = x.Screenshot(width, height);
  ASSERT_EQ(width, kScreenWidth);
  ASSERT_EQ(height, kScreenHeight);
  host.KeepScreenshot("dialog-centred");
  for (const int row : {0, 141, kDialogHeight - 1}) {
    for (const int column : {10, 290}) {
      EXPECT_EQ(screen[static_cast<std::size_t>(kDialogTop + row) * width + kDialogLeft + column],
                DialogView::GradientRgb(row))
          << "row " << row << ", column " << column;
    }
  }
  EXPECT_TRUE(host.Running());
}

TEST_F(DialogOnXvfb, ACloseRequestEndsTheProgram) {
  host.SendCloseRequest();
  EXPECT_EQ(host.WaitForExit(), 0);
  EXPECT_EQ(x.FindTitled(kSettingsTitle), 0u);
}

TEST_F(DialogOnXvfb, ASecondCopyIsRefusedWhileItIsOpen) {
  ProgramRun second(kProgram, x.Name(), {"/c"});
  EXPECT_EQ(second.WaitForExit(), 0);
  EXPECT_TRUE(host.Running());
  EXPECT_EQ(x.FindTitled(kSettingsTitle), host.Window());
}

// A resource check, not a speed assertion: the open dialog paints at most
// one frame per display refresh and waits in between, so it leaves the
// processor nearly idle: under a tenth of one core.  A build under the
// address and undefined-behaviour checkers pays about three times as much
// for each frame's dabs (measured: 9 to 11 % against 4 % here), so there
// the bound is a quarter of a core, which a loop that spins still breaks.
constexpr double kIdleShare = kCheckedBuild ? 0.25 : 0.10;
TEST_F(DialogOnXvfb, KeepsTheProcessorNearlyIdleWhileOpen) {
  using namespace std::chrono_literals;
  constexpr auto kSpan = 5s;
  const auto start = ProcessorTicks(host.Pid());
  const auto startTime = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(kSpan);
  const auto end = ProcessorTicks(host.Pid());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
  ASSERT_TRUE(start && end);
  const double used =
      static_cast<double>(*end - *start) / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::cout << "processor time over " << seconds << " s: " << used << " s\n";
  EXPECT_LT(used / seconds, kIdleShare);
  EXPECT_TRUE(host.Running());
}

}  // namespace
}  // namespace lumivane
