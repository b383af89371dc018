// The X11 desktop's services against a real X server (Xvfb), with windows
// of other programs made by the test.
#include "platform/x11/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// Xlib's None and Bool would stand for names in the test framework's headers.
#undef None
#undef Bool

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/title_claims.h"
#include "platform/x11/testing/xvfb_session.h"
#include "resources/icons/dialog_icons.h"

namespace lumivane::platform::x11 {
namespace {

using testing::WaitUntil;
using testing::XvfbSession;

// A fixed-size dialog 100 x 80 pixels with a picture box, a label and a
// button, and its icon.
FormDesign DialogDesign() {
  FormDesign design;
  design.Title = "Dialog";
  design.Border = true;
  design.FixedSingle = true;
  // Sizes and bounds are in twips, 15 to a pixel at 96 dpi, so 1500 x 1200 gives 100 x 80 pixels.
  // The pixel positions in the tests below rest on that scale and on these numbers; a control
  // moved here moves there too.
  design.ClientWidth = 1500;
  design.ClientHeight = 1200;
  design.BackColour = 0x808080;
  design.Icon = DialogIconFile();
  design.PictureBoxes.push_back(
      {.Name = "Box", .Bounds = {150, 150, 900, 600}, .BackColour = 0xFFFFFF});
  design.Labels.push_back(
      {.Name = "Label", .Bounds = {150, 900, 600, 195}, .Caption = "Ver.1.0.0"});
  // Bounds run left, top, width, height: this button covers 70 to 90 pixels across and 10 to 30
  // down, and the label above starts at (10, 60).
  design.Buttons.push_back({.Name = "Button", .Bounds = {1050, 150, 300, 300}, .Caption = "OK"});
  return design;
}

// A property of 32-bit items as Xlib hands them out (one long each).
std::vector<long> LongProperty(Display* display, ::Window window, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  // The length limit counts 32-bit units, not bytes, so 65536 leaves ample room for the 1026 items
  // of a 32 x 32 icon. A property that is not set still returns Success, with format 0, and ends
  // as an empty vector.
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 16, False,
                         AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    // In format 32 Xlib fills an array of long even where long has 64 bits; stepping through it as
    // 32-bit integers would read padding as items.
    if (format == 32) {
      const auto* items = reinterpret_cast<const long*>(data);
      values.assign(items, items + count);
    }
    // Freed whatever the format was, since Xlib allocates a buffer for a property of an unexpected
    // format too.
    XFree(data);
  }
  return values;
}

// Each test gets a fresh fixture and with it a server of its own, so windows and root properties
// do not carry over. The test acts through the session's connection and the desktop through
// another; X keeps no order between the two, which is why the helpers sync before they return.
class X11DesktopTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test goes on without a server.
  void SetUp() override { ASSERT_FALSE(x.Failed()) << x.Why(); }

  // Gives null when the desktop cannot open, and the reason is dropped, so each test asserts the
  // pointer before using it.
  std::unique_ptr<X11Desktop> Open() {
    std::string why;
    return X11Desktop::Open("/s", why, x.Name());
  }

  // Another program's shown top-level window.
  ::Window Foreign(int left, int top, int width, int height, int border = 0) {
    const ::Window window = XCreateSimpleWindow(
        x.Connection(), x.Root(), left, top, static_cast<unsigned>(width),
        static_cast<unsigned>(height), static_cast<unsigned>(border), 0, 0xFFFFFF);
    XMapWindow(x.Connection(), window);
    // Waits until the server has carried out the creation and the mapping; without it the
    // desktop's connection could ask about a window that does not exist yet.
    XSync(x.Connection(), False);
    return window;
  }

