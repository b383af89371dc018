// The window layer's rules that every backend shares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/form/control_press.h"
#include "platform/form/cursor_count.h"
#include "platform/form/form_layout.h"
#include "platform/form/form_state.h"
#include "platform/form/keyboard_focus.h"
#include "platform/form/timer_table.h"
#include "platform/form/twips.h"

namespace lumivane::platform {
namespace {

TEST(Twips, ToPixelsRoundsHalvesToEven) {
  struct Case {
    std::int32_t Twips;
    std::int32_t PerPixel;
    std::int32_t Pixels;
  };
  const std::vector<Case> cases = {
      {15, 15, 1},
      {22, 15, 1},
      {23, 15, 2},
      {-22, 15, -1},
      {30, 20, 2},
      {10, 20, 0},
      {50, 20, 2},
      {70, 20, 4},  // 0.5, 2.5, 3.5
      {-10, 20, 0},
      {-30, 20, -2},
      {7, 0, 7},
      {7, -3, 7},  // a scale below 1 is 1
      {std::numeric_limits<std::int32_t>::max(), 1, std::numeric_limits<std::int32_t>::max()},
      {std::numeric_limits<std::int32_t>::min(), 1, std::numeric_limits<std::int32_t>::min()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TwipsToPixels(c.Twips, c.PerPixel), c.Pixels) << c.Twips << " / " << c.PerPixel;
  }
}

TEST(Twips, ToTwipsSaturatesAndSinglesKeepTheFraction) {
  EXPECT_EQ(PixelsToTwips(800, 15), 12000);
  EXPECT_EQ(PixelsToTwips(-3, 15), -45);
  EXPECT_EQ(PixelsToTwips(200'000'000, 15), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(PixelsToTwips(-200'000'000, 15), std::numeric_limits<std::int32_t>::min());
  // One rounding, from the exact quotient, to a Single.
  EXPECT_EQ(TwipsToPixelsSingle(1, 3), static_cast<float>(1.0 / 3.0));
  EXPECT_EQ(TwipsToPixelsSingle(2280, 15), 152.0f);
  EXPECT_EQ(TwipsToPixelsSingle(16777217, 1), 16777216.0f);
}

TEST(FormLayout, ControlsBoxesAndImagesAtTheScale) {
  FormDesign design;
  design.ClientWidth = 4500;
  design.ClientHeight = 3000;
  design.Labels.push_back({.Name = "lbl", .Bounds = {360, 3480, 2475, 195}});
  design.Buttons.push_back(
      {.Name = "Cmd", .Bounds = {2880, 3060, 1215, 315}, .MousePointer = kPointerCustom});
  design.PictureBoxes.push_back({.Name = "Framed", .Bounds = {0, 0, 4095, 2295}, .Border = true});
  design.PictureBoxes.push_back({.Name = "Plain", .Bounds = {0, 0, 495, 435}, .Border = false});
  design.PictureBoxes.push_back({.Name = "Thin", .Bounds = {0, 0, 45, 15}, .Border = true});
  design.Images.push_back({.Name = "Img", .Bounds = {10, 0, 2280, 1680}});

  const FormLayout layout = LayOutForm(design, {15, 20});
  EXPECT_EQ(layout.ClientWidth, 300);
  EXPECT_EQ(layout.ClientHeight, 150);
  ASSERT_EQ(layout.Labels.size(), 1U);
  EXPECT_EQ(layout.Labels[0].Name, "lbl");
  EXPECT_EQ(layout.Labels[0].Bounds.Left, 24);
  EXPECT_EQ(layout.Labels[0].Bounds.Top, 174);
  EXPECT_EQ(layout.Labels[0].Bounds.Width, 165);
  EXPECT_EQ(layout.Labels[0].Bounds.Height, 10);  // 9.75
  ASSERT_EQ(layout.Buttons.size(), 1U);
  EXPECT_EQ(layout.Buttons[0].MousePointer, kPointerCustom);
  EXPECT_EQ(layout.Buttons[0].Bounds.Top, 153);    // 153.0
  EXPECT_EQ(layout.Buttons[0].Bounds.Height, 16);  // 15.75
  ASSERT_EQ(layout.Boxes.size(), 3U);
  EXPECT_EQ(layout.Boxes[0].Border, kBoxBorder);
  EXPECT_EQ(layout.Boxes[0].InnerWidth, 273 - 4);
  EXPECT_EQ(layout.Boxes[0].InnerHeight, 115 - 4);  // 114.75
  EXPECT_EQ(layout.Boxes[1].Border, 0);
  EXPECT_EQ(layout.Boxes[1].InnerWidth, 33);
  EXPECT_EQ(layout.Boxes[1].InnerHeight, 22);  // 21.75
  // A box smaller than its border has no inner area, never a negative one.
  EXPECT_EQ(layout.Boxes[2].InnerWidth, 0);
  EXPECT_EQ(layout.Boxes[2].InnerHeight, 0);
  ASSERT_EQ(layout.Images.size(), 1U);
  EXPECT_EQ(layout.Images[0].Left, static_cast<float>(10.0 / 15.0));
  EXPECT_EQ(layout.Images[0].Width, 152.0f);
  EXPECT_EQ(layout.Images[0].Height, 84.0f);
}

TEST(FormLayout, AClientSizeNeedsBothSides) {
  for (const auto& [width, height] : std::vector<std::pair<std::int32_t, std::int32_t>>{
           {0, 3000}, {4500, 0}, {-15, 3000}, {0, 0}}) {
    FormDesign design;
    design.ClientWidth = width;
    design.ClientHeight = height;
    const FormLayout layout = LayOutForm(design, {});
    EXPECT_EQ(layout.ClientWidth, 0) << width << " x " << height;
    EXPECT_EQ(layout.ClientHeight, 0) << width << " x " << height;
  }
}

TEST(CursorCount, StepsByOneAndHoldsAtTheEndsOfItsRange) {
  constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();
  struct Case {
    std::int32_t Count;
    bool Show;
    std::int32_t After;
  };
  for (const Case& c : std::vector<Case>{{0, false, -1},
                                         {-1, true, 0},
                                         {0, true, 1},
                                         {kMost, true, kMost},
                                         {kMost, false, kMost - 1},
                                         {kLeast, false, kLeast},
                                         {kLeast, true, kLeast + 1}}) {
    EXPECT_EQ(StepCursorCount(c.Count, c.Show), c.After) << c.Count << " " << c.Show;
  }
}

TEST(PixelRect, ContainsItsLeftAndTopEdgesOnly) {
  const PixelRect rect{10, 20, 5, 3};
  EXPECT_TRUE(rect.Contains(10, 20));
  EXPECT_TRUE(rect.Contains(14, 22));
  EXPECT_FALSE(rect.Contains(15, 22));
  EXPECT_FALSE(rect.Contains(14, 23));
  EXPECT_FALSE(rect.Contains(9, 20));
  EXPECT_TRUE(rect.Contains(14.9f, 22.9f));
  EXPECT_FALSE(rect.Contains(9.9f, 20.0f));
  EXPECT_FALSE(PixelRect{}.Contains(0, 0));
}

TEST(ControlPress, AClickIsAPressAndAReleaseOverTheSameControl) {
  ControlPress press;
  EXPECT_EQ(press.Release(true), std::nullopt);  // nothing held
  press.Press(3);
  EXPECT_TRUE(press.IsPressed(3));
  EXPECT_FALSE(press.IsPressed(2));
  EXPECT_FALSE(press.Drag(true));  // no change
  EXPECT_TRUE(press.Drag(false));  // off the control: shows raised
  EXPECT_FALSE(press.IsPressed(3));
  EXPECT_EQ(press.Held(), 3U);
  EXPECT_TRUE(press.Drag(true));  // back over it
  EXPECT_EQ(press.Release(true), 3U);
  EXPECT_EQ(press.Held(), std::nullopt);

  press.Press(1);
  EXPECT_EQ(press.Release(false), std::nullopt);  // released elsewhere
  EXPECT_FALSE(press.Drag(true));                 // and nothing is held any more
  press.Press(1);
  press.Cancel();
  EXPECT_EQ(press.Release(true), std::nullopt);
}

// A design with buttons of these tab indices (and a label that comes first
// in tab order, which is no stop).
FormDesign ButtonsWithTabIndices(const std::vector<std::int16_t>& tabIndices) {
  FormDesign design;
  design.Labels.push_back({.Name = "label", .TabIndex = -1});
  constexpr const char* kNames[] = {"b0", "b1", "b2", "b3", "b4", "b5"};
  for (std::size_t i = 0; i < tabIndices.size() && i < std::size(kNames); ++i) {
    design.Buttons.push_back({.Name = kNames[i], .TabIndex = tabIndices[i]});
  }
  return design;
}

TEST(KeyboardFocus, TheStopsAreTheButtonsByTabIndexEqualOnesInDesignOrder) {
  struct Case {
    std::vector<std::int16_t> TabIndices;
    std::vector<std::size_t> Stops;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{3, 0}, {1, 0}},  // the settings dialog: Cmd_Change (3), then Cmd_OK (0)
      {{0, 1, 2}, {0, 1, 2}},
      {{5, 2, 9, 2}, {1, 3, 0, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TabStops(ButtonsWithTabIndices(c.TabIndices)), c.Stops) << c.TabIndices.size();
  }
}

TEST(KeyboardFocus, TabAndShiftTabGoRoundTheStopsFromTheFirst) {
  KeyboardFocus none;
  EXPECT_EQ(none.Focused(), std::nullopt);
  EXPECT_FALSE(none.Move(false));
  EXPECT_EQ(none.SpaceDown(), std::nullopt);
  EXPECT_EQ(none.Enter(), std::nullopt);

  KeyboardFocus focus(TabStops(ButtonsWithTabIndices({2, 0, 1})));
  EXPECT_EQ(focus.Focused(), 1U);
  struct Step {
    bool Backward;
    std::size_t Focused;
  };
  for (const Step step : {Step{false, 2}, Step{false, 0}, Step{false, 1}, Step{true, 0},
                          Step{true, 2}, Step{true, 1}}) {
    EXPECT_TRUE(focus.Move(step.Backward));
    EXPECT_EQ(focus.Focused(), step.Focused);
  }
  // One stop alone keeps the focus.
  KeyboardFocus single(TabStops(ButtonsWithTabIndices({4})));
  EXPECT_FALSE(single.Move(false));
  EXPECT_EQ(single.Focused(), 0U);
}

TEST(KeyboardFocus, SpacePressesOnTheWayDownAndClicksOnTheWayUpEnterAtOnce) {
  KeyboardFocus focus(TabStops(ButtonsWithTabIndices({3, 0})));
  EXPECT_EQ(focus.Enter(), 1U);
  EXPECT_FALSE(focus.IsSpacePressed(1));
  EXPECT_EQ(focus.SpaceUp(), std::nullopt);  // up without down clicks nothing
  EXPECT_EQ(focus.SpaceDown(), 1U);
  EXPECT_TRUE(focus.IsSpacePressed(1));
  EXPECT_FALSE(focus.IsSpacePressed(0));
  EXPECT_EQ(focus.SpaceDown(), std::nullopt);  // the key repeating
  EXPECT_EQ(focus.SpaceUp(), 1U);
  EXPECT_FALSE(focus.IsSpacePressed(1));
  EXPECT_EQ(focus.SpaceUp(), std::nullopt);

  // A press that loses the focus, by Tab, a click elsewhere or the form
  // losing the keyboard, clicks nothing.
  EXPECT_EQ(focus.SpaceDown(), 1U);
  EXPECT_TRUE(focus.Move(false));
  EXPECT_EQ(focus.SpaceUp(), std::nullopt);
  EXPECT_EQ(focus.SpaceDown(), 0U);
  EXPECT_TRUE(focus.FocusOn(1));
  EXPECT_EQ(focus.SpaceUp(), std::nullopt);
  EXPECT_FALSE(focus.FocusOn(1));  // holds it already
  EXPECT_FALSE(focus.FocusOn(7));  // no such stop
  EXPECT_EQ(focus.SpaceDown(), 1U);
  EXPECT_EQ(focus.CancelSpace(), 1U);
  EXPECT_EQ(focus.CancelSpace(), std::nullopt);
  EXPECT_EQ(focus.SpaceUp(), std::nullopt);
}

// A table on a clock the test moves.
struct ClockedTable {
  std::int64_t Now = 0;
  std::vector<WindowHandle> Loaded{1, 2};
  TimerTable Table{[this] { return Now; }, kShortestTickGap,
                   [this](WindowHandle w) {
                     return std::find(Loaded.begin(), Loaded.end(), w) != Loaded.end();
                   }};
};

TEST(TimerTable, ATickNeverNestsAndOnlyEnabledLiveTimersTick) {
  ClockedTable t;
  int ticks = 0;
  int nested = 0;
  std::unique_ptr<Timer> timer;
  timer = t.Table.Create(1, 1, [&] {
    ++ticks;
    // A tick asked for inside the handler, as from a yield, is dropped.
    if (t.Table.RunTick(0)) ++nested;
  });
  EXPECT_FALSE(t.Table.RunTick(0));  // disabled at creation
  EXPECT_TRUE(t.Table.EnabledTimers().empty());
  timer->SetEnabled(true);
  EXPECT_EQ(t.Table.EnabledTimers(), std::vector<std::size_t>{0});
  EXPECT_TRUE(t.Table.RunTick(0));
  EXPECT_TRUE(t.Table.RunTick(0));  // the flag is down again after the handler
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(nested, 0);
  EXPECT_FALSE(t.Table.RunTick(7));  // no such timer

  t.Loaded = {2};  // the owner has gone
  EXPECT_FALSE(t.Table.RunTick(0));
  t.Loaded = {1};
  t.Table.DisableOwnedBy(1);
  EXPECT_FALSE(timer->Enabled());
  timer->SetEnabled(true);
  timer.reset();  // the control has gone
  EXPECT_FALSE(t.Table.RunTick(0));
  EXPECT_EQ(ticks, 2);
}

TEST(TimerTable, ClockedTicksKeepTheIntervalAndTheShortestGap) {
  ClockedTable t;
  std::vector<std::int64_t> fast;
  std::vector<std::int64_t> slow;
  auto fastTimer = t.Table.Create(1, 1, [&] { fast.push_back(t.Now); });
  auto slowTimer = t.Table.Create(2, 70, [&] { slow.push_back(t.Now); });
  EXPECT_EQ(t.Table.TimeToNextTick(), std::nullopt);
  fastTimer->SetEnabled(true);
  slowTimer->SetEnabled(true);
  EXPECT_EQ(t.Table.TimeToNextTick(), kShortestTickGap);
  for (t.Now = 0; t.Now <= 200'000'000; t.Now += 1'000'000) t.Table.RunDue();
  // 1 ms asks for more than the pace allows: every 55 ms.  An interval
  // above the pace keeps its own.
  EXPECT_EQ(fast, (std::vector<std::int64_t>{55'000'000, 110'000'000, 165'000'000}));
  EXPECT_EQ(slow, (std::vector<std::int64_t>{70'000'000, 140'000'000}));
  t.Now = 200'500'000;
  EXPECT_EQ(t.Table.TimeToNextTick(), 9'500'000);  // the slow one, due at 210 ms
  t.Now = 300'000'000;
  EXPECT_EQ(t.Table.TimeToNextTick(), 0);
  slowTimer->SetInterval(-5);  // counts as 0: the pace alone
  EXPECT_EQ(t.Table.TimeToNextTick(), 0);
}

// How a desktop wakes and what the handler costs, and the ticks that come.
struct TickGridCase {
  const char* Name;
  std::int64_t Lateness;                  // after each tick falls due, the desktop wakes this late
  std::vector<std::int64_t> HandlerCost;  // per tick, the last one for the rest
  std::vector<std::int64_t> Expected;     // the times the ticks start, to 300 ms
};

TEST(TimerTable, TicksKeepTheirGridAndMergeWhatAHandlerMissed) {
  constexpr std::int64_t ms = 1'000'000;
  const std::vector<TickGridCase> cases = {
      {"punctual", 0, {0}, {55 * ms, 110 * ms, 165 * ms, 220 * ms, 275 * ms}},
      // A handler of 20 ms does not push the next tick 20 ms on.
      {"a 20 ms handler", 0, {20 * ms}, {55 * ms, 110 * ms, 165 * ms, 220 * ms, 275 * ms}},
      // Waking 3 ms late each time stays 3 ms late; it does not add up.
      {"woken 3 ms late", 3 * ms, {0}, {58 * ms, 113 * ms, 168 * ms, 223 * ms, 278 * ms}},
      // The ticks due at 110 and 165 fell in a 120 ms handler: one comes at
      // its end, then the grid goes on.
      {"a 120 ms handler", 0, {120 * ms, 0}, {55 * ms, 175 * ms, 220 * ms, 275 * ms}},
  };
  for (const TickGridCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ClockedTable t;
    std::vector<std::int64_t> starts;
    auto timer = t.Table.Create(1, 1, [&] {
      starts.push_back(t.Now);
      t.Now += c.HandlerCost[std::min(starts.size(), c.HandlerCost.size()) - 1];
    });
    timer->SetEnabled(true);
    while (t.Now <= 300 * ms) {
      const std::optional<std::int64_t> wait = t.Table.TimeToNextTick();
      ASSERT_TRUE(wait.has_value());
      t.Now += *wait + (*wait > 0 ? c.Lateness : 0);
      if (t.Now > 300 * ms) break;
      t.Table.RunDue();
    }
    EXPECT_EQ(starts, c.Expected);
  }
}

TEST(FormState, ResizeOnFirstShowAndOnEveryChangeOfSize) {
  FormState form;
  int resizes = 0;
  form.Events.Resize = [&] { ++resizes; };
  EXPECT_FALSE(ChangeInnerSize(form, 0, 0));
  EXPECT_EQ(resizes, 0);
  MarkShown(form);
  MarkShown(form);
  EXPECT_TRUE(form.Visible);
  EXPECT_EQ(resizes, 1);
  EXPECT_TRUE(ChangeInnerSize(form, 640, 480));
  EXPECT_FALSE(ChangeInnerSize(form, 640, 480));
  EXPECT_TRUE(ChangeInnerSize(form, 640, -1));
  EXPECT_EQ(resizes, 3);
}

TEST(FormState, ACloseRequestMayBeRefusedAndAClickFindsItsHandler) {
  FormState form;
  bool refuse = true;
  form.Events.CloseRequest = [&](bool& cancel) { cancel = refuse; };
  std::string clicked;
  form.Events.Click.emplace("Cmd_OK", [&] { clicked += "ok "; });
  form.Events.Click.emplace("lbl", nullptr);
  RaiseClick(form, "Cmd_OK");
  RaiseClick(form, "lbl");      // an empty handler is not raised
  RaiseClick(form, "Missing");  // nor is a control without one
  EXPECT_EQ(clicked, "ok ");

  form.Visible = true;
  form.Press.Press(0);
  EXPECT_FALSE(RequestClose(form));
  EXPECT_TRUE(form.Alive);
  refuse = false;
  EXPECT_TRUE(RequestClose(form));
  EXPECT_FALSE(form.Alive);
  EXPECT_FALSE(form.Visible);
  EXPECT_EQ(form.Press.Held(), std::nullopt);

  FormState plain;  // no handler: it closes
  EXPECT_TRUE(RequestClose(plain));
}

}  // namespace
}  // namespace lumivane::platform
