// The program `lumivane` on a real X server as a citizen of a desktop, with
// a window manager (openbox) and without one: the saver holds the keyboard
// and the pointer and stays above every window; the settings dialog (/c) is
// framed as a fixed dialog and sits where its centring puts it.  Its
// keyboard and buttons are tried in lumivane_dialog_e2e_test.cpp.
#include <gtest/gtest.h>
// After the test framework: Xlib defines None, Bool and Status as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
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
using platform::x11::testing::SavePng;
using platform::x11::testing::WaitUntil;
using platform::x11::testing::WindowId;
using platform::x11::testing::WindowManagerRun;
using platform::x11::testing::XvfbSession;
using testing::Manager;
using testing::ManagerName;
using testing::NativeDialogHost;
using namespace std::chrono_literals;

constexpr int kTwipsPerPixel = 15;

void KeepScreenshot(const XvfbSession& x, const std::string& name) {
  int width = 0;
  int height = 0;
  const auto pixels = x.Screenshot(width, height);
  std::filesystem::create_directories("e2e-screens");
  (void)SavePng("e2e-screens/" + name + ".png", pixels, width, height);
}

// A client of the test's own on the server, as another program on the
// desktop: its own connection and one window that hears keys and clicks.
class TestClient {
 public:
  TestClient(const std::string& display, int left, int top, int width, int height,
             unsigned long colour, bool overrideRedirect = false)
      : display_(XOpenDisplay(display.c_str())) {
    if (display_ == nullptr) return;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = colour;
    attributes.override_redirect = overrideRedirect ? True : False;
    attributes.event_mask = KeyPressMask | ButtonPressMask;
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), left, top,
                            static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                            CopyFromParent, InputOutput, CopyFromParent,
                            CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
    XStoreName(display_, window_, "test client");
    XMapRaised(display_, window_);
    XSync(display_, False);
  }
  ~TestClient() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;

  [[nodiscard]] bool Made() const noexcept { return window_ != None; }
  [[nodiscard]] WindowId Window() const noexcept { return window_; }

  // Takes the input focus, and tells whether it has it.
  bool Focus() const {
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus == window_;
  }
  // The key presses and clicks that have reached the window since the last
  // call.
  struct Heard {
    int Keys = 0;
    int Clicks = 0;
  };
  Heard Take() const {
    XSync(display_, False);
    Heard heard;
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == KeyPress) ++heard.Keys;
      if (event.type == ButtonPress) ++heard.Clicks;
    }
    return heard;
  }

 private:
  Display* display_ = nullptr;
  ::Window window_ = None;
};

// Reading what the server holds of windows, on the session's connection.
class Properties {
 public:
  explicit Properties(const XvfbSession& x) : display_(x.Connection()) {}

  [[nodiscard]] std::vector<long> Longs(WindowId window, const char* name) const {
    std::vector<long> values;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
      if (format == 32) {
        const auto* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
      }
      XFree(data);
    }
    return values;
  }
  [[nodiscard]] std::vector<std::string> AtomNames(WindowId window, const char* name) const {
    std::vector<std::string> names;
    for (const long atom : Longs(window, name)) {
      char* text = XGetAtomName(display_, static_cast<Atom>(atom));
      if (text == nullptr) continue;
      names.emplace_back(text);
      XFree(text);
    }
    return names;
  }
  [[nodiscard]] std::optional<XSizeHints> NormalHints(WindowId window) const {
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(display_, window, &hints, &supplied) == 0) return std::nullopt;
    return hints;
  }
  // The window's top-left corner on the screen.
  [[nodiscard]] std::pair<int, int> ScreenPlace(WindowId window) const {
    int left = 0;
    int top = 0;
    ::Window child = None;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &left, &top, &child);
    return {left, top};
  }
  [[nodiscard]] WindowId TopmostChildOfRoot() const {
    ::Window root = None;
    ::Window parent = None;
    ::Window* children = nullptr;
    unsigned count = 0;
    WindowId top = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) != 0 &&
        children != nullptr) {
      if (count > 0) top = children[count - 1];
      XFree(children);
    }
    return top;
  }
  [[nodiscard]] WindowId Focus() const {
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus;
  }
  // Whether a grab of the keyboard and one of the pointer are refused to
  // the test, because another client holds them.  A grab the test gets is
  // let go at once.
  [[nodiscard]] bool KeyboardHeldElsewhere() const {
    const int result = XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync,
                                     GrabModeAsync, CurrentTime);
    if (result == GrabSuccess) XUngrabKeyboard(display_, CurrentTime);
    XSync(display_, False);
    return result == AlreadyGrabbed;
  }
  [[nodiscard]] bool PointerHeldElsewhere() const {
    const int result = XGrabPointer(display_, DefaultRootWindow(display_), False, ButtonPressMask,
                                    GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (result == GrabSuccess) XUngrabPointer(display_, CurrentTime);
    XSync(display_, False);
    return result == AlreadyGrabbed;
  }

 private:
  Display* display_;
};

