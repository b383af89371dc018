/*
 * Works the settings dialog from outside with mouse and keys, and judges it by its screenshots,
 * its exit status and the windows left open. Each scenario calls Open first: that fills host,
 * which the other helpers use without a check. Looks go through the pixel readers of
 * dialog_screen; where the dialog needs time to react, WaitFor repeats the look until it fits.
 * Test names and kept looks carry the window manager, as each scenario runs once per desktop.
 */
#include "app/testing/dialog_suite.h"

#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>

#include "app/testing/e2e_constants.h"

namespace lumivane::testing {

using namespace dialog_screen;
using namespace std::chrono_literals;
using e2e::kSettingsTitle;
using e2e::kWhite;

std::vector<DialogDesktop> DesktopsOf(HostMaker makeHost) {
  return {{Manager::Absent, makeHost}, {Manager::Openbox, makeHost}};
}

std::string DesktopName(const ::testing::TestParamInfo<DialogDesktop>& info) {
  return ManagerName(info.param.WindowManager);
}

void PrintTo(const DialogDesktop& desktop, std::ostream* out) {
  *out << ManagerName(desktop.WindowManager);
}

::testing::AssertionResult DialogOnHost::Open(const std::vector<std::string>& arguments) {
  // The assignment below would make the new host before destroying the old one, so the old one
  // goes first and the two never run side by side.
  host.reset();
  host = GetParam().MakeHost(GetParam().WindowManager);
  return host->Open(arguments);
}

bool DialogOnHost::FocusShowsOn(const Area& focused, const Area& other) const {
  // Both conditions must hold in the same look. For a button 21 pixels high FocusDots reads 13
  // rows, where a line of every other pixel gives 6 or 7 dots; 4 are enough, while a single dark
  // pixel on the other button refuses the look.
  return host->WaitFor([&] {
    const DialogView view = host->Look();
    return view.Valid() && FocusDots(view, focused) >= 4 && FocusDots(view, other) == 0;
  });
}

void DialogOnHost::Keep(const DialogView& view, const std::string& what) const {
  host->Keep(view, what + "-" + ManagerName(GetParam().WindowManager));
}

namespace {

// The bevel's top-left corner: black while the button shows pressed in,
// white while it stands out.
[[nodiscard]] std::uint32_t BevelCorner(const DialogView& view, const Area& button) {
  return view.At(button.Left, button.Top);
}

}  // namespace

void DialogOnHost::PressTheChangeButton(const std::function<void()>& down,
                                        const std::function<void()>& up,
                                        const std::string& name) const {
  constexpr auto kGap = 150ms;
  const DialogView first = host->Look();
  std::this_thread::sleep_for(kGap);
  const DialogView second = host->Look();

  down();
  EXPECT_TRUE(host->WaitFor([&] { return BevelCorner(host->Look(), kChange) == 0; }))
      << "going down does not press the button in";
  Keep(host->Look(), name + "-down");
  // Held, it clicks nothing yet: the brushes keep their colours.
  std::this_thread::sleep_for(kGap);
  const DialogView held = host->Look();
  up();
  EXPECT_TRUE(host->WaitFor([&] { return BevelCorner(host->Look(), kChange) == kWhite; }))
      << "coming up does not let the button out";
  // The white corner tells of the button only, so the preview gets the host's repaint delay before
  // the look that must show the new brushes.
  std::this_thread::sleep_for(host->RepaintDelay());
  const DialogView third = host->Look();
  std::this_thread::sleep_for(kGap);
  const DialogView fourth = host->Look();
  // The histograms below need real pixels. A failure here leaves only this helper, and the calling
  // scenario goes on with its next statement.
  ASSERT_TRUE(first.Valid() && second.Valid() && held.Valid() && third.Valid() && fourth.Valid());
  Keep(third, name + "-up");

  // Motion alone keeps the brushes' colours; the re-roll gives new ones,
  // against the last look before the press and the one while held.
  const double motionBefore = Likeness(PaintHistogram(first), PaintHistogram(second));
  // Likeness divides the shared pixels by the larger picture's total: 900 and 1000 painted pixels
  // with 800 in common bins give 0.8. This pair spans the press, before anything is let go.
  const double motionHeld = Likeness(PaintHistogram(second), PaintHistogram(held));
  const double motionAfter = Likeness(PaintHistogram(third), PaintHistogram(fourth));
  const double changeFromBefore = Likeness(PaintHistogram(second), PaintHistogram(third));
  const double changeFromHeld = Likeness(PaintHistogram(held), PaintHistogram(third));
  // There is no fixed limit: a pair across the release must be less alike than the pairs on one
  // side of it, say 0.3 against 0.8. A preview with nothing painted gives 1 for every pair and
  // fails here, as 1 is not less than 1.
  EXPECT_LT(changeFromBefore, motionBefore);
  EXPECT_LT(changeFromBefore, motionAfter);
  EXPECT_LT(changeFromHeld, motionBefore);
  EXPECT_LT(changeFromHeld, motionHeld);
  EXPECT_LT(changeFromHeld, motionAfter);
  EXPECT_TRUE(host->Running());
}

namespace {

// The columns left and right of every control.
constexpr Area kLeftMargin{0, 0, 22, kDialogHeight};
// Columns 276 to 302. The back button ends at 192 + 81 = 273 and the preview's border at 26 + 245
// + 2 = 273, so neither reaches them.
constexpr Area kRightMargin{276, 0, kDialogWidth - 276, kDialogHeight};

[[nodiscard]] std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return r << 16U | g << 8U | b;
}

[[nodiscard]] std::vector<std::uint32_t> Column(const DialogView& view, int x, const Area& area) {
  std::vector<std::uint32_t> column;
  for (int y = area.Top; y < area.Top + area.Height; ++y) column.push_back(view.At(x, y));
  return column;
}

// A way to open the dialog: "/c" alone, and with the number of a window
// to own it joined by a colon.
struct ArgumentForm {
  const char* Name;
  const char* Argument;
};

}  // namespace