  void SetProperty(::Window window, const char* name, const char* type, const std::string& bytes) {
    // Format 8 and an explicit length pass the bytes on unchanged. The type atom tells the reader
    // their encoding: STRING is Latin-1, UTF8_STRING is UTF-8.
    XChangeProperty(x.Connection(), window, XInternAtom(x.Connection(), name, False),
                    XInternAtom(x.Connection(), type, False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<int>(bytes.size()));
    XSync(x.Connection(), False);
  }

  // Outlives the desktops and forms, which are locals of the test bodies and are destroyed before
  // the fixture's members.
  XvfbSession x{320, 240};
};

// A twip is 1/1440 inch, so the expected values are 1440 / dpi: 96 gives 15, 120 gives 12, 144
// gives 10. A missing, zero or non-numeric dpi falls back to 15. The property is put in place
// before each round's desktop opens.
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
      // Null stands for no property at all. Deleting one that was never set is no error in X.
      XDeleteProperty(x.Connection(), x.Root(), XA_RESOURCE_MANAGER);
      XSync(x.Connection(), False);
    } else {
      SetProperty(x.Root(), "RESOURCE_MANAGER", "STRING", c.Resources);
    }
    const auto desktop = Open();
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->TwipsPerPixelX(), c.Twips) << (c.Resources ? c.Resources : "unset");
    EXPECT_EQ(desktop->TwipsPerPixelY(), c.Twips);
    // Screen sizes are reported in twips as well: at 120 dpi the 320 pixels become 3840.
    EXPECT_EQ(desktop->ScreenWidth(), 320 * c.Twips);
    EXPECT_EQ(desktop->ScreenHeight(), 240 * c.Twips);
  }
}

TEST_F(X11DesktopTest, FindWindowByTitleReadsEitherTitleAndLooksInsideFrames) {
  const std::string settingsTitle =
      "\xE3\x83\xAB\xE3\x83\x9F\xE3\x83\xB4\xE3\x82\xA7\xE3\x82\xA4\xE3\x83\xB3\xE3\x81\xAE"
      "\xE8\xA8\xAD\xE5\xAE\x9A";
  // A simple window starts without a title, so this one has _NET_WM_NAME alone and the next has
  // WM_NAME alone; neither lookup can succeed through the other property.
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
  // The window holds the single Latin-1 byte E9, the search the UTF-8 pair C3 A9: they match only
  // if the title is converted before the comparison.
  EXPECT_EQ(desktop->FindWindowByTitle("Caf\xC3\xA9"), static_cast<WindowHandle>(latin1Only));
  // The handle must be the client's own, not that of the frame around it.
  EXPECT_EQ(desktop->FindWindowByTitle("Framed"), static_cast<WindowHandle>(client));
  EXPECT_EQ(desktop->FindWindowByTitle("Lumivane_Main"), 0);
  // The whole title has to match; the beginning of "Café" is not enough.
  EXPECT_EQ(desktop->FindWindowByTitle("Caf"), 0);

  // The program's own windows carry their titles from their creation on.
  FormDesign design;
  // The suffix keeps this title apart from the foreign window's, so a hit can only be the form.
  // The form is never shown, yet it is found.
  design.Title = settingsTitle + " 2";
  const auto own = desktop->CreateForm(design, {});
  ASSERT_TRUE(own);
  EXPECT_EQ(desktop->FindWindowByTitle(design.Title), own->Handle());
}

// On XWayland, in a compositor's session: the titles that copies on the
// compositor's own surfaces claim, and the claims of this desktop's forms.
TEST_F(X11DesktopTest, InACompositorsSessionTitlesAreSeenAcrossDesktops) {
  // An array, not a pointer to a literal: mkdtemp writes the final name over the X's in place.
  char folder[] = "/tmp/lumivane-session-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // Both variables are set before the desktop opens, and the inner block destroys the desktop
  // before they are unset and the folder is removed.
  setenv("XDG_RUNTIME_DIR", folder, 1);
  setenv("WAYLAND_DISPLAY", "wayland-7", 1);
  {
    const auto desktop = Open();
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->FindWindowByTitle("Lumivane_Main"), 0);
    {
      // The claim lasts as long as this object. Inside the block the lookup answers
      // kClaimedWindow, as there is no X window to name; after it the same lookup gives 0 again.
      const TitleClaim saver = TitleClaim::Make(folder, "wayland-7", "Lumivane_Main");
      ASSERT_TRUE(saver.Held());
      EXPECT_EQ(desktop->FindWindowByTitle("Lumivane_Main"), kClaimedWindow);
    }
    EXPECT_EQ(desktop->FindWindowByTitle("Lumivane_Main"), 0);

    FormDesign design;
    design.Title = "\xE3\x83\xAB\xE3\x83\x9F";
    const auto dialog = desktop->CreateForm(design, {});
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(TitleClaimed(folder, "wayland-7", design.Title));
    // A claim belongs to one compositor's display: the same folder and title under another display
    // name find nothing.
    EXPECT_FALSE(TitleClaimed(folder, "wayland-8", design.Title));
    // Unloading gives the claim up at once, while the form's object still exists.
    dialog->Unload();
    EXPECT_FALSE(TitleClaimed(folder, "wayland-7", design.Title));
  }
  // The environment belongs to the process, so values left behind would reach the tests that run
  // after this one.
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XDG_RUNTIME_DIR");
  std::filesystem::remove_all(folder);
}