// A virtual server, and a window manager on it when the case asks for one.
class OnDesktop : public ::testing::TestWithParam<Manager> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(x.Failed()) << x.Why();
    if (GetParam() == Manager::Openbox) {
      manager = std::make_unique<WindowManagerRun>(x);
      ASSERT_TRUE(manager->Started()) << manager->Why();
    }
  }

  // Starts the saver with the pointer at (100, 100), and waits until it
  // shows and holds the keyboard and the pointer.
  std::unique_ptr<ProgramRun> StartSaver() {
    x.MovePointer(100, 100);
    auto run = std::make_unique<ProgramRun>(kProgram, x.Name(), std::vector<std::string>{"/s"});
    EXPECT_TRUE(run->Started());
    EXPECT_TRUE(WaitUntil([&] { return x.Viewable(x.FindTitled(kSaverTitle)); }))
        << "the saver did not show";
    EXPECT_TRUE(WaitUntil([&] { return props.KeyboardHeldElsewhere(); }))
        << "the keyboard is not held";
    EXPECT_TRUE(WaitUntil([&] { return props.PointerHeldElsewhere(); }))
        << "the pointer is not held";
    return run;
  }

  XvfbSession x{kScreenWidth, kScreenHeight};
  std::unique_ptr<WindowManagerRun> manager;
  Properties props{x};
};

std::string CaseName(const ::testing::TestParamInfo<Manager>& info) {
  return ManagerName(info.param);
}

// --- The saver ---

using SaverOnDesktop = OnDesktop;

TEST_P(SaverOnDesktop, KeysAndClicksReachTheSaverAloneAndTheFocusedClientAfterwards) {
  TestClient client(x.Name(), 60, 60, 200, 150, 0x808080);
  ASSERT_TRUE(client.Made());
  ASSERT_TRUE(WaitUntil([&] { return x.Viewable(client.Window()); }));
  ASSERT_TRUE(WaitUntil([&] { return client.Focus(); })) << "the client cannot take the focus";
  x.TypeKey("a");
  EXPECT_TRUE(WaitUntil([&] { return client.Take().Keys > 0; })) << "the client hears no keys";

  auto run = StartSaver();
  for (const char* key : {"a", "space", "Return", "Tab", "Escape"}) x.TypeKey(key);
  std::this_thread::sleep_for(kSettle);
  EXPECT_TRUE(run->Running()) << "keys have no use in the saver";
  EXPECT_EQ(client.Take().Keys, 0) << "keys went past the saver";

  // The pointer is over the client's window; the click is the saver's, and
  // ends it.
  x.Click();
  EXPECT_EQ(run->WaitForExit(), 0);
  EXPECT_EQ(client.Take().Clicks, 0) << "a click went past the saver";
  EXPECT_FALSE(props.KeyboardHeldElsewhere());
  x.TypeKey("a");
  EXPECT_TRUE(WaitUntil([&] { return client.Take().Keys > 0; }))
      << "the client hears no keys after the saver";
}

// A window that appears after the saver, as another program's would.
struct LaterWindow {
  const char* Name;
  bool OverrideRedirect;
};

class SaverOverLaterWindows : public OnDesktop {};