TEST_P(DialogOnHost, ShowsTheExactGradientThePreviewAndJapaneseCaptions) {
  for (const ArgumentForm form :
       {ArgumentForm{"plain", "/c"}, ArgumentForm{"with-number", "/c:1234"}}) {
    SCOPED_TRACE(form.Argument);
    ASSERT_TRUE(Open({form.Argument}));
    const DialogView view = host->Look();
    ASSERT_TRUE(view.Valid());
    Keep(view, std::string("shows-") + form.Name);

    // Every row of the gradient, in the margins no control covers.
    int wrongRows = 0;
    for (int row = 0; row < kDialogHeight; ++row) {
      const std::uint32_t expected = DialogView::GradientRgb(row);
      bool right = true;
      for (const Area& margin : {kLeftMargin, kRightMargin}) {
        for (int column = margin.Left; column < margin.Left + margin.Width; ++column) {
          right = right && view.At(column, row) == expected;
        }
      }
      // Every wrong row is counted but only the first five are described, so a wholly wrong
      // gradient does not print 283 messages.
      if (!right && wrongRows++ < 5) {
        ADD_FAILURE() << "row " << row << ": expected 0x" << std::hex << expected << ", left 0x"
                      << view.At(0, row) << ", right 0x" << view.At(kDialogWidth - 1, row);
      }
    }
    EXPECT_EQ(wrongRows, 0);
    // And some of its colours as numbers, left and right of the controls.
    struct Row {
      int Y;
      std::uint32_t Colour;
    };
    // The loop above takes its colours from GradientRgb and would follow a change in it; these are
    // written out and would not. Columns 10 and 290 lie in the margins, 0 to 21 and 276 to 302.
    for (const Row row :
         {Row{0, Rgb(0, 0, 30)}, Row{10, Rgb(24, 24, 54)}, Row{70, Rgb(154, 154, 184)},
          Row{141, Rgb(220, 220, 250)}, Row{142, Rgb(220, 220, 250)}, Row{212, Rgb(156, 156, 186)},
          Row{282, Rgb(2, 2, 32)}}) {
      for (const int column : {10, 290}) {
        EXPECT_EQ(view.At(column, row.Y), row.Colour) << "row " << row.Y << ", column " << column;
      }
    }

    // The preview: white away from the centre line, dabs on it.
    EXPECT_EQ(view.At(kPreview.Left, kPreview.Top), kWhite);
    EXPECT_EQ(view.At(kPreview.Left + kPreview.Width - 1, kPreview.Top + kPreview.Height - 1),
              kWhite);
    EXPECT_EQ(view.At(kPreview.Left + 5, kPreview.Top + kPreview.Height / 2), kWhite);

    // The dabs move from frame to frame.
    const auto before = Column(view, kCentreLine, kPreview);
    // An invalid look is passed over, as it could differ from the first without anything having
    // moved. Only the look that ends the wait is kept.
    EXPECT_TRUE(host->WaitFor([&] {
      const DialogView next = host->Look();
      if (!next.Valid() || Column(next, kCentreLine, kPreview) == before) return false;
      Keep(next, std::string("shows-") + form.Name + "-later");
      return true;
    })) << "the centre line stays the same";

    // Both captions as glyphs: ink in several clusters, not all of them
    // boxes.
    for (const auto& [name, button] :
         {std::pair{"Cmd_Change", kChange}, std::pair{"Cmd_OK", kOK}}) {
      const CaptionInk ink = ReadCaption(view, button);
      EXPECT_GE(ink.Pixels, 20) << name;
      EXPECT_GE(ink.Clusters, 2) << name;
      // Some clusters may pass for boxes, but not all: 5 clusters with 1 box are accepted, 5 with
      // 5 are not.
      EXPECT_LT(ink.Boxes, ink.Clusters) << name << ": the caption is drawn as boxes";
    }
    EXPECT_TRUE(host->Running());
  }
}

