// A form in a window that the X11 desktop takes over (OpenAdopting), against
// a real X server (Xvfb), with the host's window made by the test.
#include <X11/Xlib.h>
// Xlib's None and Bool would stand for names in the test framework's headers.
#undef None
#undef Bool

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/form/timer_table.h"
#include "platform/x11/testing/xvfb_session.h"
#include "platform/x11/x11_desktop.h"

namespace lumivane::platform::x11 {
namespace {

using testing::WaitUntil;
using testing::WindowGeometry;
using testing::WindowId;
using testing::XvfbSession;

// A borderless full-screen design with a picture box, as the saver's.
FormDesign SaverLikeDesign() {
  FormDesign design;
  design.Title = "Saver";
  design.Border = false;
  design.PictureBoxes.push_back({.Name = "Box", .Bounds = {0, 0, 495, 435}});
  return design;
}

// The children of a window, as the server lists them.
unsigned ChildCount(Display* display, WindowId window) {
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
  if (children != nullptr) XFree(children);
  return count;
}

class AdoptedWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(x.Failed()) << x.Why();
    host = x.CreateHostWindow(10, 20, 200, 150);
    ASSERT_NE(host, 0u);
  }

  std::unique_ptr<X11Desktop> Adopt(WindowId window, std::string& why) {
    return X11Desktop::OpenAdopting({.Where = WindowChoice::Kind::GivenId, .Id = window},
                                    kShortestTickGap, false, why, x.Name());
  }

  XvfbSession x{640, 480};
  WindowId host = 0;
};

TEST_F(AdoptedWindowTest, TheFormIsTheWindowAsItIsAndFollowsItsSize) {
  std::string why;
  auto desktop = Adopt(host, why);
  ASSERT_NE(desktop, nullptr) << why;
  int resizes = 0;
  FormEvents events;
  events.Resize = [&resizes] { ++resizes; };
  auto window = desktop->CreateForm(SaverLikeDesign(), std::move(events));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Handle(), static_cast<WindowHandle>(host));
  // The window is the host's: what the saver asks of its own changes nothing.
  window->SetSize(desktop->ScreenWidth(), desktop->ScreenHeight());
  window->MoveTo(0, 0);
  window->Show();
  EXPECT_FALSE(window->SetTopmost());
  desktop->Yield();
  const std::optional<WindowGeometry> geometry = x.Geometry(host);
  ASSERT_TRUE(geometry.has_value());
  EXPECT_EQ(geometry->X, 10);
  EXPECT_EQ(geometry->Y, 20);
  EXPECT_EQ(geometry->Width, 200);
  EXPECT_EQ(geometry->Height, 150);
  EXPECT_EQ(window->ScaleWidth(), 200.0f);
  EXPECT_EQ(window->ScaleHeight(), 150.0f);
  EXPECT_EQ(resizes, 1);
  // No control's window goes into the host's window.
  EXPECT_EQ(ChildCount(x.Connection(), host), 0u);
  EXPECT_EQ(window->FindPictureBox("Box"), nullptr);
  // Nor does it hold the keyboard.
  EXPECT_EQ(
      XGrabKeyboard(x.Connection(), x.Root(), False, GrabModeAsync, GrabModeAsync, CurrentTime),
      GrabSuccess);
  XUngrabKeyboard(x.Connection(), CurrentTime);

  XResizeWindow(x.Connection(), host, 260, 180);
  XSync(x.Connection(), False);
  EXPECT_TRUE(WaitUntil([&] {
    desktop->Yield();
    return window->ScaleWidth() == 260.0f && window->ScaleHeight() == 180.0f;
  }));
  EXPECT_EQ(resizes, 2);

  // One form has the window; the next gets none.
  EXPECT_EQ(desktop->CreateForm(SaverLikeDesign(), {}), nullptr);
  // Unloaded, the form leaves the host's window where it was.
  window->Unload();
  desktop->Yield();
  EXPECT_TRUE(x.Geometry(host).has_value());
}

TEST_F(AdoptedWindowTest, AWindowThatIsNotThereIsToldInOneLine) {
  std::string why;
  EXPECT_EQ(Adopt(0x7ffffe, why), nullptr);
  EXPECT_EQ(why, "no window 0x7ffffe on the display");
}

TEST_F(AdoptedWindowTest, TheRootIsAdoptedAtTheScreensSize) {
  std::string why;
  auto desktop = X11Desktop::OpenAdopting({.Where = WindowChoice::Kind::Root}, kShortestTickGap,
                                          true, why, x.Name());
  ASSERT_NE(desktop, nullptr) << why;
  auto window = desktop->CreateForm(SaverLikeDesign(), {});
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Handle(), static_cast<WindowHandle>(x.Root()));
  window->Show();
  EXPECT_EQ(window->ScaleWidth(), 640.0f);
  EXPECT_EQ(window->ScaleHeight(), 480.0f);
  window->Unload();
  desktop->Yield();
  EXPECT_TRUE(x.Geometry(x.Root()).has_value());
}

}  // namespace
}  // namespace lumivane::platform::x11