TEST_F(X11DesktopTest, WindowRectIsTheOuterRectangleOnTheScreenAndEmptyForNoWindow) {
  const ::Window window = Foreign(30, 20, 100, 50, 2);
  // The child is never mapped; its rectangle is expected all the same.
  const ::Window child = XCreateSimpleWindow(x.Connection(), window, 5, 6, 10, 10, 0, 0, 0);
  XSync(x.Connection(), False);
  const auto desktop = Open();
  ASSERT_TRUE(desktop);
  const auto rect = desktop->WindowRect(static_cast<WindowHandle>(window));
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->Left, 30);
  EXPECT_EQ(rect->Top, 20);
  // The border counts on both sides while the position is its outer corner: 30 + 100 + 2 * 2 =
  // 134, and 20 + 50 + 2 * 2 = 74.
  EXPECT_EQ(rect->Right, 134);
  EXPECT_EQ(rect->Bottom, 74);
  const auto inner = desktop->WindowRect(static_cast<WindowHandle>(child));
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->Left, 37);  // 30 + the border of 2 + 5
  EXPECT_EQ(inner->Top, 28);
  XDestroyWindow(x.Connection(), window);
  // The server must have dropped the window before the desktop asks, so that the handle is truly
  // stale.
  XSync(x.Connection(), False);
  EXPECT_FALSE(desktop->WindowRect(static_cast<WindowHandle>(window)));
  EXPECT_FALSE(desktop->WindowRect(0));
  EXPECT_FALSE(desktop->WindowRect(-5));
}

TEST_F(X11DesktopTest, CursorCountAndPositionAndTheServicesLinuxLacks) {
  const auto desktop = Open();
  ASSERT_TRUE(desktop);
  // The call returns the count after the change. It starts at 0, each hide takes one off and each
  // show adds one.
  EXPECT_EQ(desktop->ShowCursor(false), -1);
  EXPECT_EQ(desktop->ShowCursor(false), -2);
  EXPECT_EQ(desktop->ShowCursor(true), -1);
  EXPECT_EQ(desktop->ShowCursor(true), 0);
  x.MovePointer(17, 23);
  const auto point = desktop->CursorPosition();
  ASSERT_TRUE(point);
  // In pixels, unlike the screen's size: in twips the point would be (255, 345).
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
  // One element for each pixel, 2048 in all.
  EXPECT_EQ(picture->Bits().size(), 64u * 32u);
  EXPECT_FALSE(desktop->CreateSurfacePicture(0, 10));
  // 100000 x 100000 is 10,000,000,000 pixels, more than 32 bits can count; a size that wrapped
  // around could pass for a small one.
  EXPECT_FALSE(desktop->CreateSurfacePicture(100000, 100000));
}