TEST_P(DialogOnHost, TheChangeButtonShowsPressedAndReRollsThePreview) {
  ASSERT_TRUE(Open({"/c"}));
  ASSERT_TRUE(host->PointAt(kChange));
  PressTheChangeButton([&] { host->PressButton(); }, [&] { host->ReleaseButton(); },
                       "change-mouse");
}

TEST_P(DialogOnHost, TheBackButtonEndsTheProgramWithStatusZero) {
  ASSERT_TRUE(Open({"/c"}));
  ASSERT_TRUE(host->PointAt(kOK));
  host->Click();
  EXPECT_EQ(host->WaitForExit(), 0);
  EXPECT_EQ(host->Session().FindTitled(kSettingsTitle), 0U);
}

TEST_P(DialogOnHost, TheFocusRectangleStartsOnTheBackButtonAndTabAndShiftTabMoveIt) {
  ASSERT_TRUE(Open({"/c"}));
  // Cmd_OK comes first in tab order, then Cmd_Change; the labels between
  // them are no stops.
  EXPECT_TRUE(FocusShowsOn(kOK, kChange)) << "when the dialog opens";
  Keep(host->Look(), "focus-open");
  // With two stops, one Tab moves on and the next wraps round. Each step waits for the focus to
  // show before the next key is typed, so a failure names the step that caused it.
  host->TypeKey("Tab");
  EXPECT_TRUE(FocusShowsOn(kChange, kOK)) << "after Tab";
  Keep(host->Look(), "focus-tab");
  host->TypeKey("Tab");
  EXPECT_TRUE(FocusShowsOn(kOK, kChange)) << "after Tab round the end";
  host->TypeKey("Tab", true);
  EXPECT_TRUE(FocusShowsOn(kChange, kOK)) << "after Shift+Tab";
  Keep(host->Look(), "focus-shift-tab");
  host->TypeKey("Tab", true);
  EXPECT_TRUE(FocusShowsOn(kOK, kChange)) << "after Shift+Tab back";
  EXPECT_TRUE(host->Running());
}

TEST_P(DialogOnHost, SpaceOnTheChangeButtonPressesItAndReRollsThePreview) {
  ASSERT_TRUE(Open({"/c"}));
  host->TypeKey("Tab");
  // Space works the button that has the focus, so the test waits until Tab has moved it; typed
  // earlier, it could reach the back button.
  ASSERT_TRUE(FocusShowsOn(kChange, kOK));
  PressTheChangeButton([&] { host->PressKey("space"); }, [&] { host->ReleaseKey("space"); },
                       "change-space");
  EXPECT_TRUE(FocusShowsOn(kChange, kOK)) << "the focus stays on the button";
}

TEST_P(DialogOnHost, EnterOnTheBackButtonEndsTheProgramWithStatusZero) {
  ASSERT_TRUE(Open({"/c"}));
  ASSERT_TRUE(FocusShowsOn(kOK, kChange));
  host->TypeKey("Return");
  EXPECT_EQ(host->WaitForExit(), 0);
  EXPECT_EQ(host->Session().FindTitled(kSettingsTitle), 0U);
}

TEST_P(DialogOnHost, AButtonPressedWithTheMouseTakesTheFocus) {
  ASSERT_TRUE(Open({"/c"}));
  ASSERT_TRUE(FocusShowsOn(kOK, kChange));
  ASSERT_TRUE(host->PointAt(kChange));
  host->Click();
  EXPECT_TRUE(FocusShowsOn(kChange, kOK)) << "after a click on the change button";
  Keep(host->Look(), "focus-clicked");
  // The keys go on from there: Tab reaches the back button, whose Enter
  // ends the program.
  host->TypeKey("Tab");
  // Enter typed before the focus has moved would go to the change button, and the program would
  // run on.
  EXPECT_TRUE(FocusShowsOn(kOK, kChange)) << "after Tab";
  host->TypeKey("Return");
  EXPECT_EQ(host->WaitForExit(), 0);
}

}  // namespace lumivane::testing