TEST_P(SaverOverLaterWindows, AWindowMappedAfterTheSaverEndsUpBelowIt) {
  auto run = StartSaver();
  for (const LaterWindow later : {LaterWindow{"managed", false}, LaterWindow{"override", true}}) {
    constexpr unsigned long kGreen = 0x00FF00;
    constexpr int kLeft = 200;
    constexpr int kTop = 150;
    constexpr int kSide = 120;
    TestClient window(x.Name(), kLeft, kTop, kSide, kSide, kGreen, later.OverrideRedirect);
    ASSERT_TRUE(window.Made());
    ASSERT_TRUE(WaitUntil([&] { return x.Viewable(window.Window()); })) << later.Name;
    // Covered: hardly a pixel of the window's colour shows where it lies,
    // and the saver is the root's top-most child.
    int showing = 0;
    const auto covered = [&] {
      int width = 0;
      int height = 0;
      const auto pixels = x.Screenshot(width, height);
      showing = 0;
      for (int y = kTop; y < kTop + kSide; ++y) {
        for (int px = kLeft; px < kLeft + kSide; ++px) {
          if (pixels[static_cast<std::size_t>(y) * width + px] == kGreen) ++showing;
        }
      }
      return showing * 100 < kSide * kSide &&
             props.TopmostChildOfRoot() == x.FindTitled(kSaverTitle);
    };
    EXPECT_TRUE(WaitUntil(covered)) << later.Name << ": " << showing << " pixels show";
    // And it stays so.
    std::this_thread::sleep_for(kSettle);
    EXPECT_TRUE(covered()) << later.Name << ": " << showing << " pixels show";
    KeepScreenshot(x, std::string("saver-over-") + later.Name + "-" + ManagerName(GetParam()));
  }
  EXPECT_TRUE(run->Running());
  x.Click();
  EXPECT_EQ(run->WaitForExit(), 0);
}

// The first-move rule under a window manager, as the saver keeps it
// without one.
struct MoveCase {
  const char* Name;
  std::vector<std::pair<int, int>> Moves;
  bool Ends;
};

TEST_P(SaverOnDesktop, CoversTheScreenAndEndsOnTheFirstMoveRule) {
  const std::vector<MoveCase> cases = {
      {"MoveInXAndY", {{300, 300}, {301, 305}}, true},
      {"MovesAlongTheFirstRowOrColumn", {{100, 250}, {400, 100}, {100, 400}}, false},
  };
  for (const MoveCase& move : cases) {
    auto run = StartSaver();
    const WindowId saver = x.FindTitled(kSaverTitle);
    const auto geometry = x.Geometry(saver);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->X, 0);
    EXPECT_EQ(geometry->Y, 0);
    EXPECT_EQ(geometry->Width, kScreenWidth);
    EXPECT_EQ(geometry->Height, kScreenHeight);
    EXPECT_EQ(geometry->Parent, x.Root()) << "nobody frames the saver";
    EXPECT_TRUE(geometry->OverrideRedirect);
    // Painting: dabs on the white.
    EXPECT_TRUE(WaitUntil([&] {
      int width = 0;
      int height = 0;
      const auto pixels = x.Screenshot(width, height);
      return std::count_if(pixels.begin(), pixels.end(),
                           [](std::uint32_t pixel) { return pixel != kWhite; }) >= 5000;
    })) << move.Name;
    KeepScreenshot(x, std::string("saver-") + ManagerName(GetParam()));
    for (const auto& [px, py] : move.Moves) x.MovePointer(px, py);
    if (move.Ends) {
      EXPECT_EQ(run->WaitForExit(), 0) << move.Name;
      continue;
    }
    std::this_thread::sleep_for(kSettle);
    EXPECT_TRUE(run->Running()) << move.Name << ": ended on moves it should ignore";
    x.Click();
    EXPECT_EQ(run->WaitForExit(), 0) << move.Name;
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, SaverOnDesktop,
                         ::testing::Values(Manager::Absent, Manager::Openbox), CaseName);
INSTANTIATE_TEST_SUITE_P(Desktops, SaverOverLaterWindows,
                         ::testing::Values(Manager::Absent, Manager::Openbox), CaseName);

// --- The settings dialog ---

// Where the load handler's centring puts one edge of the client area: the
// outer size (inner and frame) centred in twips, to the nearest pixel, and
// the frame's near side inside it.
int CentredClientEdge(int screenPixels, int innerPixels, long nearSide, long farSide) {
  const int outerTwips = (innerPixels + static_cast<int>(nearSide + farSide)) * kTwipsPerPixel;
  const int edgeTwips = (screenPixels * kTwipsPerPixel - outerTwips) / 2;
  return static_cast<int>(std::nearbyint(static_cast<double>(edgeTwips) / kTwipsPerPixel)) +
         static_cast<int>(nearSide);
}