TEST_F(X11DesktopTest, AFixedDialogAsksForOneSizeAndCloseOnlyAndCarriesItsIcon) {
  const auto desktop = Open();
  ASSERT_TRUE(desktop);
  const auto window = desktop->CreateForm(DialogDesign(), {});
  ASSERT_TRUE(window);
  const auto id = static_cast<::Window>(window->Handle());
  // A round trip on the desktop's connection: the server has the window's
  // properties before the test's connection asks for them.
  (void)desktop->WindowRect(window->Handle());
  // The design's inner size from the start; no window manager, no frame.
  EXPECT_EQ(window->ScaleWidth(), 100.0f);
  EXPECT_EQ(window->ScaleHeight(), 80.0f);
  // Width and Height are the outer size in twips, ScaleWidth and ScaleHeight the inner size in
  // pixels. Without a frame both describe the same area: 1500 / 15 = 100.
  EXPECT_EQ(window->Width(), 1500);
  EXPECT_EQ(window->Height(), 1200);

  XSizeHints hints{};
  long supplied = 0;
  ASSERT_NE(XGetWMNormalHints(x.Connection(), id, &hints, &supplied), 0);
  // Equal minimum and maximum sizes tell a window manager not to offer resizing, but they count
  // only with both flags set.
  EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
  EXPECT_EQ(hints.min_width, 100);
  EXPECT_EQ(hints.max_width, 100);
  EXPECT_EQ(hints.min_height, 80);
  EXPECT_EQ(hints.max_height, 80);
  const auto motif = LongProperty(x.Connection(), id, "_MOTIF_WM_HINTS");
  ASSERT_EQ(motif.size(), 5u);
  EXPECT_EQ(motif[1], 4 | 32) << "move and close only";
  const auto icon = LongProperty(x.Connection(), id, "_NET_WM_ICON");
  // The property holds width, height and then one ARGB item per pixel: 2 + 1024.
  ASSERT_EQ(icon.size(), 2u + 32u * 32u);
  EXPECT_EQ(icon[0], 32);
  EXPECT_EQ(icon[1], 32);
  // Xlib widens the 32-bit items with their sign.
  EXPECT_EQ((static_cast<unsigned long>(icon[2]) & 0xFFFFFFFFUL) >> 24U, 255u)
      << "an opaque 24-bit icon";

  // A window manager's frame of 3 pixels, with a 20-pixel title bar, counts
  // in the outer size and rectangle.
  const long extents[4] = {3, 3, 20, 3};
  XChangeProperty(x.Connection(), id, XInternAtom(x.Connection(), "_NET_FRAME_EXTENTS", False),
                  XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(extents),
                  4);
  XSync(x.Connection(), False);
  // The change reaches the desktop as an event on its own connection, so the test yields until it
  // has been dispatched. The width becomes 3 + 100 + 3 = 106 pixels, the height 20 + 80 + 3 = 103.
  EXPECT_TRUE(WaitUntil([&] {
    desktop->Yield();
    return window->Width() == 106 * 15;
  }));
  EXPECT_EQ(window->Height(), 103 * 15);
  // 600 and 750 twips are 40 and 50 pixels. They place the inner area, and the rectangle below
  // extends beyond it by the frame.
  window->MoveTo(600, 750);
  XSync(x.Connection(), False);
  const auto rect = desktop->WindowRect(window->Handle());
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->Left, 40 - 3);
  EXPECT_EQ(rect->Top, 50 - 20);
  EXPECT_EQ(rect->Right, 40 + 100 + 3);
  EXPECT_EQ(rect->Bottom, 50 + 80 + 3);
}

TEST_F(X11DesktopTest, PictureBoxesAndMouseIconsGoByControlName) {
  const auto desktop = Open();
  ASSERT_TRUE(desktop);
  const auto window = desktop->CreateForm(DialogDesign(), {});
  ASSERT_TRUE(window);
  PictureBox* box = window->FindPictureBox("Box");
  ASSERT_NE(box, nullptr);
  // 60 x 40 pixels less the 2-pixel border on each side.
  EXPECT_EQ(box->ScaleWidth(), 56.0f);
  EXPECT_EQ(box->ScaleHeight(), 36.0f);
  // Null for a control of another kind, and for a name that differs in case.
  EXPECT_EQ(window->FindPictureBox("Label"), nullptr);
  EXPECT_EQ(window->FindPictureBox("box"), nullptr);

  const std::vector<std::uint8_t> notACursor(64, 0);
  EXPECT_TRUE(window->SetControlMouseIcon("Button", HandCursorFile()));
  EXPECT_TRUE(window->SetControlMouseIcon("Label", HandCursorFile()));
  EXPECT_TRUE(window->SetControlMouseIcon("Box", HandCursorFile()));
  // The two refusals differ: here no control has the name, on the next line the control exists but
  // the bytes are no cursor file.
  EXPECT_FALSE(window->SetControlMouseIcon("Nothing", HandCursorFile()));
  EXPECT_FALSE(window->SetControlMouseIcon("Button", notACursor));
}

