// The X11 desktop's services against a real X server (Xvfb), with windows
// of other programs made by the test.
#include "x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// Xlib's None and Bool would stand for names in the test framework's headers.
#undef None
#undef Bool

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xvfb_session.h"

namespace lumivane::platform::x11 {
namespace {

using testing::XvfbSession;

class X11DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(x.Failed()) << x.Why(); }

  std::unique_ptr<X11Desktop> Open() { return X11Desktop::Open("/s", x.Name()); }

  // Another program's shown top-level window.
  ::Window Foreign(int left, int top, int width, int height, int border = 0) {
    const ::Window window = XCreateSimpleWindow(
        x.Connection(), x.Root(), left, top, static_cast<unsigned>(width),
        static_cast<unsigned>(height), static_cast<unsigned>(border), 0, 0xFFFFFF);
    XMapWindow(x.Connection(), window);
    XSync(x.Connection(), False);
    return window;
  }

  void SetProperty(::Window window, const char* name, const char* type, const std::string& bytes) {
    XChangeProperty(x.Connection(), window, XInternAtom(x.Connection(), name, False),
                    XInternAtom(x.Connection(), type, False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<int>(bytes.size()));
    XSync(x.Connection(), False);
  }

  XvfbSession x{320, 240};
};

TEST(JoinArguments, JoinsTheArgumentsAfterTheProgramWithSingleBlanks) {
  struct Case {
    std::vector<std::string> Words;
    std::string Text;
  };
  for (const Case& c : std::vector<Case>{{{"lumivane"}, ""},
                                         {{"lumivane", "/s"}, "/s"},
                                         {{"lumivane", "/p", "123"}, "/p 123"},
                                         {{"lumivane", "/p", "", "1 2"}, "/p  1 2"},
                                         {{"lumivane", "/c:\xE3\x83\xAB"}, "/c:\xE3\x83\xAB"}}) {
    std::vector<std::string> words = c.Words;
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    EXPECT_EQ(X11Desktop::JoinArguments(static_cast<int>(argv.size()), argv.data()), c.Text);
  }
}

TEST_F(X11DesktopTest, TwipsPerPixelFollowXftDpi) {
  struct Case {
    const char* Resources;  // the server's resource database, or none
    std::int32_t Twips;
  };
  for (const Case& c : std::vector<Case>{{nullptr, 15},
                                         {"Xft.dpi:\t96\n", 15},
                                         {"Xft.dpi:\t120\n", 12},
                                         {"Xft.antialias:\t1\nXft.dpi:\t144\n", 10},
                                         {"Xft.dpi:\t0\n", 15},
                                         {"Xft.dpi:\tlarge\n", 15}}) {
    if (c.Resources == nullptr) {
      XDeleteProperty(x.Connection(), x.Root(), XA_RESOURCE_MANAGER);
      XSync(x.Connection(), False);
    } else {
      SetProperty(x.Root(), "RESOURCE_MANAGER", "STRING", c.Resources);
    }
    const auto desktop = Open();
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->TwipsPerPixelX(), c.Twips) << (c.Resources ? c.Resources : "unset");
    EXPECT_EQ(desktop->TwipsPerPixelY(), c.Twips);
    EXPECT_EQ(desktop->ScreenWidth(), 320 * c.Twips);
    EXPECT_EQ(desktop->ScreenHeight(), 240 * c.Twips);
  }
}