// The dialog opened on a desktop with a window manager or without one,
// shown with its preview running and holding the input focus.
class DialogOnDesktop : public ::testing::TestWithParam<Manager> {
 protected:
  void SetUp() override {
    host = std::make_unique<NativeDialogHost>(kProgram, GetParam());
    ASSERT_TRUE(host->Open({"/c"}));
    window = host->Window();
  }

  std::unique_ptr<NativeDialogHost> host;
  WindowId window = 0;
};

TEST_P(DialogOnDesktop, IsAFixedDialogWhereItsCentringPutsIt) {
  const XvfbSession& x = host->Session();
  const Properties props(x);
  const auto motif = props.Longs(window, "_MOTIF_WM_HINTS");
  ASSERT_EQ(motif.size(), 5U);
  EXPECT_EQ(motif[0], 1 | 2) << "functions and decorations";
  EXPECT_EQ(motif[1], 4 | 32) << "move and close";
  EXPECT_EQ(motif[2], 2 | 8 | 16) << "border, title and menu";
  EXPECT_EQ(props.AtomNames(window, "_NET_WM_WINDOW_TYPE"),
            std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"});
  const auto protocols = props.AtomNames(window, "WM_PROTOCOLS");
  for (const char* protocol : {"WM_DELETE_WINDOW", "WM_TAKE_FOCUS"}) {
    EXPECT_NE(std::find(protocols.begin(), protocols.end(), protocol), protocols.end()) << protocol;
  }
  const auto hints = props.NormalHints(window);
  ASSERT_TRUE(hints);
  EXPECT_TRUE((hints->flags & PMinSize) != 0 && (hints->flags & PMaxSize) != 0);
  EXPECT_EQ(hints->min_width, kDialogWidth);
  EXPECT_EQ(hints->max_width, kDialogWidth);
  EXPECT_EQ(hints->min_height, kDialogHeight);
  EXPECT_EQ(hints->max_height, kDialogHeight);
  EXPECT_TRUE((hints->flags & PPosition) != 0 && (hints->flags & USPosition) != 0);
  ASSERT_TRUE((hints->flags & PWinGravity) != 0);
  EXPECT_EQ(hints->win_gravity, NorthWestGravity);

  const auto geometry = x.Geometry(window);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->Width, kDialogWidth);
  EXPECT_EQ(geometry->Height, kDialogHeight);
  std::vector<long> frame = props.Longs(window, "_NET_FRAME_EXTENTS");
  if (GetParam() == Manager::Openbox) {
    // Framed, with what the hints asked for reaching the manager: no
    // maximising and no resizing offered, moving and closing offered.
    ASSERT_EQ(frame.size(), 4U);
    EXPECT_GT(frame[2], 0) << "no title bar";
    EXPECT_NE(geometry->Parent, x.Root());
    const auto actions = props.AtomNames(window, "_NET_WM_ALLOWED_ACTIONS");
    std::string offered;
    for (const auto& action : actions) offered += action + " ";
    std::cout << "allowed actions: " << offered << "\n";
    for (const char* refused : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                                "_NET_WM_ACTION_RESIZE"}) {
      EXPECT_EQ(std::find(actions.begin(), actions.end(), refused), actions.end()) << refused;
    }
    for (const char* granted : {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_CLOSE"}) {
      EXPECT_NE(std::find(actions.begin(), actions.end(), granted), actions.end()) << granted;
    }
  } else {
    EXPECT_EQ(geometry->Parent, x.Root());
    frame = {0, 0, 0, 0};
  }
  const auto [left, top] = props.ScreenPlace(window);
  EXPECT_NEAR(left, CentredClientEdge(kScreenWidth, kDialogWidth, frame[0], frame[1]), 1);
  EXPECT_NEAR(top, CentredClientEdge(kScreenHeight, kDialogHeight, frame[2], frame[3]), 1);
  KeepScreenshot(x, "dialog-" + ManagerName(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Desktops, DialogOnDesktop,
                         ::testing::Values(Manager::Absent, Manager::Openbox), CaseName);

}  // namespace
}  // namespace lumivane