TEST_F(X11DesktopTest, AButtonsClickComesOnTheReleaseOverIt) {
  const auto desktop = Open();
  ASSERT_TRUE(desktop);
  // The handlers hold references to these counters, which are declared before the window and so
  // outlive it.
  int buttonClicks = 0;
  int labelClicks = 0;
  int formPresses = 0;
  FormEvents events;
  events.Click.emplace("Button", [&] { ++buttonClicks; });
  events.Click.emplace("Label", [&] { ++labelClicks; });
  events.MouseDown = [&](std::int16_t, std::int16_t, float, float) { ++formPresses; };
  const auto window = desktop->CreateForm(DialogDesign(), std::move(events));
  ASSERT_TRUE(window);
  window->Show();
  XSync(x.Connection(), False);
  // The sync makes sure the server has handled the test's requests, then the yield lets the
  // desktop dispatch what came of them. One pass may come too early, so the checks repeat it
  // inside WaitUntil.
  const auto settle = [&] {
    XSync(x.Connection(), False);
    desktop->Yield();
  };
  settle();
  // The button stands at (70, 10), 20 x 20 pixels; the form at (0, 0).
  x.MovePointer(80, 20);
  x.Click();
  EXPECT_TRUE(WaitUntil([&] {
    settle();
    return buttonClicks == 1;
  }));
  // Pressed over it, released elsewhere: no click.
  x.MovePointer(80, 20);
  x.PressButton();
  // Lets the press be dispatched by itself, with the pointer still over the button, before the
  // pointer moves away. The release at (5, 75) then lies outside every control.
  settle();
  x.MovePointer(5, 75);
  x.ReleaseButton();
  settle();
  x.MovePointer(12, 62);  // the label
  x.Click();
  EXPECT_TRUE(WaitUntil([&] {
    settle();
    return labelClicks == 1;
  }));
  // Checked after the label's click has arrived: events come in order, so a click from the
  // abandoned press would have been counted by now.
  EXPECT_EQ(buttonClicks, 1);
  EXPECT_EQ(formPresses, 0) << "a press on a control is the control's";
  x.MovePointer(5, 75);
  // The same point on the bare form: no control takes the press, so it goes to the form's
  // MouseDown.
  x.Click();
  EXPECT_TRUE(WaitUntil([&] {
    settle();
    return formPresses == 1;
  }));
}

// The close request a window manager or another client sends
// (WM_DELETE_WINDOW): a borderless form without a close handler, as the
// saver's, keeps its window; a borderless one with a handler (the preview
// pane's) and a bordered one go.
TEST_F(X11DesktopTest, ACloseRequestClosesOnlyAFormThatCanBeClosed) {
  const auto desktop = Open();
  ASSERT_TRUE(desktop);
  FormDesign borderless;
  borderless.Title = "Borderless";
  borderless.Border = false;
  borderless.ClientWidth = 1500;
  borderless.ClientHeight = 1200;
  const auto Id = [](const Window& window) {
    return static_cast<testing::WindowId>(window.Handle());
  };
  bool asked = false;
  FormEvents handled;
  // The handler leaves cancel alone, so the request goes through and the window closes.
  handled.CloseRequest = [&](bool& /*cancel*/) { asked = true; };
  const auto kept = desktop->CreateForm(borderless, {});
  const auto closed = desktop->CreateForm(borderless, std::move(handled));
  const auto dialog = desktop->CreateForm(DialogDesign(), {});
  ASSERT_TRUE(kept && closed && dialog);
  for (auto* window : {kept.get(), closed.get(), dialog.get()}) window->Show();
  const auto settle = [&] {
    XSync(x.Connection(), False);
    desktop->Yield();
  };
  // The later check that a window is gone says something only if it was on the screen before, and
  // mapping takes effect with a delay.
  EXPECT_TRUE(WaitUntil([&] {
    settle();
    return x.Viewable(Id(*kept)) && x.Viewable(Id(*dialog));
  }));
  for (const auto* window : {kept.get(), closed.get(), dialog.get()}) {
    x.SendCloseRequest(Id(*window));
  }
  EXPECT_TRUE(WaitUntil([&] {
    settle();
    return !x.Viewable(Id(*closed)) && !x.Viewable(Id(*dialog));
  }));
  EXPECT_TRUE(asked);
  // Its request came first, and was answered before the others'.
  EXPECT_TRUE(x.Viewable(Id(*kept)));
}

TEST_F(X11DesktopTest, TheCaptionZoomLeavesTheScreenAsItWas) {
  (void)Foreign(10, 10, 120, 90);
  const auto desktop = Open();
  ASSERT_TRUE(desktop);
  const auto window = desktop->CreateForm(DialogDesign(), {});
  ASSERT_TRUE(window);
  int width = 0;
  int height = 0;
  // The form is never shown, so the zoom is the only thing drawn between the two pictures. The
  // whole screen is compared: a single leftover pixel fails the test.
  const auto before = x.Screenshot(width, height);
  desktop->AnimateCaptionZoom(*window, {{300, 200, 300, 200}, {20, 30, 140, 110}});
  XSync(x.Connection(), False);
  EXPECT_EQ(x.Screenshot(width, height), before);
}

// After every refresh the screen is exactly the picture: across batches of
// small changes, a change undone before the refresh, block copies on the
// screen that the picture does not see, and an exposure.
}  // namespace
}  // namespace lumivane::platform::x11