TEST_F(X11DesktopTest, FindWindowByTitleReadsEitherTitleAndLooksInsideFrames) {
  const std::string settingsTitle =
      "\xE3\x83\xAB\xE3\x83\x9F\xE3\x83\xB4\xE3\x82\xA7\xE3\x82\xA4\xE3\x83\xB3\xE3\x81\xAE"
      "\xE8\xA8\xAD\xE5\xAE\x9A";
  const ::Window utf8Only = Foreign(0, 0, 10, 10);
  SetProperty(utf8Only, "_NET_WM_NAME", "UTF8_STRING", settingsTitle);
  const ::Window latin1Only = Foreign(0, 0, 10, 10);
  SetProperty(latin1Only, "WM_NAME", "STRING", "Caf\xE9");
  const ::Window client = Foreign(0, 0, 10, 10);
  XStoreName(x.Connection(), client, "Framed");
  (void)x.Frame(client);

  const auto desktop = Open();
  ASSERT_TRUE(desktop);
  EXPECT_EQ(desktop->FindWindowByTitle(settingsTitle), static_cast<WindowHandle>(utf8Only));
  EXPECT_EQ(desktop->FindWindowByTitle("Caf\xC3\xA9"), static_cast<WindowHandle>(latin1Only));
  EXPECT_EQ(desktop->FindWindowByTitle("Framed"), static_cast<WindowHandle>(client));
  EXPECT_EQ(desktop->FindWindowByTitle("Lumivane_Main"), 0);
  EXPECT_EQ(desktop->FindWindowByTitle("Caf"), 0);

  // The program's own windows carry their titles from their creation on.
  FormDesign design;
  design.Title = settingsTitle + " 2";
  const auto own = desktop->CreateForm(design, {});
  ASSERT_TRUE(own);
  EXPECT_EQ(desktop->FindWindowByTitle(design.Title), own->Handle());
}

TEST_F(X11DesktopTest, WindowRectIsTheOuterRectangleOnTheScreenAndEmptyForNoWindow) {
  const ::Window window = Foreign(30, 20, 100, 50, 2);
  const ::Window child = XCreateSimpleWindow(x.Connection(), window, 5, 6, 10, 10, 0, 0, 0);
  XSync(x.Connection(), False);
  const auto desktop = Open();
  ASSERT_TRUE(desktop);
  const auto rect = desktop->WindowRect(static_cast<WindowHandle>(window));
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->Left, 30);
  EXPECT_EQ(rect->Top, 20);
  EXPECT_EQ(rect->Right, 134);
  EXPECT_EQ(rect->Bottom, 74);
  const auto inner = desktop->WindowRect(static_cast<WindowHandle>(child));
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->Left, 37);  // 30 + the border of 2 + 5
  EXPECT_EQ(inner->Top, 28);
  XDestroyWindow(x.Connection(), window);
  XSync(x.Connection(), False);
  EXPECT_FALSE(desktop->WindowRect(static_cast<WindowHandle>(window)));
  EXPECT_FALSE(desktop->WindowRect(0));
  EXPECT_FALSE(desktop->WindowRect(-5));
}

TEST_F(X11DesktopTest, CursorCountAndPositionAndTheServicesLinuxLacks) {
  const auto desktop = Open();
  ASSERT_TRUE(desktop);
  EXPECT_EQ(desktop->ShowCursor(false), -1);
  EXPECT_EQ(desktop->ShowCursor(false), -2);
  EXPECT_EQ(desktop->ShowCursor(true), -1);
  EXPECT_EQ(desktop->ShowCursor(true), 0);
  x.MovePointer(17, 23);
  const auto point = desktop->CursorPosition();
  ASSERT_TRUE(point);
  EXPECT_EQ(point->X, 17);
  EXPECT_EQ(point->Y, 23);
  EXPECT_FALSE(desktop->OpenCurrentUserKey("Control Panel\\desktop"));
  EXPECT_FALSE(desktop->VerifyScreenSavePassword(0));
  EXPECT_FALSE(desktop->ChangeScreenSavePassword("SCRSAVE", 0));
}

TEST_F(X11DesktopTest, PicturesAreTheServersSharedMemoryOnALocalDisplay) {
  const auto desktop = Open();
  ASSERT_TRUE(desktop);
  EXPECT_TRUE(desktop->SharedPictures());
  const auto picture = desktop->CreateSurfacePicture(64, 32);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Bits().size(), 64u * 32u);
  EXPECT_FALSE(desktop->CreateSurfacePicture(0, 10));
  EXPECT_FALSE(desktop->CreateSurfacePicture(100000, 100000));
}

}  // namespace
}  // namespace lumivane::platform::x11
